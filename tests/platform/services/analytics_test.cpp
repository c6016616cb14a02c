/*
 * Fires events through three logging services and checks what they leave in a shared in-memory
 * list and in one file of JSON lines per service. The services keep static state, so the fixture
 * resets them before and after a test and gives it a folder of its own. A file test calls
 * Configure, fires events, then parses the files back and compares them with memory, which holds
 * the same fields except the timestamp. Progression events count only after Initialize. The later
 * tests cover the dependency check, whose callbacks wait until Poll runs them, and the names of
 * the status values.
 */
#include "platform/services/analytics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/date_time.h"
#include "platform/services/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs apart, so two test processes on one machine do
    // not read or delete each other's files.
    folder = fs::temp_directory_path() / ("goo_analytics_test_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Neither the folder nor its data directory is created here, so a test that finds lines in a
    // file also shows that the services make missing directories themselves.
    file = folder / "data" / std::string(Analytics::kFileName);
    Log::SetEcho(false);
    Analytics::ResetForTests();
  }
  // The reset and the log calls undo what SetUp and the test left in static state, which the next
  // test in the same process would otherwise inherit. Removing a folder that no test created is
  // not an error.
  void TearDown() override {
    Analytics::ResetForTests();
    Log::SetEcho(true);
    Log::ClearMemory();
    fs::remove_all(folder);
  }

  // Every line must be a complete JSON object on its own.
  std::vector<json> FileLines() const { return LinesOf(file); }
  // A file that does not exist gives an empty list, because the stream fails to open and the loop
  // does not start. A missing file and an empty one therefore look the same to the callers.
  std::vector<json> LinesOf(const fs::path& path) const {
    std::vector<json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      // Parsing throws on a blank or cut-off line, which fails the test. The check after it
      // catches text that is valid JSON but not an object, such as a bare number.
      lines.push_back(json::parse(line));
      EXPECT_TRUE(lines.back().is_object()) << line;
    }
    return lines;
  }

  fs::path folder;
  fs::path file;
};

TEST_F(AnalyticsTest, EachServiceWritesItsLineShape) {
  Analytics::Configure(file);
  ProgressionService::Initialize();

  EventLogger::LogEvent("level_start", "level", "1-4");
  ProgressionService::NewProgressionEvent(ProgressionStatus::Complete, "world01", "level04");
  ProgressionService::NewProgressionEvent(ProgressionStatus::Start, "world02", "");
  CustomEvents::CustomEvent("shop_open", {{"coins", 120}, {"source", "menu"}, {"first", true}});
  CustomEvents::CustomEvent("tick", {});

  // The order of keys does not matter, since JSON objects compare by key. The order of events
  // does: it is both the firing order and the order in which the three files are read below. An
  // empty second progression part is left out of the name, with no trailing colon, but stays as an
  // empty field.
  const std::vector<json> expected = {
      {{"service", "event_logger"}, {"name", "level_start"}, {"parameter", "level"}, {"value", "1-4"}},
      {{"service", "progression"},
       {"name", "Complete:world01:level04"},
       {"status", "Complete"},
       {"progression01", "world01"},
       {"progression02", "level04"}},
      {{"service", "progression"},
       {"name", "Start:world02"},
       {"status", "Start"},
       {"progression01", "world02"},
       {"progression02", ""}},
      {{"service", "custom"},
       {"name", "shop_open"},
       {"data", {{"coins", 120}, {"first", true}, {"source", "menu"}}}},
      {{"service", "custom"}, {"name", "tick"}, {"data", json::object()}},
  };
  // Every event carries its place in the run; without a clock, frame and seconds are 0.
  std::vector<json> stamped = expected;
  for (size_t i = 0; i < stamped.size(); ++i) {
    stamped[i]["seq"] = i + 1;
    stamped[i]["frame"] = 0;
    stamped[i]["runSeconds"] = 0.0;
  }
  EXPECT_EQ(Analytics::Events(), stamped);
  // One file per service; a line is the event and the moment it fired.
  const fs::path data = folder / "data";
  // No sorting is needed here, because the events were fired service by service in the same order
  // as the files are joined: event logger, progression, custom.
  std::vector<json> lines = FileLines();
  for (const json& line : LinesOf(data / std::string(Analytics::kProgressionFileName))) lines.push_back(line);
  for (const json& line : LinesOf(data / std::string(Analytics::kCustomFileName))) lines.push_back(line);
  ASSERT_EQ(lines.size(), stamped.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(lines[i].contains("timestamp")) << lines[i];
    // The wall-clock time cannot be predicted, so only its presence is checked. Once it is erased,
    // a line must equal the event in memory exactly.
    lines[i].erase("timestamp");
  }
  EXPECT_EQ(lines, stamped);
}

