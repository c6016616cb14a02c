#pragma once

#include "platform/engine.h"

namespace goo {

// The quit confirmation popup.
class QuitPopUp : public engine::Component {
 public:
  static void Declare(engine::Declaration<QuitPopUp>& d);

  void AppQuit();
  void AppDontQuit();
};

}  // namespace goo
