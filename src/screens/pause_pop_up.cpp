#include "screens/pause_pop_up.h"

#include <string>

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

using State = GameManager::GameState;

GameManager* Manager(const char* what) {
  GameManager* gm = GameManager::GM.Get();
  if (!gm) engine::Log::Error(std::string("PausePopUp: no GameManager; ") + what + " does nothing");
  return gm;
}

}  // namespace

void PausePopUp::Declare(engine::Declaration<PausePopUp>& d) {
  d.Method("Resume", &PausePopUp::Resume)
      .Method("Restart", &PausePopUp::Restart)
      .Method("Home", &PausePopUp::Home);
}

void PausePopUp::OnEnable() {
  // The game runs on for half a second; any request inside it (Resume, Restart, Home) makes the late
  // Paused dispatch stale.
  if (GameManager* gm = Manager("the pause")) gm->GameStateManager(State::Paused, 0.5f);
}

void PausePopUp::Resume() {
  if (GameManager* gm = Manager("Resume")) gm->GameStateManager(State::Resume, 0);
}

void PausePopUp::Restart() {
  GameManager* gm = Manager("Restart");
  if (!gm || gm->gameState != State::Paused) return;
  gm->lastGameState = State::Paused;
  // A delay does not run while the game stands still.
  engine::Time::SetTimeScale(1);
  gm->GameStateManager(State::Restart, 1);
}

void PausePopUp::Home() {
  // The next scene must not start frozen; the pause's own dispatch, should it still be pending, is
  // stale once the way to the menu has begun.
  if (CanvasManager::GoToMenu()) engine::Time::SetTimeScale(1);
}

}  // namespace goo
