/*
 * Wraps the two ad networks for the game and picks which one serves each request. UAds and
 * DisplayAdsScript start their network only when an id is stored; AdsManager forwards to them,
 * asking the video network first for rewarded videos and the display network first for
 * interstitials. Each display ad is an object that is created, given handlers, loaded, shown and
 * then replaced or reloaded, and the rewarded handlers keep hasRewardedAd in step for the facade.
 * Callers must test AdsM, which is set a moment after Awake. VideoAdsButton polls the facade until
 * a rewarded video can be shown.
 */
#include "ads/ads_manager.h"

#include <algorithm>
#include <cstdint>

#include "core/storage_keys.h"
#include "crosspromo/tov_ads.h"
#include "economy/ad_reward_manager.h"
#include "platform/player_prefs.h"
#include "platform/services/analytics.h"
#include "platform/services/application.h"
#include "platform/services/log.h"

namespace goo {

namespace {
// A key that was never stored reads as an empty string, which the callers below take to mean "not
// configured".
std::string Stored(std::string_view key) {
  return engine::PlayerPrefs::GetString(std::string(key), "");
}
}  // namespace

// ---- UAds ----------------------------------------------------------------------------------------

void UAds::Declare(engine::Declaration<UAds>& d) {
  // The names are plain strings, so renaming a member in C++ does not change the name it is
  // registered under; both have to be kept in step by hand.
  d.Field("andriod_Uads", &UAds::andriod_Uads)
      .Field("ios_Uads", &UAds::ios_Uads)
      .Method("ShowVideo", &UAds::ShowVideo)
      .Method("ShowUAd", &UAds::ShowUAd)
      .Method("ShowRewardedVideo", &UAds::ShowRewardedVideo)
      .Method("SendAnalytics", &UAds::SendAnalytics);
}

void UAds::Start() {
  andriod_Uads = Stored(keys::Andriod_UAds);
  ios_Uads = Stored(keys::Ios_UAds);
  if (andriod_Uads.empty()) {
    // Without a game id the network cannot serve anything; asking it would only fail every time.
    engine::Log::Info("UAds: no game id stored under \"Andriod_UAds\"; the video ad network does not start");
    return;
  }
  // The destructor side depends on this registration: the network keeps a raw pointer to this
  // component, so listening_ records that OnDestroy has to take it back.
  ads::AdNetworks::Video().AddListener(this);
  listening_ = true;
  ads::AdNetworks::Video().Initialize(andriod_Uads, false);
  // Means only that the network may be asked. Whether an ad is there is asked afresh through
  // IsReady each time.
  started_ = true;
}

void UAds::OnDestroy() {
  // Guarded because Video() creates the networks when there are none; a component that never
  // registered must not bring them to life while it is being destroyed.
  if (listening_) ads::AdNetworks::Video().RemoveListener(this);
  listening_ = false;
}

bool UAds::HasRewardedVideo() const {
  return started_ && ads::AdNetworks::Video().IsReady(kRewardedPlacement);
}

bool UAds::HasVideoNetworkVideo() const {
  return started_ && ads::AdNetworks::Video().IsReady();
}

// True when either placement is ready, which is exactly when ShowUAd has something to show.
bool UAds::IsUAdAvailable() const {
  return HasVideoNetworkVideo() || HasRewardedVideo();
}

void UAds::ShowVideo() {
  if (HasVideoNetworkVideo()) ads::AdNetworks::Video().Show();
}

// Prefers the default placement and falls back to the rewarded one. Shown from here, the rewarded
// placement pays nothing, because the reward call sits in ShowRewardedVideo.
void UAds::ShowUAd() {
  if (HasVideoNetworkVideo())
    ads::AdNetworks::Video().Show();
  else if (HasRewardedVideo())
    ads::AdNetworks::Video().Show(kRewardedPlacement);
}

void UAds::ShowRewardedVideo() {
  if (!HasRewardedVideo()) return;
  // This network pays when the video starts, whatever the player does with it.
  if (AdRewardManager* rm = AdRewardManager::RM.Get()) rm->RewardMananger(true);
  ads::AdNetworks::Video().Show(kRewardedPlacement);
}

// Sends the index less 3, so 5 is reported as 2 and 1 as -2.
void UAds::SendAnalytics(int index_) {
  // Widened first: a bound argument may be the smallest int.
  engine::CustomEvents::CustomEvent("LevelIndex", {{"name", static_cast<int64_t>(index_) - 3}});
}

// The wrapper acts on none of these events: readiness is polled and the reward is given at the
// start of the show. They exist because the listener interface requires them.
void UAds::OnAdsReady(const std::string&) {}
void UAds::OnAdsDidError(const std::string&) {}
void UAds::OnAdsDidStart(const std::string&) {}
void UAds::OnAdsDidFinish(const std::string&, ads::ShowResult) {}

// ---- DisplayAdsScript ----------------------------------------------------------------------------

void DisplayAdsScript::Declare(engine::Declaration<DisplayAdsScript>& d) {
  d.Field("hasRewardedAd", &DisplayAdsScript::hasRewardedAd)
      .Field("android_Banner", &DisplayAdsScript::android_Banner)
      .Field("ios_Banner", &DisplayAdsScript::ios_Banner)
      .Field("andriod_Interstitial", &DisplayAdsScript::andriod_Interstitial)
      .Field("ios_Interstitial", &DisplayAdsScript::ios_Interstitial)
      .Field("andriod_Rewarded", &DisplayAdsScript::andriod_Rewarded)
      .Field("ios_Rewarded", &DisplayAdsScript::ios_Rewarded)
      .Field("testDeviceId", &DisplayAdsScript::testDeviceId)
      .Method("RequestBanner_", &DisplayAdsScript::RequestBanner_)
      .Method("CreateAndLoadRewardedAd", &DisplayAdsScript::CreateAndLoadRewardedAd)
      .Method("CacheAds", &DisplayAdsScript::CacheAds);
}

// Reads the stored ids, starts the network and requests the first rewarded ad and interstitial. No
// banner is requested here; that waits for a call to RequestBanner_.
void DisplayAdsScript::Start() {
  android_Banner = Stored(keys::AndriodBanner);
  ios_Banner = Stored(keys::IosBanner);
  andriod_Interstitial = Stored(keys::AndriodInterstitial);
  ios_Interstitial = Stored(keys::IosInterstitial);
  andriod_Rewarded = Stored(keys::AndroidRewarded);
  ios_Rewarded = Stored(keys::IosRewarded);
  const std::string appId = Stored(keys::AndriodAppId);
  if (appId.empty()) {
    engine::Log::Info(
        "DisplayAdsScript: no application id stored under \"AndriodAppId\"; the display ad network does not "
        "start");
    return;
  }
  ads::DisplayAdNetwork& network = ads::AdNetworks::Display();
  network.Initialize(appId);
  network.SetiOSAppPauseOnBackground(true);
  // Has to be set before the two requests below, since both return at once while it is false.
  started_ = true;
  CreateAndLoadRewardedAd();
  RequestInterstitial();
}

namespace {

// An ad object's event, delivered to the script's handler while the script still exists (the SDK
// may call back after a scene change destroyed it).
template <class... Args>
auto Forward(engine::Ref<DisplayAdsScript> self, void (DisplayAdsScript::*handler)(Args...)) {
  // The lambda takes its parameters from the handler's own signature: none for a loaded event, a
  // const std::string& for a failure. That is what lets one template fill every slot of AdEvents
  // used here.
  return [self, handler](Args... args) {
    if (auto* s = self.Get()) (s->*handler)(args...);
  };
}

}  // namespace

// Built anew for each load, so a changed testDeviceId takes effect with the next request.
ads::AdRequest DisplayAdsScript::CreateAdRequest() const {
  ads::AdRequest request;
  request.testDevices = {"SIMULATOR", testDeviceId};
  request.keywords = {"game", "hypercasual", "arcade"};
  request.extras = {{"color_bg", "9B30FF"}};
  return request;
}

void DisplayAdsScript::RequestBanner_() {
  RequestBanner();
}

// Replaces the current banner. Does nothing before the network has started or without a banner id.
void DisplayAdsScript::RequestBanner() {
  if (!started_ || android_Banner.empty()) return;
  // The old banner is destroyed first so that its late events cannot reach the handlers that now
  // serve the new one.
  if (bannerView) bannerView->Destroy();
  bannerView =
      ads::AdNetworks::Display().CreateBanner(android_Banner, ads::AdSize{320, 50}, ads::AdPosition::Bottom);
  engine::Ref<DisplayAdsScript> self(this);
  ads::AdEvents& e = bannerView->events;
  e.onAdLoaded = Forward(self, &DisplayAdsScript::HandleAdLoaded);
  e.onAdFailedToLoad = Forward(self, &DisplayAdsScript::HandleFailedToReceiveAd);
  e.onAdOpening = Forward(self, &DisplayAdsScript::HandleAdOpened);
  e.onAdClosed = Forward(self, &DisplayAdsScript::HandleAdClosed);
  e.onAdLeavingApplication = Forward(self, &DisplayAdsScript::HandleAdLeftApplication);
  // Loading comes last, once the handlers are attached, so that no outcome of the load can go
  // unheard. The other two requests keep the same order.
  bannerView->LoadAd(CreateAdRequest());
}

// Drops the current interstitial, whatever its state, and starts loading a new one. Unlike a
// rewarded ad, a failed interstitial is not retried on a timer; the next CacheAds call requests it
// again.
void DisplayAdsScript::RequestInterstitial() {
  if (!started_) return;
  if (interstitial) interstitial->Destroy();
  interstitial = ads::AdNetworks::Display().CreateInterstitial(andriod_Interstitial);
  engine::Ref<DisplayAdsScript> self(this);
  ads::AdEvents& e = interstitial->events;
  e.onAdLoaded = Forward(self, &DisplayAdsScript::HandleInterstitialLoaded);
  e.onAdFailedToLoad = Forward(self, &DisplayAdsScript::HandleInterstitialFailedToLoad);
  e.onAdOpening = Forward(self, &DisplayAdsScript::HandleInterstitialOpened);
  e.onAdClosed = Forward(self, &DisplayAdsScript::HandleInterstitialClosed);
  e.onAdLeavingApplication = Forward(self, &DisplayAdsScript::HandleInterstitialLeftApplication);
  interstitial->LoadAd(CreateAdRequest());
}

// Makes a fresh rewarded ad and loads it. Assigning rewardedAd lets go of the previous object, so
// later handlers and a pending retry work on the new one.
void DisplayAdsScript::CreateAndLoadRewardedAd() {
  if (!started_ || andriod_Rewarded.empty()) return;
  rewardedAd = ads::AdNetworks::Display().CreateRewardedAd(andriod_Rewarded);
  engine::Ref<DisplayAdsScript> self(this);
  ads::AdEvents& e = rewardedAd->events;
  e.onAdLoaded = Forward(self, &DisplayAdsScript::HandleRewardedAdLoaded);
  e.onAdFailedToLoad = Forward(self, &DisplayAdsScript::HandleRewardedAdFailedToLoad);
  e.onAdOpening = Forward(self, &DisplayAdsScript::HandleRewardedAdOpening);
  e.onAdFailedToShow = Forward(self, &DisplayAdsScript::HandleRewardedAdFailedToShow);
  e.onUserEarnedReward = Forward(self, &DisplayAdsScript::HandleUserEarnedReward);
  e.onAdClosed = Forward(self, &DisplayAdsScript::HandleRewardedAdClosed);
  rewardedAd->LoadAd(CreateAdRequest());
}

// Returns whether a show was asked for. AdsManager::ShowInterstitial uses false as its cue to try
// the video network instead.
bool DisplayAdsScript::ShowInterstitial() {
  if (interstitial && interstitial->IsLoaded()) {
    interstitial->Show();
    return true;
  }
  engine::Log::Info("Interstitial is not ready yet");
  return false;
}

bool DisplayAdsScript::ShowRewardedAd() {
  // Asks the ad itself and not hasRewardedAd, because the flag follows events and can lag behind
  // the object's real state.
  if (rewardedAd && rewardedAd->IsLoaded()) {
    rewardedAd->Show();
    return true;
  }
  engine::Log::Info("Rewarded ad is not ready yet");
  return false;
}

// Keeps an interstitial in stock: one that is loaded stays, anything else is replaced by a new
// request.
void DisplayAdsScript::CacheAds() {
  if (!andriod_Interstitial.empty() && !(interstitial && interstitial->IsLoaded())) RequestInterstitial();
}

void DisplayAdsScript::HandleAdLoaded() {
  engine::Log::Info("HandleAdLoaded event received");
}
void DisplayAdsScript::HandleFailedToReceiveAd(const std::string& message) {
  engine::Log::Info("HandleFailedToReceiveAd event received with message: " + message);
}
void DisplayAdsScript::HandleAdOpened() {
  engine::Log::Info("HandleAdOpened event received");
}
void DisplayAdsScript::HandleAdClosed() {
  engine::Log::Info("HandleAdClosed event received");
}
void DisplayAdsScript::HandleAdLeftApplication() {
  engine::Log::Info("HandleAdLeftApplication event received");
}
void DisplayAdsScript::HandleInterstitialLoaded() {
  engine::Log::Info("HandleInterstitialLoaded event received");
}
void DisplayAdsScript::HandleInterstitialFailedToLoad(const std::string& message) {
  engine::Log::Info("HandleInterstitialFailedToLoad event received with message: " + message);
}
void DisplayAdsScript::HandleInterstitialOpened() {
  engine::Log::Info("HandleInterstitialOpened event received");
}
void DisplayAdsScript::HandleInterstitialClosed() {
  engine::Log::Info("HandleInterstitialClosed event received");
}
void DisplayAdsScript::HandleInterstitialLeftApplication() {
  engine::Log::Info("HandleInterstitialLeftApplication event received");
}

void DisplayAdsScript::HandleRewardedAdLoaded() {
  // A success ends the run of failures, so the next failure starts again with a wait of 1 s.
  retrySeconds_ = 1;
  hasRewardedAd = true;
  engine::Log::Info("HandleRewardedAdLoaded event received");
}

void DisplayAdsScript::HandleRewardedAdFailedToLoad(const std::string& message) {
  engine::Log::Info("HandleRewardedAdFailedToLoad event received with message: " + message);
  // Offline every load fails at once: an immediate retry would spin and fill the log. The next
  // load waits 1 s, then twice as long after each further failure, at most a minute.
  if (retryPending_) return;
  // Allows one timer at a time. A further failure while it runs is logged but neither starts a
  // second retry nor lengthens the wait.
  retryPending_ = true;
  // Taken before the doubling, so the waits of a failing run are 1, 2, 4, 8, 16, 32 and then 60 s,
  // where 64 is cut to the maximum.
  const float wait = retrySeconds_;
  retrySeconds_ = std::min(retrySeconds_ * 2, kMaxRetrySeconds);
  InvokeCall(
      "RetryRewardedLoad", [this] { RetryRewardedLoad(); }, wait);
}

void DisplayAdsScript::RetryRewardedLoad() {
  // Cleared before the load so that a failure of this very attempt can schedule the next one.
  retryPending_ = false;
  // The ad that is current now: after a close the failed one has been replaced and loads itself.
  if (rewardedAd && !rewardedAd->IsLoaded()) rewardedAd->LoadAd(CreateAdRequest());
}

void DisplayAdsScript::HandleRewardedAdOpening() {
  engine::Log::Info("HandleRewardedAdOpening event received");
}

// A rewarded ad that could not be shown is loaded again on the same object. The flag can go down
// after LoadAd because the loaded event comes on a later frame and raises it again.
void DisplayAdsScript::HandleRewardedAdFailedToShow(const std::string& message) {
  if (rewardedAd) rewardedAd->LoadAd(CreateAdRequest());
  hasRewardedAd = false;
  engine::Log::Info("HandleRewardedAdFailedToShow event received with message: " + message);
}

// The display network's only payout: a skipped ad closes without this event and so earns nothing.
// The flag stays up during the show and falls here, on a close or on a failure to show.
void DisplayAdsScript::HandleUserEarnedReward() {
  if (rewardedAd) rewardedAd->LoadAd(CreateAdRequest());
  engine::Log::Info("HandleRewardedAdRewarded event received for ");
  if (AdRewardManager* rm = AdRewardManager::RM.Get()) rm->RewardMananger(true);
  hasRewardedAd = false;
}

void DisplayAdsScript::HandleRewardedAdClosed() {
  engine::Log::Info("HandleRewardedAdClosed event received");
  // A closed ad is used up, so a new object takes its place. This also supersedes the reload that
  // HandleUserEarnedReward may have started on the old one.
  CreateAndLoadRewardedAd();
  hasRewardedAd = false;
}

// ---- AdsManager ----------------------------------------------------------------------------------

engine::Ref<AdsManager> AdsManager::AdsM;

void AdsManager::Declare(engine::Declaration<AdsManager>& d) {
  d.Field("videoNetworkEnabled", &AdsManager::videoNetworkEnabled)
      .Field("uAds", &AdsManager::uAds)
      .Field("displayAdsScript", &AdsManager::displayAdsScript)
      .Field("tOV_Ads", &AdsManager::tOV_Ads)
      .Method("ShowRewardedVideo", &AdsManager::ShowRewardedVideo)
      .Method("ShowVideoNetworkRewardedVideo", &AdsManager::ShowVideoNetworkRewardedVideo)
      .Method("ShowDisplayNetworkRewardedVideo", &AdsManager::ShowDisplayNetworkRewardedVideo)
      .Method("ShowVideoNetworkVideo", &AdsManager::ShowVideoNetworkVideo)
      .Method("ShowInterstitial", &AdsManager::ShowInterstitial)
      .Method("CacheInterstitialNew", &AdsManager::CacheInterstitialNew)
      .Method("RequestBanner", &AdsManager::RequestBanner)
      .Method("ShowVideoAdsAchievement", &AdsManager::ShowVideoAdsAchievement);
}

// Makes the object permanent only when it has no parent, then publishes this instance as AdsM
// after 0.1 s.
void AdsManager::Awake() {
  // The ads object lives for the whole run, whoever switched it on.
  if (!gameObject()->transform()->parent()) engine::DontDestroyOnLoad(gameObject());
  InvokeCall(
      "SetInstance",
      [this] {
        // The first instance wins. A later one leaves AdsM alone unless the earlier one is gone by
        // then.
        if (!AdsM) AdsM = this;
      },
      0.1f);
}

bool AdsManager::HasVideoNetworkRewardedVideo() const {
  return uAds && uAds->HasRewardedVideo();
}

// Relies on the flag that the rewarded handlers maintain, not on a query to the network.
bool AdsManager::HasDisplayNetworkRewardedVideo() const {
  return displayAdsScript && displayAdsScript->hasRewardedAd;
}

bool AdsManager::HasVideoNetworkVideo() const {
  return uAds && uAds->HasVideoNetworkVideo();
}

bool AdsManager::HasRewardedVideo() const {
  return HasVideoNetworkRewardedVideo() || HasDisplayNetworkRewardedVideo();
}

// The video network goes first. The order also decides when the player is paid: there at the start
// of the video, on the display network once the reward is earned.
void AdsManager::ShowRewardedVideo() {
  if (HasVideoNetworkRewardedVideo())
    ShowVideoNetworkRewardedVideo();
  else if (HasDisplayNetworkRewardedVideo())
    ShowDisplayNetworkRewardedVideo();
}

void AdsManager::ShowVideoNetworkRewardedVideo() {
  if (UAds* u = uAds.Get()) u->ShowRewardedVideo();
}

void AdsManager::ShowDisplayNetworkRewardedVideo() {
  if (DisplayAdsScript* d = displayAdsScript.Get()) d->ShowRewardedAd();
}

void AdsManager::ShowVideoNetworkVideo() {
  if (UAds* u = uAds.Get()) u->ShowVideo();
}

// Falls back to a plain video of the video network when the display wrapper is absent or has
// nothing loaded.
void AdsManager::ShowInterstitial() {
  DisplayAdsScript* d = displayAdsScript.Get();
  if (!(d && d->ShowInterstitial())) ShowVideoNetworkVideo();
}

void AdsManager::CacheInterstitialNew() {
  if (DisplayAdsScript* d = displayAdsScript.Get()) d->CacheAds();
}

void AdsManager::RequestBanner() {
  if (DisplayAdsScript* d = displayAdsScript.Get()) d->RequestBanner_();
}

// The one show call here that obeys videoNetworkEnabled; the others ignore the switch.
void AdsManager::ShowVideoAdsAchievement() {
  UAds* u = uAds.Get();
  if (u && videoNetworkEnabled && u->IsUAdAvailable()) u->ShowUAd();
}

// Shows first and restocks second. In the reverse order CacheAds would find the interstitial still
// loaded and do nothing, leaving none in stock after the show.
void AdsManager::ShowInterstitialAndCacheNext() {
  if (AdsManager* m = AdsM.Get()) {
    m->ShowInterstitial();
    m->CacheInterstitialNew();
  }
}

// ---- VideoAdsButton ------------------------------------------------------------------------------

void VideoAdsButton::Declare(engine::Declaration<VideoAdsButton>& d) {
  d.Field("btn", &VideoAdsButton::btn).Field("checkState", &VideoAdsButton::checkState);
}

// Uses the button on the same object when none was assigned. It is disabled on each enable, so an
// earlier "ready" does not carry over.
void VideoAdsButton::OnEnable() {
  if (!btn) btn = gameObject()->GetComponent<engine::Button>();
  if (!btn) return;
  btn->SetInteractable(false);
  StartCoroutine(Poll());
}

// In the editor the button is enabled without asking for an ad. Elsewhere, if AdsM is not set yet
// when the poll begins, it ends at once and the button stays disabled until the next enable.
engine::Coroutine VideoAdsButton::Poll() {
  checkState = true;
  if (engine::Application::isEditor()) {
    while (btn && !btn->interactable) {
      btn->SetInteractable(true);
      co_await engine::WaitForEndOfFrame();
    }
  } else if (AdsManager::AdsM) {
    // Ends once the button is enabled; a facade or button gone meanwhile ends it too.
    while (btn && !btn->interactable && AdsManager::AdsM) {
      // The first true ends the loop, so the button is not disabled again if the ad is gone by the
      // time it is pressed.
      btn->SetInteractable(AdsManager::AdsM->HasRewardedVideo());
      co_await engine::WaitForEndOfFrame();
    }
  }
  checkState = false;
}

}  // namespace goo
