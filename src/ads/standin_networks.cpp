/*
 * Plays both ad networks inside the game without an SDK: loads fill or fail, and ads run and end,
 * as a JSON settings file or the defaults say. The two networks share one hub, which holds the
 * settings, the ad on screen and a queue of delayed events. A request does not call its listener
 * or handler directly; it posts the outcome to the hub, whose driver object ticks on Update and
 * runs an event on a later frame than the one that posted it. Showing an ad puts up a placeholder,
 * and its end posts the result back to whoever asked. The networks hold a reference to the hub, so
 * it is built before them and released after them.
 */
#include "ads/standin_networks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/json_file.h"
#include "platform/services/application.h"
#include "platform/services/log.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace goo::ads {

const char* ShowResultName(ShowResult result) {
  switch (result) {
    case ShowResult::Failed:
      return "Failed";
    case ShowResult::Skipped:
      return "Skipped";
    case ShowResult::Finished:
      return "Finished";
  }
  // Reached only by a value cast from outside the enumeration. The switch has no default, so a
  // compiler can warn when a new enumerator is not handled.
  return "Failed";
}

// ---- settings ------------------------------------------------------------------------------------

namespace {

// Upper limit for retryDelay as well as loadDelay, in seconds.
constexpr double kMaxLoadDelay = 3600;
constexpr double kMinAdSeconds = 0.5;
constexpr double kMaxAdSeconds = 600;

const char* KindKey(DisplayAd::Kind kind) {
  switch (kind) {
    case DisplayAd::Kind::Banner:
      return "banner";
    case DisplayAd::Kind::Interstitial:
      return "interstitial";
    case DisplayAd::Kind::Rewarded:
      return "rewarded";
  }
  return "banner";
}

// Writes `out` only on success, so a rejected value leaves the caller's default in place. Both
// limits are allowed values: for adSeconds, 0.5 passes and 0.4 is refused.
bool ReadSeconds(const engine::Json& j, const std::string& place, double lo, double hi, double& out,
                 std::string& error) {
  if (!j.is_number()) {
    error = place + ": must be a number of seconds";
    return false;
  }
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) {
    // The message quotes a value from the file, which may be long; snprintf cuts it to the buffer,
    // and `place` is added outside so that it stays whole.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, ": must be from %g to %g seconds, got %s", lo, hi,
                  engine::QuoteJson(j).c_str());
    error = place + buffer;
    return false;
  }
  out = v;
  return true;
}

// Enough for any script of loads a test plays; the last entry holds from then on anyway.
constexpr size_t kMaxLoads = 100;
// Keeps a placement that never fills from asking again on every frame: even with a loadDelay of 0
// it retries at most about ten times a second.
constexpr double kMinRetryDelay = 0.1;

// Turns the script into booleans, true for "fill", and replaces `out` only once every entry has
// been accepted. Entries are numbered from 1 in messages, so a bad second entry is reported as ">
// 2".
bool ReadLoads(const engine::Json& j, const std::string& place, std::vector<bool>& out, std::string& error) {
  if (!j.is_array() || j.empty() || j.size() > kMaxLoads) {
    error = place + ": must be a list of \"fill\" and \"no fill\" (1 to " + std::to_string(kMaxLoads) +
            " entries)";
    return false;
  }
  std::vector<bool> loads;
  for (size_t i = 0; i < j.size(); ++i) {
    // An entry that is not a string becomes empty text and so falls into the same error as a
    // misspelt one; get<std::string> on it would throw.
    const std::string text = j[i].is_string() ? j[i].get<std::string>() : "";
    if (text != "fill" && text != "no fill") {
      error = place + " > " + std::to_string(i + 1) + ": must be \"fill\" or \"no fill\", got " +
              engine::QuoteJson(j[i]);
      return false;
    }
    loads.push_back(text == "fill");
  }
  out = std::move(loads);
  return true;
}

