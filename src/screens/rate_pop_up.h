#pragma once

#include "platform/engine.h"

namespace goo {

// The rate-us popup.
class RatePopUp : public engine::Component {
 public:
  static void Declare(engine::Declaration<RatePopUp>& d);

  // Opens the stored rating link and marks the game as rated; the popup stays open.
  void RateUs();
  void Late();
};

}  // namespace goo
