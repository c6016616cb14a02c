#pragma once

#include "platform/engine.h"

namespace goo {

class GameData;

// The popup of a completed level. Showing it books the completion (one more level completed, the
// rescued goo as the new stock); a Restart takes that back once it is paid, Next Level and Home
// keep it.
class LevelCompleted : public engine::Component {
 public:
  static void Declare(engine::Declaration<LevelCompleted>& d);

  void OnEnable() override;

  void Home();
  void Restart();
  void NextLevel();

  // The paid replay of this completion: the goo the level started with (bought goo included) and
  // one completed level fewer, never fewer than none. Once per completion.
  void TakeResultBack();

 private:
  static void BookResult(GameData& gd);
  bool resultTakenBack_ = false;
};

}  // namespace goo
