#include <gtest/gtest.h>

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
  data_->currentLevel = 2;
  Show();
  EXPECT_EQ(counter_->sleepingGoo, 0);
  EXPECT_EQ(counter_->reachedGoo->text, "0");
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

TEST_F(LevelCounterTest, CountdownOutsidePlayRunsOutWithoutARequest) {
  counter_->counter = 2;
  Show();
  gm_->gameState = State::LevelFailed;  // the queen fell
  Frames(3 * kStep);
  EXPECT_EQ(counter_->counter, 0);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(gm_->gameState, State::LevelFailed);
  // Walkers still arriving are counted on the idle counter.
  counter_->UpdateCounter();
  EXPECT_EQ(data_->totalReachedGoo, 1);
}

}  // namespace
