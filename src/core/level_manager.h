#pragma once

#include <string>

#include "platform/engine.h"

namespace goo {

class CreatePoint;
class GameData;

// The level's goo set-up at start: the first-visit grant and the spawning of the stock.
class LevelManager : public engine::Component {
 public:
  engine::Ref<CreatePoint> createPoint;

  static void Declare(engine::Declaration<LevelManager>& d);
  void InitLevel();

  // The goo level `level` starts with, worked out without changing anything: on a first visit the
  // held stock plus the level's grant, otherwise the stored stock, either kept within what a player
  // may own. `problem` receives what was wrong with the data, if anything.
  static int StartingGoo(const GameData& gd, int level, bool firstVisit, std::string* problem = nullptr);
};

}  // namespace goo
