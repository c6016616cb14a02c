#pragma once

#include "platform/engine.h"

namespace goo {

class EnergySystem;
class GooTimeReward;
class CanvasManager;

// Routes a rewarded video's reward to the screen that asked for it: buttons record what is bought
// and who asked before the video is requested; the ads facade only reports that a video paid.
class AdRewardManager : public engine::Component {
 public:
  enum class RewardType { None = 0, BuyEnergy = 1, BuyGoo = 2, _2XGoo = 3 };

  static engine::Ref<AdRewardManager> RM;

  RewardType rewardType = RewardType::None;
  engine::Ref<EnergySystem> energySystem;
  engine::Ref<GooTimeReward> gooTimeReward;
  engine::Ref<CanvasManager> canvasManager;

  static void Declare(engine::Declaration<AdRewardManager>& d);

  void Awake() override;
  void OnDestroy() override;

  void RewardMananger(bool Rewardstate);
  void Rewared();
  void BuyEnergy();
  void BuyGoo();
  void Reward_2X();

  // Where every purchase button asks for a rewarded video once the type and target are recorded.
  static void AskForRewardedVideo();
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::AdRewardManager::RewardType>>
engine::EnumNamesOf<goo::AdRewardManager::RewardType>() {
  using R = goo::AdRewardManager::RewardType;
  static constexpr engine::EnumName<R> names[] = {
      {"None", R::None}, {"BuyEnergy", R::BuyEnergy}, {"BuyGoo", R::BuyGoo}, {"_2XGoo", R::_2XGoo}};
  return names;
}
