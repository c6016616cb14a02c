/*
 * Exercises the static Log interface through its three outputs: lines held in memory, an echo to
 * stderr, and an optional file with a size cap. Log's state is shared by the whole process, so the
 * fixture silences the echo and empties memory before a test, then closes the file and deletes its
 * scratch folder afterwards. File checks go through ReadAll, which opens the path independently of
 * Log and so sees just what has reached the file.
 */
#include "platform/services/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// A path that cannot be opened yields an empty string, so a missing file shows up as a mismatch in
// the caller's comparison.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps tests running in parallel processes out of each other's
    // folders.
    folder = fs::temp_directory_path() / ("goo_log_test_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    Log::SetEcho(false);
    Log::ClearMemory();
  }
  void TearDown() override {
    // Closing comes before remove_all so that Log no longer holds a file inside the folder being
    // deleted.
    Log::CloseFile();
    Log::SetEcho(true);
    Log::ClearMemory();
    fs::remove_all(folder);
  }

  fs::path folder;
};

TEST_F(LogTest, KeepsLinesInOrderWithTheirLevel) {
  Log::Info("loaded level 3");
  Log::Error("texture missing");
  Log::Info("");

  const auto& lines = Log::Lines();
  // The empty message counts as an entry of its own.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].isError);
  EXPECT_EQ(lines[0].text, "loaded level 3");
  EXPECT_TRUE(lines[1].isError);
  EXPECT_EQ(lines[1].text, "texture missing");
  EXPECT_EQ(lines[2].text, "");

  Log::ClearMemory();
  EXPECT_TRUE(Log::Lines().empty());
}

TEST_F(LogTest, EchoesPrefixedLinesToStderrOnlyWhenEnabled) {
  Log::SetEcho(true);
  ::testing::internal::CaptureStderr();
  Log::Info("hello");
  Log::Error("broken");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[info] hello\n[error] broken\n");

  Log::SetEcho(false);
  ::testing::internal::CaptureStderr();
  Log::Error("quiet");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The echo switch affects stderr alone: "quiet" is still recorded, making three lines with the
  // two before it.
  EXPECT_EQ(Log::Lines().size(), 3u);
}

TEST_F(LogTest, FileAppendsToExistingContentAndIsReadableWhileOpen) {
  const fs::path file = folder / "run.log";
  // The temporary stream is destroyed at the end of this statement, so its text is flushed and
  // closed before Log opens the same path.
  std::ofstream(file) << "earlier run\n";
  // Logged with no file open, so it must be absent from the file later; opening does not replay
  // memory.
  Log::Info("before the file");

  ASSERT_TRUE(Log::OpenFile(file));
  Log::Info("first");
  Log::Error("second");
  // Read while still open: each line must already be on disk.
  EXPECT_EQ(ReadAll(file), "earlier run\n[info] first\n[error] second\n");

  Log::CloseFile();
  Log::Info("after closing");
  EXPECT_EQ(ReadAll(file), "earlier run\n[info] first\n[error] second\n");
}

TEST_F(LogTest, ReopeningSwitchesFiles) {
  ASSERT_TRUE(Log::OpenFile(folder / "a.log"));
  Log::Info("one");
  ASSERT_TRUE(Log::OpenFile(folder / "b.log"));
  Log::Info("two");
  EXPECT_EQ(ReadAll(folder / "a.log"), "[info] one\n");
  EXPECT_EQ(ReadAll(folder / "b.log"), "[info] two\n");
}

// A file that keeps growing fills the player's disk: past its cap it moves to ".1" (the older copy
// goes), and a line never straddles the two files. The size already on disk counts from the start.
TEST_F(LogTest, FileRotatesAtItsCapKeepingOneOldFile) {
  const fs::path file = folder / "run.log", old = folder / "run.log.1";
  std::ofstream(file) << std::string(90, 'x') << "\n";
  ASSERT_TRUE(Log::OpenFile(file, 100));
  Log::Info("0123456789");  // 91 + 18 bytes would pass 100
  EXPECT_EQ(ReadAll(old), std::string(90, 'x') + "\n");
  EXPECT_EQ(ReadAll(file), "[info] 0123456789\n");
  for (int i = 0; i < 12; ++i) Log::Info("line " + std::to_string(i));
  std::string kept = ReadAll(old) + ReadAll(file);
  EXPECT_EQ(kept.find("xxx"), std::string::npos) << "only one old file is kept";
  EXPECT_NE(ReadAll(file).find("[info] line 11\n"), std::string::npos);
  EXPECT_LE(fs::file_size(file), 100u);
  EXPECT_LE(fs::file_size(old), 100u);
  EXPECT_FALSE(fs::exists(folder / "run.log.1.1"));

  // A line longer than the cap still goes whole into a file of its own.
  Log::Info(std::string(300, 'y'));
  // At 308 bytes the line exceeds the cap by itself. Exact equality shows that earlier content was
  // moved out first and the line was not split.
  EXPECT_EQ(ReadAll(file), "[info] " + std::string(300, 'y') + "\n");
}

TEST_F(LogTest, MemoryKeepsTheRecentLines) {
  const size_t total = Log::kMemoryLines * 3;
  for (size_t i = 0; i < total; ++i) Log::Info(std::to_string(i));
  const auto& lines = Log::Lines();
  EXPECT_GE(lines.size(), Log::kMemoryLines);
  // Memory may overshoot its nominal size by up to a quarter, so the checks accept a range rather
  // than one exact size.
  EXPECT_LE(lines.size(), Log::kMemoryLines + Log::kMemoryLines / 4);
  EXPECT_EQ(lines.back().text, std::to_string(total - 1));
  // Still in order with nothing missing in what is kept.
  EXPECT_EQ(lines.front().text, std::to_string(total - lines.size()));
}

TEST_F(LogTest, FailedOpenKeepsTheFileInUse) {
  EXPECT_FALSE(Log::OpenFile(folder / "missing" / "run.log"));
  Log::Info("memory only");

  ASSERT_TRUE(Log::OpenFile(folder / "a.log"));
  // A failed open must leave a.log in use, which the error line below proves by landing there.
  EXPECT_FALSE(Log::OpenFile(folder / "missing" / "run.log"));
  EXPECT_FALSE(Log::OpenFile(folder));  // a directory
  Log::Error("still written");

  // Counts "memory only" and "still written"; the three failed opens add no lines of their own.
  EXPECT_EQ(Log::Lines().size(), 2u);
  EXPECT_EQ(ReadAll(folder / "a.log"), "[error] still written\n");
}

TEST_F(LogTest, ConcurrentAppendsLoseNoLinesAndNeverInterleave) {
  const fs::path file = folder / "threads.log";
  ASSERT_TRUE(Log::OpenFile(file));
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLinesEach; ++i)
        Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  // Joining first means the checks below run after every append has finished.
  for (auto& thread : threads) thread.join();

  // This needs Log's memory to hold all 800 lines without trimming, so lowering that limit too far
  // breaks this test as well.
  EXPECT_EQ(Log::Lines().size(), static_cast<size_t>(kThreads * kLinesEach));
  std::istringstream lines(ReadAll(file));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    // rfind with position 0 can match only at the start, making this a prefix test. A line broken
    // into by another thread would fail here or upset the count.
    EXPECT_EQ(line.rfind("[info] thread ", 0), 0u) << line;
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLinesEach);
}

}  // namespace
}  // namespace engine
