// What drawing a frame costs on SDL's software renderer (the headless 720×1280 surface): the menu,
// as shipped, drawn whole (as after an expose) against drawn again with nothing changed.
//
//   ./build/release/bench/draw_bench
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/game_components.h"
#include "platform/engine.h"
#include "platform/internal/render/sdl_backend.h"
#include "platform/project.h"
#include "platform/services/random.h"
#include "platform/ui/ui_system.h"

namespace {

// Both benchmarks time Draw on one shared menu, which TheMenu builds on its first call and keeps
// until the process exits. No engine frame runs between timed draws, so the scene stays as the
// warm-up left it.
struct Menu {
  // Declared before the engine so that it is destroyed after it: the engine holds a raw pointer to
  // this backend.
  std::unique_ptr<engine::SdlRenderBackend> backend;
  std::unique_ptr<engine::Engine> engine;
};

Menu& TheMenu() {
  // Runs once, outside the timed loops, even though the library may call a benchmark function
  // several times while choosing its iteration count.
  static Menu menu = [] {
    Menu m;
    std::string error;
    std::optional<engine::Project> project = engine::Project::Load(GOO_BENCH_CONTENT_DIR, error);
    if (!project) {
      std::fprintf(stderr, "cannot load the project: %s\n", error.c_str());
      std::exit(1);
    }
    engine::Random::InitState(engine::Random::kDefaultSeed);
    goo::RegisterGameComponents();
    engine::RenderBackendOptions options;
    options.headless = true;
    m.backend = engine::SdlRenderBackend::Create(options, error);
    if (!m.backend) {
      std::fprintf(stderr, "cannot start drawing: %s\n", error.c_str());
      std::exit(1);
    }
    m.engine = std::make_unique<engine::Engine>(std::move(*project));
    m.engine->SetRenderer(m.backend.get());
    engine::UiSystem::Install(*m.engine);
    if (!m.engine->LoadSceneNow(1, &error)) {
      std::fprintf(stderr, "cannot load the menu: %s\n", error.c_str());
      std::exit(1);
    }
    // 120 frames of 1/60 s advance the menu by two seconds before anything is timed.
    for (int i = 0; i < 120; ++i) m.engine->Frame(1.0 / 60);
    return m;
  }();
  return menu;
}

void Expose(engine::SdlRenderBackend& backend) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
  backend.PumpEvents();
}

void BM_MenuDrawnWhole(benchmark::State& state) {
  Menu& m = TheMenu();
  for (auto _ : state) {
    // Pushing and pumping the event falls inside the timed loop, so its cost is part of the
    // result.
    Expose(*m.backend);
    m.backend->Draw();
  }
}
BENCHMARK(BM_MenuDrawnWhole)->Unit(benchmark::kMicrosecond);

void BM_MenuUnchanged(benchmark::State& state) {
  Menu& m = TheMenu();
  // Untimed, so that anything still waiting to be drawn is not charged to the loop or the counter.
  m.backend->Draw();
  int64_t before = m.backend->framesRasterised();
  for (auto _ : state) m.backend->Draw();
  // A total over all iterations, not a rate: 0 means no timed draw rasterised a frame.
  state.counters["drawn"] = static_cast<double>(m.backend->framesRasterised() - before);
}
BENCHMARK(BM_MenuUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
