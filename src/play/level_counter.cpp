#include "play/level_counter.h"

#include <algorithm>
#include <string>

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

constexpr int kMaxCountdown = 40;

bool IsPlaying() {
  return GameManager::IsStarted();
}

}  // namespace

void LevelCounter::Declare(engine::Declaration<LevelCounter>& d) {
  d.Field("reachedGoo", &LevelCounter::reachedGoo)
      .Field("counter", &LevelCounter::counter)
      .Field("remainingGoo", &LevelCounter::remainingGoo)
      .Field("gooOnEnable", &LevelCounter::gooOnEnable)
      .Field("sleepingGoo", &LevelCounter::sleepingGoo)
      .Method("UpdateCounter", &LevelCounter::UpdateCounter);
}

void LevelCounter::OnEnable() {
  GameData* gd = GameData::GD.Get();
  if (!gd) {
    engine::Log::Error("LevelCounter: no GameData; the rescued-goo counter does not run");
    return;
  }
  sleepingGoo = gd->SleepingGooInLevel();
  // The label shows what the completion stores as the new stock: the rescued goo alone. The
  // sleeping goo at the exit is never the player's, so counting it would promise balls that vanish.
  ShowReached(gd->totalReachedGoo);
  remainingGoo = gooOnEnable = gd->totalBlackGoo;
  gd->isSturctureAttachedToEndPoint = true;
  StartCoroutine(StartCounter());
}

engine::Coroutine LevelCounter::StartCounter() {
  while (IsPlaying() && GameData::GD && !GameData::GD->isQueenSave) co_await engine::WaitForEndOfFrame();
  while (counter > 0 && remainingGoo != 0) {
    co_await engine::WaitForSeconds(1);
    // Follows the stock: goo lost since the last step is no longer expected, goo broken free is.
    if (const GameData* gd = GameData::GD.Get()) {
      remainingGoo += gd->totalBlackGoo - gooOnEnable;
      gooOnEnable = gd->totalBlackGoo;
    }
    counter -= 1;
  }
  if (!IsPlaying()) co_return;
  GameManager::GM->GameStateManager(GameManager::GameState::LevelCompleted, 0);
  gameObject()->SetActive(false);
}

void LevelCounter::UpdateCounter() {
  remainingGoo -= 1;
  counter = std::clamp(counter + 1, 0, kMaxCountdown);
  GameData* gd = GameData::GD.Get();
  if (!gd) return;
  gd->totalReachedGoo += 1;
  ShowReached(gd->totalReachedGoo);
}

void LevelCounter::ShowReached(int total) {
  if (engine::Text* label = reachedGoo.Get()) label->text = std::to_string(total);
}

}  // namespace goo
