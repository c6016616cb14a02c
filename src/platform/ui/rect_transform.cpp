/*
 * Works out where UI elements land on screen. Nothing is cached: PlacementOf climbs the parents to
 * a root canvas, or to the bare screen, and ChildPlacement is then applied on the way back down,
 * turning each parent's rectangle and unit into the child's. The queries on RectTransform read
 * that result, so they follow the current settings and screen size. Canvases enter a process-wide
 * list when constructed and leave it when destroyed, and that list is what All() hands out.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/transform.h"

namespace engine {
namespace {

// Built on first use, so a canvas constructed during static initialisation still finds the list
// ready.
std::vector<Canvas*>& Canvases() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

// Counts up without reuse, so two canvases with the same sortingOrder keep a fixed order between
// them.
uint64_t nextCanvasIndex = 0;

// Flips by a negative scale turn the rectangle inside out; drawing and hits want it the right way.
ScreenRect Normalized(ScreenRect r) {
  // For example x 100 with width -40 becomes x 60 with width 40: the same strip of screen, named
  // from its left edge.
  if (r.width < 0) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

}  // namespace

// ---- Canvas --------------------------------------------------------------------------------------

void Canvas::Declare(Declaration<Canvas>& d) {
  d.Field("referenceResolution", &Canvas::referenceResolution)
      .Field("screenMatchMode", &Canvas::screenMatchMode)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortingOrder", &Canvas::sortingOrder);
}

Canvas::Canvas() : creationIndex_(nextCanvasIndex++) { Canvases().push_back(this); }

// std::erase keeps the others in creation order. A span from All() must not be held across the
// creation or destruction of a canvas, since either can move the elements.
Canvas::~Canvas() { std::erase(Canvases(), this); }

std::span<Canvas* const> Canvas::All() { return Canvases(); }

float Canvas::scaleFactor() const {
  // A degenerate reference size would divide by zero; such a canvas keeps pixels as they are.
  if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return 1;
  // On a 1440×1280 screen with the default 720×1280 reference, rx is 2 and ry is 1: Expand gives
  // 1, Shrink gives 2, and matching at 0.5 gives about 1.41.
  float rx = static_cast<float>(Screen::width()) / referenceResolution.x;
  float ry = static_cast<float>(Screen::height()) / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(rx, ry);
    case ScreenMatchMode::Shrink:
      return std::max(rx, ry);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending in log space keeps a 2× wider and 2× narrower screen symmetric about the reference.
  float m = Mathf::Clamp01(matchWidthOrHeight);
  // With rx 2, ry 0.5 and m 0.5 the logs 1 and -1 cancel out and the factor is 1, where a plain
  // average would give 1.25.
  return std::exp2(std::log2(rx) * (1 - m) + std::log2(ry) * m);
}

bool Canvas::isRootCanvas() const {
  // The enabled flag plays no part, so a disabled outer canvas still makes this one nested.
  for (const GameObject* o = gameObject()->parent(); o; o = o->parent())
    if (o->GetComponent<Canvas>()) return false;
  return true;
}

// ---- RectTransform -------------------------------------------------------------------------------

void RectTransform::Declare(Declaration<RectTransform>& d) {
  d.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

UiPlacement RectTransform::GetPlacement() const { return ui_layout::PlacementOf(*gameObject()); }

Vector2 RectTransform::ScreenCenter() const {
  ScreenRect r = GetScreenRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

Vector3 RectTransform::WorldCenter(const Camera& camera, float z) const {
  Vector2 s = ScreenCenter();
  Vector3 w = camera.ScreenToWorldPoint({s.x, s.y, 0});
  return {w.x, w.y, z};
}

void RectTransform::SetScreenPosition(Vector2 screen) {
  // The pivot moves by unit × Δ(anchoredPosition), so the wanted offset divides back out.
  UiPlacement now = GetPlacement();
  if (now.unit.x != 0) anchoredPosition.x += (screen.x - now.pivot.x) / now.unit.x;
  if (now.unit.y != 0) anchoredPosition.y += (screen.y - now.pivot.y) / now.unit.y;
}

void RectTransform::SetWorldPosition(Vector3 world, const Camera& camera) {
  Vector3 s = camera.WorldToScreenPoint(world);
  SetScreenPosition({s.x, s.y});
}

Vector2 RectTransform::anchorBoxSize() const {
  const GameObject* parent = gameObject()->parent();
  if (!parent) return {};
  UiPlacement p = ui_layout::PlacementOf(*parent);
  // The division turns pixels back into the parent's units, which is what sizeDelta is in. With a
  // parent 1080 pixels wide at unit 1.5 and anchors 0 to 1 the box is 720 units, so asking for a
  // width of 700 sets sizeDelta.x to -20.
  Vector2 box{p.rect.width * (anchorMax.x - anchorMin.x), p.rect.height * (anchorMax.y - anchorMin.y)};
  return {p.unit.x != 0 ? box.x / p.unit.x : 0, p.unit.y != 0 ? box.y / p.unit.y : 0};
}

// ---- utility -------------------------------------------------------------------------------------

namespace RectTransformUtility {

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen) {
  return rect.GetScreenRect().Contains(screen);
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, Vector2& local) {
  UiPlacement p = rect.GetPlacement();
  // An axis scaled to zero has no inverse, so local stays untouched. A true result says only that
  // the point could be converted, not that it lies inside the rectangle.
  if (p.unit.x == 0 || p.unit.y == 0) return false;
  local = {(screen.x - p.pivot.x) / p.unit.x, (screen.y - p.pivot.y) / p.unit.y};
  return true;
}

Vector2 WorldToScreenPoint(const Camera& camera, Vector3 world) {
  Vector3 s = camera.WorldToScreenPoint(world);
  return {s.x, s.y};
}

}  // namespace RectTransformUtility

// ---- layout --------------------------------------------------------------------------------------

namespace ui_layout {

// A RectTransform or a local scale on the canvas object itself is not read here.
UiPlacement RootPlacement(const Canvas& canvas) {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  float s = canvas.scaleFactor();
  return {{0, 0, w, h}, {w / 2, h / 2}, {s, s}};
}

UiPlacement ChildPlacement(const UiPlacement& parent, const GameObject& child) {
  const ScreenRect& p = parent.rect;
  UiPlacement out;
  if (const RectTransform* rt = child.GetComponent<RectTransform>()) {
    // One axis worked through: parent from 0 to 1080 at unit 1.5, both anchors 0.5, sizeDelta 100,
    // pivot 0.5, anchoredPosition 20. Then x0 and x1 are 540, w is 150, the pivot lands on 570 and
    // the rectangle starts at 495.
    float x0 = p.x + p.width * rt->anchorMin.x, x1 = p.x + p.width * rt->anchorMax.x;
    float y0 = p.y + p.height * rt->anchorMin.y, y1 = p.y + p.height * rt->anchorMax.y;
    // A negative sizeDelta larger than the anchor box collapses the element to zero size instead
    // of turning it inside out.
    float w = std::max(0.0f, (x1 - x0) + rt->sizeDelta.x * parent.unit.x);
    float h = std::max(0.0f, (y1 - y0) + rt->sizeDelta.y * parent.unit.y);
    out.pivot = {x0 + (x1 - x0) * rt->pivot.x + rt->anchoredPosition.x * parent.unit.x,
                 y0 + (y1 - y0) * rt->pivot.y + rt->anchoredPosition.y * parent.unit.y};
    out.rect = {out.pivot.x - w * rt->pivot.x, out.pivot.y - h * rt->pivot.y, w, h};
  } else {
    out.rect = p;
    out.pivot = {p.x + p.width / 2, p.y + p.height / 2};
  }
  Vector3 s = child.transform()->localScale();
  // Each edge's distance from the pivot is multiplied by the scale: a rectangle from 495 to 645
  // with its pivot at 570 spans 420 to 720 at scale 2.
  if (s.x != 1 || s.y != 1) {
    out.rect = Normalized({out.pivot.x + (out.rect.x - out.pivot.x) * s.x, out.pivot.y + (out.rect.y - out.pivot.y) * s.y,
                           out.rect.width * s.x, out.rect.height * s.y});
  }
  out.unit = {parent.unit.x * s.x, parent.unit.y * s.y};
  return out;
}

UiPlacement PlacementOf(const GameObject& object) {
  // A nested canvas fails the root test and is placed like any other child. Each call climbs the
  // whole chain, which is why the tree walks for drawing and hits pass placements down instead.
  if (const Canvas* c = object.GetComponent<Canvas>(); c && c->isRootCanvas()) return RootPlacement(*c);
  UiPlacement parent;
  if (const GameObject* up = object.parent()) {
    parent = PlacementOf(*up);
  } else {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    parent = {{0, 0, w, h}, {w / 2, h / 2}, {1, 1}};
  }
  return ChildPlacement(parent, object);
}

bool Intersect(const ScreenRect& a, const ScreenRect& b, ScreenRect& out) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Written even when the two do not overlap, with the size clamped to zero; HitObject ignores the
  // return value and relies on that.
  out = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  return x1 > x0 && y1 > y0;
}

}  // namespace ui_layout

}  // namespace engine
