#pragma once

// Stand-ins for the two ad networks, for desktop builds and tests. They keep the SDKs' shape:
// placements and ad objects load after a delay, show, and report through listener callbacks and
// object events on later frames of the main loop. In a window a shown ad is a full-screen
// placeholder drawn over the game; its close button decides the outcome. What each placement does
// (fill, or what each load in turn gets; load delay; outcome) comes from a settings file, so every
// path can be played headless. A video placement that did not fill is loaded again after a pause, as
// a network does by itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_networks.h"
#include "platform/engine.h"
#include "platform/ui/graphic.h"

namespace goo::ads {

enum class StandInOutcome { Finished, Skipped, Failed, Player };

struct StandInSlot {
  bool fill = true;
  double loadDelay = 1;
  StandInOutcome show = StandInOutcome::Finished;
  // What each load of the placement gets in turn (true: fill); the last holds for every later load.
  // Empty: `fill`, every time.
  std::vector<bool> loads;
  // A video placement that did not fill is loaded again this long after.
  double retryDelay = 30;

  bool Fills(size_t load) const { return loads.empty() ? fill : loads[std::min(load, loads.size() - 1)]; }
};

struct StandInSettings {
  static constexpr std::string_view kFileName = "ads_standin.json";
  // The video network's default placement, as the stand-in names it.
  static constexpr std::string_view kDefaultPlacement = "video";

  double adSeconds = 5;                                     // how long a shown ad runs
  double closeAfter = 3;                                    // when its close (skip) button appears
  StandInSlot fallback;                                     // every placement the file does not name
  std::map<std::string, StandInSlot, std::less<>> video;    // by placement id
  std::map<std::string, StandInSlot, std::less<>> display;  // "banner", "interstitial", "rewarded"

  const StandInSlot& Video(std::string_view placement) const;
  const StandInSlot& Display(DisplayAd::Kind kind) const;

  // Without a file: everything fills after 1 s; with a fixed frame time (headless, or a window
  // given one) ads finish by themselves, so a script meets the same ads with or without a window;
  // otherwise a window lets the player close the ad. Under --dev nothing fills: the development
  // build grants at once.
  static StandInSettings ForRun(bool fixedFrameTime, bool dev);
  // Members the file leaves out keep `base`'s values; a wrong member refuses the whole file.
  static std::optional<StandInSettings> Parse(const engine::Json& file, const StandInSettings& base,
                                              std::string& error);
  // The file named on the command line, else the data folder's; a missing file of the data folder
  // gives ForRun's settings, any other fault an error line and ForRun's settings.
  static StandInSettings Load();
};

// What both stand-ins share: the settings, the queue of callbacks for later frames and the one ad
// that may be on screen.
class StandInHub {
 public:
  explicit StandInHub(StandInSettings settings);
  ~StandInHub();
  StandInHub(const StandInHub&) = delete;
  StandInHub& operator=(const StandInHub&) = delete;

  static StandInHub* Current();

  const StandInSettings& settings() const { return settings_; }
  // Runs `event` on a later frame, once `delaySeconds` of real time have passed.
  void Post(std::function<void()> event, double delaySeconds = 0);

  struct Showing {
    std::string network;
    std::string placement;
    StandInOutcome outcome = StandInOutcome::Finished;
    std::function<void(ShowResult)> done;  // posted, so it runs on a later frame
  };
  bool busy() const { return showing_.has_value(); }
  void StartShow(Showing show);
  // The placeholder's close button.
  void CloseShow();

  // Once a frame, from the driver object.
  void Tick();

 private:
  struct Pending {
    int64_t frame = 0;
    double due = 0;
    std::function<void()> event;
  };
  void EnsureDriver();
  void BuildPlaceholder();
  void EndShow(ShowResult result);

  StandInSettings settings_;
  std::vector<Pending> pending_;
  std::optional<Showing> showing_;
  double showStart_ = 0;
  engine::Ref<engine::GameObject> driver_;
  engine::Ref<engine::GameObject> placeholder_;
  engine::Ref<engine::Text> countdown_;
  engine::Ref<engine::GameObject> closeButton_;
  engine::Ref<engine::Text> closeCaption_;
};

class StandInVideoNetwork final : public VideoAdNetwork {
 public:
  explicit StandInVideoNetwork(StandInHub& hub) : hub_(hub) {}
  void AddListener(VideoAdsListener* listener) override;
  void RemoveListener(VideoAdsListener* listener) override;
  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsInitialized() const override { return initialized_; }
  bool IsReady() const override { return IsReady(std::string(StandInSettings::kDefaultPlacement)); }
  bool IsReady(const std::string& placementId) const override;
  void Show() override { Show(std::string(StandInSettings::kDefaultPlacement)); }
  void Show(const std::string& placementId) override;

 private:
  enum class State { Loading, Ready, NoFill, Showing };
  struct Placement {
    State state = State::Loading;
    size_t loads = 0;  // started so far, the next one's place in the settings' `loads`
  };
  void Load(const std::string& placementId);
  template <class Fn>
  void Notify(Fn&& fn);

  StandInHub& hub_;
  std::vector<VideoAdsListener*> listeners_;
  bool initialized_ = false;
  std::map<std::string, Placement, std::less<>> placements_;
};

class StandInDisplayNetwork final : public DisplayAdNetwork {
 public:
  explicit StandInDisplayNetwork(StandInHub& hub) : hub_(hub) {}
  void Initialize(const std::string& appId) override;
  bool IsInitialized() const override { return initialized_; }
  void SetiOSAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
  std::shared_ptr<DisplayAd> CreateBanner(const std::string& unitId, AdSize size,
                                          AdPosition position) override;
  std::shared_ptr<DisplayAd> CreateInterstitial(const std::string& unitId) override;
  std::shared_ptr<DisplayAd> CreateRewardedAd(const std::string& unitId) override;

  StandInHub& hub() { return hub_; }
  bool pauseOnBackground() const { return pauseOnBackground_; }
  // The place of a load that reaches the network among those of its kind (all objects together),
  // counted from 0.
  size_t NextLoad(DisplayAd::Kind kind) { return loads_[kind]++; }

 private:
  StandInHub& hub_;
  std::map<DisplayAd::Kind, size_t> loads_;
  bool initialized_ = false;
  bool pauseOnBackground_ = false;
};

// Drives the stand-ins from the frame loop; lives on an object of its own that survives scene loads.
class AdNetworkStandIns final : public engine::Component {
 public:
  static void Declare(engine::Declaration<AdNetworkStandIns>& d);
  void Update() override;
  // The placeholder's close button.
  void CloseAd();
};

namespace AdNetworks {
// Stand-ins with these settings from now on (tests, tools); what was in use is dropped.
void UseStandIns(StandInSettings settings);
}  // namespace AdNetworks

}  // namespace goo::ads
