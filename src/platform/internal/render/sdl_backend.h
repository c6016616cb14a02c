#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/internal/engine_only.h"
#include "platform/render/png.h"

namespace engine {

struct RenderBackendOptions {
  // Without a window the frame is drawn by SDL's software renderer into an offscreen surface; no
  // display is needed (SDL's dummy video driver is selected for the run).
  bool headless = false;
  // The window's starting size in logical units (a phone held upright); it can be resized.
  int windowWidth = 405;
  int windowHeight = 720;
  // The offscreen surface's size in pixels.
  int surfaceWidth = 720;
  int surfaceHeight = 1280;
  // A window draws into an offscreen picture of the surface's size and shows it scaled to fit, the
  // rest of the window black. engine::Screen is then the surface whatever the window's size, so a
  // run that must replay the same (a fixed frame time) sees the screen a headless run sees: every
  // conversion between pointer pixels and the world rounds alike.
  bool fixedSurface = false;
  std::string title = "Goo";
  bool vsync = true;
  std::filesystem::path fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

// Draws the engine's frame with SDL2, in a window or offscreen; both go through the same drawing
// code. One backend exists at a time. It keeps engine::Screen at the drawing surface's size in
// pixels and feeds engine::Pointer from window input.
//
// Per frame: PumpEvents() (false once the window is closed), then Engine::Frame, whose drawing
// phase calls Draw(): the main camera's background, every drawn renderer through the main camera,
// then the overlay passes (draw_context.h). A window shows the frame when Draw() ends. The frame is
// recorded first and put into pixels only when it differs from the one last shown (or the window
// was exposed, resized, or its device lost), so a still screen costs almost nothing.
//
// Shutdown: Engine::SetRenderer(nullptr) (or destroy the engine) before destroying the backend;
// destroying it closes the window, stops SDL video (SDL itself once no other part uses it) and puts
// engine::Screen back to the size it had before.
class SdlRenderBackend final : public Renderer {
 public:
  // Null with `error` set when SDL, the window or the renderer cannot be started.
  static std::unique_ptr<SdlRenderBackend> Create(const RenderBackendOptions& options, std::string& error);
  ~SdlRenderBackend() override;
  SdlRenderBackend(const SdlRenderBackend&) = delete;
  SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

  void Draw() override;

  // Handles the window's pending events: pointer input (mouse and touch feed one pointer), resizes
  // (engine::Screen follows) and focus loss (held buttons are released). False once the window
  // was closed. SDL's own Ctrl-C handling is left off: the runner's signal handlers stay in charge.
  bool PumpEvents();
  // Told by PumpEvents, in the order the events came, when the system sends the application to the
  // background (true) or brings it back (false): SDL_APP_WILLENTERBACKGROUND and
  // SDL_APP_DIDENTERFOREGROUND, which phones' SDL sends. A phone may hold the program still in
  // between and deliver both in one call, so each change is told rather than the latest state.
  // Desktop windows never send them: a minimised or unfocused window runs on.
  void SetPauseHandler(std::function<void(bool paused)> handler);

  // The last drawn frame as a PNG (parent folders are made). A window's shown frame cannot be read
  // back, so there the frame is drawn again, unshown, from the current state. False with an error
  // line on failure.
  bool SaveScreenshot(const std::filesystem::path& png);
  // The same pixels in memory; false (with an error line) when they cannot be read.
  bool ReadPixels(RgbaImage& out);

  bool headless() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // Frames drawn so far.
  int64_t framesDrawn() const;
  // Of those, the frames put into pixels (and shown): a frame equal to the one last shown is not,
  // unless the window was exposed, resized or lost its device meanwhile.
  int64_t framesRasterised() const;
  // The pixels those frames covered, added up: where SDL draws into memory of its own (its
  // software renderer), a frame that changed in a few places draws only those places again.
  int64_t pixelsDrawn() const;

  struct Impl;

 private:
  explicit SdlRenderBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
