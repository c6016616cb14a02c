// Kills a writing process 1,000 times at random moments and counts the rounds after which the store
// lost an acknowledged write or would not open cleanly. The "failures" counter must stay at 0; the
// time per iteration is one kill round (start, write, kill, reopen, verify).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/services/key_value_store.h"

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
  const std::string fileArg = file.string();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    failure = "pipe failed";
    return std::nullopt;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    char* const argv[] = {const_cast<char*>(kWriter), const_cast<char*>(fileArg.c_str()), nullptr};
    execv(kWriter, argv);
    _exit(127);
  }
  close(fds[1]);

  std::optional<long long> last;
  std::string pending;
  // Returns false at end of file.
  auto drain = [&](bool untilEof) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        last = std::stoll(pending.substr(0, end));
      }
      if (!untilEof) return true;
    }
  };
  auto collect = [&](std::chrono::steady_clock::time_point deadline, bool untilFirst) {
    for (auto now = std::chrono::steady_clock::now(); now < deadline && !(untilFirst && last);
         now = std::chrono::steady_clock::now()) {
      pollfd readable{fds[0], POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
      if (poll(&readable, 1, static_cast<int>((left + 999) / 1000)) > 0 && !drain(false)) return;
    }
  };
  if (fromFirstWrite) {
    collect(std::chrono::steady_clock::now() + std::chrono::seconds(10), true);
    if (!last) failure = "writer saved nothing within 10 s";
  }
  collect(std::chrono::steady_clock::now() + delay, false);
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  drain(true);
  close(fds[0]);
  if (failure.empty() && (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)) {
    failure = "writer ended on its own with status " + std::to_string(status);
  }
  return last;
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