// The files alone must say in what order and when the events of all three services fired.
TEST_F(AnalyticsTest, LinesCarryARunWideSequenceAndTheMomentTheyFired) {
  Analytics::Configure(file);
  ProgressionService::Initialize();
  int64_t frame = 7;
  double seconds = 0.125;
  // The clock captures both locals by reference, so the assignments further down change what the
  // next event records. The reset near the end of the test drops it while the locals are still
  // alive.
  Analytics::SetClock([&] { return AnalyticsClock{frame, seconds}; });
  DateTime::SetClockOffsetSeconds(0);
  // The times taken before and after the events bracket the timestamps. The offset is set to zero
  // first, so both ends and the events use the same unshifted clock.
  const DateTime before = DateTime::Now();
  CustomEvents::CustomEvent("first", {});
  frame = 8;
  seconds = 0.25;
  EventLogger::LogEvent("second", "p", "v");
  ProgressionService::NewProgressionEvent(ProgressionStatus::Start, "world01", "");
  CustomEvents::CustomEvent("fourth", {});
  const DateTime after = DateTime::Now();

  const fs::path data = folder / "data";
  std::vector<json> lines = FileLines();
  for (const json& line : LinesOf(data / std::string(Analytics::kProgressionFileName))) lines.push_back(line);
  for (const json& line : LinesOf(data / std::string(Analytics::kCustomFileName))) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  // Joined by file, the sequence numbers come out as 2, 3, 1, 4: the event logger's line, the
  // progression line, then the two custom ones. Sorting by number must bring back the firing
  // order.
  std::sort(lines.begin(), lines.end(),
            [](const json& a, const json& b) { return a.value("seq", 0) < b.value("seq", 0); });
  const std::vector<std::string> names = {"first", "second", "Start:world01", "fourth"};
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].dump());
    EXPECT_EQ(lines[i].value("seq", 0), static_cast<int>(i + 1));
    EXPECT_EQ(lines[i]["name"], names[i]);
    EXPECT_EQ(lines[i].value("frame", -1), i == 0 ? 7 : 8);
    EXPECT_DOUBLE_EQ(lines[i].value("runSeconds", -1.0), i == 0 ? 0.125 : 0.25);
    const std::optional<DateTime> at = DateTime::Parse(lines[i].value("timestamp", ""));
    ASSERT_TRUE(at);
    // A timestamp has gone through text and back, so a microsecond of rounding is allowed at both
    // ends.
    EXPECT_GE(at->SecondsSince(before), -1e-6);
    EXPECT_GE(after.SecondsSince(*at), -1e-6);
  }
  // What a state dump shows is the same for every replay of a run: no wall clock in memory.
  for (const json& e : Analytics::Events()) EXPECT_FALSE(e.contains("timestamp")) << e;
  EXPECT_EQ(Analytics::Events().back()["seq"], 4);

  // A reset starts the count again, and a dropped event takes no number.
  Analytics::ResetForTests();
  // The reset also cleared the initialized state, so this event is dropped and the next one takes
  // number 1. Its frame of 0 shows that the clock is gone too, as that clock would still report 8.
  ProgressionService::NewProgressionEvent(ProgressionStatus::Start, "world01", "");
  EventLogger::LogEvent("again", "p", "v");
  ASSERT_EQ(Analytics::Events().size(), 1u);
  EXPECT_EQ(Analytics::Events()[0]["seq"], 1);
  EXPECT_EQ(Analytics::Events()[0]["frame"], 0);
}

// Dropping must reach both places, so memory and the progression file are checked before
// Initialize is called.
TEST_F(AnalyticsTest, ProgressionBeforeInitializeIsDropped) {
  Analytics::Configure(file);
  EXPECT_FALSE(ProgressionService::IsInitialized());
  ProgressionService::NewProgressionEvent(ProgressionStatus::Start, "world01", "level01");
  EXPECT_TRUE(Analytics::Events().empty());
  EXPECT_TRUE(LinesOf(folder / "data" / std::string(Analytics::kProgressionFileName)).empty());

  ProgressionService::Initialize();
  // A second call must be harmless: the service stays initialized, and the event that follows is
  // written once, not twice.
  ProgressionService::Initialize();
  EXPECT_TRUE(ProgressionService::IsInitialized());
  ProgressionService::NewProgressionEvent(ProgressionStatus::Fail, "world01", "level01");
  const auto lines = LinesOf(folder / "data" / std::string(Analytics::kProgressionFileName));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["status"], "Fail");

  Analytics::ResetForTests();
  EXPECT_FALSE(ProgressionService::IsInitialized());
}