// `video`: a video-network placement, which retries a load that did not fill by itself (the game
// reloads a display ad itself).
bool ReadSlot(const engine::Json& j, const std::string& place, bool video, StandInSlot& slot,
              std::string& error) {
  if (!j.is_object()) {
    error = place + ": must be an object";
    return false;
  }
  // Both members decide whether a load fills, so a slot that has both is refused before anything
  // is read, and neither silently wins.
  if (j.contains("fill") && j.contains("loads")) {
    error = place + ": give fill or loads, not both";
    return false;
  }
  for (const auto& [key, value] : j.items()) {
    const std::string at = place + " > " + engine::QuoteText(key);
    if (key == "fill") {
      if (!value.is_boolean()) {
        error = at + ": must be true or false";
        return false;
      }
      slot.fill = value.get<bool>();
    } else if (key == "loads") {
      if (!ReadLoads(value, at, slot.loads, error)) return false;
    } else if (key == "loadDelay") {
      if (!ReadSeconds(value, at, 0, kMaxLoadDelay, slot.loadDelay, error)) return false;
    } else if (key == "retryDelay" && video) {
      if (!ReadSeconds(value, at, kMinRetryDelay, kMaxLoadDelay, slot.retryDelay, error)) return false;
    } else if (key == "retryDelay") {
      error = at + ": for video placements only (the game reloads a display ad itself)";
      return false;
    } else if (key == "show") {
      const std::string text = value.is_string() ? value.get<std::string>() : "";
      if (text == "finished") {
        slot.show = StandInOutcome::Finished;
      } else if (text == "skipped") {
        slot.show = StandInOutcome::Skipped;
      } else if (text == "failed") {
        slot.show = StandInOutcome::Failed;
      } else if (text == "player") {
        slot.show = StandInOutcome::Player;
      } else {
        error = at + ": must be \"finished\", \"skipped\", \"failed\" or \"player\", got " +
                engine::QuoteJson(value);
        return false;
      }
    } else {
      error = at + (video ? ": unknown member (fill, loads, loadDelay, retryDelay, show)"
                          : ": unknown member (fill, loads, loadDelay, show)");
      return false;
    }
  }
  return true;
}

// `allowed` also tells the networks apart: null means video placements, whose names are free and
// which may set retryDelay; a list means display ads, whose keys must be in it. Each slot starts
// as a copy of `base`, so members the file leaves out keep the run's defaults.
bool ReadSlots(const engine::Json& j, const std::string& place, const StandInSlot& base,
               std::map<std::string, StandInSlot, std::less<>>& out, const std::vector<std::string>* allowed,
               std::string& error) {
  if (!j.is_object()) {
    error = place + ": must be an object of placements";
    return false;
  }
  for (const auto& [key, value] : j.items()) {
    if (allowed && std::find(allowed->begin(), allowed->end(), key) == allowed->end()) {
      error = place + " > " + engine::QuoteText(key) + ": unknown ad kind (banner, interstitial, rewarded)";
      return false;
    }
    StandInSlot slot = base;
    // A placement the file names fills unless it says otherwise, also under --dev.
    slot.fill = true;
    if (!ReadSlot(value, place + " > " + engine::QuoteText(key), allowed == nullptr, slot, error))
      return false;
    out[key] = slot;
  }
  return true;
}

}  // namespace

// A placement the settings do not name gets the fallback slot, so a lookup always has an answer.
// The reference points into these settings and lasts as long as they do.
const StandInSlot& StandInSettings::Video(std::string_view placement) const {
  auto it = video.find(placement);
  return it == video.end() ? fallback : it->second;
}

const StandInSlot& StandInSettings::Display(DisplayAd::Kind kind) const {
  auto it = display.find(std::string_view(KindKey(kind)));
  return it == display.end() ? fallback : it->second;
}

// The defaults for a run without a file. With fixed frame time an ad ends as Finished by itself,
// since nobody may be there to press the button; otherwise the player closes it. In a dev run
// nothing fills until the file names a placement.
StandInSettings StandInSettings::ForRun(bool fixedFrameTime, bool dev) {
  StandInSettings s;
  s.fallback.fill = !dev;
  s.fallback.show = fixedFrameTime ? StandInOutcome::Finished : StandInOutcome::Player;
  return s;
}

