/*
 * Drives the frame callback in a blocking loop on the caller's thread, leaves frame pacing to the
 * runner, and logs script waits for live input.
 */
#include <cstdio>

#include "platform/host.h"
#include "platform/services/log.h"

namespace engine {

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish) {
  while (frame()) {
  }
  return finish();
}

bool HostPacesFrames() {
  return false;
}

void ShowLiveInputRequest(const LiveInputRequest& request) {
  const char* what = request.kind == LiveInputRequest::Kind::Down   ? "press"
                     : request.kind == LiveInputRequest::Kind::Move ? "move"
                                                                    : "release";
  char line[200];
  // Output is cut at 199 bytes plus the terminator, so a long path loses its tail instead of
  // overrunning the buffer.
  std::snprintf(line, sizeof line, "script step %zu waits for a %s at (%.1f, %.1f)%s%s", request.step, what,
                static_cast<double>(request.point.x), static_cast<double>(request.point.y),
                request.path.empty() ? "" : " on ", request.path.c_str());
  Log::Info(line);
}

}  // namespace engine
