/*
 * Pose is stored relative to the parent, and world values are worked out on demand by recursing up
 * the hierarchy, so moving a parent needs no update in its descendants. The pose setters and a
 * completed SetParent finish in PoseWritten, which stamps this transform and tells the listeners
 * of its whole subtree. ChangedSince closes the gap for descendants by checking the stamps of all
 * ancestors. The tree itself belongs to the GameObjects: each is owned by a list in its parent or
 * scene, and the sibling and parenting methods move that ownership between or within lists.
 */
#include "platform/transform.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/services/log.h"

namespace engine {
namespace {

void NotifySubtree(GameObject* o) {
  if (PoseListener* l = o->transform()->poseListener()) l->OnPoseWritten();
  for (const auto& child : o->children()) NotifySubtree(child.get());
}

}  // namespace

Transform::~Transform() {
  // A coroutine watching this pose looks again: what it follows is gone.
  if (!watches_.empty()) WakeWatches();
}

void Transform::PoseWritten() {
  Stamp();
  NotifySubtree(gameObject());
}

// Each root has at most one entry, so watching again only replaces the serial, and a wake then
// carries the latest one.
void Transform::WatchPose(uint64_t root, uint64_t serial) const {
  for (PoseWatch& w : watches_)
    if (w.root == root) {
      w.serial = serial;
      return;
    }
  // A watcher woken through another transform leaves its entry here; a transform that never moves
  // (a static anchor every new line ends at) would gather them without end.
  if (watches_.size() >= 8 && Engine::HasCurrent()) {
    const Scheduler& s = Engine::Current().scheduler();
    std::erase_if(watches_, [&](const PoseWatch& w) { return !s.IsWatchingPose(w.root, w.serial); });
  }
  watches_.push_back({root, serial});
}

void Transform::WakeWatches() const {
  if (Engine::HasCurrent()) {
    Scheduler& s = Engine::Current().scheduler();
    for (const PoseWatch& w : watches_) s.WakePoseWatch(w.root, w.serial);
  }
  watches_.clear();
}

// World pose depends on every ancestor, so a newer stamp on any of them counts. With reading 5, an
// own stamp of 3 and a parent stamp of 7 give true; a stamp equal to the reading does not count.
bool Transform::ChangedSince(uint64_t reading) const {
  for (const GameObject* o = gameObject(); o; o = o->parent())
    if (o->transform()->changedAt_ > reading) return true;
  return false;
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  PoseWritten();
}
void Transform::SetLocalRotation(Quaternion q) {
  localRotation_ = q.Normalized();
  PoseWritten();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  PoseWritten();
}

Transform* Transform::parent() const {
  GameObject* p = gameObject()->parent();
  return p ? p->transform() : nullptr;
}

// Scale, then rotation, then translation, and the result is a point in the parent's space.
// Unrotated, with scale 2 and position x = 3, local x = 1 becomes 5 before the parent applies its
// own pose.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
  const Transform* t = parent();
  return t ? t->TransformPoint(p) : p;
}

// Undoes TransformPoint from the outermost ancestor inwards. An axis with zero scale cannot be
// inverted and yields 0 instead of an infinity.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Transform* t = parent();
  Vector3 p = t ? t->InverseTransformPoint(world) : world;
  Vector3 q = localRotation_.Inverse() * (p - localPosition_);
  auto safe = [](float s) { return s != 0 ? 1.0f / s : 0.0f; };
  return {q.x * safe(localScale_.x), q.y * safe(localScale_.y), q.z * safe(localScale_.z)};
}

// Unlike InverseTransformPoint, scale is not divided out: a point 4 world units along the right
// axis gives x = 4 even when the scale is 2.
Vector3 Transform::OffsetAlongAxes(Vector3 world) const {
  // The axes from one world rotation: each axis getter would walk the hierarchy again.
  const Vector3 d = world - position();
  const Quaternion q = rotation();
  return {Vector3::Dot(d, (q * Vector3::right()).normalized()),
          Vector3::Dot(d, (q * Vector3::up()).normalized()),
          Vector3::Dot(d, (q * Vector3::forward()).normalized())};
}

Vector3 Transform::position() const {
  const Transform* t = parent();
  // Starts at the parent because this transform's own rotation and scale do not move its origin.
  return t ? t->TransformPoint(localPosition_) : localPosition_;
}

Vector3 Transform::LocalPositionFor(Vector3 world) const {
  const Transform* t = parent();
  return t ? t->InverseTransformPoint(world) : world;
}

Quaternion Transform::LocalRotationFor(Quaternion world) const {
  const Transform* t = parent();
  // World rotation is parent times local, so the parent's inverse has to be multiplied on the
  // left.
  return (t ? t->rotation().Inverse() * world : world).Normalized();
}

void Transform::SetPosition(Vector3 p) {
  localPosition_ = LocalPositionFor(p);
  PoseWritten();
}