// Configuring the same path again must open the file for appending. If it were truncated, only the
// line for "b" would be left.
TEST_F(AnalyticsTest, FileIsAppendedAcrossConfigures) {
  Analytics::Configure(file);
  EventLogger::LogEvent("a", "p", "1");
  Analytics::Configure(file);
  EventLogger::LogEvent("b", "p", "2");
  const auto lines = FileLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "a");
  EXPECT_EQ(lines[1]["name"], "b");
}

TEST_F(AnalyticsTest, FileRotatesAtItsCapKeepingOneOldFile) {
  // A line with its field names takes more than 100 bytes, so at most three fit under the cap of
  // 400. Forty events therefore force many rotations, and the old file has to be replaced
  // repeatedly, not just created once.
  Analytics::Configure(file, 400);
  for (int i = 0; i < 40; ++i) EventLogger::LogEvent("e" + std::to_string(i), "p", "1");
  fs::path old = file;
  // The suffix is added to the whole file name, so the existing extension stays in place before
  // it.
  old += ".1";
  ASSERT_TRUE(fs::exists(old));
  EXPECT_LE(fs::file_size(file), 400u);
  EXPECT_LE(fs::file_size(old), 400u);
  // Whole JSON lines in both, the newest last.
  const auto lines = FileLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["name"], "e39");
  std::ifstream in(old);
  for (std::string line; std::getline(in, line);) EXPECT_TRUE(json::parse(line).is_object()) << line;
}

TEST_F(AnalyticsTest, MemoryOnlyWithoutAFileOrWhenItCannotOpen) {
  // An empty path means that no file is used, yet events are still kept in memory.
  Analytics::Configure({});
  EventLogger::LogEvent("kept", "p", "v");
  EXPECT_EQ(Analytics::Events().size(), 1u);

  fs::create_directories(file);  // a directory where the file should be
  // Clearing the log first makes sure that the error found below comes from the Configure call
  // that follows.
  Log::ClearMemory();
  Analytics::Configure(file);
  ASSERT_FALSE(Log::Lines().empty());
  EXPECT_TRUE(Log::Lines().back().isError);
  EventLogger::LogEvent("also kept", "p", "v");
  // The count of 2 shows that neither the second Configure nor its failure threw away the event
  // already in memory.
  EXPECT_EQ(Analytics::Events().size(), 2u);

  Analytics::ClearMemory();
  EXPECT_TRUE(Analytics::Events().empty());
}

TEST_F(AnalyticsTest, MemoryKeepsTheRecentEventsWhileTheFileKeepsAll) {
  Analytics::Configure(file);
  // Three times the limit forces old events out of memory. The list may run up to a quarter over
  // the limit, so the size is checked as a range, not as one number.
  const size_t total = Analytics::kMemoryEvents * 3;
  for (size_t i = 0; i < total; ++i) EventLogger::LogEvent("e", "i", std::to_string(i));
  const auto& events = Analytics::Events();
  EXPECT_GE(events.size(), Analytics::kMemoryEvents);
  EXPECT_LE(events.size(), Analytics::kMemoryEvents + Analytics::kMemoryEvents / 4);
  EXPECT_EQ(events.back()["value"], std::to_string(total - 1));
  // Still in order with nothing missing in what is kept.
  EXPECT_EQ(events.front()["value"], std::to_string(total - events.size()));
  EXPECT_EQ(FileLines().size(), total);
}

// By default nlohmann::json throws when it serializes a string that is not valid UTF-8, so the
// writer must handle such bytes. 0xff cannot occur in UTF-8 at all, and 0xc3 starts a two-byte
// character whose second byte is absent here. Its parser rejects bad bytes as well, so reading the
// lines back shows that the files hold valid text.
TEST_F(AnalyticsTest, InvalidUtf8IsWrittenRatherThanThrown) {
  Analytics::Configure(file);
  EXPECT_NO_THROW(EventLogger::LogEvent("name", "player", "bad \xff byte"));
  EXPECT_NO_THROW(CustomEvents::CustomEvent("custom", {{"text", "\xc3"}}));
  EXPECT_EQ(FileLines().size(), 1u);
  EXPECT_EQ(LinesOf(folder / "data" / std::string(Analytics::kCustomFileName)).size(), 1u);
}

