#include "economy/energy_system.h"

#include <string>

#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

void EnergySystem::Declare(engine::Declaration<EnergySystem>& d) {
  d.Field("currEnergyUI", &EnergySystem::currEnergyUI)
      .Field("energyTimmerUI", &EnergySystem::energyTimmerUI)
      .Field("deductEnergyUI", &EnergySystem::deductEnergyUI)
      .Field("energyBarUI", &EnergySystem::energyBarUI)
      .Field("buyEnergyPopUpButton", &EnergySystem::buyEnergyPopUpButton)
      .Field("buyEnergyButton", &EnergySystem::buyEnergyButton)
      .Field("deductEnergy", &EnergySystem::deductEnergy)
      .Field("buyEnergyStartPos", &EnergySystem::buyEnergyStartPos)
      .Field("timeSpeed", &EnergySystem::timeSpeed)
      .Field("buyEnergyAmount", &EnergySystem::buyEnergyAmount)
      .Field("energyAvailTime", &EnergySystem::energyAvailTime)
      .Field("totalEnergyRange", &EnergySystem::totalEnergyRange)
      .Field("energyAmountOnTime", &EnergySystem::energyAmountOnTime)
      .Field("deductEnergyAmount", &EnergySystem::deductEnergyAmount)
      .Field("mint", &EnergySystem::mint)
      .Field("sec", &EnergySystem::sec)
      .Field("currTime", &EnergySystem::currTime)
      .Field("isTimerStarted", &EnergySystem::isTimerStarted)
      .Field("isTimeRewardAdded", &EnergySystem::isTimeRewardAdded)
      .Field("isEnergyLevelFull", &EnergySystem::isEnergyLevelFull)
      .Method("DeductEnergy", &EnergySystem::DeductEnergy)
      .Method("BuyEnergyButton", &EnergySystem::BuyEnergyButton)
      .Method("EnergyReward", &EnergySystem::EnergyReward)
      .Method("EnergyCollectedAfterEffect", &EnergySystem::EnergyCollectedAfterEffect)
      .Method("RestartTimer", &EnergySystem::RestartTimer);
}

// The clock and the purchase: filled in with the economy.
void EnergySystem::Start() {}
void EnergySystem::OnEnable() {}
void EnergySystem::Update() {}
bool EnergySystem::IsEnergyLevelFull() const {
  const GameData* gd = GameData::GD.Get();
  return gd && totalEnergyRange == gd->currEnergy;
}
void EnergySystem::BuyEnergyButton() {}
void EnergySystem::EnergyReward() {}
void EnergySystem::EnergyCollectedAfterEffect() {}
void EnergySystem::RestartTimer() {}
engine::Coroutine EnergySystem::StartTimer() {
  co_return;
}

void EnergySystem::DeductEnergy(int ammount) {
  // In a level the panel is hidden during play; the deduction is shown on it.
  gameObject()->SetActive(true);
  if (engine::Text* label = deductEnergyUI.Get()) label->text = std::to_string(ammount);
  // The animation this starts ends in the hook that carries the flow on (the scene change).
  if (engine::GameObject* animation = deductEnergy.Get())
    animation->SetActive(true);
  else
    engine::Log::Error("EnergySystem: no deductEnergy object set; nothing will continue after the deduction");
  GameData* gd = GameData::GD.Get();
  if (!gd) {
    engine::Log::Error("EnergySystem: no GameData; the deduction is not recorded");
    return;
  }
  gd->currEnergy -= ammount;
  engine::PlayerPrefs::SetInt(keys::CurrEnergy, gd->currEnergy);
}

}  // namespace goo
