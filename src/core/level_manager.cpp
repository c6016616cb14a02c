#include "core/level_manager.h"

#include "play/game_types.h"

namespace goo {

void LevelManager::Declare(engine::Declaration<LevelManager>& d) {
  d.Field("createPoint", &LevelManager::createPoint);
}

void LevelManager::InitLevel() {
}

}  // namespace goo
