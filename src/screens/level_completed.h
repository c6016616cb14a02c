#pragma once

#include "platform/engine.h"

namespace goo {

// The popup of a completed level. Showing it books the completion (one more level completed, the
// rescued goo as the new stock); Restart takes that back, Next Level keeps it.
class LevelCompleted : public engine::Component {
 public:
  static void Declare(engine::Declaration<LevelCompleted>& d);

  void OnEnable() override;

  void Home();
  void Restart();
  void NextLevel();

 private:
  // One take-back per completion: a refused restart leaves this popup open, and pressing Restart
  // again must not count the level off a second time.
  bool resultTakenBack_ = false;
};

}  // namespace goo
