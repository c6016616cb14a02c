#pragma once

#include "platform/engine.h"

namespace goo {

// Starts the event logger's dependency check when it starts; a failed check is only logged, and
// events are sent whatever its outcome.
class InitAnalytics : public engine::Component {
 public:
  static void Declare(engine::Declaration<InitAnalytics>& d);
  void Start() override;
};

// Initialises the progression service when it starts; progression events sent before are dropped.
class AnalyticsManager : public engine::Component {
 public:
  static void Declare(engine::Declaration<AnalyticsManager>& d);
  void Start() override;
};

}  // namespace goo
