#pragma once

#include <cstddef>
#include <span>

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/math.h"

class b2Body;

namespace engine {

class PhysicsWorldImpl;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class RigidbodySleepMode2D { NeverSleep, StartAwake, StartAsleep };
enum class ForceMode2D { Force, Impulse };

template <>
inline std::span<const EnumName<RigidbodyType2D>> EnumNamesOf<RigidbodyType2D>() {
  static constexpr EnumName<RigidbodyType2D> names[] = {{"Dynamic", RigidbodyType2D::Dynamic},
                                                        {"Kinematic", RigidbodyType2D::Kinematic},
                                                        {"Static", RigidbodyType2D::Static}};
  return names;
}

template <>
inline std::span<const EnumName<RigidbodySleepMode2D>> EnumNamesOf<RigidbodySleepMode2D>() {
  static constexpr EnumName<RigidbodySleepMode2D> names[] = {
      {"NeverSleep", RigidbodySleepMode2D::NeverSleep},
      {"StartAwake", RigidbodySleepMode2D::StartAwake},
      {"StartAsleep", RigidbodySleepMode2D::StartAsleep}};
  return names;
}

// A body of the physics world. It follows its transform: writing the transform's pose teleports the
// body at once, and after each step a moving body writes its pose back. Colliders on this object and
// on descendants without a body of their own are its shapes. Its mass is set directly; the centre of
// mass comes from the solid shapes.
class Rigidbody2D final : public Component {
 public:
  static void Declare(Declaration<Rigidbody2D>& d);
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType() const { return bodyType_; }
  void SetBodyType(RigidbodyType2D type);
  float mass() const { return mass_; }
  void SetMass(float mass);
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool value);
  // A body that is not simulated leaves the world (no contacts, no queries) but keeps its joints.
  bool simulated() const { return simulated_; }
  void SetSimulated(bool value);
  RigidbodySleepMode2D sleepMode() const { return sleepMode_; }
  void SetSleepMode(RigidbodySleepMode2D mode);

  Vector2 velocity() const;
  void SetVelocity(Vector2 v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degreesPerSecond);
  Vector2 position() const;
  float rotation() const;  // degrees
  void SetPosition(Vector2 p);
  void SetRotation(float degrees);

  // Reaches `target` during the next step by moving through the world (the body collides on its way);
  // the velocity it had before is restored after that step. A static body is placed there.
  void MovePosition(Vector2 target);
  // A force acts for the next step; an impulse changes the velocity at once.
  void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  bool IsAwake() const;
  void WakeUp();
  void Sleep();
  // Whether the body exists in a physics world now.
  bool hasBody() const { return body_ != nullptr; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorldImpl;
  void Join();  // makes the body in the running world, or waits for one
  // Brings every setting into the range Box2D takes (see limits in world_impl.h), logging each change.
  void SanitizeSettings();

  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  float mass_ = 1;
  float gravityScale_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;
  bool simulated_ = true;
  RigidbodySleepMode2D sleepMode_ = RigidbodySleepMode2D::StartAwake;
  // Kept while there is no body, and given to it when it is made.
  Vector2 velocity_{};
  float angularVelocity_ = 0;

  PhysicsWorldImpl* world_ = nullptr;
  b2Body* body_ = nullptr;
  size_t listIndex_ = 0;
  int heldShapes_ = 0;  // colliders below whose shapes the world holds outside Box2D
  Vector2 moveTarget_{};
  bool moveQueued_ = false;
};

}  // namespace engine
