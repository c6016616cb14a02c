#pragma once

#include <memory>
#include <string>

#include "ads/ad_networks.h"
#include "platform/coroutine.h"
#include "platform/engine.h"
#include "platform/ui/button.h"

namespace goo {

// The video-network wrapper: a default placement of plain videos and the rewarded placement.
class UAds : public engine::Component, public ads::VideoAdsListener {
 public:
  static constexpr const char* kRewardedPlacement = "rewardedVideoZone";

  std::string andriod_Uads;
  std::string ios_Uads;

  static void Declare(engine::Declaration<UAds>& d);
  void Start() override;
  void OnDestroy() override;

  bool HasRewardedVideo() const;
  bool HasVideoNetworkVideo() const;
  bool IsUAdAvailable() const;
  void ShowVideo();
  void ShowUAd();
  void ShowRewardedVideo();
  void SendAnalytics(int index_);

  void OnAdsReady(const std::string& placementId) override;
  void OnAdsDidError(const std::string& message) override;
  void OnAdsDidStart(const std::string& placementId) override;
  void OnAdsDidFinish(const std::string& placementId, ads::ShowResult result) override;

 private:
  // The network is asked nothing until it was started with a game id.
  bool started_ = false;
  bool listening_ = false;
};

// The display-network wrapper: one banner, one interstitial and one rewarded ad.
class DisplayAdsScript : public engine::Component {
 public:
  // Longest wait between two loads of a rewarded ad that keeps failing.
  static constexpr float kMaxRetrySeconds = 60;

  std::shared_ptr<ads::DisplayAd> bannerView;
  std::shared_ptr<ads::DisplayAd> interstitial;
  std::shared_ptr<ads::DisplayAd> rewardedAd;
  bool hasRewardedAd = false;
  std::string android_Banner, ios_Banner;
  std::string andriod_Interstitial, ios_Interstitial;
  std::string andriod_Rewarded, ios_Rewarded;
  // The developer's device, which gets test ads: 32 hexadecimal digits.
  std::string testDeviceId = "6A1D4C0E9B7F42D58E3A0C7B1F2D9E46";

  static void Declare(engine::Declaration<DisplayAdsScript>& d);
  void Start() override;

  void RequestBanner_();
  void CreateAndLoadRewardedAd();
  bool ShowInterstitial();
  bool ShowRewardedAd();
  void CacheAds();

  // The seconds before the next load of a rewarded ad that failed to load.
  float rewardedRetrySeconds() const { return retrySeconds_; }

  // Event handlers.
  void HandleAdLoaded();
  void HandleFailedToReceiveAd(const std::string& message);
  void HandleAdOpened();
  void HandleAdClosed();
  void HandleAdLeftApplication();
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const std::string& message);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();
  void HandleInterstitialLeftApplication();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& message);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const std::string& message);
  void HandleUserEarnedReward();
  void HandleRewardedAdClosed();

 private:
  void RequestBanner();
  void RequestInterstitial();
  ads::AdRequest CreateAdRequest() const;
  void RetryRewardedLoad();

  bool started_ = false;
  bool retryPending_ = false;
  float retrySeconds_ = 1;
};

class TOV_Ads;

// The one entry point through which the game asks for ads. Present (AdsM) from 0.1 s after the ads
// object is switched on; every caller tests for it.
class AdsManager : public engine::Component {
 public:
  static engine::Ref<AdsManager> AdsM;

  bool videoNetworkEnabled = true;
  engine::Ref<UAds> uAds;
  engine::Ref<DisplayAdsScript> displayAdsScript;
  // The cross-promotion component; the facade does not use it itself, the menu's new-game button and
  // the cross-promotion card reach it through here.
  engine::Ref<TOV_Ads> tOV_Ads;

  static void Declare(engine::Declaration<AdsManager>& d);
  void Awake() override;

  bool HasVideoNetworkRewardedVideo() const;
  bool HasDisplayNetworkRewardedVideo() const;
  bool HasVideoNetworkVideo() const;
  bool HasRewardedVideo() const;
  void ShowRewardedVideo();
  void ShowVideoNetworkRewardedVideo();
  void ShowDisplayNetworkRewardedVideo();
  void ShowVideoNetworkVideo();
  void ShowInterstitial();
  void CacheInterstitialNew();
  void RequestBanner();
  void ShowVideoAdsAchievement();

  // What the level screen and the state machine do at each interstitial point.
  static void ShowInterstitialAndCacheNext();
};

// Keeps a reward button disabled until a rewarded video can be shown; polls from each enable.
class VideoAdsButton : public engine::Component {
 public:
  engine::Ref<engine::Button> btn;
  bool checkState = false;

  static void Declare(engine::Declaration<VideoAdsButton>& d);
  void OnEnable() override;

 private:
  engine::Coroutine Poll();
};

}  // namespace goo
