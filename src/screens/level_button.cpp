#include "screens/level_button.h"

#include <string>

#include "core/game_data.h"
#include "core/storage_keys.h"
#include "economy/energy_system.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "screens/menu_canvas_manager.h"

namespace goo {

void LevelButton::Declare(engine::Declaration<LevelButton>& d) {
  d.Field("totalLevel", &LevelButton::totalLevel).Method("ButtonClick", &LevelButton::ButtonClick);
}

bool LevelButton::LevelStartPending(const MenuCanvasManager& mc) {
  // The level is loaded when the deduct animation ends; until then the start is paid and pending.
  const EnergySystem* energy = mc.energySystem.Get();
  const engine::GameObject* deduct = energy ? energy->deductEnergy.Get() : nullptr;
  return mc.afterEffect == MenuCanvasManager::AfterEffect::LevelSelected && deduct &&
         deduct->activeInHierarchy();
}

void LevelButton::ButtonClick() {
  MenuCanvasManager* mc = MenuCanvasManager::Required("LevelButton.ButtonClick");
  if (!mc) return;
  GameData* gd = GameData::GD.Get();
  if (!gd) {
    engine::Log::Error("LevelButton.ButtonClick: no GameData; no level is started");
    return;
  }
  if (LevelStartPending(*mc)) return;  // a second tap during the deduct animation must not pay again
  if (gd->currEnergy < gd->deductEnergyAmount) {
    if (engine::GameObject* popup = mc->buyEnergyPopUp.Get())
      popup->SetActive(true);
    else
      engine::Log::Error("LevelButton.ButtonClick: too little energy and no buyEnergyPopUp to offer more");
    return;
  }
  EnergySystem* energy = mc->energySystem.Get();
  if (!energy) {
    // Without the panel there is no deduct animation, so nothing would ever load the level.
    engine::Log::Error("LevelButton.ButtonClick: the menu canvas has no energySystem; no level is started");
    return;
  }
  energy->DeductEnergy(gd->deductEnergyAmount);
  if (gd->completeLevels != totalLevel && (gd->completeLevels < 0 || gd->completeLevels > totalLevel))
    // A stored count outside the pass names no level to play; starting the pass again keeps the
    // player playing instead of sending every start back to the menu.
    engine::Log::Error("LevelButton: " + std::to_string(gd->completeLevels) +
                       " completed levels is outside 0.." + std::to_string(totalLevel) +
                       "; starting again at level 1");
  if (gd->completeLevels < 0 || gd->completeLevels >= totalLevel) {
    gd->completeLevels = 0;
    engine::PlayerPrefs::SetInt(keys::CompleteLevels, 0);
  }
  mc->afterEffect = MenuCanvasManager::AfterEffect::LevelSelected;
}

}  // namespace goo
