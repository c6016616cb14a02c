#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "play/walk_fixture.h"

namespace {

using namespace walk_testing;
using goo::LevelCounter;
using State = goo::GameManager::GameState;

// 8 frames of 1/8 s make one countdown step.
constexpr int kStep = 8;

class LevelCounterTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    gm_ = Manager(State::Started);
    data_ = Data();
    data_->gooInLevel = {2, 4, 3};
    data_->currentLevel = 1;  // sleeping goo: entry 2
    data_->totalBlackGoo = 6;
    counter_ = Counter();
  }
  // Activation is what initialises the counter; currentLevel and gooInLevel must be final by then.
  void Show() { counter_->gameObject()->SetActive(true); }
  bool Shown() const { return counter_->gameObject()->activeSelf(); }

  GameManager* gm_ = nullptr;
  goo::GameData* data_ = nullptr;
  LevelCounter* counter_ = nullptr;
};

TEST_F(LevelCounterTest, ShowingSetsUpFromTheStockAndDisplaysOnlyTheGooThePlayerKeeps) {
  Show();
  EXPECT_EQ(counter_->sleepingGoo, 3);
  // The sleeping goo is scenery: the completion stores only the rescued count as the new stock, so
  // a label that added the sleepers would promise goo the player never gets.
  EXPECT_EQ(counter_->reachedGoo->text, "0");
  EXPECT_EQ(counter_->remainingGoo, 6);
  EXPECT_EQ(counter_->gooOnEnable, 6);
  EXPECT_TRUE(data_->isSturctureAttachedToEndPoint);

  counter_->UpdateCounter();
  counter_->UpdateCounter();
  EXPECT_EQ(counter_->reachedGoo->text, "2");
  EXPECT_EQ(data_->totalReachedGoo, 2);
  EXPECT_EQ(counter_->remainingGoo, 4);
  EXPECT_EQ(counter_->counter, 2);
}

TEST_F(LevelCounterTest, LevelWithoutAnEntryInTheGooTableHasNoSleepingGoo) {
  // This asks for entry 3 of a table that ends at entry 2, which must read as 0.
  data_->currentLevel = 2;
  Show();
  EXPECT_EQ(counter_->sleepingGoo, 0);
  EXPECT_EQ(counter_->reachedGoo->text, "0");
}

// The pipe's side of a level (b holds the pipe), the queen's walkway apart from it (q1, q2), and
// one walker of the player's goo.
int CountLog(const std::string& text) {
  int n = 0;
  for (const auto& l : engine::Log::Lines()) n += l.text.find(text) != std::string::npos;
  return n;
}

struct CutOffLevel {
  LineManager* a;
  LineManager* b;
  LineManager* q2;
  FollowPath* walker;
  goo::CreatePoint* spawner;
};

