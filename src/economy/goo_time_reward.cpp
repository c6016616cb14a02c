#include "economy/goo_time_reward.h"

#include "play/game_types.h"

namespace goo {

void GooTimeReward::Declare(engine::Declaration<GooTimeReward>& d) {
  d.Field("totalGooTextUI", &GooTimeReward::totalGooTextUI)
      .Field("totalGooTimmer", &GooTimeReward::totalGooTimmer)
      .Field("awaryRewardText", &GooTimeReward::awaryRewardText)
      .Field("buyGooPopUpButton", &GooTimeReward::buyGooPopUpButton)
      .Field("buyGooButton", &GooTimeReward::buyGooButton)
      .Field("clamRewardButton", &GooTimeReward::clamRewardButton)
      .Field("Reward2XButton", &GooTimeReward::Reward2XButton)
      .Field("buyGooStartPos", &GooTimeReward::buyGooStartPos)
      .Field("timeSpeed", &GooTimeReward::timeSpeed)
      .Field("gooAvailTime", &GooTimeReward::gooAvailTime)
      .Field("totalTimeRewardRange", &GooTimeReward::totalTimeRewardRange)
      .Field("gooAmountOnTime", &GooTimeReward::gooAmountOnTime)
      .Field("defaultBlackGoo", &GooTimeReward::defaultBlackGoo)
      .Field("buyGooAmount", &GooTimeReward::buyGooAmount)
      .Field("mint", &GooTimeReward::mint)
      .Field("sec", &GooTimeReward::sec)
      .Field("currTime", &GooTimeReward::currTime)
      .Field("awayReward", &GooTimeReward::awayReward)
      .Field("isTimeRewardAdded", &GooTimeReward::isTimeRewardAdded)
      .Field("isAwayRewardAvailable", &GooTimeReward::isAwayRewardAvailable)
      .Method("BuyGooButton", &GooTimeReward::BuyGooButton)
      .Method("GooReward", &GooTimeReward::GooReward)
      .Method("ClamAwayReward", &GooTimeReward::ClamAwayReward)
      .Method("Reward_2X_Button", &GooTimeReward::Reward_2X_Button)
      .Method("Reward_2X", &GooTimeReward::Reward_2X)
      .Method("GooCollectedAfterEffect", &GooTimeReward::GooCollectedAfterEffect);
}

// Filled in with the economy.
void GooTimeReward::Start() {}
void GooTimeReward::Update() {}
void GooTimeReward::BuyGooButton() {}
void GooTimeReward::GooReward() {}
void GooTimeReward::ClamAwayReward() {}
void GooTimeReward::Reward_2X_Button() {}
void GooTimeReward::Reward_2X() {}
void GooTimeReward::GooCollectedAfterEffect() {}
engine::Coroutine GooTimeReward::StartTimer() {
  co_return;
}

}  // namespace goo
