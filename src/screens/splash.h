#pragma once

#include "platform/engine.h"

namespace goo {

// The launch screen. It stays disabled in its scene until the consent is given; from its first
// enable it shows for three seconds and then hands over to the menu through the loading scene.
class Splash : public engine::Component {
 public:
  static constexpr float kShowSeconds = 3;

  static void Declare(engine::Declaration<Splash>& d);

  void Start() override;
  void LoadLevel();
};

}  // namespace goo
