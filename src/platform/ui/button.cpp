/*
 * Decides whether a button takes clicks, which state it shows and which graphic gets its tint. The
 * pointer's hover and press are kept by UiSystem and read on demand, so the state is worked out
 * afresh on each call and not stored. Buttons enter a shared list when constructed and leave it
 * when destroyed.
 */
#include "platform/ui/button.h"

#include <vector>

#include "platform/game_object.h"
#include "platform/services/log.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {
// A function-local static is built on first use, so the list exists before the first constructor
// adds to it.
std::vector<Button*>& Buttons() {
  static std::vector<Button*> buttons;
  return buttons;
}
}  // namespace

void Button::Declare(Declaration<Button>& d) {
  d.Field("interactable", &Button::interactable)
      .Field("transition", &Button::transition)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("colors", &Button::colors)
      .Field("onClick", &Button::onClick)
      .Method("SetInteractable", &Button::SetInteractable);
}

Button::Button() { Buttons().push_back(this); }

Button::~Button() { std::erase(Buttons(), this); }

// The span views the live list: creating or destroying a button while walking it can invalidate
// the span.
std::span<Button* const> Button::All() { return Buttons(); }

// Names the first obstacle found, from the object down to the flag; reason is left untouched when
// the result is true.
bool Button::CanClick(std::string& reason) const {
  if (!gameObject()->activeInHierarchy())
    reason = "the button '" + gameObject()->Path() + "' is not active";
  else if (!enabled())
    reason = "the Button of '" + gameObject()->Path() + "' is disabled";
  else if (!interactable)
    reason = "the button '" + gameObject()->Path() + "' is not interactable";
  else
    return true;
  return false;
}

void Button::Click() {
  std::string reason;
  if (!CanClick(reason)) {
    Log::Error("click refused: " + reason);
    return;
  }
  onClick.Invoke();
}

Button::State Button::state() const {
  if (!IsInteractable()) return State::Disabled;
  bool over = UiSystem::hoveredButton() == this;
  // Sliding off a held button shows Normal, and sliding back shows Pressed again.
  if (UiSystem::pressedButton() == this) return over ? State::Pressed : State::Normal;
  // While another button holds the press, this one does not light up under the pointer.
  return over && !UiSystem::pressedButton() ? State::Highlighted : State::Normal;
}

Color Button::StateTint() const {
  switch (state()) {
    case State::Highlighted:
      return colors.highlightedColor;
    case State::Pressed:
      return colors.pressedColor;
    case State::Disabled:
      return colors.disabledColor;
    case State::Normal:
      break;
  }
  return colors.normalColor;
}

Graphic* Button::target() const {
  if (Graphic* g = targetGraphic.Get()) return g;
  return gameObject()->GetComponent<Graphic>();
}

}  // namespace engine
