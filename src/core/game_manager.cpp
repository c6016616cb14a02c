#include "core/game_manager.h"

#include "play/game_types.h"

namespace goo {

engine::Ref<GameManager> GameManager::GM;
void GameManager::Declare(engine::Declaration<GameManager>& d) {
  d.Field("gameState", &GameManager::gameState)
      .Field("lastGameState", &GameManager::lastGameState)
      .Field("mainCamera", &GameManager::mainCamera)
      .Field("gooHolderBg", &GameManager::gooHolderBg)
      .Field("deadGoo", &GameManager::deadGoo)
      .Field("totalAttachedGoo", &GameManager::totalAttachedGoo)
      .Field("levelManager", &GameManager::levelManager)
      .Field("gameData", &GameManager::gameData)
      .Field("dragger", &GameManager::dragger);
}

void GameManager::Awake() {
}

void GameManager::Start() {
}

void GameManager::OnDestroy() {
}

void GameManager::GameStateManager(GameState state, float delay) {
  (void)state;
  (void)delay;
}

void GameManager::GameStateManager(float delay) {
  (void)delay;
}

void GameManager::GameStateManager() {
}

bool GameManager::IsEnergyAvailable() const {
  return false;
}

void GameManager::LoadSceneOnRestartButton() {
}

void GameManager::LoadSceneOnNextLevelButton() {
}

void GameManager::InitLevel() {
}

void GameManager::LevelCompleted() {
}

void GameManager::LevelFailed() {
}

void GameManager::GooFinished() {
}

void GameManager::EnergyFinished() {
}

void GameManager::Restart() {
}

void GameManager::NextLevel() {
}

void GameManager::Paused() {
}

void GameManager::Resume() {
}

void GameManager::StartLevelCounter() {
}

}  // namespace goo
