#pragma once

#include "platform/engine.h"

namespace goo {

// The level's play area on the canvas; the canvas refers to it, and it has no behaviour of its own.
class GamePlay : public engine::Component {
 public:
  static void Declare(engine::Declaration<GamePlay>&) {}
};

}  // namespace goo
