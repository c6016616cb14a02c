#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/math.h"
#include "platform/render/draw_context.h"

namespace engine {

class Camera;
class GameObject;

// Where a UI element lands on screen: its rectangle and pivot in screen pixels (origin bottom left),
// and how many screen pixels one of its own units spans on each axis (the canvas scale times the
// local scales of the element and its ancestors).
struct UiPlacement {
  ScreenRect rect;
  Vector2 pivot;
  Vector2 unit{1, 1};
};

// The root of a UI tree, drawn over the world. Its own rectangle is always the whole screen; its
// children lay out in reference pixels that the scale factor turns into screen pixels.
//
// Scale factor, with rx = screen width / reference width and ry = screen height / reference height:
//   Expand (default)    min(rx, ry): the whole reference area fits on the screen
//   Shrink              max(rx, ry): the reference area covers the screen
//   MatchWidthOrHeight  rx^(1-m) · ry^m with m = matchWidthOrHeight (0 = width, 1 = height)
//
// Canvases draw by sortingOrder (lower first, so higher ones end up on top), then in the order
// they were created. A canvas below another canvas is an ordinary element of the outer one (its
// sortingOrder is not used), but disabling it still hides what is below it.
class Canvas final : public Component {
 public:
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

  Vector2 referenceResolution{720, 1280};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
  float matchWidthOrHeight = 0;
  int sortingOrder = 0;

  static void Declare(Declaration<Canvas>& d);

  Canvas();
  ~Canvas() override;

  // Screen pixels per reference pixel at the current engine::Screen size.
  float scaleFactor() const;
  // No canvas above it: it draws on its own, by its sortingOrder.
  bool isRootCanvas() const;
  uint64_t creationIndex() const { return creationIndex_; }

  // Every canvas that exists (templates' too), in creation order.
  static std::span<Canvas* const> All();

 private:
  uint64_t creationIndex_ = 0;
};

// The layout of a UI element inside its parent's rectangle, in the parent's units (reference
// pixels under an unscaled canvas):
//   anchorMin/anchorMax  corners of the anchor box as fractions of the parent's rectangle
//   sizeDelta            the element's size minus the anchor box's size
//   pivot                the point of the element (fractions of its size) that anchoredPosition places
//   anchoredPosition     the pivot's offset from the anchor box's point at the same fractions
// The object's Transform contributes its local scale (about the pivot); its position and rotation
// are not used for UI layout. An object under a canvas without a RectTransform fills its parent.
class RectTransform final : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};

  static void Declare(Declaration<RectTransform>& d);

  // The placement this frame would draw it at, from the current settings and screen size.
  UiPlacement GetPlacement() const;
  ScreenRect GetScreenRect() const { return GetPlacement().rect; }
  Vector2 ScreenCenter() const;
  // The pivot in screen pixels (what "position" is for an element of an overlay canvas).
  Vector2 ScreenPivot() const { return GetPlacement().pivot; }
  // The centre as a world point through the camera (z as given), e.g. to fly a world object to it.
  Vector3 WorldCenter(const Camera& camera, float z = 0) const;

  // Moves anchoredPosition so the pivot lands on a screen point, or on a world point's image.
  void SetScreenPosition(Vector2 screen);
  void SetWorldPosition(Vector3 world, const Camera& camera);

  void SetSizeWithCurrentAnchors(Vector2 size) { sizeDelta = size - anchorBoxSize(); }

 private:
  Vector2 anchorBoxSize() const;
};

// Limits drawing and pointer hits of the objects below it to its own rectangle.
class RectMask2D final : public Component {
 public:
  static void Declare(Declaration<RectMask2D>&) {}
};

namespace RectTransformUtility {
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen);
// A screen point in the element's own units, relative to its pivot.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, Vector2& local);
Vector2 WorldToScreenPoint(const Camera& camera, Vector3 world);
}  // namespace RectTransformUtility

// ---- layout, shared by drawing, pointer hits and the queries above ----
namespace ui_layout {
// The whole screen as a root canvas lays it out.
UiPlacement RootPlacement(const Canvas& canvas);
// An object's placement inside its parent's placement.
UiPlacement ChildPlacement(const UiPlacement& parent, const GameObject& child);
// An object's placement, worked out from its root canvas down (the screen at scale 1 without one).
UiPlacement PlacementOf(const GameObject& object);
bool Intersect(const ScreenRect& a, const ScreenRect& b, ScreenRect& out);
}  // namespace ui_layout

}  // namespace engine

template <>
inline std::span<const engine::EnumName<engine::Canvas::ScreenMatchMode>>
engine::EnumNamesOf<engine::Canvas::ScreenMatchMode>() {
  using M = engine::Canvas::ScreenMatchMode;
  static constexpr engine::EnumName<M> names[] = {
      {"MatchWidthOrHeight", M::MatchWidthOrHeight}, {"Expand", M::Expand}, {"Shrink", M::Shrink}};
  return names;
}
