#pragma once

#include <cstdint>

#include "economy/economy_limits.h"
#include "platform/engine.h"

namespace engine {
class Text;
class Button;
}  // namespace engine

namespace goo {

// The menu's goo store: a refill clock without upper limit, the away reward with its popup (claim,
// or double it by video first) and the video purchase. Its settings feed GameData when the menu starts.
class GooTimeReward : public engine::Component {
 public:
  engine::Ref<engine::Text> totalGooTextUI;
  engine::Ref<engine::Text> totalGooTimmer;
  engine::Ref<engine::Text> awaryRewardText;
  engine::Ref<engine::Button> buyGooPopUpButton;
  engine::Ref<engine::Button> buyGooButton;
  engine::Ref<engine::Button> clamRewardButton;
  engine::Ref<engine::Button> Reward2XButton;
  engine::Ref<engine::Transform> buyGooStartPos;
  float timeSpeed = 1;
  int gooAvailTime = 300;
  int totalTimeRewardRange = 10;
  int gooAmountOnTime = 1;
  int defaultBlackGoo = 20;
  int buyGooAmount = 5;
  int mint = 0;
  int sec = 0;
  int currTime = 1;
  int awayReward = 0;
  bool isTimeRewardAdded = false;
  bool isAwayRewardAvailable = false;

  static void Declare(engine::Declaration<GooTimeReward>& d);

  void Start() override;
  void Update() override;

  void BuyGooButton();
  void GooReward();
  void ClamAwayReward();
  void Reward_2X_Button();
  void Reward_2X();
  void GooCollectedAfterEffect();
  engine::Coroutine StartTimer();

  // The whole seconds of a pause that has just ended: the store that started last, while it is
  // there, credits them at once from where its countdown stands; else the next store to start does.
  static void CreditPause(int seconds);
  // The run's clock ticks in every scene: while no store ticks (in a level there is none), the game
  // time goes into the stored count, and the menu's next store pays its refills.
  static void CountStandingClock();

  // Forgets what this run's stores credited. For tests, which play many runs in one process.
  static void ResetRun();

 private:
  // The run's away time becomes an away reward once: later menu loads of the same run carry on from
  // the stored tick count alone (plus the pauses no store was there for), instead of offering the
  // same reward again.
  static economy::AwayAccount away_;
  static engine::Ref<GooTimeReward> live_;

  // Whole intervals of `seconds` become the away reward, shown in its popup for the claim (a reward
  // still waiting there grows by them); false when there is no whole interval.
  bool OfferAwayReward(int64_t seconds);
  // Until the claim the store holds the ticks the offer was made from (not the clock's count), so a
  // run that ends before the claim offers the same again at the next start.
  void KeepOfferStored(int64_t ticks);
  void CreditPausedSeconds(int seconds);
  void RunTimer();
  void RefreshGoo();
  float TickLength();
  // Whole intervals of `ticks` of game time played become refills, one goo each; the leftover.
  int64_t PayRefills(int64_t ticks);
  // Starts the menu's fly-in of `count` goo; false when there is no menu collector.
  bool FlyIn(int count);
  void AddGooAtOnce(int count);
  // The interval, or 0 when the scene's value cannot be used (the clock then stands).
  int Interval();

  engine::CoroutineHandle timer_;
  bool reportedSpeed_ = false;
  bool reportedInterval_ = false;
};

}  // namespace goo
