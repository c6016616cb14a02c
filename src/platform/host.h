#pragma once

#include <functional>

#include "platform/runner.h"

namespace engine {

// What differs between the places the game runs: a desktop process, which may block, and a
// browser page, whose code runs only in callbacks and must return from each one.

// Calls `frame` once a displayed frame until it returns false, then `finish` once; its result is
// the program's exit code. A desktop loops here and returns that code. A page returns 0 at once,
// runs the loop from the browser's animation frames and hands the code to the page at the end; the
// two functions (and what they hold) are released once `finish` has run.
int RunMainLoop(std::function<bool()> frame, std::function<int()> finish);

// Whether the host calls frames from the display's own clock, so the runner must not sleep.
bool HostPacesFrames();

// A script step that waits for live input says so: in the log, and in a page to whoever drives it.
void ShowLiveInputRequest(const LiveInputRequest& request);

}  // namespace engine
