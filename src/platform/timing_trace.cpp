#include "platform/timing_trace.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "platform/services/log.h"

namespace engine::TimingTrace {
namespace {

using Clock = std::chrono::steady_clock;

// Taken during static initialisation, the nearest a program gets to its own start.
const Clock::time_point kStart = Clock::now();

bool on = false;

// A scene swapped in is reported at the end of its first frame: the next frame after the swap.
// A scene may be swapped out in that very frame; its first frame is still told, then the next's.
struct Pending {
  bool waiting = false;
  int buildIndex = -1;
  std::string name;
};
Pending running;  // swapped in before the frame now running
Pending swapped;  // swapped in during the frame now running
bool inFrame = false;
Clock::time_point frameStart{};
double swapMsThisFrame = 0;  // a first frame is told with the swaps it made, so sums count them once

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::string Fixed(double v, int digits = 2) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, v);
  return buffer;
}

std::string SceneLabel(int buildIndex, const std::string& name) {
  return "scene " + std::to_string(buildIndex) + " \"" + name + "\"";
}

}  // namespace

void Enable(bool enable) {
  on = enable;
  running = swapped = Pending{};
  inFrame = false;
  if (on) Log::Info("timing: clock mark at monotonic " + std::to_string(StartMonotonicMicros()) + " us");
}

bool enabled() {
  return on;
}

double MsSinceStart() {
  return Ms(Clock::now() - kStart);
}

int64_t StartMonotonicMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(kStart.time_since_epoch()).count();
}

void Mark(const std::string& what) {
  if (on) Log::Info("timing: " + what + " at " + Fixed(MsSinceStart()) + " ms");
}

void FrameBegin() {
  inFrame = true;
  swapMsThisFrame = 0;
  frameStart = Clock::now();
}

void FrameEnd() {
  inFrame = false;
  if (running.waiting) {
    Clock::time_point now = Clock::now();
    Log::Info("timing: " + SceneLabel(running.buildIndex, running.name) + " first frame at " +
              Fixed(Ms(now - kStart)) + " ms (the frame took " + Fixed(Ms(now - frameStart)) + " ms, " +
              Fixed(swapMsThisFrame) + " of it swapping scenes)");
  }
  running = std::move(swapped);
  swapped = Pending{};
}

void SceneSwapped(int buildIndex, const std::string& name, double readMs, double freeMs, double buildMs) {
  Log::Info("timing: " + SceneLabel(buildIndex, name) + " swapped in " + Fixed(readMs + freeMs + buildMs) +
            " ms (read " + Fixed(readMs) + ", old scene freed " + Fixed(freeMs) + ", built " +
            Fixed(buildMs) + ") at " + Fixed(MsSinceStart()) + " ms");
  if (inFrame) swapMsThisFrame += readMs + freeMs + buildMs;
  (inFrame ? swapped : running) = Pending{true, buildIndex, name};
}

double PeakRssMib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("VmHWM:")) continue;
    long long kib = 0;
    if (std::sscanf(line.c_str() + 6, "%lld", &kib) == 1 && kib >= 0)
      return static_cast<double>(kib) / 1024.0;
  }
  return -1;
}

void ReportPeakRss() {
  if (!on) return;
  double mib = PeakRssMib();
  Log::Info("timing: peak RSS " + (mib < 0 ? std::string("unknown") : Fixed(mib, 1) + " MiB") + " at " +
            Fixed(MsSinceStart()) + " ms");
}

}  // namespace engine::TimingTrace
