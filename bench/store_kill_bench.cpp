// Kills a writing process 1,000 times at random moments and counts the rounds after which the store
// lost an acknowledged write or would not open cleanly. The "failures" counter must stay at 0; the
// time per iteration is one kill round (start, write, kill, reopen, verify).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/services/key_value_store.h"
#include "support/writer_process.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;

constexpr const char* kWriter = GOO_BENCH_BIN_DIR "/tests/services_store_writer";

struct RoundResult {
  std::optional<long long> acknowledged;
  std::string failure;  // empty when the store kept its promise
};

// Starts the writer, lets it run for delay (counted from its first acknowledgement when fromFirstWrite),
// kills it and returns the last number it acknowledged.
std::optional<long long> RunWriter(const fs::path& file, std::chrono::microseconds delay, bool fromFirstWrite,
                                   std::string& failure) {
  testing_support::WriterProcess writer(kWriter, file);
  if (!writer.Started()) {
    failure = "writer did not start";
    return std::nullopt;
  }
  if (fromFirstWrite && !writer.AwaitFirstAcknowledgement(std::chrono::seconds(10)))
    failure = "writer saved nothing within 10 s";
  const int status = writer.KillAt(std::chrono::steady_clock::now() + delay);
  if (failure.empty() && (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)) {
    failure = "writer ended on its own with status " + std::to_string(status);
  }
  return writer.lastAcknowledged;
}

// Same promise the unit test checks: counter is the last acknowledged number or one past it, and
// exactly k0..k<counter> (plus perhaps the next one) exist with their own numbers.
std::string Verify(const fs::path& file, long long floor, long long& counter) {
  std::vector<std::string> errors;
  KeyValueStore::SetLogSink([&](bool isError, const std::string& line) {
    if (isError) errors.push_back(line);
  });
  {
    const auto store = KeyValueStore::Open(file);
    KeyValueStore::SetLogSink(nullptr);
    if (!errors.empty()) return "open reported: " + errors.front();
    if (!store->IsPersistent()) return "store fell back to memory";
    const long long now = store->GetInt("counter", -1);
    if (now < floor || now > floor + 1) {
      return "counter " + std::to_string(now) + " but " + std::to_string(floor) + " was acknowledged";
    }
    std::vector<long long> numbers;
    for (const auto& entry : store->All()) {
      if (entry.key == "counter") continue;
      if (!entry.key.starts_with("k") || entry.type != KeyValueStore::Entry::Type::Int) {
        return "unexpected entry " + entry.key;
      }
      numbers.push_back(std::stoll(entry.key.substr(1)));
      if (entry.intValue != numbers.back()) return entry.key + " holds " + std::to_string(entry.intValue);
    }
    std::sort(numbers.begin(), numbers.end());
    if (numbers.size() < static_cast<size_t>(now + 1) || numbers.size() > static_cast<size_t>(now + 2)) {
      return std::to_string(numbers.size()) + " numbered keys for counter " + std::to_string(now);
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i] != static_cast<long long>(i)) return "k" + std::to_string(i) + " is missing";
    }
    counter = now;
  }
  sqlite3* raw = nullptr;
  std::string verdict;
  sqlite3_open(file.c_str(), &raw);
  sqlite3_exec(
      raw, "PRAGMA integrity_check",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
        return 1;
      },
      &verdict, nullptr);
  sqlite3_close(raw);
  return verdict == "ok" ? std::string() : "integrity check: " + verdict;
}

void BM_StoreSurvivesKill(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("store_kill_bench_" + std::to_string(getpid()));
  const fs::path file = dir / "store.db";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayMicros(0, 30'000);

  long long counter = -1;
  long long round = 0;
  double failures = 0;
  double roundsWithWrites = 0;
  double acknowledgedWrites = 0;
  for (auto _ : state) {
    // Every tenth round starts from no file, so kills also land while the file is being created.
    if (round % 10 == 0) {
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file) += suffix);
      counter = -1;
    }
    // Odd rounds time the kill from the first saved value so they always hit writes; even rounds from
    // the start, so they may also hit start-up and recovery.
    const bool fromFirstWrite = round % 2 == 1;
    const int delay = delayMicros(rng);
    const long long before = counter;
    std::string failure;
    const std::optional<long long> acknowledged =
        RunWriter(file, std::chrono::microseconds(delay), fromFirstWrite, failure);
    if (failure.empty()) failure = Verify(file, acknowledged.value_or(counter), counter);
    if (acknowledged) {
      ++roundsWithWrites;
      acknowledgedWrites += static_cast<double>(*acknowledged - before);
    }
    if (!failure.empty()) {
      ++failures;
      std::fprintf(stderr, "round %lld (kill %d us after %s): %s\n", round, delay,
                   fromFirstWrite ? "the first write" : "start", failure.c_str());
      // Start the next round from a clean file so one fault is not counted again and again.
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file) += suffix);
      counter = -1;
    }
    ++round;
  }
  state.counters["failures"] = failures;
  state.counters["roundsWithWrites"] = roundsWithWrites;
  state.counters["writesPerRound"] =
      benchmark::Counter(acknowledgedWrites, benchmark::Counter::kAvgIterations);
  if (failures == 0) fs::remove_all(dir);
}

BENCHMARK(BM_StoreSurvivesKill)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
