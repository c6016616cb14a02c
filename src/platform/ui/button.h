#pragma once

#include <span>
#include <string>

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/math.h"
#include "platform/runner.h"
#include "platform/ui/graphic.h"

namespace engine {

// The tints a Button gives its target graphic in each state.
struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  static void Declare(Declaration<ColorBlock>& d) {
    d.Field("normalColor", &ColorBlock::normalColor)
        .Field("highlightedColor", &ColorBlock::highlightedColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("disabledColor", &ColorBlock::disabledColor);
  }
};

// A pressable element. A primary press that lands on it (its rectangle, or a raycast graphic at or
// below it, topmost first) while it is interactable goes to it and not to the game world; the
// click (onClick) fires when the press is released over the same button. The state tint goes to
// targetGraphic (when none is set, the first Graphic of its own object) at drawing time; the tint changes at
// once (no fade).
class Button final : public Component, public Clickable {
 public:
  enum class Transition { None, ColorTint };
  enum class State { Normal, Highlighted, Pressed, Disabled };

  bool interactable = true;
  Transition transition = Transition::ColorTint;
  Ref<Graphic> targetGraphic;
  ColorBlock colors;
  Event onClick;

  static void Declare(Declaration<Button>& d);

  Button();
  ~Button() override;

  // Interactable and enabled on an active object: presses and clicks are taken.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  void SetInteractable(bool value) { interactable = value; }

  // Fires onClick, as a finished press would; refused (with an error line naming the button and
  // the reason) when the button cannot be pressed.
  void Click() override;
  // Whether Click would fire, with the reason when not.
  bool CanClick(std::string& reason) const override;

  State state() const;
  // The tint of the current state, and the target graphic that gets it (null for none).
  Color StateTint() const;
  Graphic* target() const;

  static std::span<Button* const> All();
};

}  // namespace engine

template <>
inline std::span<const engine::EnumName<engine::Button::Transition>>
engine::EnumNamesOf<engine::Button::Transition>() {
  using T = engine::Button::Transition;
  static constexpr engine::EnumName<T> names[] = {{"None", T::None}, {"ColorTint", T::ColorTint}};
  return names;
}
