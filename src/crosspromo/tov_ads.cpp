#include "crosspromo/tov_ads.h"

#include <string>

#include "ads/ads_manager.h"
#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "screens/conscent_popup.h"

namespace goo {

void TOV_Ads::Declare(engine::Declaration<TOV_Ads>& d) {
  d.Field("TOV_Settings_instance", &TOV_Ads::TOV_Settings_instance)
      .Field("adsManager", &TOV_Ads::adsManager)
      .Method("ShowNewGameAd", &TOV_Ads::ShowNewGameAd);
}

engine::Ref<TOV_Ads>& TOV_Ads::Running() {
  static engine::Ref<TOV_Ads> running;
  return running;
}

TOV_Ads* TOV_Ads::FromAdsFacade() {
  // The facade exists once this component has switched the ads object on (and 0.1 s later).
  return AdsManager::AdsM ? AdsManager::AdsM->tOV_Ads.Get() : nullptr;
}

void TOV_Ads::Awake() {
  // The splash scene is loaded once a run; a second copy (a test reloading it) leaves the first alone.
  if (!Running()) Running() = this;
}

void TOV_Ads::OnDestroy() {
  if (Running().Get() == this) Running().Reset();
}

void TOV_Ads::Start() {
  engine::DontDestroyOnLoad(gameObject());
  if (adsManager) engine::DontDestroyOnLoad(adsManager.Get());
  if (engine::PlayerPrefs::GetInt(keys::Initiilzed, 0) == 0) {
    StartCoroutine(LoadData());
    return;
  }
  GetRemoteSettings();
  ActivateAds();
}

void TOV_Ads::ActivateAds() {
  if (!adsManager) {
    engine::Log::Error("TOV_Ads: no ads object to switch on");
    return;
  }
  // Switching the ads object on starts both networks, which load their first ads at once: on a
  // first launch that waits for the consent popup's answer. The identifiers are stored meanwhile.
  if (ConscentPopup::IsConsentGiven())
    adsManager->SetActive(true);
  else
    StartCoroutine(ActivateAdsOnConsent());
}

engine::Coroutine TOV_Ads::ActivateAdsOnConsent() {
  // Once a frame, and only in the splash scene's first seconds of a first launch: the popup holds the
  // game there until it is answered.
  while (!ConscentPopup::IsConsentGiven()) co_await engine::WaitForEndOfFrame{};
  if (adsManager) adsManager->SetActive(true);
}

bool TOV_Ads::GetRemoteValues() {
  if (!TOV_Settings_instance) {
    engine::Log::Error("TOV_Ads: no cross-promotion client; the stored ad identifiers are kept");
    return false;
  }
  std::optional<TOV_Client::RemoteSettings_TOV> got = TOV_Settings_instance->GetRemoteSettings();
  // No settings at all (no completed chain, no readable cache): the identifiers a past run stored
  // are the best there are, so they are kept rather than blanked.
  if (!got) return false;
  remote_set_ = *got;
  using engine::PlayerPrefs::SetString;
  SetString(keys::AndriodAppId, remote_set_.admobGPAppID);
  SetString(keys::IosAppId, remote_set_.admobIOSAppID);
  SetString(keys::AndriodBanner, remote_set_.admobGPBanner);
  SetString(keys::IosBanner, remote_set_.admobIOSBanner);
  SetString(keys::AndriodInterstitial, remote_set_.admobGPInterstitial);
  SetString(keys::IosInterstitial, remote_set_.admobIOSInterstitial);
  SetString(keys::AndroidRewarded, remote_set_.admobGPRewarded);
  SetString(keys::IosRewarded, remote_set_.admobIOSRewarded);
  SetString(keys::Andriod_UAds, remote_set_.unityAdsGP);
  SetString(keys::Ios_UAds, remote_set_.unityAdsIOS);
  return true;
}

void TOV_Ads::GetRemoteSettings() {
  if (!GetRemoteValues()) return;  // the stored rating link stays with the identifiers
  const std::string link = TOV_Settings_instance->GetRateGameLink();
  engine::PlayerPrefs::SetString(keys::RateURL, link);
  engine::Log::Info("Rate Link " + link);
}

void TOV_Ads::ShowNewGameAd() {
  if (TOV_Settings_instance && TOV_Settings_instance->isInitialized) TOV_Settings_instance->ShowNewGameAd();
}

engine::Coroutine TOV_Ads::LoadData() {
  while (true) {
    const bool ready = TOV_Settings_instance && TOV_Settings_instance->isInitialized;
    co_await engine::WaitForEndOfFrame{};
    if (ready) break;
  }
  engine::PlayerPrefs::SetInt(keys::Initiilzed, 1);
  co_await engine::WaitForEndOfFrame{};
  GetRemoteSettings();
  ActivateAds();
}

}  // namespace goo
