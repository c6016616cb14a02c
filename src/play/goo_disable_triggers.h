#pragma once

#include "platform/engine.h"

namespace goo {

// A wall around the play area: the bottom switches stray goo off, the left pushes it back.
class GooDisableTriggers : public engine::Component {
 public:
  enum class WallName { None = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };

  WallName wallName = WallName::None;

  static void Declare(engine::Declaration<GooDisableTriggers>& d);

  void OnTriggerEnter2D(engine::Collider2D* other) override;
};

// Destroys its parent object when an animation or a button asks.
class AngleGoo : public engine::Component {
 public:
  engine::Ref<engine::GameObject> parent_;

  static void Declare(engine::Declaration<AngleGoo>& d);
  void Destory_();
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::GooDisableTriggers::WallName>>
engine::EnumNamesOf<goo::GooDisableTriggers::WallName>() {
  using W = goo::GooDisableTriggers::WallName;
  static constexpr engine::EnumName<W> names[] = {
      {"None", W::None}, {"Left", W::Left}, {"Right", W::Right}, {"Top", W::Top}, {"Bottom", W::Bottom}};
  return names;
}
