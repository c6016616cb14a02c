#include "economy/ad_reward_manager.h"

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

// Filled in with the economy.
void AdRewardManager::RewardMananger(bool) {}
void AdRewardManager::Rewared() {}
void AdRewardManager::BuyEnergy() {}
void AdRewardManager::BuyGoo() {}
void AdRewardManager::Reward_2X() {}

}  // namespace goo
