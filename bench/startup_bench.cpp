// Start-up, scene-change and memory figures of the game executable, read from its --trace-timing
// lines (see src/platform/timing_trace.h). Each run is a fresh process with a fresh data folder.
//
//   startup_bench [--window] [--runs N] [--start auto|0|1] [--goo FILE] [--content DIR]
//     --window   run in a window (needs a display: bench/startup_bench.sh starts one under Xvfb);
//                by default the runs are headless
//     --start    where the cold start begins: 0 is the launch path (splash, consent answered, the
//                loading scene, the menu), 1 the menu alone; auto tries 0 and falls back to 1 when
//                the launch path does not reach the menu
//
// Cold start: process start to the end of the menu's first frame, without the deliberate waits
// (the splash delay, the consent popup, the loading scene's wait). It is measured as the parts
// that are not waiting: from the launch (taken here, just before the process is spawned) to the
// end of the first scene's first frame, then for every scene after it up to the menu its swap
// (read, old scene freed, built) and its first frame (less any swap made in that frame). The
// consent is answered ("ConsentPopUp" = 2 in the data folder), as for a returning player.
//
// Scene changes: from the menu, the loading scene, then each level loaded from the loading scene
// and left for it again; each swap is timed, and with it the new scene's first frame (in a window
// that frame uploads the level's pictures).
//
// Peak RSS: VmHWM at the end of a whole loop: launch, menu, loading scene, level 1 played along its
// script (tests/levels/level1.json, its waits made plain frames), back to the menu through the
// loading scene, level 2 for two seconds, the menu again.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/component_type.h"
#include "platform/services/key_value_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using engine::Json;

struct Options {
  bool window = false;
  int runs = 7;
  std::string start = "auto";
  fs::path goo = fs::path(GOO_BENCH_BIN_DIR) / "src" / "goo";
  fs::path content = GOO_BENCH_CONTENT_DIR;
  fs::path levelScript = fs::path(GOO_BENCH_SOURCE_DIR) / "tests" / "levels" / "level1.json";
};

// One scene as the trace tells it.
struct SceneTrace {
  int buildIndex = -1;
  std::string name;
  double swapMs = 0;
  double firstFrameAtMs = -1;  // since the process's clock mark; -1 when no first frame was told
  double frameMs = 0;
  double frameSwapMs = 0;  // swaps made during that first frame
};

struct RunTrace {
  int exitCode = -1;
  double preMainMs = 0;  // launch to the process's clock mark
  double engineReadyMs = -1;
  double peakRssMib = -1;
  std::vector<SceneTrace> scenes;
  std::string errors;  // the run's error lines, for the report
};

int64_t MonotonicMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

