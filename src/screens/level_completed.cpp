#include "screens/level_completed.h"

#include <limits>
#include <string>

#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

using State = GameManager::GameState;

// The popup's Restart and Next Level work only while the completed state they were opened in is
// current; the request they make changes the state at once, so a second press finds it changed.
GameManager* ManagerIn(State expected, const char* button) {
  GameManager* gm = GameManager::GM.Get();
  if (!gm) {
    engine::Log::Error(std::string("LevelCompleted: no GameManager; ") + button + " does nothing");
    return nullptr;
  }
  return gm->gameState == expected ? gm : nullptr;
}

}  // namespace

void LevelCompleted::BookResult(GameData& gd) {
  // The stored count may be anything; counting on from the largest value would overflow.
  if (gd.completeLevels < std::numeric_limits<int>::max()) ++gd.completeLevels;
  engine::PlayerPrefs::SetInt(keys::CompleteLevels, gd.completeLevels);
  // Goo that was not rescued is lost.
  gd.totalBlackGoo = gd.totalReachedGoo;
  engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, gd.totalBlackGoo);
}

void LevelCompleted::Declare(engine::Declaration<LevelCompleted>& d) {
  d.Method("Home", &LevelCompleted::Home)
      .Method("Restart", &LevelCompleted::Restart)
      .Method("NextLevel", &LevelCompleted::NextLevel);
}

void LevelCompleted::OnEnable() {
  resultTakenBack_ = false;
  if (GameData* gd = GameData::GD.Get()) {
    BookResult(*gd);
  } else {
    engine::Log::Error("LevelCompleted: no GameData; the completion is not stored");
  }
  if (CanvasManager::AdsFacadeExists()) CanvasManager::ShowInterstitialAndCacheNext();
}

void LevelCompleted::Home() {
  CanvasManager::GoToMenu();
}

void LevelCompleted::Restart() {
  GameManager* gm = ManagerIn(State::LevelCompleted, "Restart");
  if (!gm) return;
  gm->lastGameState = State::LevelCompleted;
  // The result stays booked until the restart is paid (GameManager then calls TakeResultBack): a
  // restart refused for lack of energy must not lose the completion, whatever the player does next.
  gm->GameStateManager(State::Restart, 1);
}

void LevelCompleted::TakeResultBack() {
  GameData* gd = GameData::GD.Get();
  if (!gd || resultTakenBack_) return;
  resultTakenBack_ = true;
  gd->totalBlackGoo = gd->totalGooOnLevelStart;
  engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, gd->totalBlackGoo);
  gd->completeLevels = gd->completeLevels > 0 ? gd->completeLevels - 1 : 0;
  engine::PlayerPrefs::SetInt(keys::CompleteLevels, gd->completeLevels);
}

void LevelCompleted::NextLevel() {
  GameManager* gm = ManagerIn(State::LevelCompleted, "NextLevel");
  if (!gm) return;
  gm->lastGameState = State::LevelCompleted;
  gm->GameStateManager(State::NextLevel, 1);
}

}  // namespace goo
