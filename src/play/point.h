#pragma once

#include <string>

#include "platform/engine.h"

namespace engine {
class Rigidbody2D;
class Collider2D;
class SpriteRenderer;
enum class RigidbodyType2D;
}  // namespace engine

namespace goo {

class PointMovement;
class LineManager;
class FollowPath;

// A goo ball's state and the physics configuration that belongs to each state.
class Point : public engine::Component {
 public:
  enum class PointState {
    None = 0,
    Free = 1,
    Hold = 2,
    Fixed = 3,
    Released = 4,
    FixedJoint = 5,
    MoveableJoint = 6
  };

  engine::Ref<PointMovement> pointMovement;
  engine::Ref<LineManager> lineManager;
  engine::Ref<FollowPath> followPath;
  PointState pointState = PointState::None;
  PointState afterAttachState = PointState::FixedJoint;
  engine::LayerMask layerMask_forRaycast;
  engine::LayerMask layerMask_Endingpoints;
  engine::LayerMask layerMask_LineCollider;
  std::string layerMask_ = "Point";
  std::string layerMask_OnReleased = "FreePoint";
  engine::Ref<engine::Rigidbody2D> rb;
  engine::Ref<engine::SpriteRenderer> spriteRenderer;
  engine::Ref<engine::Collider2D> collider_;
  engine::Ref<engine::GameObject> eyes;
  bool isEndPoint = false;
  int minimumJoints = 2;
  // Built into the structure: counted in `GameManager::totalAttachedGoo` and taken from the stock.
  // Cleared when the ball leaves the structure (a movable ball taken by the player, a break), so a
  // movable ball put down again is paid and counted afresh. Play state, not a setting.
  bool builtIn = false;

  static void Declare(engine::Declaration<Point>& d);

  // Applies the configuration of the ball's state whenever its object becomes active.
  void OnEnable() override;

  void PointStateManager(PointState state_);
  void IdealState();
  void HoldState();
  void ReleasedState();
  void FixedjointState();
  // Takes a free ball out of play (only in state None).
  void DisableGoo();
  // Shows or hides the eyes, when the template has them.
  void SetEyes(bool shown);

 private:
  // Each step of a configuration skips a part the ball's template does not have.
  void ApplyLayer(const std::string& layerName);
  void SetTrigger(bool trigger);
  void SetBodyType(engine::RigidbodyType2D type);
  void SetVelocity(engine::Vector2 velocity);
  void SetMass(float mass);
  bool warnedMissingParts_ = false;
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::Point::PointState>>
engine::EnumNamesOf<goo::Point::PointState>() {
  using S = goo::Point::PointState;
  static constexpr engine::EnumName<S> names[] = {{"None", S::None},
                                                  {"Free", S::Free},
                                                  {"Hold", S::Hold},
                                                  {"Fixed", S::Fixed},
                                                  {"Released", S::Released},
                                                  {"FixedJoint", S::FixedJoint},
                                                  {"MoveableJoint", S::MoveableJoint}};
  return names;
}
