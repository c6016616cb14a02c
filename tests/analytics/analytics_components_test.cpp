/*
 * Checks which events and log lines the analytics components leave in the engine's in-memory
 * records. Events are sent both before and after a component has started, because starting may add
 * events but must not hold back the plain ones. The records are reached through static calls and
 * carry over from one loop pass to the next, so each count depends on what was cleared before it.
 */
#include "analytics/analytics_components.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "ads/ads_manager.h"
#include "analytics/level_events.h"
#include "platform/services/analytics.h"
#include "support/engine_fixture.h"

namespace goo {
namespace {

class AnalyticsComponentsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Analytics::ResetForTests();
  }
  void TearDown() override {
    engine::Analytics::ResetForTests();
    EngineTest::TearDown();
  }
};

TEST_F(AnalyticsComponentsTest, FailedDependencyCheckIsLoggedWithItsStatusAndEventsStillGo) {
  for (auto status :
       {engine::DependencyStatus::Available, engine::DependencyStatus::UnavailableUpdaterequired}) {
    engine::Log::ClearMemory();
    engine::EventLogger::SetDependencyStatus(status);
    engine::CreateGameObject("Analytics")->AddComponent<InitAnalytics>();
    LevelEvents::Started(3);  // sent before the check has answered
    Frames(1);                // Start asks
    engine::EventLogger::Poll();
    const bool failed = status != engine::DependencyStatus::Available;
    EXPECT_EQ(LogContains("Could not resolve all event logger dependencies: UnavailableUpdaterequired"),
              failed);
    LevelEvents::Started(4);
  }
  // Levels 3 and 4 are sent in both passes and the loop clears only the log, so a total of 4 shows
  // that the failed check dropped nothing.
  size_t started = 0;
  for (const auto& e : engine::Analytics::Events()) started += e["name"] == "LevelStarted";
  EXPECT_EQ(started, 4u);
}

TEST_F(AnalyticsComponentsTest, ProgressionEventsStartOnceTheManagerHasStarted) {
  LevelEvents::Failed(12);
  engine::CreateGameObject("Analytics")->AddComponent<AnalyticsManager>();
  Frames(1);
  LevelEvents::Failed(12);
  std::vector<std::string> names;
  for (const auto& e : engine::Analytics::Events()) names.push_back(e["name"]);
  // The first failure, sent before the manager existed, left one event; the second left two, with
  // the level padded to five digits.
  EXPECT_EQ(names, (std::vector<std::string>{"LevelFailed", "LevelFailed",
                                             "Fail:" + engine::Application::version() + ":00012"}));
}

TEST_F(AnalyticsComponentsTest, LevelIndexEventCarriesTheIndexLessThree) {
  UAds* uads = engine::CreateGameObject("UAds")->AddComponent<UAds>();
  for (int index : {10, 0, INT_MIN}) {
    engine::Analytics::ClearMemory();
    uads->SendAnalytics(index);
    ASSERT_EQ(engine::Analytics::Events().size(), 1u);
    const auto& e = engine::Analytics::Events()[0];
    EXPECT_EQ(e["service"], "custom");
    EXPECT_EQ(e["name"], "LevelIndex");
    // Widening before the subtraction keeps INT_MIN - 3 = -2147483651 exact, where int would
    // overflow.
    EXPECT_EQ(e["data"]["name"].get<int64_t>(), static_cast<int64_t>(index) - 3);
  }
}

}  // namespace
}  // namespace goo
