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
  void GooFinished();
  void CloseBuyPopUp(std::string type);
  void BuyEnergyButton();
  void BuyGooButton();
  void EnergyReward();
  void GooReward();
  void AfterEffectManager();

  // The counters' number format: at least two digits.
  static std::string TwoDigits(int value);

 private:
  bool reportedMissingCounter_ = false;
};

// The level's result and pause popups. Their buttons' behaviour comes with the screen flows;
// here they are the objects the state machine shows.
class LevelCompleted : public engine::Component {
 public:
  static void Declare(engine::Declaration<LevelCompleted>&) {}
};

class LevelFailed : public engine::Component {
 public:
  engine::Ref<engine::GameObject> queenloseStatement;
  static void Declare(engine::Declaration<LevelFailed>& d) {
    d.Field("queenloseStatement", &LevelFailed::queenloseStatement);
  }
};

class PausePopUp : public engine::Component {
 public:
  static void Declare(engine::Declaration<PausePopUp>&) {}
};

// A component without behaviour that the canvas refers to.
class GamePlay : public engine::Component {
 public:
  static void Declare(engine::Declaration<GamePlay>&) {}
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
