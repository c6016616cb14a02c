#include "screens/canvas_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ads/ads_manager.h"
#include "core/storage_keys.h"
#include "economy/collector.h"
#include "platform/player_prefs.h"
#include "platform/services/application.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

// Accepts null, so callers can pass optional scene references without testing them.
void SetShown(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

// Bought amounts are scene settings of GameData; a negative one buys nothing rather than
// spawning or flying in a negative count.
int Amount(int value) {
  return std::max(0, value);
}

}  // namespace

// Null until a canvas wakes and after it is destroyed, so users such as Point::DisableGoo test it
// first.
engine::Ref<CanvasManager> CanvasManager::CM;
void CanvasManager::Declare(engine::Declaration<CanvasManager>& d) {
  d.Field("levelCompleted", &CanvasManager::levelCompleted)
      .Field("levelFailded", &CanvasManager::levelFailded)
      .Field("gamePlay", &CanvasManager::gamePlay)
      .Field("fadeEffect", &CanvasManager::fadeEffect)
      .Field("collector", &CanvasManager::collector)
      .Field("energySystem", &CanvasManager::energySystem)
      .Field("pausePopUp", &CanvasManager::pausePopUp)
      .Field("levelCounter", &CanvasManager::levelCounter)
      .Field("currGoo", &CanvasManager::currGoo)
      .Field("buygooButton", &CanvasManager::buygooButton)
      .Field("buyEnergyButton", &CanvasManager::buyEnergyButton)
      .Field("afterEffect", &CanvasManager::afterEffect)
      .Field("buyEnergyStartPos", &CanvasManager::buyEnergyStartPos)
      .Field("buyGooStartPos", &CanvasManager::buyGooStartPos)
      .Field("buyGooPopUp", &CanvasManager::buyGooPopUp)
      .Field("buyEnergyPopUp", &CanvasManager::buyEnergyPopUp)
      .Method("UpdateGoo", &CanvasManager::UpdateGoo)
      .Method("GooFinished", &CanvasManager::GooFinished)
      .Method("CloseBuyPopUp", &CanvasManager::CloseBuyPopUp)
      .Method("BuyEnergyButton", &CanvasManager::BuyEnergyButton)
      .Method("BuyGooButton", &CanvasManager::BuyGooButton)
      .Method("EnergyReward", &CanvasManager::EnergyReward)
      .Method("GooReward", &CanvasManager::GooReward)
      .Method("AfterEffectManager", &CanvasManager::AfterEffectManager);
}

std::string CanvasManager::TwoDigits(int value) {
  // At least two digits, the sign in front of them: 7 is 07, 123 stays 123, -5 is -05.
  char buffer[16];
  // Widened before taking the magnitude, because that of the smallest int does not fit an int. The
  // longest result, -2147483648, takes 11 characters and the terminator, so 16 bytes are enough.
  std::snprintf(buffer, sizeof buffer, "%s%02lld", value < 0 ? "-" : "",
                std::llabs(static_cast<long long>(value)));
  return buffer;
}

bool CanvasManager::GoToMenu() {
  // Nothing the level still has pending (a pause on its way, a failure) may run on the way out.
  if (GameManager* gm = GameManager::GM.Get(); gm && !gm->LeaveLevel()) return false;
  constexpr int kMenuBuildIndex = 1;
  engine::PlayerPrefs::SetInt(keys::LoadedSceneIndex, kMenuBuildIndex);
  engine::SceneManager::LoadScene(engine::SceneManager::sceneCountInBuildSettings() - 1);
  return true;
}

bool CanvasManager::AdsFacadeExists() {
  return static_cast<bool>(AdsManager::AdsM);
}
void CanvasManager::ShowRewardedVideo() {
  if (AdsManager* ads = AdsManager::AdsM.Get()) ads->ShowRewardedVideo();
}
void CanvasManager::ShowInterstitialAndCacheNext() {
  AdsManager::ShowInterstitialAndCacheNext();
}

void CanvasManager::Awake() {
  CM = this;
}

void CanvasManager::OnDestroy() {
  // Clears the reference only while it still names this canvas; a newer one that woke before this
  // was destroyed keeps its place.
  if (CM.Get() == this) CM = nullptr;
}

void CanvasManager::UpdateGoo() {
  if (const GameData* gd = GameData::GD.Get()) ShowGoo(gd->totalBlackGoo);
}

void CanvasManager::ShowGoo(int count) {
  if (engine::Text* counter = currGoo.Get()) {
    counter->text = TwoDigits(count);
  } else if (!reportedMissingCounter_) {
    reportedMissingCounter_ = true;
    engine::Log::Error("CanvasManager: no currGoo text set; the goo counter is not shown");
  }
}

void CanvasManager::GooFinished() {
  if (buyGooPopUp)
    buyGooPopUp->SetActive(true);
  else
    engine::Log::Error("CanvasManager: no buyGooPopUp set; goo cannot be bought");
}

void CanvasManager::ReturnFromEnergyPopUp() {
  SetShown(buyEnergyPopUp.Get(), false);
  SetShown(energySystem ? energySystem->gameObject() : nullptr, false);
  // The popup that asked for the restart or next level is still open; its buttons test this state.
  // A pause is handed back holding, whether it had taken hold before its Restart was pressed or not.
  if (GameManager* gm = GameManager::GM.Get()) {
    if (!gm->IsLeavingLevel()) {
      gm->gameState = gm->lastGameState;
      if (gm->gameState == GameManager::GameState::Paused) engine::Time::SetTimeScale(0);
    }
  } else
    engine::Log::Error("CanvasManager: no GameManager; the level's state is not restored");
}