// Works on a copy of `base` and returns nothing on the first error, so settings are taken whole or
// not at all. The fallback slot is not open to the file; it serves as the starting point for each
// named slot.
std::optional<StandInSettings> StandInSettings::Parse(const engine::Json& file, const StandInSettings& base,
                                                      std::string& error) {
  if (!file.is_object()) {
    error = "must be an object";
    return std::nullopt;
  }
  StandInSettings s = base;
  static const std::vector<std::string> kinds = {"banner", "interstitial", "rewarded"};
  for (const auto& [key, value] : file.items()) {
    const std::string at = engine::QuoteText(key);
    bool ok = true;
    if (key == "adSeconds") {
      ok = ReadSeconds(value, at, kMinAdSeconds, kMaxAdSeconds, s.adSeconds, error);
    } else if (key == "closeAfter") {
      ok = ReadSeconds(value, at, 0, kMaxAdSeconds, s.closeAfter, error);
    } else if (key == "video") {
      ok = ReadSlots(value, at, base.fallback, s.video, nullptr, error);
    } else if (key == "display") {
      ok = ReadSlots(value, at, base.fallback, s.display, &kinds, error);
    } else {
      error = at + ": unknown member (adSeconds, closeAfter, video, display)";
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  // The button cannot come after the ad has ended.
  s.closeAfter = std::min(s.closeAfter, s.adSeconds);
  return s;
}

// Looks for the file named for the run, or else for kFileName in the persistent data folder. Any
// failure is logged and falls back to the defaults, so a bad file does not stop the game.
StandInSettings StandInSettings::Load() {
  const StandInSettings base =
      ForRun(engine::Application::hasFixedFrameTime(), engine::Application::isEditor());
  const std::filesystem::path named = engine::Application::adsStandInFile();
  const std::filesystem::path file =
      named.empty() ? engine::Application::persistentDataPath() / kFileName : named;
  std::error_code ec;
  // Only the default file is optional. A file that was named goes on to the read even when it is
  // missing, so that the mistake is not passed over in silence.
  if (named.empty() && !std::filesystem::exists(file, ec)) return base;
  engine::Json j;
  std::string error;
  if (!engine::ReadJsonFile(file, file.string(), j, error, {.maxBytes = 1u << 20})) {
    engine::Log::Error("Ad network stand-ins: " + error + "; every placement keeps its default");
    return base;
  }
  std::optional<StandInSettings> parsed = Parse(j, base, error);
  if (!parsed) {
    engine::Log::Error("Ad network stand-ins: " + file.string() + ": " + error +
                       "; every placement keeps its default");
    return base;
  }
  engine::Log::Info("Ad network stand-ins: settings from " + file.string());
  return *parsed;
}

// ---- the hub -------------------------------------------------------------------------------------

namespace {
// The hub made last. The driver component reaches the hub through this instead of keeping a
// pointer, so a tick or a button press after the hub is gone does nothing.
StandInHub* currentHub = nullptr;

double Now() {
  return engine::Time::realtimeSinceStartup();
}

engine::GameObject* UiChild(engine::GameObject* parent, const std::string& name, engine::Vector2 anchorMin,
                            engine::Vector2 anchorMax, engine::Vector2 position, engine::Vector2 size) {
  engine::GameObject* o = engine::CreateGameObject(name, parent->transform());
  auto* rect = o->AddComponent<engine::RectTransform>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return o;
}

engine::Text* AddText(engine::GameObject* o, const std::string& text, int size, engine::Color color) {
  auto* t = o->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  // Labels let presses through, so the caption on the close button does not take the press meant
  // for the button.
  t->raycastTarget = false;
  return t;
}

}  // namespace

StandInHub::StandInHub(StandInSettings settings) : settings_(std::move(settings)) {
  currentHub = this;
}

StandInHub::~StandInHub() {
  // A newer hub may have registered itself before this one is destroyed; only its own entry is
  // cleared.
  if (currentHub == this) currentHub = nullptr;
  // The hub can outlive the engine, for example when statics are destroyed at exit, and then there
  // are no game objects left to destroy.
  if (engine::Engine::HasCurrent()) {
    if (placeholder_) engine::Destroy(placeholder_.Get());
    if (driver_) engine::Destroy(driver_.Get());
  }
}

StandInHub* StandInHub::Current() {
  return currentHub;
}

// Makes the object whose Update drives Tick, at the first need and once. It survives scene loads,
// since a queued event or a running ad would otherwise stall at a scene change. Without an engine
// it does nothing, and a later call tries again.
void StandInHub::EnsureDriver() {
  if (driver_ || !engine::Engine::HasCurrent()) return;
  engine::GameObject* o = engine::CreateGameObject("AdNetworkStandIns");
  o->AddComponent<AdNetworkStandIns>();
  engine::DontDestroyOnLoad(o);
  driver_ = o;
}

// Queues an event with the frame it was posted on and the time it falls due. Even with no delay it
// waits for a later frame, which keeps the promise that callbacks never come from inside the call
// that caused them. Without an engine both stamps count from 0.
void StandInHub::Post(std::function<void()> event, double delaySeconds) {
  EnsureDriver();
  const bool running = engine::Engine::HasCurrent();
  pending_.push_back(
      {running ? engine::Time::frameCount() : 0, (running ? Now() : 0) + delaySeconds, std::move(event)});
}

// One step per frame: first the ad on screen, then the events. An ad that ends here posts its
// result with the current frame number, so the result is delivered on the next tick at the
// earliest.
void StandInHub::Tick() {
  const int64_t frame = engine::Time::frameCount();
  const double now = Now();
  if (showing_) {
    const double elapsed = now - showStart_;
    // Texts are written only when they change: the countdown moves once a second, not once a frame.
    auto show = [](engine::Text* text, std::string value) {
      if (text && text->text != value) text->text = std::move(value);
    };
    // Rounded up, so the count reaches 0 only when the ad is over: with adSeconds 5 and 1.2 s
    // elapsed, 3.8 is left and "4" is shown. At 0 the text is empty.
    const int left = static_cast<int>(std::ceil(std::max(0.0, settings_.adSeconds - elapsed)));
    show(countdown_.Get(), left > 0 ? std::to_string(left) : "");
    if (engine::GameObject* close = closeButton_.Get();
        close && elapsed >= settings_.closeAfter && !close->activeSelf())
      close->SetActive(true);
    show(closeCaption_.Get(), elapsed >= settings_.adSeconds ? "Close" : "Skip");
    // Only these two outcomes end by themselves. Player has no branch here and lasts until the
    // close button is pressed; Failed never gets as far as showing_.
    if (showing_->outcome == StandInOutcome::Skipped && elapsed >= settings_.closeAfter)
      EndShow(ShowResult::Skipped);
    else if (showing_->outcome == StandInOutcome::Finished && elapsed >= settings_.adSeconds)
      EndShow(ShowResult::Finished);
  }
  // Taken out first: events post further events, which wait for a later frame.
  std::vector<std::function<void()>> due;
  // The partition is stable, so events due together run in the order they were posted, and an ad's
  // start comes before its result. An event posted in frame 12 at 3.0 s with a delay of 0.5 needs
  // both a frame after 12 and a clock of at least 3.5 s.
  auto it = std::stable_partition(pending_.begin(), pending_.end(),
                                  [&](const Pending& p) { return !(p.frame < frame && p.due <= now); });
  for (auto i = it; i != pending_.end(); ++i) due.push_back(std::move(i->event));
  pending_.erase(it, pending_.end());
  for (auto& event : due) event();
}

// A show set to fail puts nothing on screen and leaves showing_ empty; only its result is posted.
// Callers check busy() first, since a second show would replace the running one and its `done`
// would be lost.
void StandInHub::StartShow(Showing show) {
  if (show.outcome == StandInOutcome::Failed) {
    Post([done = std::move(show.done)] { done(ShowResult::Failed); });
    return;
  }
  EnsureDriver();
  showing_ = std::move(show);
  showStart_ = Now();
  // Must come after showing_ is set, because the placeholder's texts are read from it.
  BuildPlaceholder();
}

// The close button's way out. The time decides the result, not the configured outcome: with
// adSeconds 5, a press at 3 s gives Skipped and one at 5 s gives Finished, even for an ad set to
// finish by itself.
void StandInHub::CloseShow() {
  if (!showing_) return;
  EndShow(Now() - showStart_ >= settings_.adSeconds ? ShowResult::Finished : ShowResult::Skipped);
}

// Takes `done` out before clearing showing_, which owns it. By the time the posted result arrives
// the ad is gone, so the receiver may start another one. A second call finds showing_ empty and
// does nothing.
void StandInHub::EndShow(ShowResult result) {
  if (!showing_) return;
  std::function<void(ShowResult)> done = std::move(showing_->done);
  showing_.reset();
  if (placeholder_) engine::Destroy(placeholder_.Get());
  placeholder_ = nullptr;
  Post([done = std::move(done), result] {
    if (done) done(result);
  });
}

void StandInHub::BuildPlaceholder() {
  if (!engine::Engine::HasCurrent()) return;
  engine::GameObject* root = engine::CreateGameObject("AdPlaceholder");
  auto* canvas = root->AddComponent<engine::Canvas>();
  // Above every canvas of the game.
  canvas->sortingOrder = 30000;
  // Anchored from corner to corner with no extra size, so it covers the whole canvas.
  engine::GameObject* backdrop = UiChild(root, "Backdrop", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* dim = backdrop->AddComponent<engine::Image>();
  dim->color = {0.06f, 0.06f, 0.1f, 0.96f};  // catches every press meant for the game behind it
  engine::GameObject* panel = UiChild(backdrop, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {640, 900});
  panel->AddComponent<engine::Image>()->color = {0.2f, 0.22f, 0.3f, 1};
  AddText(UiChild(panel, "Network", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 345}, {600, 120}), showing_->network, 40,
          {1, 1, 1, 1});
  AddText(UiChild(panel, "Placement", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 235}, {600, 90}),
          "placement \"" + showing_->placement + "\"", 30, {0.8f, 0.85f, 1, 1});
  AddText(UiChild(panel, "Notice", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {560, 140}),
          "A stand-in for an advertisement", 30, {0.8f, 0.8f, 0.8f, 1});
  // The same rounding as in Tick for 0 s elapsed, so the first tick does not change the text.
  countdown_ =
      AddText(UiChild(panel, "Countdown", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {300, 200}),
              std::to_string(static_cast<int>(std::ceil(settings_.adSeconds))), 140, {1, 0.85f, 0.3f, 1});
  engine::GameObject* close =
      UiChild(panel, "CloseButton", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -330}, {300, 110});
  auto* closeImage = close->AddComponent<engine::Image>();
  closeImage->color = {0.3f, 0.7f, 0.35f, 1};
  auto* button = close->AddComponent<engine::Button>();
  button->targetGraphic = closeImage;
  // The button holds a reference to the driver, not to the hub, and the press goes through
  // StandInHub::Current(), so a button that outlives its hub does nothing.
  engine::Ref<AdNetworkStandIns> driver = driver_ ? driver_->GetComponent<AdNetworkStandIns>() : nullptr;
  button->onClick.AddListener([driver] {
    if (AdNetworkStandIns* d = driver.Get()) d->CloseAd();
  });
  closeCaption_ =
      AddText(UiChild(close, "Caption", {0, 0}, {1, 1}, {0, 0}, {0, 0}), "Skip", 40, {1, 1, 1, 1});
  // Visible from the start only when closeAfter is 0; otherwise Tick switches it on when the time
  // comes.
  close->SetActive(settings_.closeAfter <= 0);
  closeButton_ = close;
  engine::DontDestroyOnLoad(root);
  placeholder_ = root;
}

