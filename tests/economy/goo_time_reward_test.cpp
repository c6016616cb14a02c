#include "economy/goo_time_reward.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/storage_keys.h"
#include "economy/economy_fixture.h"
#include "economy/economy_limits.h"

namespace goo {
namespace {

using economy_testing::EconomyTest;

class GooTimeRewardTest : public EconomyTest {
 protected:
  // The tick speed stays as the scene has it; a test that wants a tick per frame sets timeSpeed in
  // its tweak.
  void LoadMenu(const std::function<void(GooTimeReward&)>& tweak = {}) {
    Load();
    goo_ = Get<GooTimeReward>("GooPanel");
    ASSERT_TRUE(goo_);
    if (tweak) tweak(*goo_);
  }
  // Runs frames and records the goo total each time it changes.
  std::vector<int> WatchGoo(int frames) {
    // The list starts with the present total, so a result of size 1 means that nothing arrived.
    // Comparing the store in the very frame of a change shows that the two move together.
    std::vector<int> seen{GD().totalBlackGoo};
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      if (GD().totalBlackGoo != seen.back()) {
        seen.push_back(GD().totalBlackGoo);
        EXPECT_EQ(Stored(keys::TotalBlackGoo), GD().totalBlackGoo) << "each unit is stored as it arrives";
      }
    }
    return seen;
  }
  GooTimeReward* goo_ = nullptr;
};

TEST_F(GooTimeRewardTest, FirstRunOffersNothingAndCountsDownAFullInterval) {
  LoadMenu();
  Frames(1);
  EXPECT_FALSE(Shown("AwayPopUp"));
  EXPECT_TRUE(Shown("RatePopUp"));
  EXPECT_EQ(goo_->currTime, 1);
  // One tick of 100 is counted, which leaves 99 s.
  EXPECT_EQ(TextOf("GooTimer"), "01:39");
  EXPECT_EQ(TextOf("GooText"), "20");
  EXPECT_TRUE(Shown("GooOpen"));
}

TEST_F(GooTimeRewardTest, AwayRewardIsOfferedDoubledAndClaimedOneByOne) {
  SetEditor(true);  // the 2X button's video is granted at once
  LeftSecondsAgo(250);
  LoadMenu();
  Frames(1);
  EXPECT_TRUE(goo_->isAwayRewardAvailable);
  EXPECT_TRUE(Shown("AwayPopUp"));
  EXPECT_FALSE(Shown("RatePopUp")) << "the away reward takes the rate-us popup's place";
  EXPECT_FALSE(Shown("GooOpen"));
  EXPECT_FALSE(Shown("GooTimer"));
  EXPECT_EQ(TextOf("AwayText"), "02");
  EXPECT_TRUE(Get<engine::Button>("Claim")->interactable);
  Frames(120);
  EXPECT_EQ(goo_->currTime, 1) << "the clock waits for the claim";

  goo_->Reward_2X_Button();
  EXPECT_EQ(AdRewardManager::RM->rewardType, AdRewardManager::RewardType::_2XGoo);
  EXPECT_EQ(TextOf("AwayText"), "04");
  EXPECT_FALSE(Shown("Double"));

  goo_->ClamAwayReward();
  EXPECT_FALSE(Get<engine::Button>("Claim")->interactable);
  EXPECT_EQ(MenuCanvasManager::MC->afterEffect, MenuCanvasManager::AfterEffect::GooCollected);
  const std::vector<int> seen = WatchGoo(150);
  EXPECT_EQ(seen, (std::vector<int>{20, 21, 22, 23, 24}));
  EXPECT_TRUE(Shown("GooTimer"));
  EXPECT_GT(goo_->currTime, 1) << "the clock runs after the claim";

  goo_->ClamAwayReward();  // a second claim (a scene binding) pays nothing
  EXPECT_EQ(WatchGoo(150).size(), 1u);
  goo_->GooCollectedAfterEffect();
  EXPECT_FALSE(Shown("AwayPopUp"));
}

TEST_F(GooTimeRewardTest, AwayRewardIsCappedAndOfferedOncePerRun) {
  LeftSecondsAgo(1000);
  LoadMenu([](GooTimeReward& g) { g.totalTimeRewardRange = 5; });
  Frames(1);
  EXPECT_EQ(TextOf("AwayText"), "05");
  goo_->ClamAwayReward();
  ASSERT_EQ(WatchGoo(150).back(), 25);

  // Back in the menu later in the same run: the same time is not offered again.
  Load(economy_testing::kMenuScene, "again.json");
  goo_ = Get<GooTimeReward>("GooPanel");
  Frames(1);
  EXPECT_FALSE(goo_->isAwayRewardAvailable);
  EXPECT_FALSE(Shown("AwayPopUp"));
  EXPECT_EQ(GD().totalBlackGoo, 25);
}

TEST_F(GooTimeRewardTest, ClaimWithoutDoublingAddsTheOfferAndStartsAFreshInterval) {
  LeftSecondsAgo(199);
  store_->SetInt(keys::GooTimeReward, 50);
  LoadMenu();
  Frames(1);
  ASSERT_EQ(goo_->awayReward, 2);
  goo_->ClamAwayReward();
  Frames(1);
  EXPECT_EQ(TextOf("GooTimer"), "01:39") << "the leftover part of the interval was dropped";
  EXPECT_EQ(WatchGoo(150).back(), 22);
}

// A run may end in the second after the goo clock paid, before its next tick stores the count: the
// reset must be in the store by then, or the next start offers the same interval again. An offer
// not yet claimed is kept: the next start offers it again.
TEST_F(GooTimeRewardTest, WhatTheClockPaidIsStoredWithItsReset) {
  enum class Pay { Refill, Claim, NoClaim };
  struct Case {
    const char* label;
    Pay pay;
    int away;   // whole seconds before the first run
    int offer;  // the away reward offered at the next start (0: none)
  };
  const Case cases[] = {
      {"a refill while the menu runs", Pay::Refill, 0, 0},
      {"the away reward claimed", Pay::Claim, 250, 0},
      {"the away reward left unclaimed", Pay::NoClaim, 250, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewRun();
    store_->DeleteAll();
    store_->SetInt(keys::GooTimeReward, 99);  // of a 100 s interval
    LeftSecondsAgo(c.away);
    LoadMenu();
    Frames(1);
    if (c.pay == Pay::Refill) {
      for (int i = 0; i < 90 && GD().totalBlackGoo == 20; ++i) Frames(1);
      ASSERT_EQ(GD().totalBlackGoo, 21);
    } else {
      ASSERT_EQ(goo_->awayReward, 3);
      if (c.pay == Pay::Claim) goo_->ClamAwayReward();
    }
    Frames(30);

    NewRun();  // quit before the clock's next tick; back a second after the away clock's latest one
    LeftSecondsAgo(1);
    LoadMenu();
    Frames(1);
    EXPECT_EQ(goo_->isAwayRewardAvailable, c.offer > 0);
    if (c.offer > 0) {
      EXPECT_EQ(goo_->awayReward, c.offer);
    }
  }
}

// Leaving a level unfinished (pause, then Home) keeps the goo it started with in the store; the
// goo play took or gave back lives only in memory. The menu shows the stored stock and a purchase
// adds to it.
TEST_F(GooTimeRewardTest, TheMenuShowsAndBuildsOnTheStoredStock) {
  LoadMenu();
  Frames(1);
  store_->SetInt(keys::TotalBlackGoo, 28);
  GD().totalBlackGoo = 25;  // three balls attached in the level
  Load(economy_testing::kMenuScene, "menu.json");
  goo_ = Get<GooTimeReward>("GooPanel");
  Frames(1);
  EXPECT_EQ(GD().totalBlackGoo, 28);
  EXPECT_EQ(TextOf("GooText"), "28");
  goo_->GooReward();
  EXPECT_EQ(WatchGoo(150).back(), 33);
  EXPECT_EQ(Stored(keys::TotalBlackGoo), 33);
}

TEST_F(GooTimeRewardTest, RefillsHaveNoLimitBelowTheStockCap) {
  // Three ticks short of an interval: too little for an away offer, which would hold the clock,
  // and close enough for two refills within 110 frames (at 3 and 102).
  store_->SetInt(keys::GooTimeReward, 97);
  LoadMenu([](GooTimeReward& g) {
    g.timeSpeed = 1000;
    g.gooAmountOnTime = 3;
  });
  GD().totalBlackGoo = 500;
  std::vector<int> seen = WatchGoo(110);
  EXPECT_EQ(seen, (std::vector<int>{500, 503, 506})) << "at 100 ticks, then 99 ticks later";

  // A refill of 3 has room for 1 here. Refills come 99 ticks apart, so 100 frames are sure to
  // contain one.
  GD().totalBlackGoo = economy::kMaxGoo - 1;
  EXPECT_EQ(WatchGoo(100).back(), economy::kMaxGoo);
}

TEST_F(GooTimeRewardTest, PurchaseNeedsTheRouterOutsideTheEditor) {
  LoadMenu();
  Frames(1);
  engine::Destroy(Object("Router"));
  // Destroy takes effect as the frame runs, so RM reads as empty only after it.
  Frames(1);
  ASSERT_FALSE(AdRewardManager::RM);
  goo_->BuyGooButton();
  goo_->Reward_2X_Button();
  EXPECT_EQ(WatchGoo(150).size(), 1u);
  // The button stays usable, since no purchase was begun that could release it again.
  EXPECT_TRUE(Get<engine::Button>("GooWatch")->interactable);

  // In the editor the reward is granted without the router, which is still gone: five goo, from 20
  // to 25.
  SetEditor(true);
  Object("BuyGooPopUp")->SetActive(true);
  goo_->BuyGooButton();
  EXPECT_FALSE(Get<engine::Button>("GooWatch")->interactable);
  EXPECT_EQ(WatchGoo(150), (std::vector<int>{20, 21, 22, 23, 24, 25}));
  goo_->GooCollectedAfterEffect();
  EXPECT_FALSE(Shown("BuyGooPopUp"));
}

TEST_F(GooTimeRewardTest, ZeroIntervalIsReportedAndTheClockStands) {
  LeftSecondsAgo(5000);
  LoadMenu([](GooTimeReward& g) { g.gooAvailTime = 0; });
  Frames(3);
  EXPECT_EQ(ErrorLines("gooAvailTime"), 1);
  EXPECT_FALSE(goo_->isAwayRewardAvailable);
  EXPECT_FALSE(Shown("GooTimer"));
  EXPECT_EQ(GD().totalBlackGoo, 20);
}

}  // namespace
}  // namespace goo
