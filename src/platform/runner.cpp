#include "platform/runner.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/component_type.h"
#include "platform/demo/demo_components.h"
#include "platform/engine.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/internal/render/sdl_backend.h"
#include "platform/json_file.h"
#include "platform/parse_number.h"
#include "platform/physics/physics.h"
#include "platform/player_prefs.h"
#include "platform/render/render_components.h"
#include "platform/scene_loader.h"
#include "platform/services/analytics.h"
#include "platform/services/date_time.h"
#include "platform/services/http.h"
#include "platform/services/key_value_store.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/state_dump.h"
#include "platform/timing_trace.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

#ifndef GOO_SOURCE_CONTENT_DIR
#error "GOO_SOURCE_CONTENT_DIR must be defined by the build"
#endif

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr double kFramePeriod = 1.0 / 60;
constexpr int64_t kDefaultUntilFrames = 600;
constexpr int kLiveMoveSeconds = 5;

// Carries a parse failure out of the nested helpers to ParseScript, which catches this type and
// adds the step's index and kind.
struct StepError {
  std::string what;
};

// Being noreturn, it lets the helpers below use a value right after a failed check without an else
// branch or a dummy return.
[[noreturn]] void Refuse(std::string what) {
  throw StepError{std::move(what)};
}

// The key is both the JSON member that selects the kind and the name used for it in error
// messages.
struct KindEntry {
  const char* key;
  ScriptStep::Kind kind;
};

// Read in both directions: ParseStep goes from key to kind, StepKindName from kind to key. A new
// kind needs a row here as well as a case in the switches of ParseStep and RunStep.
constexpr KindEntry kKinds[] = {
    {"frames", ScriptStep::Kind::Frames},
    {"pointer_down", ScriptStep::Kind::PointerDown},
    {"pointer_move", ScriptStep::Kind::PointerMove},
    {"pointer_up", ScriptStep::Kind::PointerUp},
    {"click", ScriptStep::Kind::Click},
    {"key", ScriptStep::Kind::Key},
    {"load_scene", ScriptStep::Kind::LoadScene},
    {"until", ScriptStep::Kind::Until},
    {"clock_offset_seconds", ScriptStep::Kind::ClockOffset},
    {"seed", ScriptStep::Kind::Seed},
    {"store_set", ScriptStep::Kind::StoreSet},
    {"dump", ScriptStep::Kind::Dump},
    {"screenshot", ScriptStep::Kind::Screenshot},
    {"quit", ScriptStep::Kind::Quit},
};

bool IsPointerKind(ScriptStep::Kind k) {
  return k == ScriptStep::Kind::PointerDown || k == ScriptStep::Kind::PointerMove ||
         k == ScriptStep::Kind::PointerUp;
}

// Reads a whole number from 0 to the int64_t maximum. A float is refused even when its value is
// whole, so 3 passes and 3.0 does not.
int64_t Count(const Json& j, const char* what) {
  if (j.is_number_unsigned()) {
    uint64_t v = j.get<uint64_t>();
    // The JSON library keeps large positive integers as unsigned. Without this test
    // 9223372036854775808 would turn negative in the cast and get past the caller's upper limits.
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      Refuse(std::string(what) + " is too large");
    return static_cast<int64_t>(v);
  }
  if (!j.is_number_integer()) Refuse(std::string(what) + " must be a whole number, got " + QuoteJson(j));
  int64_t v = j.get<int64_t>();
  if (v < 0) Refuse(std::string(what) + " must not be negative, got " + QuoteJson(j));
  return v;
}

// An empty text is refused along with the wrong types, so the paths, keys and file names read
// through here have at least one character.
std::string Text(const Json& j, const char* what) {
  if (!j.is_string() || j.get<std::string>().empty())
    Refuse(std::string(what) + " must be a non-empty text, got " + QuoteJson(j));
  return j.get<std::string>();
}

Vector2 Point(const Json& j, const char* what) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    Refuse(std::string(what) + " must be a list of two numbers [x, y], got " + QuoteJson(j));
  // A point beyond a float's range is refused as a file's number is; the input layer clamps the rest.
  try {
    // FloatOf reports a bad number as SettingError. It is turned into a StepError here because
    // ParseScript catches no other type, and the message would otherwise lose its step index.
    return {FloatOf(j[0]), FloatOf(j[1])};
  } catch (const SettingError&) {
    Refuse(std::string(what) + " is out of range: " + QuoteJson(j));
  }
}

// Each condition form is told by one member of its own; every member of a form is required.
void CheckMembers(const Json& j, std::initializer_list<std::string_view> members) {
  // Unknown members are looked for before missing ones, so a misspelt name is reported as such and
  // not as the absence of the right one.
  for (const auto& [key, value] : j.items())
    if (std::find(members.begin(), members.end(), key) == members.end())
      Refuse("unknown member \"" + key + "\" of the condition");
  for (std::string_view required : members)
    if (!j.contains(required)) Refuse("the condition needs \"" + std::string(required) + "\"");
}

// Picks the condition form by its telling member, tried in the order store, scene, active, and
// treats the rest as a field condition. CheckMembers then refuses mixtures: {"store": "coins",
// "path": "A", "equals": 5} is taken as a store condition and fails on "path".
void ParseUntil(const Json& j, ScriptStep& s) {
  if (!j.is_object())
    Refuse(
        "must be an object: {\"path\", \"component\", \"field\", \"equals\"}, {\"store\", \"equals\"}, "
        "{\"path\", \"active\"} or {\"scene\"}, got " +
        QuoteJson(j));
  using C = ScriptStep::Condition;
  if (j.contains("store")) {
    s.condition = C::Store;
    CheckMembers(j, {"store", "equals"});
    s.path = Text(j["store"], "\"store\"");
    // Kept as raw JSON of whatever type, since DumpedValuesMatch compares it with the dumped form
    // of the value. A null here matches a key that is not stored.
    s.equals = j["equals"];
    return;
  }
  if (j.contains("scene")) {
    s.condition = C::Scene;
    CheckMembers(j, {"scene"});
    int64_t index = Count(j["scene"], "\"scene\"");
    // Count allows 64 bits, so the range is tested before the narrowing cast; otherwise a huge
    // index could wrap round to a valid scene.
    if (index > std::numeric_limits<int>::max()) Refuse("\"scene\" is too large");
    s.scene = static_cast<int>(index);
    return;
  }
  if (j.contains("active")) {
    s.condition = C::Active;
    CheckMembers(j, {"path", "active"});
    s.path = Text(j["path"], "\"path\"");
    if (!j["active"].is_boolean()) Refuse("\"active\" must be true or false, got " + QuoteJson(j["active"]));
    s.active = j["active"].get<bool>();
    return;
  }
  // The fallback form. An empty object ends up here too and is refused for its missing "path".
  s.condition = C::Field;
  CheckMembers(j, {"path", "component", "field", "equals"});
  s.path = Text(j["path"], "\"path\"");
  s.component = Text(j["component"], "\"component\"");
  s.field = Text(j["field"], "\"field\"");
  s.equals = j["equals"];
  // Names are checked now: a misspelt one would otherwise only show as a wait that never ends.
  const ComponentType* type = ComponentRegistry::Find(s.component);
  // The lookup needs the component types to be registered already, which RunGame does before it
  // loads the script. ConditionMet later looks the field up by the same name without testing the
  // result.
  if (!type) Refuse("unknown component type \"" + s.component + "\"");
  if (!type->FindField(s.field)) Refuse(s.component + " has no setting \"" + s.field + "\"");
}

