#include "economy/goo_time_reward.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "core/storage_keys.h"
#include "economy/economy_limits.h"
#include "platform/player_prefs.h"
#include "platform/services/application.h"
#include "platform/services/log.h"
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

namespace {

void SetShown(engine::Component* element, bool shown) {
  if (element) element->gameObject()->SetActive(shown);
}

}  // namespace

economy::AwayAccount GooTimeReward::away_;
engine::Ref<GooTimeReward> GooTimeReward::live_;

void GooTimeReward::ResetRun() {
  away_ = {};
  live_ = nullptr;
}

// Callers must check that the result is above 0 before dividing by it or asking for a countdown.
int GooTimeReward::Interval() {
  return economy::RefillInterval(gooAvailTime, "GooTimeReward", "gooAvailTime", reportedInterval_);
}

float GooTimeReward::TickLength() {
  return economy::TickSeconds(timeSpeed, "GooTimeReward", reportedSpeed_);
}

void GooTimeReward::Start() {
  // While another store still ticks, it keeps the count and nothing stood.
  const GooTimeReward* other = live_.Get();
  const bool otherTicks = other && other != this && other->timer_.IsRunning();
  live_ = this;
  if (away_.countedThrough >= 0 && !otherTicks) {
    // The count ran on in this run while no store was there (a level was played): the stored count
    // and the stand since are game time played, paid as the refills the clock would have made; only
    // the leftover goes on, with what the account holds of time away.
    const int stored = std::max(0, engine::PlayerPrefs::GetInt(keys::GooTimeReward, 0));
    const int64_t played = PayRefills(int64_t{stored} + economy::TakeStand(away_));
    engine::PlayerPrefs::SetInt(keys::GooTimeReward, economy::SaturateToInt(played));
  }
  const int64_t seconds = economy::StoredTicksPlusAway(keys::GooTimeReward, "GooTimeReward", away_);
  // With an offer the clock waits for the claim, and the leftover part of the interval is dropped.
  if (OfferAwayReward(seconds)) {
    KeepOfferStored(seconds);
    economy::StopCount(away_);
    return;
  }
  // One past the leftover part of the interval (the energy panel keeps the leftover itself).
  currTime = economy::SaturateToInt(seconds + 1);
  if (away_.countedThrough < 0) economy::CountFromNow(away_, TickLength());
  RunTimer();
}

int64_t GooTimeReward::PayRefills(int64_t ticks) {
  const int interval = Interval();
  if (interval <= 0 || ticks < interval) return ticks;
  // One goo per whole interval, as every credit of time the clock did not tick itself.
  const int64_t refills = ticks / interval;
  if (GameData* gd = GameData::GD.Get()) {
    gd->totalBlackGoo = static_cast<int>(
        std::clamp<int64_t>(static_cast<int64_t>(gd->totalBlackGoo) + refills, 0, economy::kMaxGoo));
    engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, gd->totalBlackGoo);
    RefreshGoo();
  } else {
    engine::Log::Error("GooTimeReward: no GameData; the goo of the time played is not credited");
  }
  return ticks % interval;
}

void GooTimeReward::CountStandingClock() {
  GooTimeReward* store = live_.Get();
  // A ticking store keeps the count itself; one holding an away reward has stopped it (no stand).
  if (store && store->timer_.IsRunning()) return;
  const int64_t stood = economy::TakeStand(away_);
  if (stood <= 0) return;
  if (store) {
    store->currTime =
        economy::SaturateToInt(store->PayRefills(int64_t{std::max(0, store->currTime)} + stood));
    // A leftover of 0 is the boundary the refills above have paid.
    if (store->currTime == 0) store->isTimeRewardAdded = true;
    engine::PlayerPrefs::SetInt(keys::GooTimeReward, store->currTime);
    return;
  }
  // In a level the goo is the level's: the stored count grows, and the menu's next store pays the
  // refills when it starts.
  const int stored = std::max(0, engine::PlayerPrefs::GetInt(keys::GooTimeReward, 0));
  engine::PlayerPrefs::SetInt(keys::GooTimeReward, economy::SaturateToInt(stored + stood));
}

