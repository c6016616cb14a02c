/*
 * Checks that an ad report reaches whoever asked for it. A button sets rewardType and records
 * itself as the target; RewardMananger(true) then pays by that type, for a purchase to the menu's
 * target before canvasManager, and clears the one it used. The tests play the ad's part by calling
 * RewardMananger themselves. Delivery shows from outside, in a greyed watch button, a cleared
 * target or a changed text.
 */
#include "economy/ad_reward_manager.h"

#include <gtest/gtest.h>

#include "core/storage_keys.h"
#include "economy/economy_fixture.h"

namespace goo {
namespace {

using economy_testing::EconomyTest;
using Type = AdRewardManager::RewardType;

class AdRewardManagerTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    // 10 of 20 leaves room for a purchase, and a stored count of 1 in a 300 s interval keeps the
    // next refill far off.
    store_->SetInt(keys::CurrEnergy, 10);
    store_->SetInt(keys::EnergySystemTimer, 1);
    Load();
    Frames(1);
    router_ = AdRewardManager::RM.Get();
    energy_ = Get<EnergySystem>("EnergyPanel");
    goo_ = Get<GooTimeReward>("GooPanel");
    ASSERT_TRUE(router_ && energy_ && goo_);
  }
  // A level screen, as a level scene would hold one.
  CanvasManager* MakeLevelScreen() {
    return engine::CreateGameObject("LevelCanvas")->AddComponent<CanvasManager>();
  }
  // Whether a fly-in was started, by the popup's watch button it greys out.
  bool EnergyFlyInStarted() const { return !Get<engine::Button>("EnergyWatch")->interactable; }
  // Borrowed from the loaded scene: destroying the object or calling NewRun leaves them dangling.
  AdRewardManager* router_ = nullptr;
  EnergySystem* energy_ = nullptr;
  GooTimeReward* goo_ = nullptr;
};

TEST_F(AdRewardManagerTest, ReportsThatPayNothingDoNothing) {
  energy_->BuyEnergyButton();
  router_->RewardMananger(false);
  EXPECT_FALSE(EnergyFlyInStarted());
  EXPECT_EQ(router_->energySystem.Get(), energy_);
  // The target is still recorded, so only the None type can hold this paid report back.
  router_->rewardType = Type::None;
  router_->RewardMananger(true);
  EXPECT_FALSE(EnergyFlyInStarted());
}

TEST_F(AdRewardManagerTest, PurchaseTargetIsUsedOnceAndTheLevelScreenIsTheFallback) {
  energy_->BuyEnergyButton();
  router_->RewardMananger(true);
  EXPECT_TRUE(EnergyFlyInStarted());
  EXPECT_FALSE(router_->energySystem);

  // A second report while the type is still BuyEnergy: the menu target was used.
  CanvasManager* level = MakeLevelScreen();
  // The first report cleared energySystem and no level screen is recorded yet, so this one has
  // nowhere to go.
  router_->RewardMananger(true);
  EXPECT_FALSE(router_->canvasManager) << "nothing recorded, nothing granted";
  router_->canvasManager = level;
  router_->RewardMananger(true);
  EXPECT_FALSE(router_->canvasManager) << "handed to the level screen and cleared";

  // Goo the same way: the menu's goo store first.
  goo_->BuyGooButton();
  EXPECT_EQ(router_->rewardType, Type::BuyGoo);
  router_->canvasManager = level;
  router_->RewardMananger(true);
  EXPECT_FALSE(router_->gooTimeReward);
  EXPECT_EQ(router_->canvasManager.Get(), level) << "the menu's target came first";
  EXPECT_FALSE(Get<engine::Button>("GooWatch")->interactable);
}

TEST_F(AdRewardManagerTest, ATargetThatWentWithItsSceneCountsAsUnset) {
  energy_->BuyEnergyButton();
  CanvasManager* level = MakeLevelScreen();
  router_->canvasManager = level;
  engine::Destroy(energy_->gameObject());
  Frames(1);
  router_->RewardMananger(true);
  EXPECT_FALSE(router_->canvasManager) << "fell back to the level screen";
}

TEST_F(AdRewardManagerTest, DoublingTargetStaysRecordedSoARepeatedReportDoublesAgain) {
  // 250 s away over a 100 s interval offers 2 goo, which two reports turn into 4 and then 8.
  // NewRun destroys the scene SetUp loaded, so energy_ is stale from here on and must not be used.
  NewRun();
  LeftSecondsAgo(250);
  Load();
  Frames(1);
  router_ = AdRewardManager::RM.Get();
  goo_ = Get<GooTimeReward>("GooPanel");
  ASSERT_EQ(TextOf("AwayText"), "02");
  goo_->Reward_2X_Button();
  router_->RewardMananger(true);
  EXPECT_EQ(TextOf("AwayText"), "04");
  router_->RewardMananger(true);
  EXPECT_EQ(TextOf("AwayText"), "08");
  EXPECT_EQ(router_->gooTimeReward.Get(), goo_);
}

TEST_F(AdRewardManagerTest, EachReportGoesToTheTargetItsOwnButtonRecorded) {
  CanvasManager* level = MakeLevelScreen();
  energy_->BuyEnergyButton();  // menu purchase
  router_->RewardMananger(true);
  EXPECT_TRUE(EnergyFlyInStarted());
  router_->canvasManager = level;  // what the level's buy button records
  router_->rewardType = Type::BuyEnergy;
  // The first report emptied energySystem, so the same reward type now falls through to the level
  // screen.
  router_->RewardMananger(true);
  EXPECT_FALSE(router_->canvasManager);
}

TEST_F(AdRewardManagerTest, FirstRouterServesUntilItsSceneGoes) {
  auto* second = engine::CreateGameObject("Router2")->AddComponent<AdRewardManager>();
  EXPECT_EQ(AdRewardManager::RM.Get(), router_);
  engine::Destroy(router_->gameObject());
  Frames(1);
  // The second router does not step up when the first goes; the place stays empty until another is
  // created.
  EXPECT_FALSE(AdRewardManager::RM);
  auto* third = engine::CreateGameObject("Router3")->AddComponent<AdRewardManager>();
  EXPECT_EQ(AdRewardManager::RM.Get(), third);
  (void)second;
}

}  // namespace
}  // namespace goo
