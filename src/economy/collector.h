#pragma once

#include <vector>

#include "platform/engine.h"

namespace goo {

// The fly-in of bought and claimed items: one icon per unit pops up around the button, flies along
// a bowed path to its display, and adds its unit as it arrives; then the screen finishes the purchase.
class Collector : public engine::Component {
 public:
  enum class ItemType { None = 0, Energy = 1, Goo = 2, GooInGamePlay = 3 };

  engine::Ref<engine::GameObject> energy;
  engine::Ref<engine::GameObject> goo;
  engine::Ref<engine::Transform> energyEndPos;
  engine::Ref<engine::Transform> gooEndPos;
  engine::Ref<engine::Transform> canvas;
  float completeTime = 0.6f;
  float scaleUpTime = 0.2f;
  float delayInMovementStart = 0.3f;
  float delayInCreateItems = 0.08f;
  float curveInMovement = 4;
  std::vector<engine::Ref<engine::GameObject>> createdItems;
  ItemType itemType = ItemType::None;
  engine::Ref<engine::Transform> starting;
  engine::Ref<engine::Transform> ending;
  engine::Ref<engine::GameObject> item;
  int amount = 0;

  static void Declare(engine::Declaration<Collector>& d);

  void StartCollectEffect(ItemType _itemType, engine::Transform* _startPos, int _amount);
  static engine::Vector3 CurveVector(engine::Vector3 startPos, engine::Vector3 endPos);
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::Collector::ItemType>>
engine::EnumNamesOf<goo::Collector::ItemType>() {
  using I = goo::Collector::ItemType;
  static constexpr engine::EnumName<I> names[] = {
      {"None", I::None}, {"Energy", I::Energy}, {"Goo", I::Goo}, {"GooInGamePlay", I::GooInGamePlay}};
  return names;
}
