#pragma once

#include "platform/engine.h"

namespace goo {

// The menu's goo store. Its settings feed GameData when the menu starts.
class GooTimeReward : public engine::Component {
 public:
  int defaultBlackGoo = 20;
  int buyGooAmount = 5;

  static void Declare(engine::Declaration<GooTimeReward>& d) {
    d.Field("defaultBlackGoo", &GooTimeReward::defaultBlackGoo).Field("buyGooAmount", &GooTimeReward::buyGooAmount);
  }
};

}  // namespace goo
