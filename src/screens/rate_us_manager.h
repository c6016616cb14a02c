#pragma once

#include "platform/engine.h"

namespace goo {

// When to ask for a rating: from the second time its scene loads on, while a rating link is known
// and the player has not rated yet.
class RateUsManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ratePopUp;

  static void Declare(engine::Declaration<RateUsManager>& d);

  void Awake() override;

  void ShowRatePopUp();
  bool CanEnable() const;
  bool IsRateLinkAvailable() const;
};

}  // namespace goo
