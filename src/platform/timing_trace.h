#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Start-up and scene-change timings as "timing: ..." info lines (the game's --trace-timing). Times
// are milliseconds since the process's clock mark, taken while the program is loaded, before main;
// the mark's own monotonic reading is told when the trace is switched on, so a launcher can add
// the time it took to start the process. Switched off, every hook costs one test of a flag.
namespace TimingTrace {

void Enable(bool on);
bool enabled();

double MsSinceStart();
// The mark's CLOCK_MONOTONIC reading in microseconds (std::chrono::steady_clock on Linux).
int64_t StartMonotonicMicros();

// "timing: <what> at <ms> ms".
void Mark(const std::string& what);

// The engine's hooks: a frame's start and end, and a finished scene swap with its parts.
void FrameBegin();
void FrameEnd();
void SceneSwapped(int buildIndex, const std::string& name, double readMs, double freeMs, double buildMs);

// The process's peak resident set (VmHWM of /proc/self/status) in MiB, or -1 when unknown.
double PeakRssMib();
// "timing: peak RSS <MiB> MiB at <ms> ms".
void ReportPeakRss();

}  // namespace TimingTrace
}  // namespace engine
