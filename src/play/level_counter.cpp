#include "play/level_counter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

constexpr int kMaxCountdown = 40;
// Long enough to see the last walker go into the pipe and the queen left behind.
constexpr float kStrandedFailDelay = 1;

bool IsPlaying() {
  return GameManager::IsStarted();
}

// Completed or failed. Every other state a level passes through (paused, a restart asked for or
// refused, a popup) comes back to play or changes the scene, which ends the counter with it.
bool IsOver() {
  const GameManager* gm = GameManager::GM.Get();
  return !gm || gm->gameState == GameManager::GameState::LevelCompleted ||
         gm->gameState == GameManager::GameState::LevelFailed;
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
  // A pause does not end the wait: the queen may still be on her way when play resumes.
  bool failureAsked = false;
  while (GameData::GD && !GameData::GD->isQueenSave) {
    if (IsOver()) {
      if (!failureAsked) break;
      // Ours: the failed popup is on its way or shown, and the scene changes from there.
      co_await engine::WaitForEndOfFrame();
      continue;
    }
    // Left to wait, every walker would drain into the pipe and the level would neither end nor
    // fail: once nobody can fetch her any more, it fails as a fallen queen does. Asked again if
    // play comes back without it (a pause in the delay), since nothing else would ever end it.
    if (IsPlaying() && QueenCannotArrive()) {
      engine::Log::Info("LevelCounter: nothing left can bring the queen to the pipe; the level fails");
      GameManager::GM->GameStateManager(GameManager::GameState::LevelFailed, kStrandedFailDelay);
      failureAsked = true;
    }
    co_await engine::WaitForEndOfFrame();
  }
  while (counter > 0 && remainingGoo != 0) {
    co_await engine::WaitForSeconds(1);
    // Follows the stock: goo lost since the last step is no longer expected, goo broken free is.
    if (const GameData* gd = GameData::GD.Get()) {
      remainingGoo += gd->totalBlackGoo - gooOnEnable;
      gooOnEnable = gd->totalBlackGoo;
    }
    counter -= 1;
  }
  // A completion that falls due while the level is paused comes when play resumes.
  while (!IsPlaying()) {
    if (IsOver()) co_return;
    co_await engine::WaitForEndOfFrame();
  }
  GameManager::GM->GameStateManager(GameManager::GameState::LevelCompleted, 0);
  gameObject()->SetActive(false);
}

bool LevelCounter::QueenCannotArrive() {
  const CreatePoint* spawner = CreatePoint::OfLevel();
  const FollowPath* queen = spawner ? spawner->queen_.Get() : nullptr;
  if (!queen || !queen->gameObject()->activeInHierarchy()) return false;
  if (spawner->gooToCome > 0) return false;
  for (const auto& ref : spawner->allGoo) {
    const Point* ball = ref.Get();
    if (!ball || !ball->gameObject()->activeInHierarchy()) continue;
    // A walker on its last leg into the pipe has its collider off: it can no longer be taken.
    const engine::Collider2D* collider = ball->collider_.Get();
    if (!collider || !collider->enabled()) continue;
    const auto state = ball->pointState;
    if (state == Point::PointState::None || state == Point::PointState::Free ||
        state == Point::PointState::Hold || state == Point::PointState::Released)
      return false;
  }

  // Her way: the structure balls joined to the ball she stands on or walks to, as walkers wander
  // them. A ball that knows the way to the pipe leads her there; a torn-out ball leads nowhere.
  const int freeLayer = engine::LayerMaskUtil::NameToLayer("FreePoint");
  std::vector<const LineManager*> open;
  std::vector<const LineManager*> seen;
  auto visit = [&](const Point* p) {
    if (!p) return;
    const LineManager* node =
        p->lineManager ? p->lineManager.Get() : p->gameObject()->GetComponent<LineManager>();
    if (!node || std::find(seen.begin(), seen.end(), node) != seen.end()) return;
    const engine::GameObject* o = node->gameObject();
    if (!o->activeInHierarchy() || (freeLayer >= 0 && o->layer == freeLayer)) return;
    seen.push_back(node);
    open.push_back(node);
  };
  for (const engine::Transform* at : {queen->startPoint.Get(), queen->target.Get()})
    if (at && at != queen->transform()) visit(at->gameObject()->GetComponent<Point>());
  while (!open.empty()) {
    const LineManager* node = open.back();
    open.pop_back();
    if (node->endPath) return false;
    for (const auto& next : node->allPath) visit(next.Get());
  }
  return true;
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
