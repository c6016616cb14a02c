#include "economy/energy_system.h"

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

namespace {

void SetShown(engine::Component* element, bool shown) {
  if (element) element->gameObject()->SetActive(shown);
}

}  // namespace

void EnergySystem::Declare(engine::Declaration<EnergySystem>& d) {
  d.Field("currEnergyUI", &EnergySystem::currEnergyUI)
      .Field("energyTimmerUI", &EnergySystem::energyTimmerUI)
      .Field("deductEnergyUI", &EnergySystem::deductEnergyUI)
      .Field("energyBarUI", &EnergySystem::energyBarUI)
      .Field("buyEnergyPopUpButton", &EnergySystem::buyEnergyPopUpButton)
      .Field("buyEnergyButton", &EnergySystem::buyEnergyButton)
      .Field("deductEnergy", &EnergySystem::deductEnergy)
      .Field("buyEnergyStartPos", &EnergySystem::buyEnergyStartPos)
      .Field("timeSpeed", &EnergySystem::timeSpeed)
      .Field("buyEnergyAmount", &EnergySystem::buyEnergyAmount)
      .Field("energyAvailTime", &EnergySystem::energyAvailTime)
      .Field("totalEnergyRange", &EnergySystem::totalEnergyRange)
      .Field("energyAmountOnTime", &EnergySystem::energyAmountOnTime)
      .Field("deductEnergyAmount", &EnergySystem::deductEnergyAmount)
      .Field("mint", &EnergySystem::mint)
      .Field("sec", &EnergySystem::sec)
      .Field("currTime", &EnergySystem::currTime)
      .Field("isTimerStarted", &EnergySystem::isTimerStarted)
      .Field("isTimeRewardAdded", &EnergySystem::isTimeRewardAdded)
      .Field("isEnergyLevelFull", &EnergySystem::isEnergyLevelFull)
      .Method("DeductEnergy", &EnergySystem::DeductEnergy)
      .Method("BuyEnergyButton", &EnergySystem::BuyEnergyButton)
      .Method("EnergyReward", &EnergySystem::EnergyReward)
      .Method("EnergyCollectedAfterEffect", &EnergySystem::EnergyCollectedAfterEffect)
      .Method("RestartTimer", &EnergySystem::RestartTimer);
}

economy::AwayAccount EnergySystem::away_;
engine::Ref<EnergySystem> EnergySystem::live_;

void EnergySystem::ResetRun() {
  away_ = {};
  live_ = nullptr;
}

void EnergySystem::Start() {
  // While another panel still ticks, it keeps the count and nothing stood.
  const EnergySystem* other = live_.Get();
  const bool otherTicks = other && other != this && other->timer_.IsRunning();
  live_ = this;
  CreditStoredTime(otherTicks ? 0 : economy::TakeStand(away_));
}

void EnergySystem::OnEnable() {
  // Hiding the panel stops its tick task but leaves the flag set; a level hides and shows its panel
  // several times, and the count resumes instead of standing still for the rest of the scene. The
  // game time it stood hidden was played: it is credited first.
  if (isTimerStarted && !timer_.IsRunning()) {
    const int64_t stood = economy::TakeStand(away_);
    CreditSeconds(static_cast<int64_t>(std::max(0, currTime)) + stood, stood > 0);
    isEnergyLevelFull = IsEnergyLevelFull();
    RunTimer();
  }
}

int EnergySystem::Interval() {
  return economy::RefillInterval(energyAvailTime, "EnergySystem", "energyAvailTime", reportedInterval_);
}

float EnergySystem::TickLength() {
  return economy::TickSeconds(timeSpeed, "EnergySystem", reportedSpeed_);
}

void EnergySystem::CreditStoredTime(int64_t stood) {
  // The stored count is where the previous panel left it; the game time since then (a level played
  // with its panel hidden, the loading scene) is owed too, unless the count had stopped (full).
  CreditSeconds(economy::StoredTicksPlusAway(keys::EnergySystemTimer, "EnergySystem", away_) + stood,
                stood > 0);
  if (away_.countedThrough < 0) economy::CountFromNow(away_, TickLength());
  RunTimer();
  isEnergyLevelFull = IsEnergyLevelFull();
}

