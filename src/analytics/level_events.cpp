/*
 * Turns a level start, failure or restart into analytics calls; the three public functions differ
 * only in the name, status and progression flag they hand to Send.
 */
#include "analytics/level_events.h"

#include <cstdio>

#include "platform/services/analytics.h"
#include "platform/services/application.h"

namespace goo::LevelEvents {

std::string Padded(int level) {
  char buffer[32];
  // The sign is written apart because %05d counts it in the width: -7 gives "-00007" here, not
  // "-0007".
  if (level < 0)
    std::snprintf(buffer, sizeof buffer, "-%05d", -level);
  else
    std::snprintf(buffer, sizeof buffer, "%05d", level);
  return buffer;
}

namespace {
void Send(std::string_view name, int level, engine::ProgressionStatus status, bool progression) {
  engine::EventLogger::LogEvent(name, LevelNumber, std::to_string(level));
  if (progression && engine::ProgressionService::IsInitialized())
    engine::ProgressionService::NewProgressionEvent(status, engine::Application::version(), Padded(level));
}
}  // namespace

void Started(int level) { Send(LevelStarted, level, engine::ProgressionStatus::Start, true); }
void Failed(int level) { Send(LevelFailed, level, engine::ProgressionStatus::Fail, true); }
// The status is a filler, since the false flag keeps Send from reading it.
void Restart(int level) { Send(LevelRestart, level, engine::ProgressionStatus::Undefined, false); }

}  // namespace goo::LevelEvents
