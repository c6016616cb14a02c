#pragma once

#include <string>

#include "crosspromo/tov_ads.h"
#include "platform/engine.h"
#include "platform/ui/graphic.h"

namespace goo {

// The cross-promotion card: shows the icon and name of another app of the maker, taken from the
// client's queue, and opens that app's store page when tapped.
class SetNativeAd : public engine::Component {
 public:
  static void Declare(engine::Declaration<SetNativeAd>& d);

  engine::Ref<engine::GameObject> adHolder;
  engine::Ref<engine::Image> productIcon;
  engine::Ref<engine::Text> productName;

  void OnEnable() override;
  void OpenLink();
  engine::Coroutine IsAdAvailable();

  const std::string& link() const { return productLink; }

 private:
  void SendNative(const char* value);

  engine::Ref<TOV_Ads> tov_Ads;
  std::string productLink;
};

}  // namespace goo