// Works in three stages: find the one member that names the kind, refuse members that kind does
// not take, then convert the value. The kind's name goes out through kindName as soon as it is
// known, so the caller can use it even when a later stage throws.
ScriptStep ParseStep(const Json& j, std::string& kindName) {
  if (!j.is_object()) Refuse("a step must be a JSON object, got " + QuoteJson(j));
  const KindEntry* kind = nullptr;
  for (const auto& k : kKinds) {
    if (!j.contains(k.key)) continue;
    // Keys are tried in table order, not in the order of the file, so {"click": "A", "frames": 2}
    // is reported as "frames" and "click".
    if (kind) Refuse(std::string("one step has two kinds, \"") + kind->key + "\" and \"" + k.key + "\"");
    kind = &k;
  }
  if (!kind) {
    // An empty object has no first member to read, so it is told apart before begin() is used.
    std::string first = j.empty() ? std::string("nothing") : "\"" + j.begin().key() + "\"";
    Refuse("no known step kind (found " + first + ")");
  }
  kindName = kind->key;
  ScriptStep s;
  s.kind = kind->kind;
  for (const auto& [key, value] : j.items()) {
    // Optional members are tied to their kinds. A misspelt "max_frame" is therefore refused
    // instead of quietly leaving the default wait of 600 frames in force.
    bool allowed = key == kind->key || (key == "space" && IsPointerKind(s.kind)) ||
                   (key == "max_frames" && s.kind == ScriptStep::Kind::Until) ||
                   (key == "value" && s.kind == ScriptStep::Kind::StoreSet);
    if (!allowed) Refuse("unknown member \"" + key + "\" of this step");
  }
  // Indexing a const JSON object requires the key to exist; the search above has established that
  // with contains().
  const Json& v = j[kind->key];
  switch (s.kind) {
    case ScriptStep::Kind::Frames:
      s.frames = Count(v, "the frame count");
      break;
    case ScriptStep::Kind::PointerDown:
    case ScriptStep::Kind::PointerMove:
      // A press or a move needs a point, so unlike a release these two kinds have no form without
      // one.
      s.point = Point(v, "the point");
      s.hasPoint = true;
      break;
    case ScriptStep::Kind::PointerUp:
      // Released where the pointer is, unless the step moves it there first.
      if (v.is_array()) {
        s.point = Point(v, "the point");
        s.hasPoint = true;
      } else if (v != Json(true)) {
        // Comparing with a JSON true refuses false as well, which would otherwise read as a
        // release that is not wanted.
        Refuse("must be true or a point [x, y], got " + QuoteJson(v));
      }
      break;
    case ScriptStep::Kind::Click:
      s.path = Text(v, "the object path");
      break;
    case ScriptStep::Kind::Key:
      // Named as the step names it; the back button is the one key the game reads.
      if (v != Json("escape")) Refuse("the key must be \"escape\", got " + QuoteJson(v));
      s.key = KeyCode::Escape;
      break;
    case ScriptStep::Kind::LoadScene: {
      int64_t index = Count(v, "the build index");
      // Only the fit into an int is tested here. Whether the scene exists depends on the loaded
      // project, so RunStep compares the index with the scene count.
      if (index > std::numeric_limits<int>::max()) Refuse("the build index is too large");
      s.scene = static_cast<int>(index);
      break;
    }
    case ScriptStep::Kind::Until:
      ParseUntil(v, s);
      // A "max_frames" of 0 is allowed: RunUntil then tests the condition once and runs no frame.
      s.frames = j.contains("max_frames") ? Count(j["max_frames"], "\"max_frames\"") : kDefaultUntilFrames;
      break;
    case ScriptStep::Kind::ClockOffset:
      if (!v.is_number()) Refuse("the offset must be a number of seconds, got " + QuoteJson(v));
      // Negative and fractional offsets are both accepted, so the clock can be moved either way.
      s.seconds = v.get<double>();
      break;
    case ScriptStep::Kind::Seed: {
      int64_t seed = Count(v, "the seed");
      // The generator's state takes a 32-bit seed. A larger value would be cut down by the cast,
      // and two different seeds in scripts could then give the same run.
      if (seed > std::numeric_limits<uint32_t>::max()) Refuse("the seed must fit in 32 bits");
      s.seed = static_cast<uint32_t>(seed);
      break;
    }
    case ScriptStep::Kind::StoreSet: {
      // Puts a player's progress in place before a scene starts (a pass nearly done, say). The
      // value's JSON type picks the stored type, as the dump shows it.
      s.path = Text(v, "the store key");
      // Tested before the indexing below, which on a const object may not be given an absent key.
      if (!j.contains("value")) Refuse("needs a \"value\"");
      const Json& value = j["value"];
      if (value.is_number_integer()) {
        // Unsigned and signed values are compared in their own types, so neither test can wrap.
        // 2147483647 passes and 2147483648 is refused, which lets RunStep read the value as an int
        // without a check of its own.
        if (value.is_number_unsigned() ? value.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                                       : value.get<int64_t>() < std::numeric_limits<int>::min() ||
                                             value.get<int64_t>() > std::numeric_limits<int>::max())
          Refuse("the value does not fit a stored whole number: " + QuoteJson(value));
      } else if (value.is_number_float()) {
        try {
          // Called just for the exception it throws when the number is out of range; the result is
          // dropped.
          FloatOf(value);
        } catch (const SettingError&) {
          Refuse("the value is out of a float's range: " + QuoteJson(value));
        }
      } else if (!value.is_string()) {
        Refuse("the value must be a number or a text, got " + QuoteJson(value));
      }
      // Left as JSON so that its type still picks the stored type when the step runs: 5 is stored
      // as an int, 5.0 as a float and "5" as a text.
      s.equals = value;
      break;
    }
    case ScriptStep::Kind::Dump:
      s.file = Text(v, "the dump file");
      break;
    case ScriptStep::Kind::Screenshot:
      s.file = Text(v, "the screenshot file");
      break;
    case ScriptStep::Kind::Quit:
      if (v != Json(true)) Refuse("must be true, got " + QuoteJson(v));
      break;
  }
  // The member check above has already limited "space" to pointer steps. On a release without a
  // point it has no effect, because FeedPointer converts a point only when the step has one.
  if (j.contains("space")) {
    const Json& space = j["space"];
    if (space == "screen") {
      s.worldSpace = false;
    } else if (space != "world") {
      Refuse("\"space\" must be \"world\" or \"screen\", got " + QuoteJson(space));
    }
  }
  return s;
}

