#pragma once

#include <vector>

#include "platform/engine.h"

namespace goo {

// Progress and per-level counters, one instance for the whole run. The store is the truth between
// runs; this holds a copy of the part that play needs all the time.
class GameData : public engine::Component {
 public:
  static engine::Ref<GameData> GD;

  int currEnergy = 0;
  int totalBlackGoo = 0;
  int totalReachedGoo = 0;
  int totalGooOnLevelStart = 0;
  bool isSturctureAttachedToEndPoint = false;
  bool isQueenSave = false;
  int completeLevels = 0;
  int currentLevel = 0;
  bool isLevelLoadedFirstTime = false;
  std::vector<int> gooInLevel;
  int totalEnergyRange = 20;
  int buyEnergyAmount = 4;
  int deductEnergyAmount = 4;
  int defaultBlackGoo = 20;
  int buyGooAmount = 5;
  int levelRange = 20;

  static void Declare(engine::Declaration<GameData>& d);

  void Awake() override;
  void OnDestroy() override;

  // Loads energy, goo and completed levels from the store, taking the menu panels' settings when
  // the menu canvas exists.
  void InitGameData();

  // The gooInLevel entry after currentLevel's (the first one before any level has started); none
  // past the list's end.
  int SleepingGooInLevel() const;
};

}  // namespace goo
