#pragma once

#include "platform/engine.h"

namespace goo {

class CreatePoint;

// The level's goo set-up at start: the first-visit grant and the spawning of the stock.
class LevelManager : public engine::Component {
 public:
  engine::Ref<CreatePoint> createPoint;

  static void Declare(engine::Declaration<LevelManager>& d);
  void InitLevel();
};

}  // namespace goo
