#pragma once

#include "platform/engine.h"

namespace goo {

// Marks the level-selection panel; it has no behaviour of its own.
class LevelSelection : public engine::Component {
 public:
  static void Declare(engine::Declaration<LevelSelection>&) {}
};

}  // namespace goo