TEST_F(AnalyticsTest, DependencyCheckAnswersOnlyAtTheNextPoll) {
  std::vector<DependencyStatus> results;
  // The callback must not run inside the request itself, which the empty list on the next line
  // checks.
  EventLogger::CheckAndFixDependenciesAsync([&](DependencyStatus status) { results.push_back(status); });
  EXPECT_TRUE(results.empty());

  EventLogger::Poll();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], DependencyStatus::Available);
  EventLogger::Poll();
  EXPECT_EQ(results.size(), 1u);  // delivered once

  EventLogger::SetDependencyStatus(DependencyStatus::UnavailableUpdaterequired);
  // Two requests made before one Poll each get their own answer; they are not merged into one.
  EventLogger::CheckAndFixDependenciesAsync([&](DependencyStatus status) { results.push_back(status); });
  EventLogger::CheckAndFixDependenciesAsync([&](DependencyStatus status) { results.push_back(status); });
  EventLogger::Poll();
  EXPECT_EQ(results, (std::vector<DependencyStatus>{DependencyStatus::Available,
                                                    DependencyStatus::UnavailableUpdaterequired,
                                                    DependencyStatus::UnavailableUpdaterequired}));
}

// Poll must set the waiting callbacks apart before it runs them. If it walked the live queue, the
// request added by the first callback would be answered in the same pass and the count would reach
// 2 too early.
TEST_F(AnalyticsTest, CheckRequestedInsideACallbackWaitsForTheFollowingPoll) {
  int calls = 0;
  EventLogger::CheckAndFixDependenciesAsync([&](DependencyStatus) {
    ++calls;
    EventLogger::CheckAndFixDependenciesAsync([&](DependencyStatus) { ++calls; });
  });
  EventLogger::Poll();
  EXPECT_EQ(calls, 1);
  EventLogger::Poll();
  EXPECT_EQ(calls, 2);
}

TEST_F(AnalyticsTest, ResetDropsPendingChecksAndStatus) {
  bool called = false;
  EventLogger::SetDependencyStatus(DependencyStatus::UnavailableMissing);
  EventLogger::CheckAndFixDependenciesAsync([&](DependencyStatus) { called = true; });
  EventLogger::CheckAndFixDependenciesAsync(nullptr);  // refused, not stored
  Analytics::ResetForTests();
  EventLogger::Poll();
  EXPECT_FALSE(called);

  // Starting from a value other than Available means the final check can pass only if the callback
  // ran, and it shows that the reset also undid the UnavailableMissing status.
  DependencyStatus seen = DependencyStatus::UnavailableOther;
  EventLogger::CheckAndFixDependenciesAsync([&](DependencyStatus status) { seen = status; });
  EventLogger::Poll();
  EXPECT_EQ(seen, DependencyStatus::Available);
}

// This needs no fixture, as it only maps values to text. The names follow the enumerators letter
// by letter, including the small r in "UnavailableUpdaterequired". Complete and Start are left to
// the first test, where they appear in the written lines.
TEST(AnalyticsNamesTest, StatusNamesMatchTheEnumerators) {
  EXPECT_EQ(DependencyStatusName(DependencyStatus::Available), "Available");
  EXPECT_EQ(DependencyStatusName(DependencyStatus::UnavailableDisabled), "UnavailableDisabled");
  EXPECT_EQ(DependencyStatusName(DependencyStatus::UnavailableInvalid), "UnavailableInvalid");
  EXPECT_EQ(DependencyStatusName(DependencyStatus::UnavailableMissing), "UnavailableMissing");
  EXPECT_EQ(DependencyStatusName(DependencyStatus::UnavailablePermission), "UnavailablePermission");
  EXPECT_EQ(DependencyStatusName(DependencyStatus::UnavailableUpdating), "UnavailableUpdating");
  EXPECT_EQ(DependencyStatusName(DependencyStatus::UnavailableUpdaterequired), "UnavailableUpdaterequired");
  EXPECT_EQ(DependencyStatusName(DependencyStatus::UnavailableOther), "UnavailableOther");
  EXPECT_EQ(ProgressionStatusName(ProgressionStatus::Undefined), "Undefined");
  EXPECT_EQ(ProgressionStatusName(ProgressionStatus::Fail), "Fail");
}

}  // namespace
}  // namespace engine