// With an error code the comparison gives false on failure, so a file that does not exist yet
// counts as different. Links to the same file count as equal.
bool FilesEquivalent(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

namespace {

// Files the game keeps in its data folder, each with the names it may take beside it: the store's
// -wal, -shm and -journal files and its set-aside damaged copies, a rotated log's ".1".
bool IsDataFileName(const std::string& name) {
  // A prefix match, so "goo.log.1" and "prefs.sqlite-wal" are covered, and so is a longer name
  // such as "goo.log-copy.txt".
  for (std::string_view kept :
       {std::string_view("prefs.sqlite"), std::string_view("goo.log"), Analytics::kFileName,
        Analytics::kProgressionFileName, Analytics::kCustomFileName})
    if (name.starts_with(kept)) return true;
  return false;
}

// Where a write to `file` lands: links followed, even one whose target does not exist yet.
fs::path WriteDestination(fs::path file) {
  std::error_code ec;
  // The limit of 16 hops ends the walk when links point at each other in a circle. An error while
  // reading a link ends it too, with the last path reached.
  for (int hops = 0; hops < 16 && fs::is_symlink(fs::symlink_status(file, ec)); ++hops) {
    fs::path to = fs::read_symlink(file, ec);
    if (ec) break;
    // A relative link target counts from the folder the link is in: /tmp/out.json linked to
    // runs/a.json gives /tmp/runs/a.json.
    file = to.is_absolute() ? to : file.parent_path() / to;
  }
  // Resolves the part of the path that exists and keeps the rest, so a file still to be created
  // gets a full path. If that fails, the path is only made absolute and tidied of "." and "..".
  fs::path resolved = fs::weakly_canonical(file, ec);
  return ec ? fs::absolute(file, ec).lexically_normal() : resolved;
}

}  // namespace

// Decides whether a run may write to a path, without creating or opening anything. It tests in
// turn that the folder exists, that the path is not itself a folder, and that it is not one of the
// files kept in the data folder. The error text is set when the answer is no.
bool CheckOutputFile(const fs::path& target, const fs::path& dataDir, std::string& error) {
  std::error_code ec;
  fs::path destination = WriteDestination(target);
  fs::path folder = destination.parent_path();
  if (!fs::is_directory(folder, ec)) {
    error = "cannot write " + target.string() + ": the folder " + folder.string() + " does not exist";
    return false;
  }
  if (fs::is_directory(destination, ec)) {
    error = "cannot write " + target.string() + ": it is a folder";
    return false;
  }
  auto refuse = [&](const std::string& kept) {
    error = "refusing to write " + target.string() + ": it is the game's own " + kept +
            " in the data folder, which the run must not replace";
    return false;
  };
  fs::path data = fs::weakly_canonical(dataDir, ec);
  // Both sides have had links resolved, so the folders can be compared as paths. The test goes by
  // name alone and so also guards a kept file that does not exist yet.
  if (!ec && folder == data && IsDataFileName(destination.filename().string()))
    return refuse(destination.filename().string());
  // A hard link, or the data folder reached by another way, still names the same file.
  if (fs::exists(destination, ec)) {
    // A data folder that cannot be opened, or is not there yet, gives an empty listing, so there
    // is nothing for the output to collide with.
    for (const auto& entry : fs::directory_iterator(dataDir, ec)) {
      std::string name = entry.path().filename().string();
      if (IsDataFileName(name) && fs::equivalent(entry.path(), destination, ec)) return refuse(name);
    }
  }
  return true;
}

// Gives the key a script uses for this kind, or "?" for a kind that has no row in the table.
const char* StepKindName(ScriptStep::Kind kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return k.key;
  return "?";
}

// All or nothing: the first bad step ends the parse and no partial script is returned. An empty
// list is a valid script, one that finishes without running a frame.
std::optional<Script> ParseScript(const Json& steps, std::string& error) {
  if (!steps.is_array()) {
    error = "a script must be a JSON list of steps";
    return std::nullopt;
  }
  Script script;
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string kindName;
    try {
      script.push_back(ParseStep(steps[i], kindName));
    } catch (const StepError& e) {
      // Reads like "script step 2 (frames): the frame count must not be negative, got -1". The
      // part in brackets is left out when the step failed before its kind was known.
      error = "script step " + std::to_string(i) + (kindName.empty() ? "" : " (" + kindName + ")") + ": " +
              e.what;
      return std::nullopt;
    }
  }
  return script;
}

// Reads the file under the size limit meant for scripts. An error from reading is passed on as it
// is, while one from parsing gets the file's name put in front.
std::optional<Script> LoadScriptFile(const fs::path& file, std::string& error) {
  Json j;
  JsonLimits limits;
  limits.maxBytes = JsonLimits::kScriptBytes;
  if (!SceneLoader::ReadJson(file, "script " + file.string(), j, error, limits)) return std::nullopt;
  auto script = ParseScript(j, error);
  if (!script) error = file.string() + ": " + error;
  return script;
}

// Compares by value and not by JSON type, so 3 matches 3.0. Numbers may differ by less than 1e-6:
// a float field set to 0.1 dumps as about 0.1000000015 and still matches 0.1. The tolerance is
// absolute and applies at every depth of a nested value.
bool DumpedValuesMatch(const Json& actual, const Json& wanted) {
  if (actual.is_number() && wanted.is_number())
    return actual == wanted || std::abs(actual.get<double>() - wanted.get<double>()) < 1e-6;
  if (actual.is_array() && wanted.is_array()) {
    if (actual.size() != wanted.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i)
      if (!DumpedValuesMatch(actual[i], wanted[i])) return false;
    return true;
  }
  if (actual.is_object() && wanted.is_object()) {
    // With equal sizes, finding each wanted key in the actual object also proves that the actual
    // one has no extra keys.
    if (actual.size() != wanted.size()) return false;
    for (const auto& [key, value] : wanted.items()) {
      auto it = actual.find(key);
      if (it == actual.end() || !DumpedValuesMatch(*it, value)) return false;
    }
    return true;
  }
  // Texts, booleans, nulls and values of unlike types come here and need exact equality.
  return actual == wanted;
}

// ---- frames and steps ----------------------------------------------------------------------------

FrameRunner::FrameRunner(Engine& engine, KeyValueStore* store, Options options)
    : engine_(engine), store_(store), options_(options) {}

// The same two tests as MayRunFrame, but const and without recording a reason. A change to one
// must be made in the other.
bool FrameRunner::CanRunFrame() const {
  return !(options_.maxFrames && framesRun_ >= *options_.maxFrames) && !Application::QuitRequested();
}

// Says whether one more frame may run and, if not, leaves the reason in stopReason_ for
// RunScript's message. The limit is tested first, so it is the reason given when a quit was asked
// for as well. A limit of 0 allows no frame at all.
bool FrameRunner::MayRunFrame() {
  if (options_.maxFrames && framesRun_ >= *options_.maxFrames) {
    stopReason_ = "the frame limit of " + std::to_string(*options_.maxFrames) + " frames was reached";
    return false;
  }
  if (Application::QuitRequested()) {
    std::string asked = options_.quitReason ? options_.quitReason() : std::string();
    // The most specific reason wins: a text from the quitReason hook, then a closed window, and
    // failing both, the game itself.
    stopReason_ = !asked.empty() ? asked : windowClosed_ ? "the window was closed" : "the game asked to quit";
    return false;
  }
  return true;
}

bool FrameRunner::LookAtWindow() {
  if (!options_.beforeFrame || options_.beforeFrame()) return true;
  windowClosed_ = true;
  Application::Quit();
  return false;
}

bool FrameRunner::paused() const {
  return engine_.applicationPaused();
}

void FrameRunner::Pause(bool paused) {
  if (paused == engine_.applicationPaused()) return;
  engine_.ApplicationPause(paused);
  // Measured from the resume, the first frame would carry the whole time away into play.
  if (!paused) lastFrame_ = {};
}

