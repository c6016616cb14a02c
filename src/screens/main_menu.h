#pragma once

#include "platform/engine.h"

namespace goo {

// The menu's main panel: the way to the level selection, the rate-us popup and the outside links.
class MainMenu : public engine::Component {
 public:
  static void Declare(engine::Declaration<MainMenu>& d);

  void Play();
  void Social();
  void RateUsButton();
  void PP();
  void MoreGames();
};

}  // namespace goo
