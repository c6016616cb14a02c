#pragma once

#include "platform/engine.h"

namespace goo {

// The pause popup. A scene button activates it; being shown is what asks for the pause, so every
// activation pauses, however the popup was opened.
class PausePopUp : public engine::Component {
 public:
  static void Declare(engine::Declaration<PausePopUp>& d);

  void OnEnable() override;

  void Resume();
  void Restart();
  void Home();
};

}  // namespace goo