bool FrameRunner::Frame() {
  if (!MayRunFrame()) return false;
  if (!LookAtWindow()) return MayRunFrame();
  // The wait keeps looking at the window, whose events bring the resume (or a close). A host that
  // paces frames itself must never be held, so it just gets no frame.
  while (paused()) {
    if (!options_.pace) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!MayRunFrame()) return false;
    if (!LookAtWindow()) return MayRunFrame();
  }
  double dt = options_.frameDt.value_or(kFramePeriod);
  if (options_.realTime) {
    using Clock = std::chrono::steady_clock;
    auto now = Clock::now();
    if (lastFrame_ != Clock::time_point{}) {
      // Paced from the previous frame's start, so time spent in a frame is not added to the wait.
      auto due = lastFrame_ +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFramePeriod));
      if (options_.pace && now < due) {
        std::this_thread::sleep_until(due);
        now = Clock::now();
      }
      if (!options_.frameDt) dt = std::chrono::duration<double>(now - lastFrame_).count();
    }
    lastFrame_ = now;
  }
  if (TimingTrace::enabled()) {
    const int64_t swapsBefore = engine_.sceneSwaps();
    auto start = std::chrono::steady_clock::now();
    engine_.Frame(dt);
    float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    bool swapped = engine_.sceneSwaps() != swapsBefore;
    if (!swapped && !skipNextFrame_) frameMs_.emplace_back(ms, framesRun_);
    skipNextFrame_ = swapped;
  } else {
    engine_.Frame(dt);
  }
  ++framesRun_;
  return true;
}

// Logs one summary line from the times Frame collected. It says nothing when tracing is off or no
// frame qualified, which also guarantees that the sorted list below has a last element.
void FrameRunner::ReportFrameTimes() const {
  if (!TimingTrace::enabled() || frameMs_.empty()) return;
  std::vector<std::pair<float, int64_t>> sorted = frameMs_;
  // Pairs sort by time and then by frame number, so among equally slow frames the latest is
  // reported as the worst.
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) {
    // Takes the sample at position q times the count, rounded down and held to the last index.
    // With 10 samples the median is index 5 and p99 is index 9.
    return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))].first;
  };
  char line[200];
  std::snprintf(line, sizeof line,
                "timing: frames %zu (play), median %.3f ms, p99 %.3f ms, worst %.3f ms at frame %lld",
                sorted.size(), at(0.5), at(0.99), sorted.back().first,
                static_cast<long long>(sorted.back().second));
  Log::Info(line);
}

void FrameRunner::RunFree() {
  while (Frame()) {
  }
}

FrameRunner::Outcome FrameRunner::RunScript(const Script& script, std::string& error) {
  StartScript(script);
  for (;;) {
    switch (Advance()) {
      case Progress::Running:
        break;
      case Progress::Waiting:
        // Only live input waits; its events come through the window, which each call looks at.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        break;
      case Progress::Done:
        error = scriptError_;
        return outcome_;
    }
  }
}

void FrameRunner::StartScript(const Script& script) {
  script_ = &script;
  stepIndex_ = 0;
  stepFrames_ = 0;
  live_ = Live{};
  outcome_ = Outcome::Finished;
  scriptError_.clear();
}

FrameRunner::StepResult FrameRunner::EndScript(Outcome outcome, std::string error) {
  outcome_ = outcome;
  scriptError_ = std::move(error);
  script_ = nullptr;
  return StepResult::Quit;
}

FrameRunner::Progress FrameRunner::Advance() {
  // Frame would run nothing, and a step must not count that as its frame.
  if (script_ && paused() && !options_.pace) return Progress::Waiting;
  while (script_) {
    if (stepIndex_ >= script_->size()) {
      EndScript(Outcome::Finished, {});
      break;
    }
    const ScriptStep& step = (*script_)[stepIndex_];
    std::string what;
    switch (AdvanceStep(step, what)) {
      case StepResult::Next:
        ++stepIndex_;
        stepFrames_ = 0;
        live_ = Live{};
        continue;
      case StepResult::Frame:
        return Progress::Running;
      case StepResult::Wait:
        return Progress::Waiting;
      case StepResult::Quit:
        EndScript(Outcome::Finished, {});
        break;
      case StepResult::Stopped:
        EndScript(Outcome::Stopped, "script stopped at step " + std::to_string(stepIndex_) + " (" +
                                        StepKindName(step.kind) + ") of " + std::to_string(script_->size()) +
                                        " after " + std::to_string(framesRun_) + " frames: " + stopReason_);
        break;
      case StepResult::Failed:
        EndScript(Outcome::Failed, "script step " + std::to_string(stepIndex_) + " (" +
                                       StepKindName(step.kind) + "): " + what);
        break;
    }
  }
  return Progress::Done;
}

FrameRunner::StepResult FrameRunner::AdvanceStep(const ScriptStep& step, std::string& error) {
  using Kind = ScriptStep::Kind;
  // Steps that act once and then run one frame: the frame has run when stepFrames_ is 1.
  auto actThenFrame = [&](auto&& act) {
    if (stepFrames_ > 0) return StepResult::Next;
    // Input with no frame left to sample it would be half done, so it is left undone.
    if (!MayRunFrame()) return StepResult::Stopped;
    if (!act()) return StepResult::Failed;
    if (!Frame()) return StepResult::Stopped;
    ++stepFrames_;
    return StepResult::Frame;
  };
  switch (step.kind) {
    case Kind::Frames:
      if (stepFrames_ >= step.frames) return StepResult::Next;
      if (!Frame()) return StepResult::Stopped;
      ++stepFrames_;
      return StepResult::Frame;
    case Kind::PointerDown:
    case Kind::PointerMove:
    case Kind::PointerUp:
      if (options_.liveInput) return AwaitLiveInput(step, error);
      return actThenFrame([&] { return FeedPointer(step, error); });
    case Kind::Click: {
      // A live click is a tap, a press and a release, each with its frame; its checks were made
      // before the press.
      if (options_.liveInput && stepFrames_ > 0) return AwaitLiveInput(step, error);
      if (stepFrames_ > 0) return StepResult::Next;
      if (!MayRunFrame()) return StepResult::Stopped;
      GameObject* o = engine_.FindByPath(step.path);
      if (!o) {
        error = "no object '" + step.path + "' to click";
        return StepResult::Failed;
      }
      // A player cannot press what is not shown, so neither may a script.
      if (!o->activeInHierarchy()) {
        error = "'" + step.path + "' is not active, so it cannot be clicked";
        return StepResult::Failed;
      }
      auto* target = o->GetComponent<Clickable>();
      if (!target) {
        error = "'" + step.path + "' has no clickable component";
        return StepResult::Failed;
      }
      if (std::string reason; !target->CanClick(reason)) {
        error = "'" + step.path + "' cannot be clicked: " + reason;
        return StepResult::Failed;
      }
      if (options_.liveInput) return AwaitLiveInput(step, error);
      return actThenFrame([&] {
        target->Click();
        return true;
      });
    }
    case Kind::Key:
      return actThenFrame([&] {
        Keyboard::Instance().Press(step.key);
        return true;
      });
    case Kind::LoadScene: {
      if (stepFrames_ > 0) {
        if (engine_.activeScene().buildIndex != step.scene) {
          error = "scene " + std::to_string(step.scene) + " was not loaded: " + engine_.lastSceneError();
          return StepResult::Failed;
        }
        return StepResult::Next;
      }
      return actThenFrame([&] {
        if (step.scene >= engine_.sceneCount()) {
          error = "no scene with build index " + std::to_string(step.scene) + " (the build list has " +
                  std::to_string(engine_.sceneCount()) + ")";
          return false;
        }
        // Asked for as the game asks, so the swap comes at the end of the frame the step runs.
        engine_.RequestLoadScene(step.scene);
        return true;
      });
    }
    case Kind::Until:
      return AdvanceUntil(step, error);
    case Kind::ClockOffset:
      DateTime::SetClockOffsetSeconds(step.seconds);
      return StepResult::Next;
    case Kind::Seed:
      // A level reached through other scenes meets a random sequence those scenes have moved on;
      // reseeding before its start lets one solution script serve however the level was reached.
      Random::InitState(step.seed);
      return StepResult::Next;
    case Kind::StoreSet: {
      bool ok = false;
      if (!store_) {
        error = "no store is open";
        return StepResult::Failed;
      }
      if (step.equals.is_number_integer())
        ok = store_->SetInt(step.path, step.equals.get<int>());
      else if (step.equals.is_number_float())
        ok = store_->SetFloat(step.path, step.equals.get<float>());
      else
        ok = store_->SetString(step.path, step.equals.get<std::string>());
      if (!ok) error = "the store did not take \"" + step.path + "\"";
      return ok ? StepResult::Next : StepResult::Failed;
    }
    case Kind::Dump:
      return WriteStateDump(step.file, BuildStateDump(engine_, store_), error) ? StepResult::Next
                                                                               : StepResult::Failed;
    case Kind::Screenshot:
      if (!options_.screenshot) {
        error = "no drawing backend runs, so there is nothing to take a picture of";
        return StepResult::Failed;
      }
      if (!options_.screenshot(step.file)) {
        error = "the screenshot " + step.file.string() + " could not be written";
        return StepResult::Failed;
      }
      return StepResult::Next;
    case Kind::Quit:
      return StepResult::Quit;
  }
  return StepResult::Failed;
}

