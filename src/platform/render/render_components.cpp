/*
 * Keeps a process-wide list of live renderers and turns it into a sorted draw list, and holds the
 * line, sprite and mesh logic that drawing relies on. Constructors and destructors maintain the
 * list, so membership follows object lifetime, while whether a renderer is drawn is asked anew at
 * each collection. A line can track two transforms, copying their positions into its points when
 * it is read.
 */
#include "platform/render/render_components.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/transform.h"

namespace engine {
namespace {

struct RendererList {
  std::vector<RenderComponent*> all;
  uint64_t nextIndex = 1;
};

RendererList& List() {
  static RendererList list;
  return list;
}

}  // namespace

RenderComponent::RenderComponent(Kind kind) : kind_(kind) {
  RendererList& list = List();
  // Unlike the slot, this number never changes or returns to use, so removals cannot disturb the
  // drawing order.
  creationIndex_ = list.nextIndex++;
  slot_ = list.all.size();
  list.all.push_back(this);
}

RenderComponent::~RenderComponent() {
  RendererList& list = List();
  // Removal fills the gap with the last entry: destroying A in [A, B, C] leaves [C, B], and C's
  // slot becomes 0. If this is the last entry, it overwrites itself before the pop.
  RenderComponent* last = list.all.back();
  list.all[slot_] = last;
  last->slot_ = slot_;
  list.all.pop_back();
}

bool RenderComponent::IsDrawn() const {
  return isActiveAndEnabled();
}

const std::vector<RenderComponent*>& RenderComponent::All() {
  return List().all;
}

void RenderComponent::CollectDrawOrder(std::vector<RenderComponent*>& out) {
  out.clear();
  for (RenderComponent* r : List().all)
    if (r->IsDrawn()) out.push_back(r);
  // Creation indices are unique, so this order is total and the same on every run.
  std::sort(out.begin(), out.end(), [](const RenderComponent* a, const RenderComponent* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->creationIndex_ < b->creationIndex_;
  });
}

void SpriteRenderer::Declare(Declaration<SpriteRenderer>& d) {
  d.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder);
}

Vector2 SpriteRenderer::worldSize() const {
  Vector2 s = sprite.size();
  // Without a transform the scale counts as one. A negative scale gives a negative size.
  Vector3 scale = transform() ? transform()->lossyScale() : Vector3::one();
  return {s.x * scale.x, s.y * scale.y};
}

void LineRenderer::Declare(Declaration<LineRenderer>& d) {
  // Only the points are declared here, not the followed transforms.
  d.Field("positions", &LineRenderer::positions_)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace)
      .Field("startWidth", &LineRenderer::startWidth)
      .Field("endWidth", &LineRenderer::endWidth)
      .Field("startColor", &LineRenderer::startColor)
      .Field("endColor", &LineRenderer::endColor)
      .Field("sprite", &LineRenderer::sprite)
      .Field("sortingOrder", &LineRenderer::sortingOrder);
}

void LineRenderer::SetPosition(int index, Vector3 p) {
  // Must come before the write, or the next catch-up would overwrite the new point. The other end
  // freezes at its latest position.
  if (index == 0 || index == 1) StopFollowing();
  if (index >= 0 && index < positionCount()) positions_[static_cast<size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (following_) CatchUpEnds();
  if (index >= 0 && index < positionCount()) return positions_[static_cast<size_t>(index)];
  return {};
}

void LineRenderer::FollowEnds(Ref<Transform> from, Ref<Transform> to) {
  followFrom_ = from;
  followTo_ = to;
  following_ = true;
  CatchUpEnds();
}

void LineRenderer::StopFollowing() {
  if (!following_) return;
  // Takes the ends once more while the references are still held.
  CatchUpEnds();
  following_ = false;
  followFrom_.Reset();
  followTo_.Reset();
}

void LineRenderer::CatchUpEnds() const {
  const Transform* from = followFrom_;
  const Transform* to = followTo_;
  // Both ends are needed: if one is gone, neither point moves.
  if (!from || !to) return;
  if (!positions_.empty()) positions_[0] = from->position();
  if (positions_.size() > 1) positions_[1] = to->position();
}

bool Mesh::IsValid() const {
  // An empty list passes. With 4 vertices, indices 0 to 3 pass and 4 fails.
  if (triangles.size() % 3 != 0) return false;
  const int n = static_cast<int>(vertices.size());
  return std::all_of(triangles.begin(), triangles.end(), [n](int i) { return i >= 0 && i < n; });
}

void MeshRenderer::Declare(Declaration<MeshRenderer>& d) {
  d.Field("mesh", &MeshRenderer::mesh)
      .Field("color", &MeshRenderer::color)
      .Field("sprite", &MeshRenderer::sprite)
      .Field("sortingOrder", &MeshRenderer::sortingOrder);
}

void RegisterRenderComponents() {
  ComponentRegistry::Register<Camera>();
  ComponentRegistry::Register<SpriteRenderer>();
  ComponentRegistry::Register<LineRenderer>();
  ComponentRegistry::Register<MeshRenderer>();
}

}  // namespace engine