bool GooTimeReward::OfferAwayReward(int64_t seconds) {
  const int interval = Interval();
  // One goo per whole interval away, whatever gooAmountOnTime says.
  const int earned = interval > 0 ? economy::SaturateToInt(seconds / interval) : 0;
  const bool waiting = isAwayRewardAvailable;
  if (!waiting) awayReward = earned;
  RefreshGoo();
  if (earned <= 0) return false;
  MenuCanvasManager* mc = MenuCanvasManager::MC.Get();
  // The away-reward popup takes the rate-us popup's place.
  SetShown(mc ? mc->ratePopUp.Get() : nullptr, false);
  SetShown(buyGooPopUpButton.Get(), false);
  SetShown(totalGooTimmer.Get(), false);
  isAwayRewardAvailable = true;
  const int range = std::max(0, totalTimeRewardRange);
  // A waiting offer keeps what it holds (a doubled one may be above the cap) and grows up to the cap.
  awayReward = waiting ? std::max(awayReward, std::min(economy::SaturatingAdd(awayReward, earned), range))
                       : std::clamp(awayReward, 0, range);
  if (engine::Text* text = awaryRewardText.Get()) text->text = CanvasManager::TwoDigits(awayReward);
  if (engine::GameObject* popup = mc ? mc->AwayGORewardPopUp.Get() : nullptr)
    popup->SetActive(true);
  else
    engine::Log::Error(
        "GooTimeReward: no away-reward popup on the menu canvas; the reward cannot be claimed");
  if (engine::Button* claim = clamRewardButton.Get()) claim->SetInteractable(true);
  return true;
}

void GooTimeReward::CreditPause(int seconds) {
  away_.pausedSeconds = economy::SaturatingAdd(away_.pausedSeconds, std::max(0, seconds));
  if (GooTimeReward* store = live_.Get()) store->CreditPausedSeconds(std::exchange(away_.pausedSeconds, 0));
}

void GooTimeReward::KeepOfferStored(int64_t ticks) {
  engine::PlayerPrefs::SetInt(keys::GooTimeReward, economy::SaturateToInt(ticks));
}

void GooTimeReward::CreditPausedSeconds(int seconds) {
  const bool waiting = isAwayRewardAvailable;
  const int64_t ticks = static_cast<int64_t>(std::max(0, currTime)) + seconds;
  if (!OfferAwayReward(ticks)) {
    currTime = economy::SaturateToInt(ticks);
    return;
  }
  // An offer that was already waiting holds its own time in the store; the pause adds to it.
  KeepOfferStored(
      waiting ? std::max(0, engine::PlayerPrefs::GetInt(keys::GooTimeReward, 0)) + int64_t{seconds} : ticks);
  // As at a start, the clock waits for the claim, which starts it again. The clock did not start
  // afresh, so the leftover part of the interval is kept; a leftover of 0 is a refill the offer made.
  StopCoroutine(timer_);
  economy::StopCount(away_);
  currTime = economy::SaturateToInt(ticks % Interval());
  if (currTime == 0) isTimeRewardAdded = true;
}

void GooTimeReward::RunTimer() {
  // One coroutine at a time: a second would advance currTime twice as fast.
  if (!gameObject()->activeInHierarchy() || timer_.IsRunning()) return;
  timer_ = StartCoroutine(StartTimer());
}

engine::Coroutine GooTimeReward::StartTimer() {
  // Unlike the energy clock this one never stops: it ends only with its object or the scene.
  for (;;) {
    // After a stand the first tick comes where the count left off, not a whole tick from now.
    co_await engine::WaitForSeconds(economy::UntilNextTick(away_, TickLength()));
    currTime = economy::SaturatingAdd(currTime, 1);
    engine::PlayerPrefs::SetInt(keys::GooTimeReward, currTime);
    economy::CountFromNow(away_, TickLength());
  }
}

void GooTimeReward::Update() {
  // While the away reward waits for its claim the countdown stands still and is hidden.
  if (isAwayRewardAvailable) return;
  const int interval = Interval();
  SetShown(buyGooPopUpButton.Get(), true);
  SetShown(totalGooTimmer.Get(), interval > 0);
  if (interval > 0) {
    const economy::Countdown countdown = economy::CountdownAt(currTime, interval);
    const int r = countdown.r;
    mint = countdown.mint;
    sec = countdown.sec;
    if (engine::Text* timer = totalGooTimmer.Get()) timer->text = countdown.text;
    if (r == 0 && !isTimeRewardAdded) {
      isTimeRewardAdded = true;
      if (GameData* gd = GameData::GD.Get()) {
        gd->totalBlackGoo =
            std::clamp(economy::SaturatingAdd(gd->totalBlackGoo, gooAmountOnTime), 0, economy::kMaxGoo);
        engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, gd->totalBlackGoo);
      }
      // The reset is stored with the refill, or a run ending before the next tick pays it again.
      currTime = 1;
      engine::PlayerPrefs::SetInt(keys::GooTimeReward, currTime);
    }
    if (r >= 1) isTimeRewardAdded = false;
  }
  RefreshGoo();
}

