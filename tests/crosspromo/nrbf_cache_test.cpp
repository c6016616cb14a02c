#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "crosspromo/nrbf.h"
#include "crosspromo/nrbf_sample.h"
#include "crosspromo/tov_cache.h"
#include "platform/services/application.h"
#include "platform/services/log.h"

namespace {

using TOV_Client::TOV_Ads;
using TOV_Client::TOV_Data;
namespace fs = std::filesystem;

class NrbfCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Log::ClearMemory();
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("goo-cache-" + std::to_string(rd()) + std::to_string(rd()));
    engine::AppConfig config;
    config.dataPath = dir_;
    engine::Application::Configure(config);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    engine::Log::SetEcho(true);
  }
  size_t ErrorLines() const {
    size_t n = 0;
    for (const auto& l : engine::Log::Lines()) n += l.isError;
    return n;
  }
  // Everything in the data folder but the cache file itself.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != TOV_Ads::kFileName) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(NrbfCacheTest, SavedDataComesBackAndNothingElseIsLeft) {
  EXPECT_FALSE(TOV_Ads::GetData());
  EXPECT_EQ(ErrorLines(), 0u) << "no file is not an error";
  TOV_Data first = testing_support::SampleTovData(), second;
  second.remoteSettings_TOV.creativeGroup = "later";
  for (const TOV_Data& d : {first, second}) {
    ASSERT_TRUE(TOV_Ads::SaveTOV_DataFile(d));
    EXPECT_EQ(TOV_Ads::FilePath(), dir_ / "TOV_SettingsFile.tov");
    EXPECT_EQ(TOV_Ads::GetData(), d);
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(NrbfCacheTest, ADamagedFileIsNoFileWithOneLine) {
  ASSERT_TRUE(TOV_Ads::SaveTOV_DataFile(testing_support::SampleTovData()));
  std::string bytes = testing_support::ReadWholeFile(TOV_Ads::FilePath());
  testing_support::WriteWholeFile(TOV_Ads::FilePath(), bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(TOV_Ads::GetData());
  EXPECT_FALSE(TOV_Ads::GetData());
  ASSERT_EQ(ErrorLines(), 1u);
  EXPECT_NE(engine::Log::Lines().back().text.find("truncated"), std::string::npos)
      << engine::Log::Lines().back().text;
  // The next successful chain replaces it.
  ASSERT_TRUE(TOV_Ads::SaveTOV_DataFile(TOV_Data{}));
  EXPECT_EQ(TOV_Ads::GetData(), TOV_Data{});
}

TEST_F(NrbfCacheTest, AFailedWriteKeepsTheOldFile) {
  const TOV_Data old = testing_support::SampleTovData();
  ASSERT_TRUE(TOV_Ads::SaveTOV_DataFile(old));
  TOV_Data bad;
  bad.remoteSettings_TOV.unityAdsGP = "\xff";
  EXPECT_FALSE(TOV_Ads::SaveTOV_DataFile(bad));
  EXPECT_EQ(TOV_Ads::GetData(), old);
  EXPECT_EQ(ErrorLines(), 1u);

  // A disk that fills up half way through the new file.
  TOV_Data big;
  big.appsList.gameList.assign(500, {"big", "https://big.example.com", "", {}});
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  bool written = TOV_Ads::SaveTOV_DataFile(big);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(written);
  EXPECT_EQ(TOV_Ads::GetData(), old);
  EXPECT_TRUE(Leftovers().empty());

  // A folder in the file's place: the rename fails, and the temporary file goes too.
  fs::remove(TOV_Ads::FilePath());
  fs::create_directory(TOV_Ads::FilePath());
  EXPECT_FALSE(TOV_Ads::SaveTOV_DataFile(old));
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_FALSE(TOV_Ads::GetData());
}

// A writer killed at random moments: the file is always the old data or the new, never missing or
// damaged, and the next write clears the temporary files the kills left.
TEST_F(NrbfCacheTest, AKillDuringTheWriteLeavesTheOldFile) {
  TOV_Data a = testing_support::SampleTovData(), b;
  b.appsList.gameList.assign(2000, {"b", "https://b.example.com", "", {"u", "v"}});
  ASSERT_TRUE(TOV_Ads::SaveTOV_DataFile(a));
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    // The test process has no other threads, so the child may use the allocator after fork.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) TOV_Ads::SaveTOV_DataFile(i % 2 ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    auto d = TOV_Ads::GetData();
    ASSERT_TRUE(d) << "round " << round;
    EXPECT_TRUE(*d == a || *d == b) << "round " << round;
  }
  ASSERT_TRUE(TOV_Ads::SaveTOV_DataFile(a));
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
