#pragma once

#include <cstdint>
#include <memory>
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

  void OnDisable() override;

  void StartCollectEffect(ItemType _itemType, engine::Transform* _startPos, int _amount);
  static engine::Vector3 CurveVector(engine::Vector3 startPos, engine::Vector3 endPos);
  // What one arriving item adds, stored at once; also how a screen without a collector still hands
  // over what a video paid for.
  static void AddUnit(ItemType type);

 private:
  // One started effect. A start while another runs gets a run of its own, so each completes, adds
  // and destroys only what it started.
  struct Run {
    ItemType type = ItemType::None;
    engine::Ref<engine::GameObject> item;
    engine::Ref<engine::Transform> starting;
    engine::Ref<engine::Transform> ending;
    int amount = 0;
    // Creation order; a null entry is an icon that could not be made, whose unit is still owed.
    std::vector<engine::Ref<engine::GameObject>> icons;
    std::vector<bool> arrived;
    int arrivedCount = 0;
  };

  engine::Coroutine CreateItems(std::shared_ptr<Run> run);
  engine::Coroutine ScaleUp(engine::Ref<engine::GameObject> icon);
  engine::Coroutine StartMovement(std::shared_ptr<Run> run, size_t index);
  engine::Ref<engine::GameObject> MakeIcon(const Run& run);
  void itemReached(Run& run, size_t index);
  void ItemCollectionManager(ItemType type);
  void CollectionComplete(const std::shared_ptr<Run>& run);
  void DestroyIcons(Run& run);

  std::vector<std::shared_ptr<Run>> runs_;
  bool reportedNoGameData_ = false;
  bool reportedNoTemplate_ = false;
  bool reportedNoRect_ = false;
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