void EnergySystem::CountStandingClock() {
  EnergySystem* panel = live_.Get();
  // A ticking panel keeps the count itself; taking the stand as well would count its ticks twice.
  if (panel && panel->timer_.IsRunning()) return;
  const int64_t stood = economy::TakeStand(away_);
  if (stood <= 0) return;
  if (panel) {
    panel->CreditSeconds(static_cast<int64_t>(std::max(0, panel->currTime)) + stood, true);
    panel->isEnergyLevelFull = panel->IsEnergyLevelFull();
    return;
  }
  // No panel to pay refills (its settings are the next panel's): the stored count grows, and the
  // next panel credits its whole intervals when it starts.
  const int stored = std::max(0, engine::PlayerPrefs::GetInt(keys::EnergySystemTimer, 0));
  engine::PlayerPrefs::SetInt(keys::EnergySystemTimer, economy::SaturateToInt(stored + stood));
}

void EnergySystem::CreditPause(int seconds) {
  away_.pausedSeconds = economy::SaturatingAdd(away_.pausedSeconds, std::max(0, seconds));
  EnergySystem* panel = live_.Get();
  if (!panel) return;
  // From the panel's own count, not the stored one: right after a refill the store still holds the
  // interval's last tick, and counting from it would pay that refill again. The tick task is left as
  // it is: a running one finishes its wait, a stopped one is started again by what stopped it.
  panel->CreditSeconds(static_cast<int64_t>(std::max(0, panel->currTime)) +
                       std::exchange(away_.pausedSeconds, 0));
  panel->isEnergyLevelFull = panel->IsEnergyLevelFull();
}

void EnergySystem::CreditSeconds(int64_t seconds, bool store) {
  if (const int interval = Interval(); interval > 0) {
    const int64_t intervals = seconds / interval;
    GameData* gd = GameData::GD.Get();
    if (intervals >= 1 && gd) {
      // One energy per whole interval away, whatever energyAmountOnTime says.
      gd->currEnergy = economy::SaturateToInt(
          std::clamp<int64_t>(gd->currEnergy + intervals, 0, std::max(0, totalEnergyRange)));
      engine::PlayerPrefs::SetInt(keys::CurrEnergy, gd->currEnergy);
      RefreshAmount();
    } else if (intervals >= 1) {
      engine::Log::Error("EnergySystem: no GameData; the energy of the time away is not credited");
    }
    currTime = economy::SaturateToInt(seconds - intervals * interval);
    // Stored with the credit: a run that ends before the next tick would otherwise leave the
    // credited ticks in the store, and the next start would pay them again; or lose the game time
    // of a stand, which the account has already counted as kept.
    if (intervals >= 1 || store) engine::PlayerPrefs::SetInt(keys::EnergySystemTimer, currTime);
    // A leftover of 0 sits on an interval boundary that the credit above (or an empty count) has
    // already settled; refilling there again in the first frame would pay one interval twice.
    if (currTime == 0) isTimeRewardAdded = true;
  } else {
    currTime = economy::SaturateToInt(seconds);
    if (store) engine::PlayerPrefs::SetInt(keys::EnergySystemTimer, currTime);
  }
}

void EnergySystem::RunTimer() {
  // The task belongs to the shown panel; a hidden one picks it up again when it is shown.
  if (!gameObject()->activeInHierarchy()) return;
  timer_ = StartCoroutine(StartTimer());
}

engine::Coroutine EnergySystem::StartTimer() {
  isTimerStarted = true;
  for (;;) {
    if (isEnergyLevelFull) {
      isTimerStarted = false;
      economy::StopCount(away_);
      co_return;
    }
    // After a stand the first tick comes where the count left off, not a whole tick from now.
    co_await engine::WaitForSeconds(economy::UntilNextTick(away_, TickLength()));
    currTime = economy::SaturatingAdd(currTime, 1);
    engine::PlayerPrefs::SetInt(keys::EnergySystemTimer, currTime);
    economy::CountFromNow(away_, TickLength());
  }
}

void EnergySystem::RestartTimer() {
  if (!isTimerStarted) RunTimer();
}