namespace {

// A stored value as the dump writes it; an absent key reads as null.
Json StoredValue(const KeyValueStore* store, const std::string& key) {
  // Searches the full list of entries, because the key's type is not known beforehand and each
  // entry carries its own. Without a store, a key reads as absent.
  if (!store) return nullptr;
  for (const auto& e : store->All()) {
    if (e.key != key) continue;
    switch (e.type) {
      case KeyValueStore::Entry::Type::Int:
        return e.intValue;
      case KeyValueStore::Entry::Type::Float:
        return e.floatValue;
      case KeyValueStore::Entry::Type::String:
        return e.stringValue;
    }
  }
  return nullptr;
}

}  // namespace

// Evaluates a condition once and changes nothing in the game. It also describes the current value
// in seen, met or not, as a fragment beginning with a space or a colon that RunUntil joins to its
// subject: "store key "coins"" plus " was 3".
bool FrameRunner::ConditionMet(const ScriptStep& step, std::string& seen) const {
  using C = ScriptStep::Condition;
  switch (step.condition) {
    case C::Store: {
      Json value = StoredValue(store_, step.path);
      seen = value.is_null() ? std::string(" is not stored") : " was " + QuoteJson(value);
      return DumpedValuesMatch(value, step.equals);
    }
    case C::Active: {
      // A missing object is not shown, so it counts as inactive.
      GameObject* o = engine_.FindByPath(step.path);
      bool active = o && o->activeInHierarchy();
      seen = !o ? std::string(" does not exist") : active ? " was active" : " was inactive";
      // Waiting for "active": false is therefore also met by an object that has been destroyed or
      // was never created.
      return active == step.active;
    }
    case C::Scene: {
      const Scene& scene = engine_.activeScene();
      seen =
          " was " + std::to_string(scene.buildIndex) + (scene.name.empty() ? "" : " \"" + scene.name + "\"");
      return scene.buildIndex == step.scene;
    }
    // The field form is handled below, after the switch, where it can leave early for a missing
    // object or component.
    case C::Field:
      break;
  }
  GameObject* o = engine_.FindByPath(step.path);
  Component* c = o ? o->GetComponent(step.component) : nullptr;
  if (!o) {
    seen = ": no such object";
    return false;
  }
  if (!c) {
    seen = ": the object has no " + step.component + " component";
    return false;
  }
  const FieldInfo* field = c->type()->FindField(step.field);
  // Uses the field's own dump function, so the script compares against the same form of the value
  // that a state dump would show.
  Json value = field->dump(c->type()->constSelf(c));
  seen = " was " + QuoteJson(value);
  return DumpedValuesMatch(value, step.equals);
}

FrameRunner::StepResult FrameRunner::AdvanceUntil(const ScriptStep& step, std::string& error) {
  std::string seen;
  if (ConditionMet(step, seen)) return StepResult::Next;
  if (stepFrames_ >= step.frames) {
    switch (step.condition) {
      case ScriptStep::Condition::Store:
        error = "store key \"" + step.path + "\"" + seen + ", wanted " + QuoteJson(step.equals);
        break;
      case ScriptStep::Condition::Active:
        error = "'" + step.path + "'" + seen + ", wanted " + (step.active ? "active" : "inactive");
        break;
      case ScriptStep::Condition::Scene:
        error = "the active scene" + seen + ", wanted " + std::to_string(step.scene);
        break;
      case ScriptStep::Condition::Field:
        error = step.component + "." + step.field + " on '" + step.path + "'" + seen + ", wanted " +
                QuoteJson(step.equals);
        break;
    }
    error += " after " + std::to_string(stepFrames_) + " frames";
    return StepResult::Failed;
  }
  if (!Frame()) return StepResult::Stopped;
  ++stepFrames_;
  return StepResult::Frame;
}

bool FrameRunner::StepPoint(const ScriptStep& step, Vector2& screen, std::string& error) const {
  // Every pointer step runs a frame, so the sampled position is the last one fed.
  screen = Pointer::Instance().position();
  if (!step.hasPoint) return true;
  screen = step.point;
  if (!step.worldSpace) return true;
  Camera* camera = Camera::main();
  if (!camera) {
    error = "no main camera (an active object tagged MainCamera with a Camera) to place the world point " +
            QuoteJson(Json::array({step.point.x, step.point.y})) + "; give \"space\": \"screen\" for pixels";
    return false;
  }
  Vector3 s = camera->WorldToScreenPoint(Vector3(step.point.x, step.point.y, 0));
  screen = {s.x, s.y};
  return true;
}

bool FrameRunner::FeedPointer(const ScriptStep& step, std::string& error) {
  Vector2 screen;
  if (!StepPoint(step, screen, error)) return false;
  Pointer& p = Pointer::Instance();
  switch (step.kind) {
    case ScriptStep::Kind::PointerDown:
      p.Press(0, screen);
      break;
    case ScriptStep::Kind::PointerMove:
      p.MoveTo(screen);
      break;
    default:
      p.Release(0, screen);
      break;
  }
  return true;
}