void AdNetworkStandIns::Declare(engine::Declaration<AdNetworkStandIns>& d) {
  d.Method("CloseAd", &AdNetworkStandIns::CloseAd);
}

void AdNetworkStandIns::Update() {
  if (StandInHub* hub = StandInHub::Current()) hub->Tick();
}

void AdNetworkStandIns::CloseAd() {
  if (StandInHub* hub = StandInHub::Current()) hub->CloseShow();
}

// ---- the video network ---------------------------------------------------------------------------

namespace {
constexpr const char* kVideoNetworkName = "Video ad network (stand-in)";
constexpr const char* kDisplayNetworkName = "Display ad network (stand-in)";
}  // namespace

// Null and repeated listeners are ignored, so each listener is told once per event.
void StandInVideoNetwork::AddListener(VideoAdsListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void StandInVideoNetwork::RemoveListener(VideoAdsListener* listener) {
  std::erase(listeners_, listener);
}

template <class Fn>
void StandInVideoNetwork::Notify(Fn&& fn) {
  // A listener may remove itself (or another) while it is told.
  const std::vector<VideoAdsListener*> copy = listeners_;
  for (VideoAdsListener* l : copy)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) fn(*l);
}

// Takes effect once. An empty game id is reported to the listeners and leaves the network
// uninitialised, so a later call with a proper id still works.
void StandInVideoNetwork::Initialize(const std::string& gameId, bool /*testMode*/) {
  if (initialized_) return;
  if (gameId.empty()) {
    hub_.Post([this] {
      Notify([](VideoAdsListener& l) { l.OnAdsDidError("Initialization failed: empty game id"); });
    });
    return;
  }
  initialized_ = true;
  Load(std::string(StandInSettings::kDefaultPlacement));
  Load("rewardedVideoZone");
  // Placements named only in the settings load too. Those already started above are left out, as a
  // second Load would use up another entry of their script.
  for (const auto& [id, slot] : hub_.settings().video)
    if (!placements_.contains(id)) Load(id);
}

