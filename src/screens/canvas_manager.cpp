#include "screens/canvas_manager.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "economy/collector.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

engine::Ref<CanvasManager> CanvasManager::CM;
void CanvasManager::Declare(engine::Declaration<CanvasManager>& d) {
  d.Field("levelCompleted", &CanvasManager::levelCompleted)
      .Field("levelFailded", &CanvasManager::levelFailded)
      .Field("gamePlay", &CanvasManager::gamePlay)
      .Field("fadeEffect", &CanvasManager::fadeEffect)
      .Field("collector", &CanvasManager::collector)
      .Field("energySystem", &CanvasManager::energySystem)
      .Field("pausePopUp", &CanvasManager::pausePopUp)
      .Field("levelCounter", &CanvasManager::levelCounter)
      .Field("currGoo", &CanvasManager::currGoo)
      .Field("buygooButton", &CanvasManager::buygooButton)
      .Field("buyEnergyButton", &CanvasManager::buyEnergyButton)
      .Field("afterEffect", &CanvasManager::afterEffect)
      .Field("buyEnergyStartPos", &CanvasManager::buyEnergyStartPos)
      .Field("buyGooStartPos", &CanvasManager::buyGooStartPos)
      .Field("buyGooPopUp", &CanvasManager::buyGooPopUp)
      .Field("buyEnergyPopUp", &CanvasManager::buyEnergyPopUp)
      .Method("UpdateGoo", &CanvasManager::UpdateGoo)
      .Method("GooFinished", &CanvasManager::GooFinished)
      .Method("CloseBuyPopUp", &CanvasManager::CloseBuyPopUp)
      .Method("BuyEnergyButton", &CanvasManager::BuyEnergyButton)
      .Method("BuyGooButton", &CanvasManager::BuyGooButton)
      .Method("EnergyReward", &CanvasManager::EnergyReward)
      .Method("GooReward", &CanvasManager::GooReward)
      .Method("AfterEffectManager", &CanvasManager::AfterEffectManager);
}

std::string CanvasManager::TwoDigits(int value) {
  // At least two digits, the sign in front of them: 7 is 07, 123 stays 123, -5 is -05.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s%02lld", value < 0 ? "-" : "",
                std::llabs(static_cast<long long>(value)));
  return buffer;
}

void CanvasManager::Awake() {
  CM = this;
}

void CanvasManager::OnDestroy() {
  if (CM.Get() == this) CM = nullptr;
}

void CanvasManager::UpdateGoo() {
  const GameData* gd = GameData::GD.Get();
  if (!gd) return;
  if (engine::Text* counter = currGoo.Get()) {
    counter->text = TwoDigits(gd->totalBlackGoo);
  } else if (!reportedMissingCounter_) {
    reportedMissingCounter_ = true;
    engine::Log::Error("CanvasManager: no currGoo text set; the goo counter is not shown");
  }
}

void CanvasManager::GooFinished() {
  if (buyGooPopUp) buyGooPopUp->SetActive(true);
}

// Purchase flows: filled in with the screen flows.
void CanvasManager::CloseBuyPopUp(std::string) {}
void CanvasManager::BuyEnergyButton() {}
void CanvasManager::BuyGooButton() {}
void CanvasManager::EnergyReward() {}
void CanvasManager::GooReward() {}
void CanvasManager::AfterEffectManager() {}

}  // namespace goo