void GooTimeReward::RefreshGoo() {
  const GameData* gd = GameData::GD.Get();
  if (engine::Text* text = totalGooTextUI.Get(); text && gd)
    text->text = CanvasManager::TwoDigits(gd->totalBlackGoo);
}

// Does not touch GameData itself. Callers use AddGooAtOnce only when this returns false, so one
// gain never takes both paths.
bool GooTimeReward::FlyIn(int count) {
  MenuCanvasManager* mc = MenuCanvasManager::MC.Get();
  Collector* collector = mc ? mc->collector.Get() : nullptr;
  if (!collector) return false;
  collector->StartCollectEffect(Collector::ItemType::Goo, buyGooStartPos.Get(), count);
  mc->afterEffect = MenuCanvasManager::AfterEffect::GooCollected;
  return true;
}

void GooTimeReward::AddGooAtOnce(int count) {
  // Paid or earned goo is never dropped for want of the effect that shows it.
  engine::Log::Error("GooTimeReward: no menu collector; the goo is added at once");
  if (GameData* gd = GameData::GD.Get()) {
    // A negative count adds nothing instead of taking goo away.
    gd->totalBlackGoo =
        std::clamp(economy::SaturatingAdd(gd->totalBlackGoo, std::max(0, count)), 0, economy::kMaxGoo);
    engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, gd->totalBlackGoo);
    RefreshGoo();
  }
  // No fly-in was started, so the step otherwise left to mc->afterEffect is done directly.
  GooCollectedAfterEffect();
}

void GooTimeReward::ClamAwayReward() {
  // The claim button is made not interactable below; a second call (a scene binding) would pay twice.
  if (!isAwayRewardAvailable) {
    engine::Log::Info("GooTimeReward: no away reward is waiting; the claim is ignored");
    return;
  }
  isAwayRewardAvailable = false;
  SetShown(Reward2XButton.Get(), false);
  if (engine::Button* claim = clamRewardButton.Get()) claim->SetInteractable(false);
  if (!FlyIn(awayReward)) AddGooAtOnce(awayReward);
  // The claim pays the time the offer held in the store; the clock's fresh count replaces it.
  engine::PlayerPrefs::SetInt(keys::GooTimeReward, currTime);
  economy::CountFromNow(away_, TickLength());
  RunTimer();
}

// The reward type and the target are set on the router before the video is requested. In the
// editor the doubling is also applied right here, without waiting for a video.
void GooTimeReward::Reward_2X_Button() {
  if (AdRewardManager* router = AdRewardManager::RM.Get()) {
    router->rewardType = AdRewardManager::RewardType::_2XGoo;
    router->gooTimeReward = this;
    AdRewardManager::AskForRewardedVideo();
  }
  if (engine::Application::isEditor()) Reward_2X();
}

// Changes only the offer; the goo is paid when ClamAwayReward runs. An offer of 10 becomes 20,
// which may exceed totalTimeRewardRange because that limit applies only in Start.
void GooTimeReward::Reward_2X() {
  SetShown(Reward2XButton.Get(), false);
  // Repeated reports double again; the offer stays within what a player may own.
  awayReward = std::clamp(economy::SaturatingAdd(awayReward, awayReward), 0, economy::kMaxGoo);
  if (engine::Text* text = awaryRewardText.Get()) text->text = CanvasManager::TwoDigits(awayReward);
}

void GooTimeReward::BuyGooButton() {
  if (AdRewardManager* router = AdRewardManager::RM.Get()) {
    router->gooTimeReward = this;
    router->rewardType = AdRewardManager::RewardType::BuyGoo;
    AdRewardManager::AskForRewardedVideo();
  }
  if (engine::Application::isEditor()) GooReward();
}

// The button is disabled before the goo is handed over, so it cannot be pressed again during the
// fly-in.
void GooTimeReward::GooReward() {
  if (engine::Button* button = buyGooButton.Get()) button->SetInteractable(false);
  if (!FlyIn(buyGooAmount)) AddGooAtOnce(buyGooAmount);
}

// Claims and purchases share this step, so it closes both popups whichever of them was open.
void GooTimeReward::GooCollectedAfterEffect() {
  MenuCanvasManager* mc = MenuCanvasManager::MC.Get();
  if (!mc) return;
  if (engine::GameObject* popup = mc->buyGooPopUp.Get()) popup->SetActive(false);
  if (engine::GameObject* popup = mc->AwayGORewardPopUp.Get()) popup->SetActive(false);
}

}  // namespace goo
