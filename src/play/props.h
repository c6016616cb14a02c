#pragma once

#include <vector>

#include "platform/engine.h"

namespace engine {
class MeshRenderer;
}

namespace goo {

// Swings an object along one axis on a sine curve; stands still outside play.
class loopMovement : public engine::Component {
 public:
  enum class MovementAxis { X_Axis = 0, Y_Axis = 1, Z_Axis = 2 };

  MovementAxis movementAxis = MovementAxis::X_Axis;
  float delta = 1.5f;
  float speed = 2;
  engine::Vector3 startPos;
  bool isInverse = false;
  bool isWave = false;
  float waveValue = 0;
  float currentTime = 0;

  static void Declare(engine::Declaration<loopMovement>& d);
  void Start() override;
  void FixedUpdate() override;
};

// Spins an object by a fixed amount per frame; stands still outside play.
class Rotate : public engine::Component {
 public:
  engine::Vector3 rotateDirection;
  float speed = 0;

  static void Declare(engine::Declaration<Rotate>& d);
  void Update() override;
};

// Puts a mesh-drawn prop into the sprite drawing order.
class Props : public engine::Component {
 public:
  engine::Ref<engine::MeshRenderer> meshRenderer;
  int layerNumber = 0;

  static void Declare(engine::Declaration<Props>& d);
  void Start() override;
};

// Shows the sleep sprites one after another, one per call.
class SleepAnimation : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> zObj;
  int counter = 0;

  static void Declare(engine::Declaration<SleepAnimation>& d);
  void EnableZ();
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::loopMovement::MovementAxis>>
engine::EnumNamesOf<goo::loopMovement::MovementAxis>() {
  using A = goo::loopMovement::MovementAxis;
  static constexpr engine::EnumName<A> names[] = {{"X_Axis", A::X_Axis}, {"Y_Axis", A::Y_Axis}, {"Z_Axis", A::Z_Axis}};
  return names;
}
