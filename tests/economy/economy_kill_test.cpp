#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "core/storage_keys.h"
#include "economy/economy_limits.h"
#include "platform/services/key_value_store.h"
#include "support/writer_process.h"

namespace goo {
namespace {

namespace fs = std::filesystem;

// A player's goo must be what the screen showed arriving, however the game is ended: each arrival is
// stored before it is acknowledged, so a kill loses none and adds at most the one being written.
TEST(EconomyKillTest, KilledFlyInKeepsEveryAcknowledgedArrival) {
  constexpr int kRounds = 36;
  constexpr unsigned kSeed = 20240612;
  constexpr int kDefaultGoo = 20;  // a new player's stock, before anything is stored
  std::mt19937 rng(kSeed);
  std::uniform_int_distribution<int> delayMicros(0, 40'000);
  std::random_device rd;
  const fs::path dir =
      fs::temp_directory_path() / ("goo-kill-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  const fs::path file = dir / "prefs.sqlite";

  engine::KeyValueStore::SetLogSink([](bool, const std::string&) {});
  int stock = kDefaultGoo;  // what the file holds after the previous round
  for (int round = 0; round < kRounds; ++round) {
    // A fresh file every twelve rounds, and before the stock nears the cap: a fast machine flies
    // thousands of items in one round, and a full stock takes no more arrivals to kill among.
    if (round % 12 == 0 || stock > economy::kMaxGoo / 2) {
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file) += suffix);
      stock = kDefaultGoo;
    }
    // Even rounds time the kill from the start (it may land in start-up); odd rounds from the first
    // arrival, so they land among the arrivals however slow start-up is.
    const bool fromFirstArrival = round % 2 == 1;
    const int delay = delayMicros(rng);
    SCOPED_TRACE("round " + std::to_string(round) + ", kill " + std::to_string(delay) + " us after " +
                 (fromFirstArrival ? "the first arrival" : "start") + ", seed " + std::to_string(kSeed));

    std::optional<long long> acknowledged;
    {
      testing_support::WriterProcess writer(GOO_TEST_HELPER_DIR "/economy_fly_in_writer", file);
      ASSERT_TRUE(writer.Started());
      if (fromFirstArrival) {
        ASSERT_TRUE(writer.AwaitFirstAcknowledgement(std::chrono::seconds(20)));
      }
      const int status = writer.KillAt(std::chrono::steady_clock::now() + std::chrono::microseconds(delay));
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
          << "writer ended with status " << status;
      acknowledged = writer.lastAcknowledged;
    }
    const auto store = engine::KeyValueStore::Open(file);
    ASSERT_TRUE(store->IsPersistent());
    const long long floor = acknowledged.value_or(stock);
    const int now = store->GetInt(keys::TotalBlackGoo, kDefaultGoo);
    EXPECT_GE(now, floor) << "an acknowledged arrival was lost";
    EXPECT_LE(now, floor + 1) << "more than the one arrival in flight was stored";
    stock = now;
  }
  engine::KeyValueStore::SetLogSink(nullptr);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace goo