// The type must match exactly, including case; another string does nothing.
void CanvasManager::CloseBuyPopUp(std::string type) {
  if (type == "Energy") {
    ReturnFromEnergyPopUp();
  } else if (type == "Goo") {
    SetShown(buyGooPopUp.Get(), false);
    if (GameManager* gm = GameManager::GM.Get())
      gm->GameStateManager(GameManager::GameState::LevelFailed, 1);
    else
      engine::Log::Error("CanvasManager: no GameManager; declining goo cannot fail the level");
  }
}

void CanvasManager::BuyEnergyButton() {
  if (AdRewardManager* rm = AdRewardManager::RM.Get()) {
    // The router must know what is bought and for whom before the video can report.
    rm->canvasManager = this;
    rm->rewardType = AdRewardManager::RewardType::BuyEnergy;
    if (AdsFacadeExists()) ShowRewardedVideo();
  } else if (!engine::Application::isEditor()) {
    // Not an error in the editor, where the reward below is given without the router.
    engine::Log::Error("CanvasManager: no reward router; energy cannot be bought by video");
  }
  // Developers try the purchase without an ad network.
  if (engine::Application::isEditor()) EnergyReward();
}

void CanvasManager::BuyGooButton() {
  if (AdRewardManager* rm = AdRewardManager::RM.Get()) {
    // As for energy, buyer and type are set before the video starts, since its report depends on
    // them.
    rm->canvasManager = this;
    rm->rewardType = AdRewardManager::RewardType::BuyGoo;
    if (AdsFacadeExists()) ShowRewardedVideo();
  } else if (!engine::Application::isEditor()) {
    engine::Log::Error("CanvasManager: no reward router; goo cannot be bought by video");
  }
  if (engine::Application::isEditor()) GooReward();
}

void CanvasManager::EnergyReward() {
  // The fly-in runs on game time: over a pause that holds it needs the clock running, and the hand
  // back to the pause popup stops it again.
  if (const GameManager* gm = GameManager::GM.Get();
      gm && gm->gameState == GameManager::GameState::EnergyFinished &&
      gm->lastGameState == GameManager::GameState::Paused)
    engine::Time::SetTimeScale(1);
  DeliverReward(AfterEffect::EnergyCollected, static_cast<int>(Collector::ItemType::Energy),
                buyEnergyStartPos.Get(), GameData::GD ? GameData::GD->buyEnergyAmount : 0,
                buyEnergyButton.Get(), "energy");
}

void CanvasManager::GooReward() {
  DeliverReward(AfterEffect::GooCollected, static_cast<int>(Collector::ItemType::GooInGamePlay),
                buyGooStartPos.Get(), GameData::GD ? GameData::GD->buyGooAmount : 0, buygooButton.Get(),
                "goo");
}

// Common path of both rewards. GameData is checked before anything changes, so a failed delivery
// leaves afterEffect and the button as they were.
void CanvasManager::DeliverReward(AfterEffect effect, int type, engine::Transform* start, int amount,
                                  engine::Button* button, const char* what) {
  if (!GameData::GD) {
    engine::Log::Error(std::string("CanvasManager: no GameData; the bought ") + what + " is not delivered");
    return;
  }
  // Set before the fly-in starts: its completion reads it.
  afterEffect = effect;
  // Locked so that a second press cannot start another purchase while this one is being delivered.
  if (button) button->SetInteractable(false);
  const auto itemType = static_cast<Collector::ItemType>(type);
  if (Collector* fly = collector.Get()) {
    fly->StartCollectEffect(itemType, start, Amount(amount));
    return;
  }
  // The video has paid: without the fly-in the units are handed over at once, and the purchase
  // finishes as the fly-in's completion would finish it.
  engine::Log::Error(std::string("CanvasManager: no collector set; the bought ") + what +
                     " is added at once");
  // One call adds one unit, so an amount of 5 makes five calls, and a negative amount makes none.
  for (int i = Amount(amount); i > 0; --i) Collector::AddUnit(itemType);
  AfterEffectManager();
}

void CanvasManager::AfterEffectManager() {
  switch (afterEffect) {
    case AfterEffect::GooCollected: {
      // Set, not requested: play goes on this frame, and a dispatch still pending finds Started. A
      // scene change already paid for (a pause's restart during the fly-in) keeps its state.
      if (GameManager* gm = GameManager::GM.Get()) {
        if (!gm->IsLeavingLevel()) gm->gameState = GameManager::GameState::Started;
      } else
        engine::Log::Error("CanvasManager: no GameManager; play does not resume after the goo purchase");
      CreatePoint* spawner = CreatePoint::OfLevel();
      const GameData* gd = GameData::GD.Get();
      if (spawner && gd)
        spawner->StartCoroutine(spawner->CreateGoo_(spawner->blackGoo, Amount(gd->buyGooAmount)));
      else
        engine::Log::Error(
            "CanvasManager: no goo spawner in the level; the bought goo balls are not created");
      SetShown(buyGooPopUp.Get(), false);
      break;
    }
    case AfterEffect::EnergyCollected:
      ReturnFromEnergyPopUp();
      break;
    case AfterEffect::None:
    case AfterEffect::LevelSelected:
      break;
  }
}

}  // namespace goo
