#pragma once

#include "platform/engine.h"

namespace goo {

// The button of the cross-promotion card for the maker's newest game.
class NewGame : public engine::Component {
 public:
  static void Declare(engine::Declaration<NewGame>& d);

  void NewGameButton();
};

}  // namespace goo
