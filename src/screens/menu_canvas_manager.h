#pragma once

#include "platform/engine.h"

namespace goo {

class EnergySystem;
class GooTimeReward;

// The menu scene's canvas. Its presence (MC) is how shared code tells the menu from a level.
class MenuCanvasManager : public engine::Component {
 public:
  static engine::Ref<MenuCanvasManager> MC;

  engine::Ref<EnergySystem> energySystem;
  engine::Ref<GooTimeReward> gooTimeReward;

  static void Declare(engine::Declaration<MenuCanvasManager>& d);
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace goo
