/*
 * Runs the menu scene's opening and teardown, and the action that follows an effect. Awake
 * publishes the instance in MC and loads the stored progress, Start begins the opening fade, and
 * OnDestroy withdraws MC. AfterEffectManager reads afterEffect, which has to be set before the
 * call, and passes control to the energy system, the goo reward or LoadSelectedLevel. A missing
 * reference costs only its own step and an error line.
 */
#include "screens/menu_canvas_manager.h"

#include <string>

#include "core/game_data.h"
#include "economy/collector.h"
#include "economy/energy_system.h"
#include "economy/goo_time_reward.h"
#include "platform/services/log.h"
#include "screens/fade_effect.h"
#include "screens/hud.h"
#include "screens/level_selection.h"
#include "screens/loading_screen.h"
#include "screens/main_menu.h"
#include "screens/quit_pop_up.h"
#include "screens/rate_pop_up.h"

namespace goo {

engine::Ref<MenuCanvasManager> MenuCanvasManager::MC;

void MenuCanvasManager::Declare(engine::Declaration<MenuCanvasManager>& d) {
  d.Field("afterEffect", &MenuCanvasManager::afterEffect)
      .Field("mainMenu", &MenuCanvasManager::mainMenu)
      .Field("ratePopUp", &MenuCanvasManager::ratePopUp)
      .Field("quitPopUp", &MenuCanvasManager::quitPopUp)
      .Field("levelSelection", &MenuCanvasManager::levelSelection)
      .Field("_HUD", &MenuCanvasManager::_HUD)
      .Field("energySystem", &MenuCanvasManager::energySystem)
      .Field("gooTimeReward", &MenuCanvasManager::gooTimeReward)
      .Field("gameData", &MenuCanvasManager::gameData)
      .Field("collector", &MenuCanvasManager::collector)
      .Field("fadeEffect", &MenuCanvasManager::fadeEffect)
      .Field("buyGooPopUp", &MenuCanvasManager::buyGooPopUp)
      .Field("buyEnergyPopUp", &MenuCanvasManager::buyEnergyPopUp)
      .Field("AwayGORewardPopUp", &MenuCanvasManager::AwayGORewardPopUp)
      .Method("AfterEffectManager", &MenuCanvasManager::AfterEffectManager);
}

void MenuCanvasManager::Awake() {
  // Set before the load, so MC already points here while InitGameData runs, and also when gameData
  // is missing.
  MC = this;
  // The scene's own GameData, not GD: on a later visit the scene's copy is about to be discarded,
  // and loading into it leaves the run's live instance as it is.
  if (GameData* data = gameData.Get())
    data->InitGameData();
  else
    engine::Log::Error("MenuCanvasManager: no gameData set; the stored progress is not loaded");
}

void MenuCanvasManager::Start() {
  if (FadeEffect* fade = fadeEffect.Get())
    fade->FadeEffect_(FadeEffect::FadeEffectType::Fade_Out, kOpeningFadeSeconds);
  else
    engine::Log::Error("MenuCanvasManager: no fadeEffect set; the menu opens without its fade");
}

void MenuCanvasManager::OnDestroy() {
  // Another canvas may have put itself in MC before this one goes. If B's Awake ran before A is
  // destroyed, MC stays at B.
  if (MC.Get() == this) MC = nullptr;
}

void MenuCanvasManager::AfterEffectManager() {
  // The value is not reset in this method, so a second call with the same value repeats the
  // action.
  switch (afterEffect) {
    case AfterEffect::None:
      break;
    case AfterEffect::EnergyCollected:
      if (EnergySystem* energy = energySystem.Get())
        energy->EnergyCollectedAfterEffect();
      else
        engine::Log::Error("MenuCanvasManager: no energySystem set; the buy-energy popup stays open");
      break;
    case AfterEffect::GooCollected:
      if (GooTimeReward* goo = gooTimeReward.Get())
        goo->GooCollectedAfterEffect();
      else
        engine::Log::Error("MenuCanvasManager: no gooTimeReward set; the goo popups stay open");
      break;
    case AfterEffect::LevelSelected:
      LoadSelectedLevel();
      break;
  }
}

MenuCanvasManager* MenuCanvasManager::Required(std::string_view who) {
  if (MenuCanvasManager* mc = MC.Get()) return mc;
  engine::Log::Error(std::string(who) + ": no menu canvas; nothing to do");
  return nullptr;
}

void MenuCanvasManager::LoadSelectedLevel() {
  // Reads the run's live instance and not the gameData field, whose object may be the copy a later
  // visit discards.
  const GameData* data = GameData::GD.Get();
  if (!data) {
    engine::Log::Error("MenuCanvasManager: no GameData; cannot tell which level to start");
    return;
  }
  // Level n is build index n + 1, so the first level not yet completed is completeLevels + 2. The
  // loading scene would hand anything else over to the menu; saying so here names the cause.
  const int lastLevel = LoadingScreen::SceneIndex() - 1;
  const int completed = data->completeLevels;
  // The menu stays the target unless the count passes the check. If SceneIndex() were 12,
  // lastLevel would be 11: 9 completed levels give target 11, the last level, while 10 go to the
  // menu. Comparing with lastLevel - 2 before adding keeps a huge stored count from overflowing.
  int target = LoadingScreen::kMenuScene;
  if (completed >= 0 && completed <= lastLevel - 2)
    target = completed + 2;
  else
    engine::Log::Error("MenuCanvasManager: " + std::to_string(completed) +
                       " completed levels leave no next level in the build; going to the menu");
  LoadingScreen::LoadThrough(target);
}

}  // namespace goo
