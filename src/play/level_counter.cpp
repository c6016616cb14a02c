#include "play/level_counter.h"

#include "play/game_types.h"

namespace goo {

void LevelCounter::Declare(engine::Declaration<LevelCounter>& d) {
  d.Field("reachedGoo", &LevelCounter::reachedGoo)
      .Field("counter", &LevelCounter::counter)
      .Field("remainingGoo", &LevelCounter::remainingGoo)
      .Field("gooOnEnable", &LevelCounter::gooOnEnable)
      .Field("sleepingGoo", &LevelCounter::sleepingGoo);
}

void LevelCounter::OnEnable() {
}

engine::Coroutine LevelCounter::StartCounter() {
  co_return;
}

void LevelCounter::UpdateCounter() {
}

}  // namespace goo
