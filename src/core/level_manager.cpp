#include "core/level_manager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/storage_keys.h"
#include "economy/economy_limits.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

void LevelManager::Declare(engine::Declaration<LevelManager>& d) {
  d.Field("createPoint", &LevelManager::createPoint).Method("InitLevel", &LevelManager::InitLevel);
}

int LevelManager::StartingGoo(const GameData& gd, int level, bool firstVisit, std::string* problem) {
  auto report = [problem](std::string text) {
    if (problem) *problem = std::move(text);
  };
  if (!firstVisit) {
    const int stored = engine::PlayerPrefs::GetInt(keys::TotalBlackGoo, 0);
    const int goo = std::clamp(stored, 0, economy::kMaxGoo);
    if (goo != stored)
      report("LevelManager: stored goo " + std::to_string(stored) + " is outside 0.." +
             std::to_string(economy::kMaxGoo) + "; the level starts with " + std::to_string(goo));
    return goo;
  }
  const int index = level - 1;
  int grant = 0;
  if (index >= 0 && index < static_cast<int>(gd.gooInLevel.size())) {
    grant = gd.gooInLevel[static_cast<size_t>(index)];
  } else {
    // A level the list does not cover grants nothing rather than reading past its end.
    report("LevelManager: gooInLevel has no entry for level " + std::to_string(level) + " (" +
           std::to_string(gd.gooInLevel.size()) + " entries); no goo granted");
  }
  if (grant < 0) {
    report("LevelManager: gooInLevel entry " + std::to_string(grant) + " for level " + std::to_string(level) +
           " is negative; no goo granted");
    grant = 0;
  }
  // The stock and the grant may each be anything a file or the store held; the sum saturates at
  // the stock's cap instead of overflowing into a negative stock the level could never finish.
  return std::clamp(economy::SaturatingAdd(gd.totalBlackGoo, grant), 0, economy::kMaxGoo);
}

void LevelManager::InitLevel() {
  GameData* gd = GameData::GD.Get();
  if (!gd) {
    engine::Log::Error("LevelManager: no GameData; the level's goo is not set up");
    return;
  }
  std::string problem;
  gd->totalBlackGoo = StartingGoo(*gd, gd->currentLevel, gd->isLevelLoadedFirstTime, &problem);
  if (!problem.empty()) engine::Log::Error(problem);
  if (gd->isLevelLoadedFirstTime) engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, gd->totalBlackGoo);
  gd->totalGooOnLevelStart = gd->totalBlackGoo;
  if (CreatePoint* spawner = createPoint.Get())
    spawner->CreateGoo(gd->totalBlackGoo);
  else
    engine::Log::Error("LevelManager: no CreatePoint set; no goo is spawned");
}

}  // namespace goo
