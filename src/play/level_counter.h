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

 private:
  void ShowReached(int total);
};

}  // namespace goo
