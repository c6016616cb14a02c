#pragma once

#include "platform/engine.h"

namespace goo {

// A hazard: spikes, a gear or water tear balls out of the structure.
class BreakGoo : public engine::Component {
 public:
  enum class HurdleType { None = 0, Spicke = 1, Gear = 2, Water = 3 };

  HurdleType hurdleType = HurdleType::None;
  engine::Ref<engine::GameObject> collisionObj;

  static void Declare(engine::Declaration<BreakGoo>& d);

  void OnCollisionEnter2D(const engine::Collision2D& collision) override;
  void OnTriggerEnter2D(engine::Collider2D* other) override;

  void DamageManager();
  void Spicke();
  void Gear();
  void Water();

 private:
  // Breaks the structure at the ball that was hit, when it is one.
  void BreakHitGoo(HurdleType type);
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::BreakGoo::HurdleType>> engine::EnumNamesOf<goo::BreakGoo::HurdleType>() {
  using H = goo::BreakGoo::HurdleType;
  static constexpr engine::EnumName<H> names[] = {
      {"None", H::None}, {"Spicke", H::Spicke}, {"Gear", H::Gear}, {"Water", H::Water}};
  return names;
}
