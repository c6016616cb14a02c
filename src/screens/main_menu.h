#pragma once

#include "platform/engine.h"

namespace goo {

// The menu's main panel and its links.
class MainMenu : public engine::Component {
 public:
  static void Declare(engine::Declaration<MainMenu>&) {}
};

}  // namespace goo