// Starts one load and posts its outcome. The outcome is fixed now, from the count of earlier
// loads. If the first load does not fill and the second does, with loadDelay 1 and retryDelay 5,
// the placement is NoFill at about 1 s, loads again at 6 s and is ready at 7 s, each plus the wait
// for a frame.
void StandInVideoNetwork::Load(const std::string& placementId) {
  Placement& placement = placements_[placementId];
  placement.state = State::Loading;
  const StandInSlot& slot = hub_.settings().Video(placementId);
  hub_.Post(
      [this, placementId, fill = slot.Fills(placement.loads++), retryDelay = slot.retryDelay] {
        auto it = placements_.find(placementId);
        if (it == placements_.end() || it->second.state != State::Loading) return;
        it->second.state = fill ? State::Ready : State::NoFill;
        if (fill) {
          Notify([&](VideoAdsListener& l) { l.OnAdsReady(placementId); });
          return;
        }
        // A network keeps asking for a placement that did not fill; the game never asks again.
        hub_.Post(
            [this, placementId] {
              auto again = placements_.find(placementId);
              if (again != placements_.end() && again->second.state == State::NoFill) Load(placementId);
            },
            retryDelay);
        Notify([&](VideoAdsListener& l) { l.OnAdsDidError("No fill for placement " + placementId); });
      },
      slot.loadDelay);
}

