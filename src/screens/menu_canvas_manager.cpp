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
  MC = this;
  // Outside a level the store holds the progress: a level left unfinished never stores what play did
  // to its goo, so the run's live instance loads it again here and the menu shows, and purchases add
  // to, the stored stock. On a first visit the scene's own copy may not have become the live one yet.
  GameData* data = gameData.Get();
  if (!data) engine::Log::Error("MenuCanvasManager: no gameData set; the scene's game data is not loaded");
  if (GameData* live = GameData::GD ? GameData::GD.Get() : data) live->InitGameData();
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
