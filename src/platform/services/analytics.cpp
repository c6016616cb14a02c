/*
 * Stamps the events of three services, writes each as a line of JSON to its service's file and
 * keeps the recent ones in memory. The logging calls build a JSON object and hand it to Record,
 * which numbers, writes and stores it under one mutex. Configure supplies the files and SetClock
 * the run's clock; progression events are dropped until Initialize has been called. Dependency
 * checks take a separate path: their callbacks queue up until Poll runs them.
 */
#include "platform/services/analytics.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/services/date_time.h"
#include "platform/services/log.h"
#include "platform/services/rotating_file.h"

namespace engine {
namespace {

struct AnalyticsState {
  std::mutex mutex;
  std::vector<nlohmann::json> events;
  RotatingFile file;  // the event logger's
  RotatingFile progressionFile;
  RotatingFile customFile;
  bool progressionInitialized = false;
  DependencyStatus dependencyStatus = DependencyStatus::Available;
  std::vector<std::function<void(DependencyStatus)>> pendingChecks;
  // Called with the mutex held, so it must not log an event or call anything else here that locks:
  // the mutex is not recursive. While unset, events carry a default AnalyticsClock.
  std::function<AnalyticsClock()> clock;
  uint64_t sequence = 0;  // the last number given, over all three services
};

// Built on first use, so a call made during another file's static initialisation still finds it
// ready.
AnalyticsState& State() {
  static AnalyticsState state;
  return state;
}

enum class Service { EventLogger, Progression, Custom };

// The lock is held from the numbering to the final push, so within a file and in memory the
// numbers rise in the order of the entries, whichever threads log.
void Record(Service service, nlohmann::json event) {
  AnalyticsState& state = State();
  std::lock_guard lock(state.mutex);
  // One count for the three services, so their files can be merged back into the order of the run.
  const AnalyticsClock at = state.clock ? state.clock() : AnalyticsClock{};
  event["seq"] = ++state.sequence;
  event["frame"] = at.frame;
  event["runSeconds"] = at.seconds;
  // The moment on the game's clock goes to the file only: a state dump must read the same on every
  // replay of a run, and the wall clock never does.
  event["timestamp"] = DateTime::Now().ToString("O");
  // Names and values come from content and players; invalid UTF-8 must not turn into an exception.
  std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The dump has no indentation and escapes line breaks inside strings, so one line is exactly one
  // event.
  line.push_back('\n');
  event.erase("timestamp");
  RotatingFile& file = service == Service::EventLogger   ? state.file
                       : service == Service::Progression ? state.progressionFile
                                                         : state.customFile;
  file.Write(line);
  // A long session must not grow without end. Trimmed a block at a time, so the copy is paid once per
  // thousand events, not on every one.
  if (state.events.size() >= Analytics::kMemoryEvents + Analytics::kMemoryEvents / 4)
    state.events.erase(state.events.begin(), state.events.end() - (Analytics::kMemoryEvents - 1));
  // A trim leaves room for this one: were kMemoryEvents 4000, a list of 5000 would lose its oldest
  // 1001, and this push would bring the remaining 3999 back to 4000.
  state.events.push_back(std::move(event));
}

}  // namespace

void Analytics::Configure(const std::filesystem::path& file, uint64_t maxBytes) {
  // Opened before the lock is taken, so other threads can go on logging meanwhile. With an empty
  // path all three stay unopened and still replace the present files.
  RotatingFile opened[3];
  if (!file.empty()) {
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    // The other two files sit beside the given one; for a bare file name the parent is empty and
    // they too are relative to the working folder.
    const std::filesystem::path paths[3] = {file, file.parent_path() / kProgressionFileName,
                                            file.parent_path() / kCustomFileName};
    // A file that fails to open is logged and the others are still tried.
    for (int i = 0; i < 3; ++i)
      if (!opened[i].Open(paths[i], maxBytes))
        Log::Error("Analytics file cannot be opened: " + paths[i].string());
  }
  AnalyticsState& state = State();
  std::lock_guard lock(state.mutex);
  state.file = std::move(opened[0]);
  state.progressionFile = std::move(opened[1]);
  state.customFile = std::move(opened[2]);
}

void Analytics::SetClock(std::function<AnalyticsClock()> clock) {
  AnalyticsState& state = State();
  std::lock_guard lock(state.mutex);
  state.clock = std::move(clock);
}

// This is the live list, not a copy: a later event or ClearMemory changes it and can invalidate
// iterators into it.
const std::vector<nlohmann::json>& Analytics::Events() {
  return State().events;
}

// The files and the count are untouched, so the next event continues the numbering.
void Analytics::ClearMemory() {
  AnalyticsState& state = State();
  std::lock_guard lock(state.mutex);
  state.events.clear();
}

// The count restarts too, so the next event is number 1. The files stay closed until Configure is
// called again.
void Analytics::ResetForTests() {
  AnalyticsState& state = State();
  std::lock_guard lock(state.mutex);
  state.events.clear();
  state.file.Close();
  state.progressionFile.Close();
  state.customFile.Close();
  state.progressionInitialized = false;
  state.dependencyStatus = DependencyStatus::Available;
  state.pendingChecks.clear();
  state.clock = nullptr;
  state.sequence = 0;
}

std::string_view DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators.
  return "UnavailableOther";
}