bool StandInVideoNetwork::IsReady(const std::string& placementId) const {
  auto it = placements_.find(placementId);
  return initialized_ && it != placements_.end() && it->second.state == State::Ready;
}

// A refused show only reports an error and leaves the placement as it was, so one that was ready
// stays ready while another ad is running.
void StandInVideoNetwork::Show(const std::string& placementId) {
  if (!IsReady(placementId) || hub_.busy()) {
    const std::string why =
        hub_.busy() ? "another ad is showing" : "placement " + placementId + " is not ready";
    hub_.Post([this, why] { Notify([&](VideoAdsListener& l) { l.OnAdsDidError("Show failed: " + why); }); });
    return;
  }
  placements_[placementId].state = State::Showing;
  const StandInOutcome outcome = hub_.settings().Video(placementId).show;
  // Posted before StartShow queues anything, so listeners hear the start before the result. A show
  // that fails has no start event.
  if (outcome != StandInOutcome::Failed)
    hub_.Post([this, placementId] { Notify([&](VideoAdsListener& l) { l.OnAdsDidStart(placementId); }); });
  // The placement stays in Showing while listeners hear the result, so IsReady is false inside
  // OnAdsDidFinish; the next load begins only after that.
  hub_.StartShow({kVideoNetworkName, placementId, outcome, [this, placementId](ShowResult result) {
                    Notify([&](VideoAdsListener& l) { l.OnAdsDidFinish(placementId, result); });
                    Load(placementId);
                  }});
}

