/*
 * Runs the UI's pointer handling and drawing over the same object tree. Install hooks a poll into
 * the engine and adds a single overlay pass for the process. The poll finds the topmost target,
 * climbs from it to a button and keeps the hover and press in one shared state; the overlay pass
 * sets the button tints and then draws. Both walks take the same sorted canvases, child order and
 * placements and skip the same hidden objects, so what is drawn last is also what is hit first.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/object_activator.h"
#include "platform/ui/rect_transform.h"

namespace engine {
namespace {

std::vector<const Engine*>& InstalledEngines() {
  static std::vector<const Engine*> engines;
  return engines;
}

// Lives in the engine's poll list, so it goes with the engine: a later engine at the same address
// is a new one and needs its own install.
class InstallToken {
 public:
  explicit InstallToken(const Engine* engine) : engine_(engine) { InstalledEngines().push_back(engine); }
  // A copy's destructor would remove the engine from the list while the first token still stood
  // for it.
  InstallToken(const InstallToken&) = delete;
  InstallToken& operator=(const InstallToken&) = delete;
  ~InstallToken() { std::erase(InstalledEngines(), engine_); }

 private:
  const Engine* engine_;
};

// Refs rather than raw pointers, because a button can be destroyed between its press and its
// release.
struct PointerState {
  Ref<Button> pressed;
  Ref<Button> hovered;
};

PointerState& Pointing() {
  static PointerState state;
  return state;
}

template <class T>
bool HasEnabled(const GameObject& o) {
  // Looks past a disabled component to a later enabled one of the same type.
  for (const auto& c : o.components())
    if (c->enabled() && dynamic_cast<const T*>(c.get())) return true;
  return false;
}

// A disabled canvas hides what is below it, also a nested one.
bool HiddenByCanvas(const GameObject& o) {
  const Canvas* c = o.GetComponent<Canvas>();
  return c && !c->enabled();
}

bool IsPointerTarget(const GameObject& o) {
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    // A Graphic with raycastTarget off does not count, but an enabled Button on the same object
    // still makes it a target.
    if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycastTarget) return true;
    if (dynamic_cast<const Button*>(c.get())) return true;
  }
  return false;
}

// The root canvases to draw or hit, bottom first. The list keeps its capacity between frames.
const std::vector<Canvas*>& RootCanvases() {
  // The next call refills this same list, so nothing may call this function again while a caller
  // is still looping over the result.
  static std::vector<Canvas*> roots;
  roots.clear();
  for (Canvas* c : Canvas::All())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  // std::sort is not stable, so equal sorting orders need the creation index to come out the same
  // every frame.
  std::sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                              : a->creationIndex() < b->creationIndex();
  });
  return roots;
}

void DrawObject(DrawContext& context, const GameObject& o, const UiPlacement& placement) {
  // The object's own graphics are drawn before its clip is pushed, so its mask limits only the
  // children.
  for (const auto& c : o.components())
    if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled()) g->DrawUi(context, placement);
  bool mask = HasEnabled<RectMask2D>(o);
  if (mask) context.PushClip(placement.rect);
  for (const auto& child : o.children()) {
    if (!child->activeInHierarchy() || HiddenByCanvas(*child)) continue;
    DrawObject(context, *child, ui_layout::ChildPlacement(placement, *child));
  }
  if (mask) context.PopClip();
}

// Walks in drawing order, so the last target found under the point is the topmost one.
void HitObject(const GameObject& o, const UiPlacement& placement, const ScreenRect* clip, Vector2 point,
               const GameObject*& hit) {
  if (placement.rect.Contains(point) && IsPointerTarget(o)) hit = &o;
  // Has to live in this call's frame, since clip points at it while the children are walked.
  ScreenRect inner;
  if (HasEnabled<RectMask2D>(o)) {
    if (clip) {
      ui_layout::Intersect(*clip, placement.rect, inner);
    } else {
      inner = placement.rect;
    }
    // Cuts off the whole subtree, while a hit on this object itself, recorded above, stands.
    // Because of this return, children need no clip test of their own.
    if (!inner.Contains(point)) return;
    clip = &inner;
  }
  for (const auto& child : o.children()) {
    if (!child->activeInHierarchy() || HiddenByCanvas(*child)) continue;
    HitObject(*child, ui_layout::ChildPlacement(placement, *child), clip, point, hit);
  }
}

void ApplyTints() {
  // Other transitions write white on each draw, so a button switched away from ColorTint keeps no
  // old tint.
  for (Button* b : Button::All()) {
    if (!b->isActiveAndEnabled()) continue;
    if (Graphic* g = b->target())
      g->SetTint(b->transition == Button::Transition::ColorTint ? b->StateTint() : Color::white());
  }
}

}  // namespace

void UiSystem::Install(Engine& engine) {
  if (IsInstalled(engine)) return;
  // The poll's callable holds the token, so the engine's entry lasts as long as the poll does. It
  // is shared because the token itself cannot be copied along with the callable.
  auto token = std::make_shared<InstallToken>(&engine);
  engine.AddFramePoll([token] { UiSystem::ProcessPointer(); });
  // Overlay passes are process-wide; one pass serves every engine that has the UI installed.
  static const int pass = AddOverlayPass([](DrawContext& context) { UiSystem::Draw(context); }, kOverlayOrder);
  (void)pass;
  ResetPointerState();
}

bool UiSystem::IsInstalled(const Engine& engine) {
  const auto& engines = InstalledEngines();
  return std::find(engines.begin(), engines.end(), &engine) != engines.end();
}

void UiSystem::ProcessPointer() {
  Pointer& pointer = Pointer::Instance();
  PointerState& state = Pointing();
  Button* over = ButtonAt(pointer.position());
  state.hovered = over;
  // The press is handled before the release, so a press and release that arrive in the same pass
  // still click.
  if (pointer.down(0)) {
    state.pressed = over && over->IsInteractable() ? over : nullptr;
    if (state.pressed) pointer.ConsumePress();
  }
  if (pointer.up(0)) {
    Button* pressed = state.pressed.Get();
    // Cleared before Click, so an onClick handler that asks for pressedButton no longer finds this
    // one.
    state.pressed.Reset();
    if (pressed && pressed == over && pressed->IsInteractable()) pressed->Click();
  }
}

void UiSystem::Draw(DrawContext& context) {
  // The overlay pass belongs to the process, so it can run for an engine without the UI or with no
  // engine at all.
  if (!Engine::HasCurrent() || !IsInstalled(Engine::Current())) return;
  ApplyTints();
  for (Canvas* c : RootCanvases()) DrawObject(context, *c->gameObject(), ui_layout::RootPlacement(*c));
}

GameObject* UiSystem::RaycastAt(Vector2 screen) {
  const GameObject* hit = nullptr;
  for (Canvas* c : RootCanvases()) HitObject(*c->gameObject(), ui_layout::RootPlacement(*c), nullptr, screen, hit);
  return const_cast<GameObject*>(hit);
}

Button* UiSystem::ButtonAt(Vector2 screen) {
  // A hit on a label inside a button climbs to that button. A disabled button is passed over for
  // one further up, but a non-interactable one is returned and so shields those above it.
  for (GameObject* o = RaycastAt(screen); o; o = o->parent())
    for (const auto& c : o->components())
      if (auto* b = dynamic_cast<Button*>(c.get()); b && b->enabled()) return b;
  return nullptr;
}

bool UiSystem::IsPointerOverUi() { return RaycastAt(Pointer::Instance().position()) != nullptr; }

Button* UiSystem::pressedButton() { return Pointing().pressed.Get(); }
Button* UiSystem::hoveredButton() { return Pointing().hovered.Get(); }

void UiSystem::ResetPointerState() { Pointing() = PointerState{}; }

void RegisterUiComponents() {
  ComponentRegistry::Register<Canvas>();
  ComponentRegistry::Register<RectTransform>();
  ComponentRegistry::Register<RectMask2D>();
  ComponentRegistry::Register<Image>();
  ComponentRegistry::Register<Text>();
  ComponentRegistry::Register<Button>();
  ComponentRegistry::Register<Animation>();
  ComponentRegistry::Register<ObjectActivator>();
}

}  // namespace engine
