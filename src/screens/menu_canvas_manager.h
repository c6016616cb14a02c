#pragma once

#include <string_view>

#include "platform/engine.h"

namespace goo {

class EnergySystem;
class GooTimeReward;
class GameData;
class Collector;
class FadeEffect;
class MainMenu;
class RatePopUp;
class QuitPopUp;
class LevelSelection;
class HUD;

// The menu scene's canvas. Its presence (MC) is how shared code tells the menu from a level. It
// loads the stored progress when the menu starts and finishes the menu's purchases and level start.
class MenuCanvasManager : public engine::Component {
 public:
  enum class AfterEffect { None = 0, EnergyCollected = 1, GooCollected = 2, LevelSelected = 3 };

  static engine::Ref<MenuCanvasManager> MC;
  static constexpr float kOpeningFadeSeconds = 2;

  AfterEffect afterEffect = AfterEffect::None;
  engine::Ref<MainMenu> mainMenu;
  engine::Ref<RatePopUp> ratePopUp;
  engine::Ref<QuitPopUp> quitPopUp;
  engine::Ref<LevelSelection> levelSelection;
  engine::Ref<HUD> _HUD;
  engine::Ref<EnergySystem> energySystem;
  engine::Ref<GooTimeReward> gooTimeReward;
  engine::Ref<GameData> gameData;
  engine::Ref<Collector> collector;
  engine::Ref<FadeEffect> fadeEffect;
  engine::Ref<engine::GameObject> buyGooPopUp;
  engine::Ref<engine::GameObject> buyEnergyPopUp;
  engine::Ref<engine::GameObject> AwayGORewardPopUp;

  static void Declare(engine::Declaration<MenuCanvasManager>& d);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void AfterEffectManager();

  // The live menu canvas, or null with an error line naming the caller: the menu's buttons have
  // nothing to act on without it.
  static MenuCanvasManager* Required(std::string_view who);
  // The object a panel or popup component sits on (null for none), and whether it is shown.
  static engine::GameObject* ObjectOf(const engine::Component* panel) {
    return panel ? panel->gameObject() : nullptr;
  }
  static bool IsShown(const engine::GameObject* object) { return object && object->activeSelf(); }

 private:
  void LoadSelectedLevel();
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::MenuCanvasManager::AfterEffect>>
engine::EnumNamesOf<goo::MenuCanvasManager::AfterEffect>() {
  using A = goo::MenuCanvasManager::AfterEffect;
  static constexpr engine::EnumName<A> names[] = {{"None", A::None},
                                                  {"EnergyCollected", A::EnergyCollected},
                                                  {"GooCollected", A::GooCollected},
                                                  {"LevelSelected", A::LevelSelected}};
  return names;
}
