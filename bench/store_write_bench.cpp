// What one store write costs the thread that makes it (the game's thread: energy ticks, level
// starts and purchases write from a frame). Reports the median and the 99th percentile of single
// Sets on a store file in the temp folder; the goal is a median of at most 50 us and a p99 of at
// most 200 us.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/key_value_store.h"

namespace {

namespace fs = std::filesystem;

void BM_StoreSetInt(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("store_write_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto store = engine::KeyValueStore::Open(dir / "prefs.sqlite");
  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(state.max_iterations));
  int value = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // Several keys, as the game writes them (a timer, an energy count, a goo count).
    benchmark::DoNotOptimize(store->SetInt(value % 3 == 0 ? "EnergySystemTimer" : "CurrEnergy", value));
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    ++value;
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  store.reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_StoreSetInt)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