RunTrace Parse(const std::string& output, int64_t launchMicros) {
  static const std::regex mark(R"re(timing: clock mark at monotonic (\d+) us)re");
  static const std::regex ready(R"re(timing: engine ready at ([\d.]+) ms)re");
  static const std::regex swap(R"re(timing: scene (-?\d+) "([^"]*)" swapped in ([\d.]+) ms)re");
  static const std::regex first(
      R"re(timing: scene (-?\d+) "([^"]*)" first frame at ([\d.]+) ms \(the frame took ([\d.]+) ms, ([\d.]+) of it)re");
  static const std::regex rss(R"re(timing: peak RSS ([\d.]+) MiB)re");
  RunTrace run;
  std::istringstream lines(output);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, mark)) {
      run.preMainMs = static_cast<double>(std::stoll(m[1]) - launchMicros) / 1000.0;
    } else if (std::regex_search(line, m, ready)) {
      run.engineReadyMs = std::stod(m[1]);
    } else if (std::regex_search(line, m, swap)) {
      run.scenes.push_back({std::stoi(m[1]), m[2], std::stod(m[3])});
    } else if (std::regex_search(line, m, first)) {
      // The first frame belongs to the latest swap of that scene without one yet.
      for (auto it = run.scenes.rbegin(); it != run.scenes.rend(); ++it) {
        if (it->buildIndex != std::stoi(m[1]) || it->firstFrameAtMs >= 0) continue;
        it->firstFrameAtMs = std::stod(m[3]);
        it->frameMs = std::stod(m[4]);
        it->frameSwapMs = std::stod(m[5]);
        break;
      }
    } else if (std::regex_search(line, m, rss)) {
      run.peakRssMib = std::stod(m[1]);
    } else if (line.starts_with("[error]")) {
      run.errors += "    " + line + "\n";
    }
  }
  return run;
}

fs::path MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "goo_startup_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

// A data folder as a returning player leaves it: the consent answered, nothing else.
fs::path FreshDataDir(const fs::path& root, int run) {
  fs::path dir = root / ("data" + std::to_string(run));
  fs::remove_all(dir);
  fs::create_directories(dir);
  engine::KeyValueStore::SetLogSink([](bool, const std::string&) {});
  {
    auto store = engine::KeyValueStore::Open(dir / "prefs.sqlite");
    if (!store || !store->SetInt("ConsentPopUp", 2)) {
      std::fprintf(stderr, "startup_bench: cannot write the data folder %s\n", dir.c_str());
      std::exit(1);
    }
  }
  engine::KeyValueStore::SetLogSink(nullptr);
  return dir;
}

void WriteJson(const fs::path& file, const Json& j) {
  std::ofstream(file) << j.dump(1) << '\n';
}

// Runs the game and gathers its trace; the launch time is taken right before the spawn.
RunTrace RunGame(const Options& o, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {o.goo.string(), "--trace-timing", "--content", o.content.string()};
  if (!o.window) argv.push_back("--headless");
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  pid_t pid = 0;
  int64_t launch = MonotonicMicros();
  int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    std::fprintf(stderr, "startup_bench: cannot start %s\n", cargv[0]);
    std::exit(1);
  }
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  RunTrace run = Parse(output, launch);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

const SceneTrace* FirstOf(const RunTrace& run, int buildIndex) {
  for (const auto& s : run.scenes)
    if (s.buildIndex == buildIndex && s.firstFrameAtMs >= 0) return &s;
  return nullptr;
}

// Launch to the menu's first frame without the waits; nullopt when the menu was never shown.
struct ColdStart {
  double withoutWaitsMs = 0;
  double wallMs = 0;
  double firstSceneMs = 0;  // launch to the end of the first scene's first frame
  int scenes = 0;
};

std::optional<ColdStart> ColdStartOf(const RunTrace& run) {
  const SceneTrace* menu = FirstOf(run, 1);
  if (!menu || run.scenes.empty() || run.scenes.front().firstFrameAtMs < 0) return std::nullopt;
  ColdStart c;
  c.firstSceneMs = run.preMainMs + run.scenes.front().firstFrameAtMs;
  c.withoutWaitsMs = c.firstSceneMs;
  c.wallMs = run.preMainMs + menu->firstFrameAtMs;
  c.scenes = 1;
  for (size_t i = 1; i < run.scenes.size() && &run.scenes[i - 1] != menu; ++i, ++c.scenes) {
    const SceneTrace& s = run.scenes[i];
    c.withoutWaitsMs += s.swapMs + std::max(0.0, s.frameMs - s.frameSwapMs);
  }
  return c;
}

struct Stats {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  double Median() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

void PrintStats(const char* label, const Stats& s, const char* goal = "") {
  std::printf("  %-44s median %7.2f ms   max %7.2f ms   (%zu runs)%s\n", label, s.Median(), s.Max(),
              s.values.size(), goal);
}

Json Steps(const char* text) {
  return Json::parse(text);
}

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "startup_bench: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--window") {
      o.window = true;
    } else if (a == "--runs") {
      o.runs = std::atoi(value().c_str());
      if (o.runs < 1 || o.runs > 1000) return false;
    } else if (a == "--start") {
      o.start = value();
      if (o.start != "auto" && o.start != "0" && o.start != "1") return false;
    } else if (a == "--goo") {
      o.goo = value();
    } else if (a == "--content") {
      o.content = value();
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(
        stderr,
        "usage: startup_bench [--window] [--runs N] [--start auto|0|1] [--goo FILE] [--content DIR]\n");
    return 2;
  }
  if (!fs::exists(o.goo)) {
    std::fprintf(stderr, "startup_bench: no game executable at %s (build it first)\n", o.goo.c_str());
    return 1;
  }
  fs::path tmp = MakeTempDir();
  const char* mode = o.window ? "in a window" : "headless";

  // Up to the menu's first frame, then out. The launch path waits for seconds of game time, so the
  // limit is generous.
  fs::path toMenu = tmp / "to_menu.json";
  WriteJson(toMenu, Steps(R"([{"until": {"scene": 1}, "max_frames": 1800}, {"frames": 1}, {"quit": true}])"));

  std::string start = o.start;
  if (start == "auto") {
    RunTrace probe = RunGame(
        o, {"--scene", "0", "--data-dir", FreshDataDir(tmp, 0).string(), "--script", toMenu.string()});
    start = probe.exitCode == 0 && ColdStartOf(probe) ? "0" : "1";
    if (start == "1")
      std::printf(
          "note: the launch path (build index 0) did not reach the menu (exit %d); measuring from the "
          "menu\n%s",
          probe.exitCode, probe.errors.c_str());
  }

  std::printf("startup_bench: %s, %d runs, start at build index %s%s\n", mode, o.runs, start.c_str(),
              start == "0" ? " (splash, consent answered, loading scene, menu)" : " (the menu alone)");
  Stats cold, wall, preMain, ready, firstScene;
  for (int r = 0; r < o.runs; ++r) {
    RunTrace run = RunGame(
        o, {"--scene", start, "--data-dir", FreshDataDir(tmp, r).string(), "--script", toMenu.string()});
    auto c = ColdStartOf(run);
    if (run.exitCode != 0 || !c) {
      std::printf("  run %d failed (exit %d):\n%s", r, run.exitCode, run.errors.c_str());
      continue;
    }
    cold.Add(c->withoutWaitsMs);
    wall.Add(c->wallMs);
    preMain.Add(run.preMainMs);
    ready.Add(run.preMainMs + run.engineReadyMs);
    firstScene.Add(c->firstSceneMs);
  }
  std::printf("cold start\n");
  PrintStats("to the menu's first frame, waits taken out", cold, "   goal <= 150 ms");
  PrintStats("  launch to main's clock mark", preMain);
  PrintStats("  launch to engine ready", ready);
  PrintStats("  launch to the first scene's first frame", firstScene);
  PrintStats("to the menu's first frame, waits included", wall);

  // Scene changes, loading scene <-> each level, driven by script steps.
  const int loading = 5;
  Json changes = Json::array({Json{{"frames", 1}}, Json{{"load_scene", loading}}, Json{{"frames", 1}}});
  for (int level = 2; level <= 4; ++level) {
    changes.push_back({{"load_scene", level}});
    changes.push_back({{"frames", 30}});
    changes.push_back({{"load_scene", loading}});
    changes.push_back({{"frames", 1}});
  }
  changes.push_back({{"load_scene", 1}});
  changes.push_back({{"frames", 1}});
  fs::path changesFile = tmp / "changes.json";
  WriteJson(changesFile, changes);
  std::map<std::string, Stats> swaps, withFrame;
  std::vector<std::string> order;
  for (int r = 0; r < o.runs; ++r) {
    RunTrace run = RunGame(
        o, {"--scene", "1", "--data-dir", FreshDataDir(tmp, r).string(), "--script", changesFile.string()});
    if (run.exitCode != 0) {
      std::printf("  scene-change run %d failed (exit %d):\n%s", r, run.exitCode, run.errors.c_str());
      continue;
    }
    for (size_t i = 1; i < run.scenes.size(); ++i) {
      const SceneTrace& from = run.scenes[i - 1];
      const SceneTrace& to = run.scenes[i];
      std::string label = from.name + " -> " + to.name;
      if (!swaps.count(label)) order.push_back(label);
      swaps[label].Add(to.swapMs);
      withFrame[label].Add(to.swapMs + std::max(0.0, to.frameMs - to.frameSwapMs));
    }
  }
  std::printf("scene changes (swap: read + old scene freed + built; goal <= 20 ms)\n");
  for (const auto& label : order) {
    PrintStats(("swap " + label).c_str(), swaps[label]);
    PrintStats(("  and its first frame"), withFrame[label]);
  }

  // A whole loop for the memory peak.
  Json loop = Json::array();
  if (start == "0") loop.push_back({{"until", {{"scene", 1}}}, {"max_frames", 1800}});
  for (const char* step :
       {R"({"frames": 30})", R"({"load_scene": 5})", R"({"frames": 1})", R"({"load_scene": 2})"})
    loop.push_back(Json::parse(step));
  Json level;
  if (std::ifstream in(o.levelScript); in) level = Json::parse(in, nullptr, false);
  if (level.is_array()) {
    // The script was recorded from a start at the level, and a structure is chaotic enough that a
    // level reached through the menu may not complete along it; its waits become plain frames so
    // the loop goes on either way (what counts here is the memory a played level takes).
    for (const auto& step : level) {
      if (step.contains("quit") || step.contains("dump") || step.contains("screenshot")) continue;
      if (step.contains("until"))
        loop.push_back({{"frames", std::min<int64_t>(step.value("max_frames", int64_t{600}), 600)}});
      else
        loop.push_back(step);
    }
  } else {
    std::printf("note: no level script at %s; level 1 runs 600 frames untouched\n", o.levelScript.c_str());
    loop.push_back({{"frames", 600}});
  }
  for (const char* step :
       {R"({"load_scene": 5})", R"({"frames": 1})", R"({"load_scene": 1})", R"({"frames": 30})",
        R"({"load_scene": 5})", R"({"load_scene": 3})", R"({"frames": 120})", R"({"load_scene": 5})",
        R"({"load_scene": 1})", R"({"frames": 30})"})
    loop.push_back(Json::parse(step));
  fs::path loopFile = tmp / "loop.json";
  WriteJson(loopFile, loop);
  RunTrace run = RunGame(
      o, {"--scene", start, "--data-dir", FreshDataDir(tmp, 0).string(), "--script", loopFile.string()});
  std::printf("whole loop (%s level 1 played by its script, level 2, back to the menu)\n",
              start == "0" ? "launch, menu," : "menu,");
  if (run.exitCode != 0)
    std::printf("  the loop's script failed (exit %d); the figure covers the loop up to there:\n%s",
                run.exitCode, run.errors.c_str());
  std::printf("  peak RSS (VmHWM)                             %.1f MiB   goal <= 120 MB\n", run.peakRssMib);

  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
