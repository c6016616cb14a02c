#include "economy/economy_limits.h"

#include <string>

#include "platform/services/log.h"

namespace goo::economy {

float TickSeconds(float timeSpeed, std::string_view owner, bool& reported) {
  if (std::isfinite(timeSpeed) && timeSpeed > 0) {
    const float seconds = 1 / timeSpeed;
    if (std::isfinite(seconds)) return seconds;
  }
  if (!reported) {
    reported = true;
    engine::Log::Error(std::string(owner) + ": timeSpeed " + std::to_string(timeSpeed) +
                       " is not a positive number; the clock ticks once a second");
  }
  return 1;
}

float ValidDuration(float seconds) {
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

}  // namespace goo::economy