// ---- the display network -------------------------------------------------------------------------

namespace {

// One ad object, moving from Idle through Loading, Loaded and Showing to Shown; showing it again
// needs another LoadAd. Posted events hold only a weak pointer, so an ad the game has dropped is
// not kept alive by them and gets no more events. It must be owned by a shared_ptr for that to
// work.
class StandInDisplayAd final : public DisplayAd, public std::enable_shared_from_this<StandInDisplayAd> {
 public:
  StandInDisplayAd(StandInDisplayNetwork& network, Kind kind, std::string unitId)
      : network_(network), kind_(kind), unitId_(std::move(unitId)) {}

  Kind kind() const override { return kind_; }
  bool IsLoaded() const override { return state_ == State::Loaded; }

  // A new load overrides one still under way. After two calls in a row the tokens are 1 and 2; the
  // first event finds loadToken_ at 2 and gives up, so the handlers hear one outcome. A loaded ad
  // counts as not loaded until its reload arrives. While the ad is showing, or once destroyed, the
  // call is ignored.
  void LoadAd(const AdRequest& /*request*/) override {
    if (state_ == State::Destroyed || state_ == State::Showing) return;
    state_ = State::Loading;
    const uint64_t token = ++loadToken_;
    std::weak_ptr<StandInDisplayAd> weak = weak_from_this();
    std::string failure;
    const StandInSlot& slot = network_.hub().settings().Display(kind_);
    // The order matters: the network is asked for a load number only when the request is otherwise
    // valid, so a refused request uses up no scripted load. The number goes by ad kind, not by
    // object, so a script carries on when the game makes a new object for the next ad.
    if (!network_.IsInitialized())
      failure = "Internal error: the ad network is not initialised";
    else if (unitId_.empty())
      failure = "Invalid request: empty ad unit id";
    else if (!slot.Fills(network_.NextLoad(kind_)))
      failure = "No fill";
    network_.hub().Post(
        [weak, token, failure] {
          auto self = weak.lock();
          if (!self || self->state_ != State::Loading || self->loadToken_ != token) return;
          if (failure.empty()) {
            self->state_ = State::Loaded;
            // The handler is copied before the call, because it may destroy the ad or replace its
            // events, and with them the function being run.
            if (auto handler = self->events.onAdLoaded) handler();
          } else {
            self->state_ = State::Idle;
            if (auto handler = self->events.onAdFailedToLoad) handler(failure);
          }
        },
        failure.empty() || failure == "No fill" ? slot.loadDelay : 0);
  }

  void Show() override {
    if (kind_ == Kind::Banner || state_ == State::Destroyed) return;
    std::weak_ptr<StandInDisplayAd> weak = weak_from_this();
    StandInHub& hub = network_.hub();
    if (state_ != State::Loaded || hub.busy()) {
      // Only rewarded ads report a refused show; for an interstitial the call passes without an
      // event.
      if (kind_ == Kind::Rewarded) {
        const std::string why = hub.busy() ? "another ad is showing" : "the ad is not loaded";
        hub.Post([weak, why] {
          if (auto self = weak.lock(); self && self->state_ != State::Destroyed)
            if (auto handler = self->events.onAdFailedToShow) handler(why);
        });
      }
      return;
    }
    state_ = State::Showing;
    const StandInOutcome outcome = hub.settings().Display(kind_).show;
    if (outcome != StandInOutcome::Failed)
      hub.Post([weak] {
        if (auto self = weak.lock(); self && self->state_ != State::Destroyed)
          if (auto handler = self->events.onAdOpening) handler();
      });
    hub.StartShow({kDisplayNetworkName,
                   std::string(kind_ == Kind::Rewarded ? "rewarded " : "interstitial ") + unitId_, outcome,
                   [weak](ShowResult result) {
                     // Locking keeps the object alive through Finish, even if a handler drops the
                     // game's last pointer to it.
                     auto self = weak.lock();
                     if (!self || self->state_ == State::Destroyed) return;
                     self->state_ = State::Shown;
                     self->Finish(result);
                   }});
  }

  // Clears the handlers at once, and events still queued check for Destroyed, so nothing is
  // delivered after this.
  void Destroy() override {
    state_ = State::Destroyed;
    events = {};
  }

