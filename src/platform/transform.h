#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

// Told when a transform's pose is written from outside, so a physics body can follow at once.
class PoseListener {
 public:
  virtual void OnPoseWritten() = 0;

 protected:
  ~PoseListener() = default;
};

// Position, rotation and scale of an object, local to its parent. Every object has exactly one;
// the hierarchy itself is kept by GameObject, which owns its children.
class Transform final : public Component {
 public:
  ~Transform() override;
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;
  // Sets world position and rotation together, telling a body once.
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 forward() const { return rotation() * Vector3::forward(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  // Where `world` lies from this transform along its world axes, each of length 1: unlike
  // InverseTransformPoint, scale does not enter, so the result is in world units.
  Vector3 OffsetAlongAxes(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return rotation().Inverse() * world; }
  void Translate(Vector3 delta) { SetPosition(position() + delta); }
  void Rotate(Vector3 eulerDegrees) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees)); }

  Transform* parent() const;
  // Moves the object under a new parent (null: a root of its scene). Keeps the world pose unless
  // told otherwise.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const;
  Transform* GetChild(int index) const;
  // A child by name, or a path of names joined by "/".
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  void SetAsFirstSibling();
  void SetSiblingIndex(int index);

  // Engine use: the body that follows this transform, and writes that must not echo back to it.
  void SetPoseListener(PoseListener* listener) { listener_ = listener; }
  PoseListener* poseListener() const { return listener_; }
  void SetLocalPoseSilently(Vector3 p, Quaternion q) {
    localPosition_ = p;
    localRotation_ = q;
    Stamp();
  }
  // Engine use: coroutine `root`, in its wait numbered `serial`, goes on once this pose is written
  // or this transform goes away (see WaitForPoseChange).
  void WatchPose(uint64_t root, uint64_t serial) const;

  // Every pose write takes a number from one clock. A follower that keeps the clock's reading from
  // its last look can tell whether a transform's world pose may have changed since: its own writes
  // and its ancestors' all count.
  static uint64_t PoseClock() { return poseClock_; }
  bool ChangedSince(uint64_t reading) const;

 private:
  void PoseWritten();
  // The local pose that puts this transform at a world pose under its current parent.
  Vector3 LocalPositionFor(Vector3 world) const;
  Quaternion LocalRotationFor(Quaternion world) const;

  // Every write, told or silent: a number from the clock, and the coroutines watching this pose woken.
  void Stamp() {
    changedAt_ = ++poseClock_;
    if (!watches_.empty()) WakeWatches();
  }
  void WakeWatches() const;

  static inline uint64_t poseClock_ = 0;
  uint64_t changedAt_ = 0;
  struct PoseWatch {
    uint64_t root;
    uint64_t serial;
  };
  // Watching is not a change of the pose, so a const transform can be watched.
  mutable std::vector<PoseWatch> watches_;

  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  PoseListener* listener_ = nullptr;
};

}  // namespace engine
