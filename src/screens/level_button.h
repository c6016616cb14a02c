#pragma once

#include "platform/engine.h"

namespace goo {

class MenuCanvasManager;

// Starts the first level not yet completed, paid with energy; the scene changes when the deduct
// animation ends. After `totalLevel` completed levels the pass starts again at level 1.
class LevelButton : public engine::Component {
 public:
  int totalLevel = 20;

  static void Declare(engine::Declaration<LevelButton>& d);

  void ButtonClick();

 private:
  static bool LevelStartPending(const MenuCanvasManager& mc);
};

}  // namespace goo