FrameRunner::StepResult FrameRunner::AwaitLiveInput(const ScriptStep& step, std::string& error) {
  using Kind = LiveInputRequest::Kind;
  Pointer& p = Pointer::Instance();
  // A click is a tap: a press on the object's middle, then its release.
  const bool tap = step.kind == ScriptStep::Kind::Click;
  if (live_.phase >= (tap ? 2 : 1)) return StepResult::Next;
  if (!MayRunFrame()) return StepResult::Stopped;
  Kind kind = tap                                          ? (live_.phase == 0 ? Kind::Down : Kind::Up)
              : step.kind == ScriptStep::Kind::PointerDown ? Kind::Down
              : step.kind == ScriptStep::Kind::PointerMove ? Kind::Move
                                                           : Kind::Up;
  if (!live_.asked) {
    Vector2 point;
    if (tap) {
      auto* rect = engine_.FindByPath(step.path)->GetComponent<RectTransform>();
      if (!rect) {
        error = "'" + step.path + "' has no place on the screen to tap";
        return StepResult::Failed;
      }
      ScreenRect r = rect->GetScreenRect();
      point = {r.x + r.width / 2, r.y + r.height / 2};
    } else if (!StepPoint(step, point, error)) {
      return StepResult::Failed;
    }
    live_.asked = true;
    live_.point = point;
    live_.eventsBefore = p.rawEvents();
    if (options_.askForInput)
      options_.askForInput({kind, point, stepIndex_, tap ? step.path : std::string()});
  }
  // The window's events are where the input arrives.
  if (!LookAtWindow()) return StepResult::Stopped;
  bool arrived = kind == Kind::Down ? p.pendingDown(0)
                 : kind == Kind::Up ? p.pendingUp(0)
                                    : p.rawEvents() != live_.eventsBefore && p.pendingHeld(0);
  if (!arrived) return StepResult::Wait;
  // A tolerance of a few pixels takes a touch's rounding to whole page pixels; a touch mapped
  // wrongly (flipped, scaled by the pixel ratio twice, offset by the page) lands far off.
  const float tolerance = std::max(4.0f, static_cast<float>(Screen::height()) / 200);
  Vector2 at = p.pendingPosition();
  const bool off = Vector2::Distance(at, live_.point) > tolerance;
  // A hand's drag passes other points on its way; it has a few seconds to get there.
  if (off && kind == Kind::Move) {
    const auto now = std::chrono::steady_clock::now();
    if (!live_.offSince) live_.offSince = now;
    if (now - *live_.offSince < std::chrono::seconds(kLiveMoveSeconds)) return StepResult::Wait;
  }
  if (off) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the input arrived at (%.1f, %.1f), %.1f pixels from (%.1f, %.1f) where it was asked for",
                  static_cast<double>(at.x), static_cast<double>(at.y),
                  static_cast<double>(Vector2::Distance(at, live_.point)), static_cast<double>(live_.point.x),
                  static_cast<double>(live_.point.y));
    error = text;
    return StepResult::Failed;
  }
  if (!Frame()) return StepResult::Stopped;
  ++stepFrames_;
  ++live_.phase;
  live_.asked = false;
  live_.offSince.reset();
  return StepResult::Frame;
}

// ---- the command line ----------------------------------------------------------------------------

namespace {

// A positive number of seconds, or a fraction of two ("1/60" is the headless frame time to the last
// bit, which no short decimal is: 0.0166667 plays a level differently).
bool ParseSeconds(const std::string& text, double& out) {
  const size_t slash = text.find('/');
  double value = 0;
  if (slash == std::string::npos) {
    if (!ParseNumber(text, value)) return false;
  } else {
    double numerator = 0, denominator = 0;
    if (!ParseNumber(text.substr(0, slash), numerator) || !ParseNumber(text.substr(slash + 1), denominator) ||
        !(denominator > 0))
      return false;
    value = numerator / denominator;
  }
  if (!std::isfinite(value) || value <= 0) return false;
  out = value;
  return true;
}

}  // namespace

std::string UsageText() {
  return "usage: goo [options]\n"
         "  --headless            no window and no sound; frames run back to back at --frame-dt\n"
         "  --content DIR         the content folder (project.json and scenes)\n"
         "  --data-dir DIR        where prefs.sqlite, goo.log and the analytics files live\n"
         "  --seed N              random seed (5489 with a fixed frame time, from the clock otherwise)\n"
         "  --frame-dt S          seconds per frame, a number or a fraction such as 1/60 (1/60 headless;\n"
         "                        measured otherwise); a window then shows the 720x1280 headless surface\n"
         "  --scene N|FILE        start at this build index, or at a scene file of the content folder\n"
         "  --frames N            stop after N frames\n"
         "  --script FILE         run a JSON list of steps, one after another\n"
         "  --live-input          the script's pointer and click steps wait for a real press, move or\n"
         "                        release where they act (in a window), instead of making it\n"
         "  --dump FILE           write the state of the run to FILE at its end\n"
         "  --screenshot FILE     write a PNG of the last frame to FILE at the end of the run\n"
         "  --dev                 development mode\n"
         "  --ads-standin FILE    the ad networks' stand-in settings (default: ads_standin.json in the\n"
         "                        data folder)\n"
         "  --platform P          android, ios or other (default)\n"
         "  --trace-timing        log \"timing: ...\" lines: engine ready, each scene swap and first frame,\n"
         "                        peak RSS at the end (milliseconds since the process started)\n"
         "  --validate [FILE...]  check the scenes and templates of the content folder (or only the\n"
         "                        given files; project.json stands for the build list) without running\n"
         "                        anything: one line a problem, exit code 1 when there are any\n"
         "  --help                this text\n"
         "script steps (failures name a step by its index, counted from 0):\n"
         "  {\"frames\": N}  {\"pointer_down\": [x, y]}  {\"pointer_move\": [x, y]}  {\"pointer_up\": true}\n"
         "  (pointer steps take \"space\": \"world\" (default) or \"screen\")\n"
         "  {\"click\": \"object/path\"}  {\"key\": \"escape\"}  {\"load_scene\": N}\n"
         "  {\"store_set\": KEY, \"value\": V}  {\"clock_offset_seconds\": S}  {\"dump\": FILE}  "
         "{\"screenshot\": FILE}  {\"quit\": true}\n"
         "  {\"until\": CONDITION, \"max_frames\": N}, CONDITION one of\n"
         "    {\"path\": P, \"component\": C, \"field\": F, \"equals\": V}  {\"store\": KEY, \"equals\": V}\n"
         "    {\"path\": P, \"active\": true|false}  {\"scene\": N}\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  // A flag that starts or shapes a run, which a check of the files would silently ignore.
  std::string runFlag;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag != "--validate" && flag != "--content" && flag != "--help" && runFlag.empty() &&
        flag.rfind("--", 0) == 0)
      runFlag = flag;
    std::string value;
    // A following flag is not taken as the value: "--content --headless" is a forgotten folder.
    auto take = [&]() {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = flag + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto bad = [&](const char* wanted) {
      error = flag + " must be " + wanted + ", got \"" + value + "\"";
      return false;
    };
    if (flag == "--validate") {
      out.validate = true;
      // The files follow it, up to the next flag.
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        if (args[i + 1].empty()) {
          error = "--validate was given an empty file name";
          return false;
        }
        out.validateFiles.emplace_back(args[++i]);
      }
    } else if (flag == "--headless") {
      out.headless = true;
    } else if (flag == "--dev") {
      out.dev = true;
    } else if (flag == "--trace-timing") {
      out.traceTiming = true;
    } else if (flag == "--live-input") {
      out.liveInput = true;
    } else if (flag == "--help") {
      out.help = true;
    } else if (flag == "--content" || flag == "--data-dir" || flag == "--script" || flag == "--dump" ||
               flag == "--screenshot" || flag == "--ads-standin") {
      if (!take()) return false;
      if (value.empty()) return bad("a path");
      auto& target = flag == "--content"       ? out.contentDir
                     : flag == "--data-dir"    ? out.dataDir
                     : flag == "--script"      ? out.script
                     : flag == "--dump"        ? out.dump
                     : flag == "--ads-standin" ? out.adsStandIn
                                               : out.screenshot;
      target = value;
    } else if (flag == "--seed") {
      uint32_t seed = 0;
      if (!take()) return false;
      if (!ParseNumber(value, seed)) return bad("a whole number from 0 to 4294967295");
      out.seed = seed;
    } else if (flag == "--frame-dt") {
      double dt = 0;
      if (!take()) return false;
      if (!ParseSeconds(value, dt)) return bad("a positive number of seconds or a fraction such as 1/60");
      out.frameDt = dt;
    } else if (flag == "--scene") {
      int scene = 0;
      if (!take()) return false;
      if (value.ends_with(".json")) {
        // A scene file outside the build list (demos, tools), relative to the content folder.
        out.sceneFile = value;
      } else {
        if (!ParseNumber(value, scene) || scene < 0) return bad("a build index (0 or more) or a scene file");
        out.scene = scene;
      }
    } else if (flag == "--frames") {
      int64_t frames = 0;
      if (!take()) return false;
      if (!ParseNumber(value, frames) || frames < 0) return bad("a frame count (0 or more)");
      out.frames = frames;
    } else if (flag == "--platform") {
      if (!take()) return false;
      if (value == "android") {
        out.platform = RuntimePlatform::Android;
      } else if (value == "ios") {
        out.platform = RuntimePlatform::IPhonePlayer;
      } else if (value == "other") {
        out.platform = RuntimePlatform::Other;
      } else {
        return bad("android, ios or other");
      }
    } else {
      error = "unknown option \"" + flag + "\"";
      return false;
    }
  }
  if (out.validate && !runFlag.empty()) {
    error = "--validate runs nothing and takes only --content, not " + runFlag;
    return false;
  }
  return true;
}

