#include "core/game_data.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/storage_keys.h"
#include "economy/economy_limits.h"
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

namespace {

// A stored value outside what the game can use (a damaged or hand-edited store) is brought into range
// for this run, with one line saying so; the store keeps it until the game next writes the key.
int Checked(std::string_view key, int value, int lo, int hi) {
  const int checked = std::clamp(value, lo, std::max(lo, hi));
  if (checked != value) {
    engine::Log::Error("GameData: stored " + std::string(key) + " " + std::to_string(value) + " is outside " +
                       std::to_string(lo) + ".." + std::to_string(std::max(lo, hi)) + "; " +
                       std::to_string(checked) + " is used");
  }
  return checked;
}

}  // namespace

void GameData::InitGameData() {
  using engine::PlayerPrefs::GetInt;
  MenuCanvasManager* mc = MenuCanvasManager::MC.Get();
  EnergySystem* energy = mc ? mc->energySystem.Get() : nullptr;
  GooTimeReward* goo = mc ? mc->gooTimeReward.Get() : nullptr;
  if (mc && (!energy || !goo))
    engine::Log::Error(
        "GameData: the menu canvas lacks its energy panel or goo store; using this object's defaults");
  // A value stored with another type reads as the default (the store's rule), as if absent.
  int capacity = totalEnergyRange;
  if (energy && goo) {
    capacity = energy->totalEnergyRange;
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
  currEnergy = Checked(keys::CurrEnergy, currEnergy, 0, capacity);
  totalBlackGoo = Checked(keys::TotalBlackGoo, totalBlackGoo, 0, economy::kMaxGoo);
  completeLevels = Checked(keys::CompleteLevels, completeLevels, 0, levelRange);
}

int GameData::SleepingGooInLevel() const {
  const size_t index = static_cast<size_t>(std::max(0, currentLevel + 1));
  return index < gooInLevel.size() ? gooInLevel[index] : 0;
}

}  // namespace goo
