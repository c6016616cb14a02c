#include "core/game_components.h"

#include "core/game_data.h"
#include "core/player_pref.h"
#include "economy/energy_system.h"
#include "economy/goo_time_reward.h"
#include "screens/menu_canvas_manager.h"

namespace goo {

void RegisterGameComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<GameData>();
  ComponentRegistry::Register<PlayerPref>();
  ComponentRegistry::Register<EnergySystem>();
  ComponentRegistry::Register<GooTimeReward>();
  ComponentRegistry::Register<MenuCanvasManager>();
}

}  // namespace goo