void EnergySystem::Update() {
  isEnergyLevelFull = IsEnergyLevelFull();
  if (isEnergyLevelFull) {
    SetShown(buyEnergyPopUpButton.Get(), false);
    SetShown(energyTimmerUI.Get(), false);
  } else {
    const int interval = Interval();
    // The interval starts again whenever the energy drops below the maximum.
    if (!isTimerStarted && interval > 0) {
      currTime = 1;
      engine::PlayerPrefs::SetInt(keys::EnergySystemTimer, currTime);
      economy::CountFromNow(away_, TickLength());
      RunTimer();
    }
    SetShown(buyEnergyPopUpButton.Get(), true);
    SetShown(energyTimmerUI.Get(), interval > 0);
    if (interval > 0) {
      const economy::Countdown countdown = economy::CountdownAt(currTime, interval);
      const int r = countdown.r;
      mint = countdown.mint;
      sec = countdown.sec;
      if (engine::Text* timer = energyTimmerUI.Get()) timer->text = countdown.text;
      if (r == 0 && !isTimeRewardAdded) {
        isTimeRewardAdded = true;
        if (GameData* gd = GameData::GD.Get()) {
          gd->currEnergy = economy::SaturateToInt(std::clamp<int64_t>(
              static_cast<int64_t>(gd->currEnergy) + energyAmountOnTime, 0, std::max(0, totalEnergyRange)));
          isEnergyLevelFull = IsEnergyLevelFull();
          engine::PlayerPrefs::SetInt(keys::CurrEnergy, gd->currEnergy);
        }
        // The reset is stored with the refill, or a run ending before the next tick pays it again.
        currTime = 1;
        engine::PlayerPrefs::SetInt(keys::EnergySystemTimer, currTime);
      }
      if (r >= 1) isTimeRewardAdded = false;
    }
  }
  RefreshAmount();
}

void EnergySystem::RefreshAmount() {
  const GameData* gd = GameData::GD.Get();
  if (!gd) return;
  if (engine::Text* amount = currEnergyUI.Get())
    amount->text = std::to_string(gd->currEnergy) + "/" + std::to_string(totalEnergyRange);
  if (engine::Image* bar = energyBarUI.Get())
    bar->fillAmount =
        totalEnergyRange > 0
            ? std::clamp(static_cast<float>(gd->currEnergy) / static_cast<float>(totalEnergyRange), 0.0f,
                         1.0f)
            : 0.0f;
}

bool EnergySystem::IsEnergyLevelFull() const {
  const GameData* gd = GameData::GD.Get();
  return gd && totalEnergyRange == gd->currEnergy;
}

void EnergySystem::BuyEnergyButton() {
  if (AdRewardManager* router = AdRewardManager::RM.Get()) {
    router->energySystem = this;
    router->rewardType = AdRewardManager::RewardType::BuyEnergy;
    AdRewardManager::AskForRewardedVideo();
  }
  // The development build has no ad network to pay; the purchase flow runs at once.
  if (engine::Application::isEditor()) EnergyReward();
}

void EnergySystem::EnergyReward() {
  MenuCanvasManager* mc = MenuCanvasManager::MC.Get();
  Collector* collector = mc ? mc->collector.Get() : nullptr;
  if (engine::Button* button = buyEnergyButton.Get()) button->SetInteractable(false);
  if (collector) {
    collector->StartCollectEffect(Collector::ItemType::Energy, buyEnergyStartPos.Get(), buyEnergyAmount);
    mc->afterEffect = MenuCanvasManager::AfterEffect::EnergyCollected;
    return;
  }
  // The video has been paid for; without the fly-in the energy is added in one step.
  engine::Log::Error("EnergySystem: no menu collector; the bought energy is added at once");
  if (GameData* gd = GameData::GD.Get()) {
    gd->currEnergy = economy::SaturateToInt(
        std::clamp<int64_t>(static_cast<int64_t>(gd->currEnergy) + std::max(0, buyEnergyAmount), 0,
                            std::max(0, gd->totalEnergyRange)));
    engine::PlayerPrefs::SetInt(keys::CurrEnergy, gd->currEnergy);
  }
  EnergyCollectedAfterEffect();
}

void EnergySystem::EnergyCollectedAfterEffect() {
  MenuCanvasManager* mc = MenuCanvasManager::MC.Get();
  if (engine::GameObject* popup = mc ? mc->buyEnergyPopUp.Get() : nullptr) popup->SetActive(false);
}

void EnergySystem::DeductEnergy(int ammount) {
  // In a level the panel is hidden during play; the deduction is shown on it.
  gameObject()->SetActive(true);
  if (engine::Text* label = deductEnergyUI.Get()) label->text = std::to_string(ammount);
  // The animation this starts ends in the hook that carries the flow on (the scene change).
  if (engine::GameObject* animation = deductEnergy.Get())
    animation->SetActive(true);
  else
    engine::Log::Error("EnergySystem: no deductEnergy object set; nothing will continue after the deduction");
  GameData* gd = GameData::GD.Get();
  if (!gd) {
    engine::Log::Error("EnergySystem: no GameData; the deduction is not recorded");
    return;
  }
  gd->currEnergy -= ammount;
  engine::PlayerPrefs::SetInt(keys::CurrEnergy, gd->currEnergy);
}

}  // namespace goo
