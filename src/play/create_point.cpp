#include "play/create_point.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/services/log.h"
#include "platform/services/random.h"
#include "play/game_types.h"

namespace goo {

namespace {

constexpr int kMenuBuildIndex = 1;
constexpr int kMenuGooCount = 10;
// Seconds between two balls, and also between retries while spawning waits for room or for an
// anchor.
constexpr float kSpawnInterval = 0.5f;
// Far above any level's stock; a bound argument beyond it is a typo, not a wave of balls.
constexpr int kMaxGooPerCall = 1000;
// Seconds a decorative ball takes for one leg from node to node, however long that leg is.
constexpr float kManualLegTime = 8;
constexpr float kEyesOpenSeconds = 10;
constexpr float kEyesClosedSeconds = 5;

}  // namespace

void CreatePoint::Declare(engine::Declaration<CreatePoint>& d) {
  // Two of these names differ only in case: sleepyParticle is the template, sleepyparticle the
  // list of its copies.
  d.Field("blackGoo", &CreatePoint::blackGoo)
      .Field("queen_", &CreatePoint::queen_)
      .Field("gostGo", &CreatePoint::gostGo)
      .Field("sleepyParticle", &CreatePoint::sleepyParticle)
      .Field("createManual", &CreatePoint::createManual)
      .Field("allGoo", &CreatePoint::allGoo)
      .Field("lineManagers", &CreatePoint::lineManagers)
      .Field("sleepyparticle", &CreatePoint::sleepyparticle)
      .Field("allGooCopy", &CreatePoint::allGooCopy)
      .Field("activeGoo", &CreatePoint::activeGoo)
      .Method("CreateGoo", &CreatePoint::CreateGoo, 0, kMaxGooPerCall)
      .Method("IncreaseGooSpeed", &CreatePoint::IncreaseGooSpeed);
}

void CreatePoint::Start() {
  if (!createManual) return;
  StartCoroutine(CreateGoo_(blackGoo, ManualGooCount()));
}

int CreatePoint::ManualGooCount() const {
  // The menu is decided first, so it gets its balls even without GameData.
  if (engine::SceneManager::GetActiveScene().buildIndex == kMenuBuildIndex) return kMenuGooCount;
  const GameData* gd = GameData::GD.Get();
  if (!gd) {
    engine::Log::Error("CreatePoint: no GameData; '" + gameObject()->name + "' creates no sleeping goo");
    return 0;
  }
  // The level start has not run yet, so this is the level started before (0 after launch).
  return gd->SleepingGooInLevel();
}

void CreatePoint::CreateGoo(int gooAmount) {
  StartCoroutine(CreateGoo_(blackGoo, gooAmount));
}

int CreatePoint::LooseGoo() const {
  int loose = 0;
  // Nothing here takes entries out of allGoo, so balls that are gone stay listed as null and must
  // be skipped in the count.
  for (const auto& ref : allGoo)
    if (const Point* ball = ref.Get()) {
      const auto state = ball->pointState;
      if (state == Point::PointState::None || state == Point::PointState::Free ||
          state == Point::PointState::Hold || state == Point::PointState::Released)
        ++loose;
    }
  return loose;
}

bool CreatePoint::CanStartWalk(const LineManager& anchor) {
  // A node on the free layer has been torn out of the structure: a leg from or to it drops the walker
  // at its first step. A switched-off node stands nowhere.
  const int freeLayer = engine::LayerMaskUtil::NameToLayer("FreePoint");
  auto stands = [freeLayer](const engine::GameObject* o) {
    // Without a "FreePoint" layer in the project the index is negative, and being active is then
    // enough.
    return o->activeInHierarchy() && (freeLayer < 0 || o->layer != freeLayer);
  };
  if (!stands(anchor.gameObject())) return false;
  // One standing neighbour suffices: with three neighbours of which two are torn out, the anchor
  // still counts.
  for (const auto& next : anchor.allPath)
    if (const Point* p = next.Get(); p && stands(p->gameObject())) return true;
  return false;
}

void CreatePoint::UsableAnchors(std::vector<LineManager*>& out) const {
  // The caller reuses the same vector between rounds, so old entries must go first.
  out.clear();
  for (const auto& candidate : lineManagers)
    if (LineManager* lm = candidate.Get(); lm && CanStartWalk(*lm)) out.push_back(lm);
}

engine::Coroutine CreatePoint::CreateGoo_(engine::Ref<engine::GameObject> goo, int totalGoo) {
  if (totalGoo > 0 && !goo)
    engine::Log::Error("CreatePoint: '" + gameObject()->name + "' has no goo template");
  if (totalGoo > 0 && lineManagers.empty())
    engine::Log::Error("CreatePoint: '" + gameObject()->name + "' has no spawn anchors");
  std::vector<LineManager*> anchors;
  // The player's balls still to come out of this call: the level must not be judged lost while
  // some are on their way. Sleeping goo is not the player's.
  int coming = createManual ? 0 : std::max(0, totalGoo);
  gooToCome += coming;
  auto cameOut = [this, &coming] {
    if (coming == 0) return;
    --coming;
    --gooToCome;
  };
  for (int i = 0; i < totalGoo; ++i) {
    if (LooseGoo() >= kMaxLooseGoo) {
      if (!reportedLooseCap_) {
        reportedLooseCap_ = true;
        engine::Log::Info("CreatePoint: " + std::to_string(kMaxLooseGoo) + " loose balls in '" +
                          gameObject()->name + "'; the rest of the stock comes out as they are used");
      }
      while (LooseGoo() >= kMaxLooseGoo) co_await engine::WaitForSeconds(kSpawnInterval);
    }
    const engine::GameObject* original = goo.Get();
    if (!original || lineManagers.empty()) break;
    // Only an anchor that can start a walk is drawn: one torn out of the structure would hang a
    // ball in the air that never moves. While every anchor can, the draw is the one it always was.
    UsableAnchors(anchors);
    if (anchors.empty()) {
      // The rest of the stock waits rather than being lost: a torn anchor may be attached again.
      engine::Log::Error("CreatePoint: no spawn anchor of '" + gameObject()->name + "' can start a walk; " +
                         std::to_string(totalGoo - i) + " balls wait in the stock until one can");
      while (anchors.empty()) {
        co_await engine::WaitForSeconds(kSpawnInterval);
        if (std::none_of(lineManagers.begin(), lineManagers.end(), [](const auto& a) { return bool(a); }))
          break;
        UsableAnchors(anchors);
      }
      if (anchors.empty()) {
        engine::Log::Error("CreatePoint: every spawn anchor of '" + gameObject()->name + "' is gone; " +
                           std::to_string(totalGoo - i) + " balls stay in the stock");
        break;
      }
      engine::Log::Info("CreatePoint: a spawn anchor of '" + gameObject()->name + "' can start a walk again");
    }
    LineManager* anchor = anchors[engine::Random::Range(0, static_cast<int>(anchors.size()))];
    if (!anchor) {
      engine::Log::Error("CreatePoint: a spawn anchor of '" + gameObject()->name +
                         "' is gone; one ball skipped");
    } else {
      engine::GameObject* clone =
          engine::Instantiate(original, anchor->transform()->position(), engine::Quaternion::identity());
      Point* ball = clone ? clone->GetComponent<Point>() : nullptr;
      if (!ball) {
        engine::Log::Error("CreatePoint: the goo template '" + original->name + "' has no Point");
      } else {
        allGoo.push_back(ball);
        allGooCopy.push_back(ball);
        FollowPath* walker = ball->followPath.Get();
        if (createManual) {
          if (i % 2 == 0 && sleepyParticle)
            sleepyparticle.push_back(engine::Instantiate(sleepyParticle.Get(), clone->transform()));
          // Decoration: neither touched nor picked, wandering slowly over its own path.
          if (ball->collider_) ball->collider_->SetEnabled(false);
          if (walker) {
            const int endLayer = engine::LayerMaskUtil::NameToLayer("EndPoint");
            if (endLayer < 0) engine::Log::Error("CreatePoint: the project has no layer \"EndPoint\"");
            walker->layerMask = engine::LayerMask{endLayer >= 0 ? 1u << endLayer : 0u};
            walker->completeTime = kManualLegTime;
          }
        }
        if (!walker) {
          engine::Log::Error("CreatePoint: the goo ball '" + clone->name + "' has no FollowPath");
        } else if (anchor->allPath.empty()) {
          engine::Log::Error("CreatePoint: spawn anchor '" + anchor->gameObject()->name +
                             "' has no neighbour; the new ball waits there");
        } else {
          walker->target = anchor->RandomNeighbour();
          walker->startPoint = anchor->transform();
          walker->Init();
        }
      }
    }
    cameOut();
    co_await engine::WaitForSeconds(kSpawnInterval);
  }
  // Balls that could not come out (no template, no anchor left) stay in the stock, out of reach.
  gooToCome -= coming;
  if (!createManual) StartCoroutine(ActivateGooEye());
}

engine::Coroutine CreatePoint::ActivateGooEye() {
  // Fixed for the whole round: 31 entries give 10 draws from indexes 0 to 9. Fewer than three
  // entries give none, and the cycle just goes on to its pauses.
  const int wakeCount = static_cast<int>(allGooCopy.size() / 3);
  for (int n = 0; n < wakeCount; ++n) {
    // Drawn from the first third only; the list may have shrunk meanwhile.
    const size_t index = static_cast<size_t>(engine::Random::Range(0, wakeCount));
    if (index < allGooCopy.size())
      if (Point* ball = allGooCopy[index].Get()) {
        ball->SetEyes(true);
        // The same ball can be drawn twice and is then listed twice; closing its eyes a second
        // time changes nothing.
        activeGoo.push_back(ball);
      }
    co_await engine::WaitForEndOfFrame();
  }
  StartCoroutine(DeActivateGooEye());
}

engine::Coroutine CreatePoint::DeActivateGooEye() {
  co_await engine::WaitForSeconds(kEyesOpenSeconds);
  // Closes one entry per frame, oldest first, so the eyes shut in the order they opened. Entries
  // whose ball is gone are dropped as well, which lets the loop end.
  while (!activeGoo.empty()) {
    if (Point* ball = activeGoo.front().Get()) ball->SetEyes(false);
    activeGoo.erase(activeGoo.begin());
    co_await engine::WaitForEndOfFrame();
  }
  co_await engine::WaitForSeconds(kEyesClosedSeconds);
  StartCoroutine(ActivateGooEye());
}

void CreatePoint::IncreaseGooSpeed() {
  // Reaches only balls that exist now; one created later keeps the leg time it was given.
  for (const auto& ref : allGoo)
    if (Point* ball = ref.Get())
      if (FollowPath* walker = ball->followPath.Get()) walker->completeTime = 1;
  if (FollowPath* queen = queen_.Get()) queen->completeTime = 1;
}

void CreatePoint::RemoveFromCopy(const Point* ball) {
  // Passing null would remove every entry whose ball is gone, since those also compare equal to
  // null.
  std::erase_if(allGooCopy, [ball](const engine::Ref<Point>& entry) { return entry.Get() == ball; });
}

CreatePoint* CreatePoint::OfLevel() {
  const GameManager* gm = GameManager::GM.Get();
  // Any missing link in the chain gives null, so callers must check the result.
  const LevelManager* level = gm ? gm->levelManager.Get() : nullptr;
  return level ? level->createPoint.Get() : nullptr;
}

}  // namespace goo
