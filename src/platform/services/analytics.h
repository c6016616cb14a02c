#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Where the run is when an event fires: the frame loop's count and its real-time clock (both
// replay exactly under a fixed frame time).
struct AnalyticsClock {
  int64_t frame = 0;
  double seconds = 0;
};

// Local stand-ins for the analytics services the game reports to. Each event becomes one JSON object:
//   {"service": "event_logger" | "progression" | "custom", "name": ..., service fields...,
//    "seq": one count over all services from 1, "frame": ..., "runSeconds": ...}
// kept in memory for state dumps and, once a file is configured, appended to it as one line (flushed)
// that also carries "timestamp", the game's clock in the round-trip form. The memory leaves the wall
// clock out so that dumps of replays of one run match.
class Analytics {
 public:
  // The file names used inside the data folder, one per service: the event logger's, the progression
  // service's and the custom events'.
  static constexpr std::string_view kFileName = "analytics.jsonl";
  static constexpr std::string_view kProgressionFileName = "progression.jsonl";
  static constexpr std::string_view kCustomFileName = "custom_events.jsonl";

  // The event logger appends to `file` from now on, the other two services to their files beside it,
  // creating the folder; an empty path keeps events in memory only. A file that cannot be opened is
  // logged and memory-only recording continues for that service. A line that would take a file past
  // `maxBytes` first moves it to "<file>.1" (one old file is kept).
  static void Configure(const std::filesystem::path& file, uint64_t maxBytes = 4u << 20);

  // The memory keeps the last this many events at least (and a quarter more at most): the file has
  // every event, the memory is only for dumps of the recent past.
  static constexpr size_t kMemoryEvents = 4000;

  // Asked for every event, under the services' lock (so it must not record events itself); without
  // one, events are stamped frame 0 at 0 s.
  static void SetClock(std::function<AnalyticsClock()> clock);

  // The live buffer: read it from the main thread only.
  static const std::vector<nlohmann::json>& Events();
  static void ClearMemory();

  // Back to the state at start-up: memory only, no file, services uninitialised, pending dependency checks
  // dropped, dependency status Available, no clock, the count at 0.
  static void ResetForTests();
};

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdaterequired,
  UnavailableOther,
};

std::string_view DependencyStatusName(DependencyStatus status);

// Line fields: "parameter", "value".
class EventLogger {
 public:
  static void LogEvent(std::string_view name, std::string_view parameterName, std::string_view value);

  // The answer never arrives inside this call: it is delivered by the first Poll() after it, with the
  // status set at that moment. Checks requested from inside a callback wait for the next Poll().
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  // Called once a frame by the frame loop.
  static void Poll();
  static void SetDependencyStatus(DependencyStatus status);
};

enum class ProgressionStatus { Undefined, Start, Complete, Fail };

std::string_view ProgressionStatusName(ProgressionStatus status);

// Line fields: "status", "progression01", "progression02"; "name" joins them as
// "<status>:<progression01>[:<progression02>]". Events sent before Initialize() are dropped.
class ProgressionService {
 public:
  static void Initialize();
  static bool IsInitialized();
  static void NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                  std::string_view progression02);
};

// Line field: "data", an object (empty when no data is given).
class CustomEvents {
 public:
  static void CustomEvent(std::string_view name, const std::map<std::string, nlohmann::json>& data);
};

}  // namespace engine
