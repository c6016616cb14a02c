/*
 * Declares which link settings can be loaded and picks, per call, between the loaded resource and
 * built-in defaults.
 */
#include "core/constant.h"

#include "platform/resources.h"

namespace goo {

void ConstantLinks::Declare(engine::Declaration<ConstantLinks>& d) {
  d.Field("SocialPage", &ConstantLinks::SocialPage)
      .Field("PP", &ConstantLinks::PP)
      .Field("AndroidRateLink", &ConstantLinks::AndroidRateLink)
      .Field("AndroidMoreGame", &ConstantLinks::AndroidMoreGame)
      .Field("IOSRateLink", &ConstantLinks::IOSRateLink)
      .Field("IOSMoreGame", &ConstantLinks::IOSMoreGame);
}

const ConstantLinks& Constant::Links() {
  if (const ConstantLinks* loaded = engine::Resources::Load<ConstantLinks>("Constant")) return *loaded;
  // Built on first need and kept until the program ends, so the returned reference stays valid.
  static const ConstantLinks builtIn;
  return builtIn;
}

}  // namespace goo
