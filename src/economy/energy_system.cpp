#include "economy/energy_system.h"

#include <string>

#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

void EnergySystem::Declare(engine::Declaration<EnergySystem>& d) {
  d.Field("buyEnergyAmount", &EnergySystem::buyEnergyAmount)
      .Field("totalEnergyRange", &EnergySystem::totalEnergyRange)
      .Field("deductEnergyAmount", &EnergySystem::deductEnergyAmount)
      .Field("deductEnergyUI", &EnergySystem::deductEnergyUI)
      .Field("deductEnergy", &EnergySystem::deductEnergy)
      .Method("DeductEnergy", &EnergySystem::DeductEnergy);
}

void EnergySystem::DeductEnergy(int ammount) {
  // In a level the panel is hidden during play; the deduction is shown on it.
  gameObject()->SetActive(true);
  if (engine::Text* label = deductEnergyUI.Get()) label->text = std::to_string(ammount);
  // The animation this starts ends in the hook that carries the flow on (the scene change).
  if (engine::GameObject* animation = deductEnergy.Get())
    animation->SetActive(true);
  else
    engine::Log::Error("EnergySystem: no deductEnergy object set; nothing will continue after the deduction");
  GameData* gd = GameData::GD.Get();
  if (!gd) {
    engine::Log::Error("EnergySystem: no GameData; the deduction is not recorded");
    return;
  }
  gd->currEnergy -= ammount;
  engine::PlayerPrefs::SetInt(keys::CurrEnergy, gd->currEnergy);
}

}  // namespace goo
