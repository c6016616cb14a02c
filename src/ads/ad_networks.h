#pragma once

// The two ad networks as the game's wrappers see them. A phone build installs the real SDKs behind
// these interfaces; desktop builds and tests use the stand-ins of standin_networks.h. Every callback
// and event is delivered on the game's main thread, on a frame after the call that caused it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace goo::ads {

enum class ShowResult { Failed, Skipped, Finished };

const char* ShowResultName(ShowResult result);

// ---- the video network: placements that are ready or not, a listener told about each ----

class VideoAdsListener {
 public:
  virtual void OnAdsReady(const std::string& placementId) = 0;
  virtual void OnAdsDidError(const std::string& message) = 0;
  virtual void OnAdsDidStart(const std::string& placementId) = 0;
  virtual void OnAdsDidFinish(const std::string& placementId, ShowResult result) = 0;

 protected:
  ~VideoAdsListener() = default;
};

class VideoAdNetwork {
 public:
  virtual ~VideoAdNetwork() = default;
  // A listener must be removed before it goes away.
  virtual void AddListener(VideoAdsListener* listener) = 0;
  virtual void RemoveListener(VideoAdsListener* listener) = 0;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool IsInitialized() const = 0;
  // Without a placement id: the network's default placement.
  virtual bool IsReady() const = 0;
  virtual bool IsReady(const std::string& placementId) const = 0;
  virtual void Show() = 0;
  virtual void Show(const std::string& placementId) = 0;
};

// ---- the display network: banner, interstitial and rewarded-ad objects with events ----

struct AdRequest {
  std::vector<std::string> testDevices;
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

struct AdSize {
  int width = 320;
  int height = 50;
};
enum class AdPosition { Top, Bottom };

// Handlers a wrapper attaches to one object; an empty one is not called. Banners and interstitials
// use the first five, rewarded ads all but onAdLeavingApplication.
struct AdEvents {
  std::function<void()> onAdLoaded;
  std::function<void(const std::string&)> onAdFailedToLoad;
  std::function<void()> onAdOpening;
  std::function<void()> onAdClosed;
  std::function<void()> onAdLeavingApplication;
  std::function<void(const std::string&)> onAdFailedToShow;
  std::function<void()> onUserEarnedReward;
};

class DisplayAd {
 public:
  enum class Kind { Banner, Interstitial, Rewarded };
  virtual ~DisplayAd() = default;
  AdEvents events;
  virtual Kind kind() const = 0;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  // Interstitials and rewarded ads; a banner shows itself once loaded.
  virtual void Show() = 0;
  // No event of the object is delivered after this.
  virtual void Destroy() = 0;
};

class DisplayAdNetwork {
 public:
  virtual ~DisplayAdNetwork() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetiOSAppPauseOnBackground(bool pause) = 0;
  virtual std::shared_ptr<DisplayAd> CreateBanner(const std::string& unitId, AdSize size,
                                                  AdPosition position) = 0;
  virtual std::shared_ptr<DisplayAd> CreateInterstitial(const std::string& unitId) = 0;
  virtual std::shared_ptr<DisplayAd> CreateRewardedAd(const std::string& unitId) = 0;
};

// The networks in use for the run: stand-ins unless a platform build installed its SDKs.
namespace AdNetworks {
VideoAdNetwork& Video();
DisplayAdNetwork& Display();
void Install(std::unique_ptr<VideoAdNetwork> video, std::unique_ptr<DisplayAdNetwork> display);
// Drops the networks in use (and whatever they had pending); the next use makes stand-ins anew.
void Reset();
}  // namespace AdNetworks

}  // namespace goo::ads