 private:
  enum class State { Idle, Loading, Loaded, Showing, Shown, Destroyed };

  // Turns a result into events. A rewarded ad that finished gives the reward and then the close; a
  // skipped one only the close; a failed one only onAdFailedToShow. An interstitial ends with
  // onAdClosed whatever the result.
  void Finish(ShowResult result) {
    // Copies: a handler may destroy the object or reload it, replacing what it is called from.
    const AdEvents e = events;
    if (kind_ == Kind::Rewarded && result == ShowResult::Failed) {
      if (e.onAdFailedToShow) e.onAdFailedToShow("The ad could not be shown");
      return;
    }
    if (kind_ == Kind::Rewarded && result == ShowResult::Finished && e.onUserEarnedReward)
      e.onUserEarnedReward();
    // Checked again because the reward handler may have destroyed the ad, and `e` still holds the
    // old handlers.
    if (state_ != State::Destroyed && e.onAdClosed) e.onAdClosed();
  }

  StandInDisplayNetwork& network_;
  Kind kind_;
  std::string unitId_;
  State state_ = State::Idle;
  uint64_t loadToken_ = 0;
};

}  // namespace

// Follows the last call: an empty app id also undoes an earlier initialisation, and loads then
// fail until a proper id is given.
void StandInDisplayNetwork::Initialize(const std::string& appId) {
  initialized_ = !appId.empty();
}

std::shared_ptr<DisplayAd> StandInDisplayNetwork::CreateBanner(const std::string& unitId, AdSize,
                                                               AdPosition) {
  return std::make_shared<StandInDisplayAd>(*this, DisplayAd::Kind::Banner, unitId);
}

std::shared_ptr<DisplayAd> StandInDisplayNetwork::CreateInterstitial(const std::string& unitId) {
  return std::make_shared<StandInDisplayAd>(*this, DisplayAd::Kind::Interstitial, unitId);
}

std::shared_ptr<DisplayAd> StandInDisplayNetwork::CreateRewardedAd(const std::string& unitId) {
  return std::make_shared<StandInDisplayAd>(*this, DisplayAd::Kind::Rewarded, unitId);
}

// ---- the networks in use -------------------------------------------------------------------------

namespace {

// Members are destroyed in reverse order, so at exit the networks go before the hub they refer to.
// Keep the hub first. It stays null while installed SDKs are in use.
struct Installed {
  std::unique_ptr<StandInHub> hub;
  std::unique_ptr<VideoAdNetwork> video;
  std::unique_ptr<DisplayAdNetwork> display;
};

Installed& Networks() {
  static Installed installed;
  return installed;
}

void EnsureNetworks() {
  Installed& n = Networks();
  if (n.video && n.display) return;
  n.hub = std::make_unique<StandInHub>(StandInSettings::Load());
  n.video = std::make_unique<StandInVideoNetwork>(*n.hub);
  n.display = std::make_unique<StandInDisplayNetwork>(*n.hub);
}

}  // namespace

namespace AdNetworks {

VideoAdNetwork& Video() {
  EnsureNetworks();
  return *Networks().video;
}

DisplayAdNetwork& Display() {
  EnsureNetworks();
  return *Networks().display;
}

void Install(std::unique_ptr<VideoAdNetwork> video, std::unique_ptr<DisplayAdNetwork> display) {
  Reset();
  Networks().video = std::move(video);
  Networks().display = std::move(display);
}

void UseStandIns(StandInSettings settings) {
  Reset();
  Installed& n = Networks();
  n.hub = std::make_unique<StandInHub>(std::move(settings));
  n.video = std::make_unique<StandInVideoNetwork>(*n.hub);
  n.display = std::make_unique<StandInDisplayNetwork>(*n.hub);
}

void Reset() {
  Installed& n = Networks();
  // The networks first: their pending work lives in the hub, which they refer to.
  n.video.reset();
  n.display.reset();
  // Events still queued may hold pointers to the networks just released; they are dropped here
  // without being run.
  n.hub.reset();
}

}  // namespace AdNetworks

}  // namespace goo::ads
