#pragma once

#include "platform/engine.h"

namespace goo {

// The popup of a lost level: back to the menu or try again.
class LevelFailed : public engine::Component {
 public:
  engine::Ref<engine::GameObject> queenloseStatement;

  static void Declare(engine::Declaration<LevelFailed>& d);

  void OnEnable() override;

  void Home();
  void Restart();
};

}  // namespace goo
