#pragma once

#include "platform/engine.h"

namespace goo {

// The menu's head-up display: the back button and the buy popups.
class HUD : public engine::Component {
 public:
  static void Declare(engine::Declaration<HUD>&) {}
};

}  // namespace goo