Quaternion Transform::rotation() const {
  const Transform* t = parent();
  return t ? t->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion q) {
  localRotation_ = LocalRotationFor(q);
  PoseWritten();
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  localPosition_ = LocalPositionFor(p);
  localRotation_ = LocalRotationFor(q);
  // One notification after both writes, so listeners never see the new position with the old
  // rotation.
  PoseWritten();
}

// A per-axis product that ignores rotation, so it is only approximate under a rotated, unevenly
// scaled hierarchy.
Vector3 Transform::lossyScale() const {
  const Transform* t = parent();
  return t ? Vector3::Scale(t->lossyScale(), localScale_) : localScale_;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent()) t = t->parent();
  return const_cast<Transform*>(t);
}

int Transform::childCount() const {
  return static_cast<int>(gameObject()->children().size());
}

Transform* Transform::GetChild(int index) const {
  const auto& c = gameObject()->children();
  if (index < 0 || index >= static_cast<int>(c.size())) return nullptr;
  return c[index]->transform();
}

// Descends one name per slash, taking the first child that matches. An empty path returns this
// transform, and a trailing slash is harmless, but a leading or doubled slash looks for a child
// with an empty name.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const auto& c : t->gameObject()->children())
      if (c->name == part) {
        next = c->transform();
        break;
      }
    if (!next) return nullptr;
    t = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(t);
}

// A transform counts as its own child here; SetParent relies on that to refuse parenting an object
// to itself.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == other) return true;
  return false;
}

namespace {

// The list that owns the object, or null when it has neither parent nor scene.
std::vector<std::unique_ptr<GameObject>>* SiblingList(GameObject* o) {
  if (o->parent()) return const_cast<std::vector<std::unique_ptr<GameObject>>*>(&o->parent()->children());
  if (o->scene()) return const_cast<std::vector<std::unique_ptr<GameObject>>*>(&o->scene()->rootObjects());
  return nullptr;
}

}  // namespace

int Transform::GetSiblingIndex() const {
  auto* list = SiblingList(gameObject());
  if (!list) return 0;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == gameObject()) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  auto* list = SiblingList(gameObject());
  if (!list || list->empty()) return;
  int from = GetSiblingIndex();
  // The index is the final place, counted after removal. Moving A to 2 in A, B, C, D leaves B, C,
  // D, then gives B, C, A, D.
  index = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
  auto item = std::move((*list)[from]);
  list->erase(list->begin() + from);
  list->insert(list->begin() + index, std::move(item));
}

void Transform::SetAsLastSibling() {
  // Relies on the clamp in SetSiblingIndex to become the last index.
  SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
  SetSiblingIndex(0);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* self = gameObject();
  GameObject* oldParentObject = self->parent_;
  GameObject* newParentObject = newParent ? newParent->gameObject() : nullptr;
  if (oldParentObject == newParentObject) return;
  if (newParent && newParent->IsChildOf(this)) {
    Log::Error("Cannot make '" + self->name + "' a child of its own descendant '" + newParentObject->name +
               "'");
    return;
  }
  auto* from = SiblingList(self);
  Scene* targetScene = newParentObject ? newParentObject->scene_ : self->scene_;
  if (!from || (!newParentObject && !targetScene)) {
    Log::Error("SetParent: '" + self->name + "' is not part of a scene");
    return;
  }
  // Read before relinking, since these walk the parent chain that is about to change.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();

  std::unique_ptr<GameObject> owned;
  for (auto it = from->begin(); it != from->end(); ++it)
    if (it->get() == self) {
      // Ownership is taken out before the erase; erasing a filled slot would destroy the object
      // and this transform with it.
      owned = std::move(*it);
      from->erase(it);
      break;
    }
  self->parent_ = newParentObject;
  if (newParentObject)
    newParentObject->children_.push_back(std::move(owned));
  else
    targetScene->roots_.push_back(std::move(owned));
  // Descendants carry their own scene pointer, so a move across scenes has to update the whole
  // subtree.
  if (self->scene_ != targetScene) {
    std::vector<GameObject*> stack{self};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      o->scene_ = targetScene;
      for (const auto& c : o->children_) stack.push_back(c.get());
    }
  }

  if (worldPositionStays) {
    // The parent link is already the new one, so these conversions are relative to it. Scale is
    // divided per axis: world 6 under a parent scale of 2 gives 3, and a zero parent scale gives
    // 0.
    localPosition_ = LocalPositionFor(worldPos);
    localRotation_ = LocalRotationFor(worldRot);
    const Transform* p = parent();
    Vector3 ps = p ? p->lossyScale() : Vector3::one();
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  if (Engine::HasCurrent() && Engine::Current().IsLive(self)) Engine::Current().RefreshActivation(self);
  // Needed even when the local values were kept, because the new parent can change the world pose.
  PoseWritten();
}

}  // namespace engine
