#include "screens/level_failed.h"

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

void LevelFailed::Declare(engine::Declaration<LevelFailed>& d) {
  d.Field("queenloseStatement", &LevelFailed::queenloseStatement)
      .Method("Home", &LevelFailed::Home)
      .Method("Restart", &LevelFailed::Restart);
}

void LevelFailed::OnEnable() {
  // The extra line belongs to the interstitial's turn: without an ads facade the popup opens as it is.
  if (!CanvasManager::AdsFacadeExists()) return;
  CanvasManager::ShowInterstitialAndCacheNext();
  const GameData* gd = GameData::GD.Get();
  if (gd && gd->isQueenSave) {
    if (engine::GameObject* line = queenloseStatement.Get())
      line->SetActive(true);
    else
      engine::Log::Error("LevelFailed: no queenloseStatement set");
  }
}

void LevelFailed::Home() {
  CanvasManager::GoToMenu();
}

void LevelFailed::Restart() {
  using State = GameManager::GameState;
  GameManager* gm = GameManager::GM.Get();
  if (!gm) {
    engine::Log::Error("LevelFailed: no GameManager; Restart does nothing");
    return;
  }
  // The request changes the state at once, so a second press during its delay does nothing.
  if (gm->gameState != State::LevelFailed) return;
  gm->lastGameState = State::LevelFailed;
  gm->GameStateManager(State::Restart, 1);
}

}  // namespace goo
