#include "economy/time_manager.h"

namespace goo {

int TimeManager::timeInSec = 0;
int TimeManager::awayTime = 0;

void TimeManager::Declare(engine::Declaration<TimeManager>& d) {
  d.Field("timeSpeed", &TimeManager::timeSpeed)
      .Field("rewardTime", &TimeManager::rewardTime)
      .Field("passedTime", &TimeManager::passedTime)
      .Method("AwayTime", &TimeManager::AwayTime)
      .Method("TimeManager_", &TimeManager::TimeManager_);
}

// Filled in with the economy.
void TimeManager::Awake() {}
void TimeManager::AwayTime() {}
void TimeManager::TimeManager_() {}

}  // namespace goo
