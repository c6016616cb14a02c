#pragma once

#include "platform/engine.h"

namespace goo {

// The menu's energy panel. Its settings feed GameData when the menu starts.
class EnergySystem : public engine::Component {
 public:
  int buyEnergyAmount = 4;
  int totalEnergyRange = 20;
  int deductEnergyAmount = 4;

  static void Declare(engine::Declaration<EnergySystem>& d) {
    d.Field("buyEnergyAmount", &EnergySystem::buyEnergyAmount)
        .Field("totalEnergyRange", &EnergySystem::totalEnergyRange)
        .Field("deductEnergyAmount", &EnergySystem::deductEnergyAmount);
  }
};

}  // namespace goo
