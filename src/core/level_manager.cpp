#include "core/level_manager.h"

#include <string>

#include "core/storage_keys.h"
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
      engine::Log::Error("LevelManager: gooInLevel has no entry for level " + std::to_string(gd->currentLevel) +
                         " (" + std::to_string(gd->gooInLevel.size()) + " entries); no goo granted");
    }
    gd->totalBlackGoo += grant;
    engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, gd->totalBlackGoo);
  } else {
    gd->totalBlackGoo = engine::PlayerPrefs::GetInt(keys::TotalBlackGoo, 0);
  }
  gd->totalGooOnLevelStart = gd->totalBlackGoo;
  if (CreatePoint* spawner = createPoint.Get())
    spawner->CreateGoo(gd->totalBlackGoo);
  else
    engine::Log::Error("LevelManager: no CreatePoint set; no goo is spawned");
}

}  // namespace goo
