#include "core/game_data.h"

#include <algorithm>

#include "core/storage_keys.h"
#include "economy/energy_system.h"
#include "economy/goo_time_reward.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "screens/menu_canvas_manager.h"

namespace goo {

engine::Ref<GameData> GameData::GD;

void GameData::Declare(engine::Declaration<GameData>& d) {
  d.Field("currEnergy", &GameData::currEnergy)
      .Field("totalBlackGoo", &GameData::totalBlackGoo)
      .Field("totalReachedGoo", &GameData::totalReachedGoo)
      .Field("totalGooOnLevelStart", &GameData::totalGooOnLevelStart)
      .Field("isSturctureAttachedToEndPoint", &GameData::isSturctureAttachedToEndPoint)
      .Field("isQueenSave", &GameData::isQueenSave)
      .Field("completeLevels", &GameData::completeLevels)
      .Field("currentLevel", &GameData::currentLevel)
      .Field("isLevelLoadedFirstTime", &GameData::isLevelLoadedFirstTime)
      .Field("gooInLevel", &GameData::gooInLevel)
      .Field("totalEnergyRange", &GameData::totalEnergyRange)
      .Field("buyEnergyAmount", &GameData::buyEnergyAmount)
      .Field("deductEnergyAmount", &GameData::deductEnergyAmount)
      .Field("defaultBlackGoo", &GameData::defaultBlackGoo)
      .Field("buyGooAmount", &GameData::buyGooAmount)
      .Field("levelRange", &GameData::levelRange)
      .Method("InitGameData", &GameData::InitGameData);
}

void GameData::Awake() {
  engine::DontDestroyOnLoad(gameObject());
  if (GD && GD.Get() != this) {
    // Every scene brings its own copy; the first one created keeps the run's progress.
    engine::Destroy(gameObject());
    return;
  }
  GD = this;
}

void GameData::OnDestroy() {
  if (GD.Get() == this) GD = nullptr;
}

void GameData::InitGameData() {
  using engine::PlayerPrefs::GetInt;
  MenuCanvasManager* mc = MenuCanvasManager::MC.Get();
  EnergySystem* energy = mc ? mc->energySystem.Get() : nullptr;
  GooTimeReward* goo = mc ? mc->gooTimeReward.Get() : nullptr;
  if (mc && (!energy || !goo))
    engine::Log::Error("GameData: the menu canvas lacks its energy panel or goo store; using this object's defaults");
  if (energy && goo) {
    currEnergy = GetInt(keys::CurrEnergy, energy->totalEnergyRange);
    buyEnergyAmount = energy->buyEnergyAmount;
    deductEnergyAmount = energy->deductEnergyAmount;
    totalBlackGoo = GetInt(keys::TotalBlackGoo, goo->defaultBlackGoo);
    buyGooAmount = goo->buyGooAmount;
  } else {
    currEnergy = GetInt(keys::CurrEnergy, totalEnergyRange);
    totalBlackGoo = GetInt(keys::TotalBlackGoo, defaultBlackGoo);
  }
  completeLevels = GetInt(keys::CompleteLevels, 0);
}

int GameData::SleepingGooInLevel() const {
  const size_t index = static_cast<size_t>(std::max(0, currentLevel + 1));
  return index < gooInLevel.size() ? gooInLevel[index] : 0;
}

}  // namespace goo
