#include "screens/menu_canvas_manager.h"

#include "core/game_data.h"
#include "economy/energy_system.h"
#include "economy/goo_time_reward.h"

namespace goo {

engine::Ref<MenuCanvasManager> MenuCanvasManager::MC;

void MenuCanvasManager::Declare(engine::Declaration<MenuCanvasManager>& d) {
  d.Field("energySystem", &MenuCanvasManager::energySystem).Field("gooTimeReward", &MenuCanvasManager::gooTimeReward);
}

void MenuCanvasManager::Awake() {
  MC = this;
  if (GameData::GD) GameData::GD->InitGameData();
}

void MenuCanvasManager::OnDestroy() {
  if (MC.Get() == this) MC = nullptr;
}

}  // namespace goo
