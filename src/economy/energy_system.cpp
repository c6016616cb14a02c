#include "economy/energy_system.h"

#include "play/game_types.h"

namespace goo {

void EnergySystem::Declare(engine::Declaration<EnergySystem>& d) {
  d.Field("buyEnergyAmount", &EnergySystem::buyEnergyAmount)
      .Field("totalEnergyRange", &EnergySystem::totalEnergyRange)
      .Field("deductEnergyAmount", &EnergySystem::deductEnergyAmount)
      .Field("deductEnergyUI", &EnergySystem::deductEnergyUI)
      .Field("deductEnergy", &EnergySystem::deductEnergy);
}

void EnergySystem::DeductEnergy(int ammount) {
  (void)ammount;
}

}  // namespace goo
