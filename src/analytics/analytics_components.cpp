#include "analytics/analytics_components.h"

#include <string>

#include "platform/services/analytics.h"
#include "platform/services/log.h"

namespace goo {

void InitAnalytics::Declare(engine::Declaration<InitAnalytics>&) {}

void InitAnalytics::Start() {
  // The answer may come from another thread: the handler only writes to the log.
  engine::EventLogger::CheckAndFixDependenciesAsync([](engine::DependencyStatus status) {
    if (status != engine::DependencyStatus::Available)
      engine::Log::Error("Could not resolve all event logger dependencies: " +
                         std::string(engine::DependencyStatusName(status)));
  });
}

void AnalyticsManager::Declare(engine::Declaration<AnalyticsManager>&) {}

void AnalyticsManager::Start() {
  engine::ProgressionService::Initialize();
}

}  // namespace goo
