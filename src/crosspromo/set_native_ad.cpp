/*
 * Fills a card with one advertised app and logs when it is shown or tapped. Enabling the component
 * starts a coroutine that asks the client for a card once a frame and ends when it gets one. A tap
 * opens the stored link and starts that polling again.
 */
#include "crosspromo/set_native_ad.h"

#include <algorithm>

#include "platform/render/sprite.h"
#include "platform/services/analytics.h"

namespace goo {

void SetNativeAd::Declare(engine::Declaration<SetNativeAd>& d) {
  d.Field("adHolder", &SetNativeAd::adHolder)
      .Field("productIcon", &SetNativeAd::productIcon)
      .Field("productName", &SetNativeAd::productName)
      .Method("OpenLink", &SetNativeAd::OpenLink);
}

void SetNativeAd::OnEnable() {
  tov_Ads = TOV_Ads::FromAdsFacade();
  if (adHolder) adHolder->SetActive(false);
  // The lookup above runs only on enable, so without a client the holder stays hidden until the
  // next enable.
  if (tov_Ads) StartCoroutine(IsAdAvailable());
}

engine::Coroutine SetNativeAd::IsAdAvailable() {
  while (true) {
    if (!gameObject()->activeInHierarchy()) co_return;
    TOV_Ads* ads = tov_Ads.Get();
    if (ads && ads->TOV_Settings_instance) {
      if (std::optional<TOV_Client::Ad_Details_Loaded> card = ads->TOV_Settings_instance->GetIconGameAd()) {
        if (productIcon) productIcon->sprite = engine::Sprite::Create(card->texture, 100);
        if (productName) productName->text = card->label;
        productLink = card->appURL;
        if (adHolder) adHolder->SetActive(true);
        // Sent after the label is set, because SendNative reads the app's name from it.
        SendNative("Show");
        co_return;
      }
    }
    co_await engine::WaitForEndOfFrame{};
  }
}

void SetNativeAd::SendNative(const char* value) {
  std::string name = productName ? productName->text : std::string();
  // "My Game" is logged as "My_Game".
  std::replace(name.begin(), name.end(), ' ', '_');
  engine::EventLogger::LogEvent("Native", name, value);
}

void SetNativeAd::OpenLink() {
  TOV_Client::OpenStoreLink(productLink, "SetNativeAd");
  StartCoroutine(IsAdAvailable());
  SendNative("Click");
}

}  // namespace goo
