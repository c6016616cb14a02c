#pragma once

#include "platform/engine.h"

namespace engine {
class Text;
}

namespace goo {

// The rescued-goo counter and the countdown that ends a level once the queen has arrived.
class LevelCounter : public engine::Component {
 public:
  engine::Ref<engine::Text> reachedGoo;
  int counter = 0;
  int remainingGoo = 0;
  int gooOnEnable = 0;
  int sleepingGoo = 0;

  static void Declare(engine::Declaration<LevelCounter>& d);

  void OnEnable() override;

  engine::Coroutine StartCounter();
  void UpdateCounter();
  // While the queen is still to come: nothing the player has left can bring her to the pipe. No
  // goo that can still be taken (loose in the level, or still to come out of the stock), and no
  // way over the structure from where she walks to a ball on the way to the pipe. Unknown without
  // the level's spawner and its queen, and so never true there.
  static bool QueenCannotArrive();

 private:
  void ShowReached(int total);
};

}  // namespace goo