TEST_F(LevelCounterTest, OnceNothingLeftCanBringTheQueenToThePipeTheLevelFails) {
  struct Case {
    const char* name;
    std::function<void(CutOffLevel&)> arrange;
    bool fails;
  };
  auto joinThrough = [](CutOffLevel& l, const char* name, bool torn) {
    LineManager* n = Node(name, {-1.5f, 1});
    if (torn) n->gameObject()->layer = LayerOf("FreePoint");
    Link(l.q2, n);
    Link(n, l.a);
  };
  const Case cases[] = {
      {"a walker is still loose", [](CutOffLevel&) {}, false},
      {"the last walker is on its way into the pipe",
       [](CutOffLevel& l) { l.walker->point->collider_->SetEnabled(false); }, true},
      {"the last walker fell out of the level",
       [](CutOffLevel& l) { l.walker->gameObject()->SetActive(false); }, true},
      {"the stock still has balls to come",
       [](CutOffLevel& l) {
         l.walker->gameObject()->SetActive(false);
         l.spawner->gooToCome = 1;
       },
       false},
      {"her walkway is joined to the pipe's side",
       [](CutOffLevel& l) {
         l.walker->gameObject()->SetActive(false);
         Link(l.q2, l.a);
       },
       false},
      {"joined through a sleeping branch, which has no way of its own",
       [&](CutOffLevel& l) {
         l.walker->gameObject()->SetActive(false);
         joinThrough(l, "NoneFlag", false);
       },
       false},
      {"joined only through a ball torn out of the structure",
       [&](CutOffLevel& l) {
         l.walker->gameObject()->SetActive(false);
         joinThrough(l, "torn", true);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Log::ClearMemory();
    gm_->gameState = State::Started;
    CutOffLevel l{Node("a", {0, 0}), Node("b", {1, 0}), Node("q2", {-3, 0}), nullptr, nullptr};
    Link(l.a, l.b);
    l.b->endPath = Node("pipe", {1, 1})->transform();
    LineManager* q1 = Node("q1", {-4, 0});
    Link(q1, l.q2);
    FollowPath* queen = Walker("queen", {-4, 0}, 1, true);
    queen->target = l.q2->transform();
    GameObject* level = Inactive("Level", {0, 0});
    l.spawner = level->AddComponent<goo::CreatePoint>();
    l.spawner->queen_ = queen;
    auto* levelManager = level->AddComponent<goo::LevelManager>();
    levelManager->createPoint = l.spawner;
    gm_->levelManager = levelManager;
    l.walker = Walker("goo", {0.5f, 3}, 1);
    l.spawner->allGoo.push_back(l.walker->point);
    c.arrange(l);

    Show();
    Frames(4);
    EXPECT_EQ(gm_->gameState, c.fails ? State::LevelFailed : State::Started);
    EXPECT_EQ(LogContains("nothing left can bring the queen to the pipe"), c.fails);
    if (c.fails) {
      // Asked once; and should play come back without it (a pause in its delay), asked again.
      EXPECT_EQ(CountLog("nothing left can bring"), 1);
      gm_->gameState = State::Paused;
      Frames(2);
      gm_->gameState = State::Started;
      Frames(2);
      EXPECT_EQ(gm_->gameState, State::LevelFailed);
      EXPECT_EQ(CountLog("nothing left can bring"), 2);
    }
    counter_->gameObject()->SetActive(false);
    for (GameObject* o : {level, queen->gameObject(), l.walker->gameObject()}) engine::Destroy(o);
    Frames(1);
  }
}

TEST_F(LevelCounterTest, WithNoCountdownTheLevelCompletesRightAfterTheQueenArrives) {
  Show();
  Frames(10);
  EXPECT_TRUE(Shown()) << "waiting for the queen";
  data_->isQueenSave = true;
  Frames(1);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(gm_->gameState, State::LevelCompleted);
}

TEST_F(LevelCounterTest, ArrivalsBeforeTheQueenGiveACountdownCappedAtFortySteps) {
  // Large enough that 55 goo are still expected after 45 arrivals; otherwise the level would
  // complete early.
  data_->totalBlackGoo = 100;
  Show();
  for (int i = 0; i < 45; ++i) counter_->UpdateCounter();
  EXPECT_EQ(counter_->counter, 40);
  data_->isQueenSave = true;
  Frames(1);  // the countdown starts at this frame's end
  Frames(40 * kStep - 1);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(counter_->counter, 1);
  Frames(1);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(counter_->counter, 0);
  EXPECT_EQ(gm_->gameState, State::LevelCompleted);
}

TEST_F(LevelCounterTest, LevelCompletesAtTheNextStepOnceEveryExpectedGooHasArrived) {
  data_->totalBlackGoo = 3;
  counter_->counter = 10;
  data_->isQueenSave = true;
  Show();
  Frames(kStep + 4);
  // A free ball dies on a spike: the stock and so the expected goo drop by one at the next step.
  data_->totalBlackGoo = 2;
  // The counter goes 10, 9 at the first step, 11 with these two arrivals and 10 at the second
  // step. There the expected goo is worked out again from the stock, 2 - 2 = 0, and the level
  // completes.
  counter_->UpdateCounter();
  counter_->UpdateCounter();
  EXPECT_EQ(counter_->remainingGoo, 1);
  Frames(3);
  EXPECT_TRUE(Shown());
  Frames(1);
  EXPECT_EQ(counter_->remainingGoo, 0);
  EXPECT_FALSE(Shown()) << "completed with countdown steps left";
  EXPECT_EQ(counter_->counter, 10);
}

TEST_F(LevelCounterTest, APauseNeitherEndsTheWaitForTheQueenNorLosesTheCompletion) {
  // The states a level passes through while the pause popup is open: paused, a restart asked for,
  // and a restart refused for want of energy (its popup open) before the player resumes.
  for (const State held : {State::Paused, State::Restart, State::EnergyFinished}) {
    for (const bool queenFirst : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "held in state " << static_cast<int>(held)
                   << (queenFirst ? ", the queen in before the pause" : ", the queen in after it"));
      gm_->gameState = State::Started;
      data_->isQueenSave = false;
      counter_->counter = 0;
      counter_->gameObject()->SetActive(false);
      Show();
      Frames(2);
      data_->isQueenSave = queenFirst;
      gm_->gameState = held;
      Frames(3 * kStep);
      EXPECT_TRUE(Shown()) << "no completion while the level is held";
      data_->isQueenSave = true;
      gm_->gameState = State::Started;  // resumed
      Frames(2);
      EXPECT_EQ(gm_->gameState, State::LevelCompleted);
      EXPECT_FALSE(Shown());
    }
  }
}

TEST_F(LevelCounterTest, CountdownOutsidePlayRunsOutWithoutARequest) {
  counter_->counter = 2;
  Show();
  gm_->gameState = State::LevelFailed;  // the queen fell
  // Two steps use up the counter; the third shows that nothing follows outside play.
  Frames(3 * kStep);
  EXPECT_EQ(counter_->counter, 0);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(gm_->gameState, State::LevelFailed);
  // Walkers still arriving are counted on the idle counter.
  counter_->UpdateCounter();
  EXPECT_EQ(data_->totalReachedGoo, 1);
}

}  // namespace
