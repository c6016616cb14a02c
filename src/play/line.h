#pragma once

#include "platform/engine.h"

namespace engine {
class EdgeCollider2D;
class LineRenderer;
}  // namespace engine

namespace goo {

// A connection between two structure balls: a drawn line and a walkable edge collider.
class Line : public engine::Component {
 public:
  enum class LineState { None = 0, Activate = 1, DeActivate = 2 };

  LineState lineState = LineState::Activate;
  engine::Ref<engine::Transform> startPos;
  engine::Ref<engine::Transform> endPos;
  engine::Ref<engine::EdgeCollider2D> edgeCollider2D;
  engine::Ref<engine::LineRenderer> lineRenderer;

  static void Declare(engine::Declaration<Line>& d);

  // A line being created applies its template's state.
  void Awake() override;
  // An active line shown once more follows its ends again (its task was refused while hidden).
  void OnEnable() override;

  // The line's state operation.
  void LineManager(LineState state_);
  engine::Coroutine ActivateLine();
  void DeActivateLine();
  // `position` along the origin's world axes, in world units (scale does not enter).
  static engine::Vector3 getRelativePosition(const engine::Transform* origin, engine::Vector3 position);

 private:
  // The drawn segment and the edge stay where they were last worked out.
  void StopFollowing();
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::Line::LineState>> engine::EnumNamesOf<goo::Line::LineState>() {
  using S = goo::Line::LineState;
  static constexpr engine::EnumName<S> names[] = {
      {"None", S::None}, {"Activate", S::Activate}, {"DeActivate", S::DeActivate}};
  return names;
}
