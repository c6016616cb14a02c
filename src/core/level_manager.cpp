#include "core/level_manager.h"

#include <algorithm>
#include <string>

#include "core/storage_keys.h"
#include "economy/economy_limits.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

void LevelManager::Declare(engine::Declaration<LevelManager>& d) {
  d.Field("createPoint", &LevelManager::createPoint).Method("InitLevel", &LevelManager::InitLevel);
}

void LevelManager::InitLevel() {
  GameData* gd = GameData::GD.Get();
  if (!gd) {
    engine::Log::Error("LevelManager: no GameData; the level's goo is not set up");
    return;
  }
  if (gd->isLevelLoadedFirstTime) {
    const int index = gd->currentLevel - 1;
    int grant = 0;
    if (index >= 0 && index < static_cast<int>(gd->gooInLevel.size())) {
      grant = gd->gooInLevel[static_cast<size_t>(index)];
    } else {
      // A level the list does not cover grants nothing rather than reading past its end.
      engine::Log::Error("LevelManager: gooInLevel has no entry for level " +
                         std::to_string(gd->currentLevel) + " (" + std::to_string(gd->gooInLevel.size()) +
                         " entries); no goo granted");
    }
    if (grant < 0) {
      engine::Log::Error("LevelManager: gooInLevel entry " + std::to_string(grant) + " for level " +
                         std::to_string(gd->currentLevel) + " is negative; no goo granted");
      grant = 0;
    }
    // The stock and the grant may each be anything a file or the store held; the sum saturates at
    // the stock's cap instead of overflowing into a negative stock the level could never finish.
    gd->totalBlackGoo = std::clamp(economy::SaturatingAdd(gd->totalBlackGoo, grant), 0, economy::kMaxGoo);
    engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, gd->totalBlackGoo);
  } else {
    const int stored = engine::PlayerPrefs::GetInt(keys::TotalBlackGoo, 0);
    gd->totalBlackGoo = std::clamp(stored, 0, economy::kMaxGoo);
    if (gd->totalBlackGoo != stored)
      engine::Log::Error("LevelManager: stored goo " + std::to_string(stored) + " is outside 0.." +
                         std::to_string(economy::kMaxGoo) + "; the level starts with " +
                         std::to_string(gd->totalBlackGoo));
  }
  gd->totalGooOnLevelStart = gd->totalBlackGoo;
  if (CreatePoint* spawner = createPoint.Get())
    spawner->CreateGoo(gd->totalBlackGoo);
  else
    engine::Log::Error("LevelManager: no CreatePoint set; no goo is spawned");
}

}  // namespace goo
