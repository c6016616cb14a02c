#pragma once

#include "platform/engine.h"

namespace goo {

// The rate-us popup.
class RatePopUp : public engine::Component {
 public:
  static void Declare(engine::Declaration<RatePopUp>&) {}
};

}  // namespace goo
