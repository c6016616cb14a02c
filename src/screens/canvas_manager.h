#pragma once

#include <string>

#include "platform/engine.h"

namespace engine {
class Text;
class Button;
}  // namespace engine

namespace goo {

class LevelCompleted;
class LevelFailed;
class PausePopUp;
class GamePlay;
class FadeEffect;
class EnergySystem;
class LevelCounter;
class Collector;

// The level's screen canvas: every on-screen element of a level, and the level's purchases.
class CanvasManager : public engine::Component {
 public:
  enum class AfterEffect { None = 0, EnergyCollected = 1, GooCollected = 2, LevelSelected = 3 };

  static engine::Ref<CanvasManager> CM;

  engine::Ref<LevelCompleted> levelCompleted;
  engine::Ref<LevelFailed> levelFailded;
  engine::Ref<GamePlay> gamePlay;
  engine::Ref<FadeEffect> fadeEffect;
  engine::Ref<Collector> collector;
  engine::Ref<EnergySystem> energySystem;
  engine::Ref<PausePopUp> pausePopUp;
  engine::Ref<LevelCounter> levelCounter;
  engine::Ref<engine::Text> currGoo;
  engine::Ref<engine::Button> buygooButton;
  engine::Ref<engine::Button> buyEnergyButton;
  AfterEffect afterEffect = AfterEffect::None;
  engine::Ref<engine::Transform> buyEnergyStartPos;
  engine::Ref<engine::Transform> buyGooStartPos;
  engine::Ref<engine::GameObject> buyGooPopUp;
  engine::Ref<engine::GameObject> buyEnergyPopUp;

  static void Declare(engine::Declaration<CanvasManager>& d);

  void Awake() override;
  void OnDestroy() override;

  // The goo counter shows the stock with at least two digits.
  void UpdateGoo();
  // The same counter showing `count`: the level's first frame, drawn before its start has set the
  // stock, shows the goo the level is about to start with.
  void ShowGoo(int count);
  void GooFinished();
  void CloseBuyPopUp(std::string type);
  void BuyEnergyButton();
  void BuyGooButton();
  void EnergyReward();
  void GooReward();
  void AfterEffectManager();

  // The counters' number format: at least two digits.
  static std::string TwoDigits(int value);

  // Leaves the level for the menu by way of the loading scene. False, and nothing happens, while a
  // paid restart or next level is on its way.
  static bool GoToMenu();

 private:
  friend class LevelCompleted;
  friend class LevelFailed;

  // Starts the fly-in of a bought item kind (a Collector::ItemType) and marks the purchase the
  // after effect finishes; without a collector the units are added at once.
  void DeliverReward(AfterEffect effect, int type, engine::Transform* start, int amount,
                     engine::Button* button, const char* what);

  // The one place where the level's screens meet the ads facade (`AdsManager::AdsM`, set once the
  // ads object is switched on); until then no video is offered and no interstitial shown.
  static bool AdsFacadeExists();
  static void ShowRewardedVideo();
  static void ShowInterstitialAndCacheNext();

  // Closing the energy popup, bought or not, hands the screen back to the popup that asked.
  void ReturnFromEnergyPopUp();

  bool reportedMissingCounter_ = false;
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::CanvasManager::AfterEffect>>
engine::EnumNamesOf<goo::CanvasManager::AfterEffect>() {
  using A = goo::CanvasManager::AfterEffect;
  static constexpr engine::EnumName<A> names[] = {{"None", A::None},
                                                  {"EnergyCollected", A::EnergyCollected},
                                                  {"GooCollected", A::GooCollected},
                                                  {"LevelSelected", A::LevelSelected}};
  return names;
}
