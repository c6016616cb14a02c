#include "economy/ad_reward_manager.h"

#include "ads/ads_manager.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

engine::Ref<AdRewardManager> AdRewardManager::RM;

void AdRewardManager::Declare(engine::Declaration<AdRewardManager>& d) {
  d.Field("rewardType", &AdRewardManager::rewardType)
      .Field("energySystem", &AdRewardManager::energySystem)
      .Field("gooTimeReward", &AdRewardManager::gooTimeReward)
      .Field("canvasManager", &AdRewardManager::canvasManager)
      .Method("RewardMananger", &AdRewardManager::RewardMananger)
      .Method("Rewared", &AdRewardManager::Rewared)
      .Method("BuyEnergy", &AdRewardManager::BuyEnergy)
      .Method("BuyGoo", &AdRewardManager::BuyGoo)
      .Method("Reward_2X", &AdRewardManager::Reward_2X);
}

void AdRewardManager::Awake() {
  if (!RM) RM = this;
}

void AdRewardManager::OnDestroy() {
  if (RM.Get() == this) RM = nullptr;
}

void AdRewardManager::AskForRewardedVideo() {
  // Before the ads object is switched on there is no facade, and no video is asked for.
  if (AdsManager* ads = AdsManager::AdsM.Get()) ads->ShowRewardedVideo();
}

void AdRewardManager::RewardMananger(bool Rewardstate) {
  if (Rewardstate) Rewared();
}

void AdRewardManager::Rewared() {
  switch (rewardType) {
    case RewardType::BuyEnergy:
      BuyEnergy();
      break;
    case RewardType::BuyGoo:
      BuyGoo();
      break;
    case RewardType::_2XGoo:
      Reward_2X();
      break;
    case RewardType::None:
      break;
  }
}

// A purchase target is used once; the menu's, when still there, before the level screen's.
void AdRewardManager::BuyEnergy() {
  if (EnergySystem* panel = energySystem.Get()) {
    energySystem = nullptr;
    panel->EnergyReward();
  } else if (CanvasManager* screen = canvasManager.Get()) {
    canvasManager = nullptr;
    screen->EnergyReward();
  }
}

void AdRewardManager::BuyGoo() {
  if (GooTimeReward* goo = gooTimeReward.Get()) {
    gooTimeReward = nullptr;
    goo->GooReward();
  } else if (CanvasManager* screen = canvasManager.Get()) {
    canvasManager = nullptr;
    screen->GooReward();
  }
}

// The doubling target stays recorded: a repeated report doubles the offer again.
void AdRewardManager::Reward_2X() {
  if (GooTimeReward* goo = gooTimeReward.Get()) goo->Reward_2X();
}

}  // namespace goo