void EventLogger::LogEvent(std::string_view name, std::string_view parameterName, std::string_view value) {
  Record(Service::EventLogger,
         {{"service", "event_logger"}, {"name", name}, {"parameter", parameterName}, {"value", value}});
}

// The callback never runs inside this call, even though the status is already known; it waits for
// the next Poll.
void EventLogger::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  if (!done) {
    Log::Error("CheckAndFixDependenciesAsync called without a callback");
    return;
  }
  AnalyticsState& state = State();
  std::lock_guard lock(state.mutex);
  state.pendingChecks.push_back(std::move(done));
}

void EventLogger::Poll() {
  AnalyticsState& state = State();
  std::vector<std::function<void(DependencyStatus)>> due;
  DependencyStatus status = DependencyStatus::Available;
  {
    std::lock_guard lock(state.mutex);
    // The swap leaves an empty queue, so a check requested by a callback waits for the next Poll
    // instead of extending the loop below.
    due.swap(state.pendingChecks);
    // One status serves the whole batch; a callback that sets another affects later polls.
    status = state.dependencyStatus;
  }
  // Outside the lock: callbacks log events and may ask for another check.
  for (const auto& done : due) {
    done(status);
  }
}

void EventLogger::SetDependencyStatus(DependencyStatus status) {
  AnalyticsState& state = State();
  std::lock_guard lock(state.mutex);
  state.dependencyStatus = status;
}

std::string_view ProgressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Undefined:
      return "Undefined";
    case ProgressionStatus::Start:
      return "Start";
    case ProgressionStatus::Complete:
      return "Complete";
    case ProgressionStatus::Fail:
      return "Fail";
  }
  return "Undefined";
}

void ProgressionService::Initialize() {
  AnalyticsState& state = State();
  std::lock_guard lock(state.mutex);
  state.progressionInitialized = true;
}

bool ProgressionService::IsInitialized() {
  AnalyticsState& state = State();
  std::lock_guard lock(state.mutex);
  return state.progressionInitialized;
}

void ProgressionService::NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                             std::string_view progression02) {
  // IsInitialized releases the mutex before Record takes it again. An event dropped here uses up
  // no number.
  if (!IsInitialized()) {
    return;
  }
  const std::string_view statusName = ProgressionStatusName(status);
  std::string name(statusName);
  name.append(":").append(progression01);
  // Complete with "world1" and "level2" gives "Complete:world1:level2"; without the second part it
  // is "Complete:world1", though the event still carries an empty progression02 field.
  if (!progression02.empty()) {
    name.append(":").append(progression02);
  }
  Record(Service::Progression, {{"service", "progression"},
                                {"name", name},
                                {"status", statusName},
                                {"progression01", progression01},
                                {"progression02", progression02}});
}

void CustomEvents::CustomEvent(std::string_view name, const std::map<std::string, nlohmann::json>& data) {
  // Made an object explicitly, so an event without data is written as {} and not null.
  nlohmann::json fields = nlohmann::json::object();
  for (const auto& [key, value] : data) {
    fields[key] = value;
  }
  // The caller's fields stay nested under "data", where a key such as "seq" or "name" cannot
  // overwrite the event's own.
  Record(Service::Custom, {{"service", "custom"}, {"name", name}, {"data", std::move(fields)}});
}

}  // namespace engine
