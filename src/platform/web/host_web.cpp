// The engine's host in a browser page: the frame loop runs from the page's animation frames, the
// data folder is saved to the browser's storage after the frames that change it, and the page
// learns what a live script waits for and when the run ends. The JavaScript side is
// library_goo.js.

#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/input.h"
#include "platform/services/log.h"

extern "C" {
void goo_page_persist(int force);
void goo_page_input_wanted(int kind, double x, double y, int step, const char* path);
void goo_page_loop_started();
void goo_page_run_ended(int code);
}

namespace engine {
namespace {

struct MainLoop {
  std::function<bool()> frame;
  std::function<int()> finish;
};

MainLoop* running = nullptr;

void OneFrame(void*) {
  if (!running) return;
  if (running->frame()) {
    goo_page_persist(0);
    return;
  }
  emscripten_cancel_main_loop();
  std::unique_ptr<MainLoop> ending(running);
  running = nullptr;
  const int code = ending->finish();
  // The session goes with the loop: the store is closed before its last save.
  ending.reset();
  goo_page_persist(1);
  goo_page_run_ended(code);
}

}  // namespace

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish) {
  running = new MainLoop{std::move(frame), std::move(finish)};
  goo_page_loop_started();
  // 0: the browser's animation frames set the pace; no simulated infinite loop, so main returns
  // and the loop lives on in the page.
  emscripten_set_main_loop_arg(OneFrame, nullptr, 0, 0);
  return 0;
}

bool HostPacesFrames() {
  return true;
}

void ShowLiveInputRequest(const LiveInputRequest& request) {
  // As shares of the drawing surface, which fills the canvas: the page knows where the canvas is,
  // and the surface may have another size than the canvas (a replay's fixed one).
  goo_page_input_wanted(static_cast<int>(request.kind),
                        request.point.x / static_cast<double>(Screen::width()),
                        request.point.y / static_cast<double>(Screen::height()),
                        static_cast<int>(request.step), request.path.c_str());
}

}  // namespace engine

extern "C" {

// A hidden page is a phone's app in the background: no frames, no sound, and the time away is
// credited when it is shown again.
EMSCRIPTEN_KEEPALIVE void goo_web_visibility(int hidden) {
  engine::PauseRun(hidden != 0);
}

// The page is being hidden or closed: the data folder is saved now, whatever changed.
EMSCRIPTEN_KEEPALIVE void goo_web_save_now() {
  goo_page_persist(1);
}

// The browser's back button (caught by the page) is the phone's back key.
EMSCRIPTEN_KEEPALIVE void goo_web_back() {
  engine::Keyboard::Instance().Press(engine::KeyCode::Escape);
}

// The primary pointer as the next frame will see it, for a page test: "x y held touches" with x
// and y as shares of the drawing surface (origin bottom left).
EMSCRIPTEN_KEEPALIVE const char* goo_web_pointer() {
  static char text[96];
  const engine::Pointer& p = engine::Pointer::Instance();
  std::snprintf(text, sizeof text, "%.4f %.4f %d %d",
                static_cast<double>(p.pendingPosition().x) / engine::Screen::width(),
                static_cast<double>(p.pendingPosition().y) / engine::Screen::height(),
                p.pendingHeld(0) ? 1 : 0, p.touchCount());
  return text;
}

}  // extern "C"
