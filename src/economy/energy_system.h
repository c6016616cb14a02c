#pragma once

#include "platform/engine.h"

namespace engine {
class Text;
}

namespace goo {

// The energy panel. Its settings feed GameData when the menu starts; in a level it pays for
// restarts and next levels with a short deduct animation whose end hook changes the scene.
class EnergySystem : public engine::Component {
 public:
  int buyEnergyAmount = 4;
  int totalEnergyRange = 20;
  int deductEnergyAmount = 4;
  engine::Ref<engine::Text> deductEnergyUI;
  engine::Ref<engine::GameObject> deductEnergy;

  static void Declare(engine::Declaration<EnergySystem>& d);

  // Pays the amount, stores it and plays the deduct animation.
  void DeductEnergy(int ammount);
};

}  // namespace goo