// Finds the content folder by its project.json, starting from the executable so that the working
// directory does not matter. For /opt/goo/bin/goo it tries /opt/goo/bin/content, /opt/goo/content
// and /opt/content. When none fits, or the link to the executable cannot be read, the folder set
// at build time is used.
fs::path DefaultContentDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path dir = exe.parent_path();
    for (const char* candidate : {"content", "../content", "../../content"}) {
      fs::path p = (dir / candidate).lexically_normal();
      if (fs::is_regular_file(p / "project.json", ec)) return p;
    }
  }
  return GOO_SOURCE_CONTENT_DIR;
}

// ---- the program ---------------------------------------------------------------------------------

namespace {

// Written by the signal handler and read by normal code, which is what this type and volatile are
// for. Zero means that no signal has come.
volatile std::sig_atomic_t quitSignal = 0;

// Runs at an arbitrary point of the program, so it leaves making the text to QuitSignalReason. The
// number is stored before the quit is asked for, so whoever sees the request also finds its
// reason.
extern "C" void OnQuitSignal(int signal) {
  quitSignal = signal;
  Application::Quit();
}

// An empty text means that no signal was involved, and MayRunFrame then falls back to its own
// reasons.
std::string QuitSignalReason() {
  switch (quitSignal) {
    case 0:
      return {};
    case SIGINT:
      return "SIGINT was received";
    case SIGTERM:
      return "SIGTERM was received";
    default:
      return "signal " + std::to_string(quitSignal) + " was received";
  }
}

// The flags stay zero, so the handler remains installed after the first signal: a second Ctrl-C
// asks to quit again and does not kill the process.
void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Folds the upper 32 bits of the clock into the lower ones before the cast drops them, so all bits
// of the time have a say in the seed.
uint32_t ClockSeed() {
  auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(ticks ^ (ticks >> 32));
}

// What the services hold for one run: the store outlives the engine, whose OnDestroy hooks may
// still write to it, and everything is handed back before the process ends.
class Services {
 public:
  // The log sink and the log file come before the store, so messages from opening the store reach
  // the log. A log file that cannot be opened is reported but does not stop the run.
  explicit Services(const fs::path& dataDir) {
    KeyValueStore::SetLogSink([](bool isError, const std::string& line) {
      if (isError) {
        Log::Error(line);
      } else {
        Log::Info(line);
      }
    });
    if (!Log::OpenFile(dataDir / "goo.log"))
      Log::Error("cannot open the log file " + (dataDir / "goo.log").string());
    store_ = KeyValueStore::Open(dataDir / "prefs.sqlite");
    PlayerPrefs::SetStore(store_.get());
    Analytics::Configure(dataDir / Analytics::kFileName);
  }
  // Takes things down in reverse. PlayerPrefs lets go of the store before it is freed, so no
  // dangling pointer is left, and the sink and log file stay until the store has closed so that
  // its last messages are kept.
  ~Services() {
    PlayerPrefs::SetStore(nullptr);
    store_.reset();
    KeyValueStore::SetLogSink(nullptr);
    Log::CloseFile();
  }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Lent, not given: the pointer is good only while this object lives. It can be null, and
  // FrameRunner tests for that.
  KeyValueStore* store() const { return store_.get(); }

 private:
  std::unique_ptr<KeyValueStore> store_;
};

// One run of the game: its services, drawing, sound, physics and engine, and the runner that drives
// them, from the first frame to the outputs of the last. It lives on the heap so that a host that
// calls it once a frame (a browser's animation frames) keeps it after main has returned. The
// members are in the order they are made; they are handed back the other way round, so the store
// outlives the engine, whose OnDestroy hooks may still write to it, and sound and physics outlive
// the components that use them.
bool FixedFrameTime(const CommandLine& cl) {
  return cl.headless || cl.frameDt.has_value();
}

class GameSession {
 public:
  // Null with `code` set when the run cannot start (the reason is logged or printed).
  static std::unique_ptr<GameSession> Start(const CommandLine& cl, std::optional<Script> script, int& code) {
    fs::path dataDir = cl.dataDir.value_or(Application::DefaultDataFolder());
    AppConfig app;
    app.developmentMode = cl.dev;
    app.platform = cl.platform;
    app.dataPath = dataDir;
    app.launchLinks = !cl.headless;
    app.headless = cl.headless;
    // A fixed frame time asks for a replay: everything the play depends on must then be the same in
    // a window as headless (the seed, the screen the pointer is mapped through, what stand-ins do).
    app.fixedFrameTime = FixedFrameTime(cl);
    if (cl.adsStandIn) app.adsStandInFile = *cl.adsStandIn;
    Application::ResetQuit();
    quitSignal = 0;
    // From the start, so a stop asked for while the game loads still ends it cleanly, store closed.
    InstallQuitSignals();
    Application::Configure(app);
    // Checked before the store opens, so a refused run leaves the data folder as it found it.
    std::string error;
    for (const auto& [flag, file] :
         {std::pair{"--dump", cl.dump}, std::pair{"--screenshot", cl.screenshot}}) {
      if (file && !CheckOutputFile(*file, dataDir, error)) {
        std::fprintf(stderr, "goo: %s %s\n", flag, error.c_str());
        code = 2;
        return nullptr;
      }
    }
    if (script) {
      for (size_t i = 0; i < script->size(); ++i) {
        const ScriptStep& step = (*script)[i];
        bool writes = step.kind == ScriptStep::Kind::Dump || step.kind == ScriptStep::Kind::Screenshot;
        if (writes && !CheckOutputFile(step.file, dataDir, error)) {
          std::fprintf(stderr, "goo: script step %zu (%s): %s\n", i, StepKindName(step.kind), error.c_str());
          code = 1;
          return nullptr;
        }
      }
    }
    std::unique_ptr<GameSession> session(new GameSession(cl, std::move(script), dataDir));
    code = session->Open();
    if (code != 0) return nullptr;
    return session;
  }

  // One frame (or, with live input, one look for the input a script step waits for); false once
  // the run is over.
  bool Tick() {
    if (!script_) return runner_->Frame();
    return runner_->Advance() != FrameRunner::Progress::Done;
  }

