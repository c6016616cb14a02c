#include "screens/menu_canvas_manager.h"

#include "core/game_data.h"
#include "economy/collector.h"
#include "economy/energy_system.h"
#include "economy/goo_time_reward.h"
#include "screens/fade_effect.h"
#include "screens/hud.h"
#include "screens/level_selection.h"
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
  MC = this;
  if (GameData::GD) GameData::GD->InitGameData();
}

void MenuCanvasManager::Start() {}

void MenuCanvasManager::OnDestroy() {
  if (MC.Get() == this) MC = nullptr;
}

// Filled in with the menu flows.
void MenuCanvasManager::AfterEffectManager() {}

}  // namespace goo