  void Pause(bool paused) {
    runner_->Pause(paused);
    audio_->SetPaused(paused);
  }

  // The outputs the command line asks for; the exit code.
  int Finish() {
    int code = 0;
    // A script cut short proves nothing about its last steps, so only one run to its end passes.
    if (script_ && runner_->outcome() != FrameRunner::Outcome::Finished) {
      Log::Error(runner_->scriptError());
      code = 1;
    }
    std::string error;
    if (cl_.screenshot && !runnerOptions_.screenshot(*cl_.screenshot)) {
      Log::Error("the screenshot " + cl_.screenshot->string() + " could not be written");
      code = 1;
    }
    // Written after a failure too: the state the script stopped in is what explains it.
    if (cl_.dump && !WriteStateDump(*cl_.dump, BuildStateDump(*engine_, services_.store()), error)) {
      Log::Error(error);
      code = 1;
    }
    runner_->ReportFrameTimes();
    TimingTrace::ReportPeakRss();
    return code;
  }

 private:
  GameSession(const CommandLine& cl, std::optional<Script> script, const fs::path& dataDir)
      : cl_(cl), script_(std::move(script)), services_(dataDir), dataDir_(dataDir) {}

  // Everything after the store: 0, or the exit code of a failed start.
  int Open() {
    TimingTrace::Enable(cl_.traceTiming);
    TimingTrace::Mark("store and log ready");
    uint32_t seed = cl_.seed.value_or(FixedFrameTime(cl_) ? Random::kDefaultSeed : ClockSeed());
    Random::InitState(seed);
    fs::path contentDir = cl_.contentDir.value_or(DefaultContentDir());
    Log::Info("goo " + Application::version() + ": content " + contentDir.string() + ", data " +
              dataDir_.string() + ", seed " + std::to_string(seed));

    std::string error;
    std::optional<Project> project = Project::Load(contentDir, error);
    if (!project) {
      Log::Error("cannot load the project from " + contentDir.string() + ": " + error);
      return 1;
    }
    RenderBackendOptions ro;
    ro.headless = cl_.headless;
    // A window drawn at its own size would map script points through other pixels, whose rounding
    // alone sets a level's structure apart from the headless one within a few drags.
    ro.fixedSurface = FixedFrameTime(cl_);
    // The runner paces real-time frames itself; a second clock in the swap would halve the rate.
    ro.vsync = false;
    backend_ = SdlRenderBackend::Create(ro, error);
    if (!backend_) {
      Log::Error("cannot start drawing: " + error +
                 (cl_.headless ? "" : " (without a display, run with --headless)"));
      return 1;
    }
    TimingTrace::Mark(cl_.headless ? "drawing surface ready" : "window ready");
    // Made after the window: its device opens on a thread of its own, beside the first frames, and
    // SDL's hints must all be set before that thread reads them.
    audio_ = std::make_unique<AudioSystem>(cl_.headless ? AudioSystem::Output::Silent
                                                        : AudioSystem::Output::Device);
    TimingTrace::Mark("audio ready");
    physics_ = std::make_unique<PhysicsWorld>();
    engine_ = std::make_unique<Engine>(std::move(*project));
    engine_->SetPhysics(physics_.get());
    engine_->AddFramePoll(&EventLogger::Poll);
    // Events are stamped with the frame loop's clock, which replays exactly under a fixed frame time.
    Analytics::SetClock([] {
      if (!Engine::HasCurrent()) return AnalyticsClock{};
      const Engine& engine = Engine::Current();
      return AnalyticsClock{engine.frameCount(), engine.realtimeSinceStartup()};
    });
    engine_->AddFramePoll([audio = audio_.get()] { audio->Poll(); });
    engine_->AddFramePoll(&Http::Poll);
    engine_->SetInput(&Pointer::Instance());
    // Headless runs draw only when a picture is asked for: drawing in software is most of a frame.
    if (!cl_.headless) engine_->SetRenderer(backend_.get());
    UiSystem::Install(*engine_);
    TimingTrace::Mark("engine ready");
    // Created before the first scene, so its Awake already sees the real screen size.
    bool loaded = cl_.sceneFile ? engine_->LoadSceneFileNow(*cl_.sceneFile, &error)
                                : engine_->LoadSceneNow(cl_.scene, &error);
    if (!loaded) {
      Log::Error("cannot load the first scene: " + error);
      return 1;
    }

    FrameRunner::Options& options = runnerOptions_;
    options.frameDt = cl_.frameDt;
    if (cl_.headless && !options.frameDt) options.frameDt = kFramePeriod;
    options.realTime = !cl_.headless;
    options.pace = !HostPacesFrames();
    options.maxFrames = cl_.frames;
    options.beforeFrame = [backend = backend_.get()] { return backend->PumpEvents(); };
    options.quitReason = QuitSignalReason;
    options.screenshot = [backend = backend_.get(), headless = cl_.headless](const fs::path& png) {
      if (headless) backend->Draw();
      return backend->SaveScreenshot(png);
    };
    options.liveInput = cl_.liveInput;
    options.askForInput = ShowLiveInputRequest;
    runner_ = std::make_unique<FrameRunner>(*engine_, services_.store(), options);
    backend_->SetPauseHandler([this](bool paused) { Pause(paused); });
    if (script_) runner_->StartScript(*script_);
    return 0;
  }

  CommandLine cl_;
  std::optional<Script> script_;
  Services services_;
  fs::path dataDir_;
  std::unique_ptr<SdlRenderBackend> backend_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Engine> engine_;
  FrameRunner::Options runnerOptions_;
  std::unique_ptr<FrameRunner> runner_;
};

// The session PauseRun acts on: from its start to the end of its Finish.
GameSession* runningSession = nullptr;

int Run(const CommandLine& cl, std::optional<Script> script) {
  int code = 0;
  std::shared_ptr<GameSession> session = GameSession::Start(cl, std::move(script), code);
  if (!session) return code;
  runningSession = session.get();
  // The session ends with the loop's two functions, once the loop is done with them.
  return RunMainLoop([session] { return session->Tick(); },
                     [session] {
                       const int finished = session->Finish();
                       runningSession = nullptr;
                       return finished;
                     });
}

}  // namespace

void PauseRun(bool paused) {
  if (runningSession) runningSession->Pause(paused);
}

int RunGame(int argc, char** argv, const ContentRules& rules) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(args, cl, error)) {
    std::fprintf(stderr, "goo: %s (goo --help lists the options)\n", error.c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (cl.script && cl.dump && FilesEquivalent(*cl.script, *cl.dump)) {
    std::fprintf(stderr, "goo: --dump would overwrite the script %s\n", cl.script->string().c_str());
    return 2;
  }
  // The engine registers its camera when it starts; scripts are checked before that, and may name it.
  ComponentRegistry::Register<Camera>();
  RegisterRenderComponents();
  RegisterAudioComponents();
  RegisterDemoComponents();
  RegisterPhysicsComponents();
  RegisterUiComponents();
  if (cl.validate) return RunValidate(cl.contentDir.value_or(DefaultContentDir()), cl.validateFiles, rules);
  std::optional<Script> script;
  if (cl.script) {
    script = LoadScriptFile(*cl.script, error);
    if (!script) {
      std::fprintf(stderr, "goo: %s\n", error.c_str());
      return 1;
    }
  }
  return Run(cl, std::move(script));
}

}  // namespace engine
