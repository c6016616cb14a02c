#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input.h"
#include "platform/internal/engine_only.h"
#include "platform/math.h"

namespace engine {

// Turns window input into the engine's pointer. Mouse positions arrive in window coordinates
// (logical units, origin top left) and finger positions normalised to the window (0..1, origin top
// left); both become drawing-surface pixels with the origin at the bottom left, so a HiDPI window
// whose surface has twice the logical size gets twice the coordinates. A mouse position is taken
// at the centre of its logical pixel. A window that shows a fixed surface scaled (SetSurface) gets
// that surface's pixels instead, so a press lands on what is drawn under it.
//
// The first finger down drives button 0 until it lifts; further fingers only count as touches.
class PointerFeed {
 public:
  explicit PointerFeed(Pointer& target = Pointer::Instance()) : target_(target) { fingers_.reserve(10); }

  // The window's size in logical units and in pixels; the surface is the window's pixels again.
  void SetGeometry(int logicalWidth, int logicalHeight, int pixelWidth, int pixelHeight);
  // The drawing surface (surfaceWidth × surfaceHeight pixels) is shown in the window's pixels at x, y
  // (from the top left), drawn width × height. Positions outside it lie outside the surface.
  void SetSurface(float x, float y, float width, float height, int surfaceWidth, int surfaceHeight);

  void MouseMove(float x, float y);
  // button: 0 primary, 1 secondary, 2 middle.
  void MouseButton(int button, bool down, float x, float y);

  void FingerDown(int64_t finger, float nx, float ny);
  void FingerMove(int64_t finger, float nx, float ny);
  void FingerUp(int64_t finger, float nx, float ny);

  // The window lost the input focus: whatever is held is released where the pointer last was, so
  // no button stays held for a release the window will never see.
  void FocusLost();

  Vector2 MouseToPixels(float x, float y) const;
  Vector2 FingerToPixels(float nx, float ny) const;
  int touchCount() const { return static_cast<int>(fingers_.size()); }

 private:
  Pointer& target_;
  float logicalWidth_ = 1, logicalHeight_ = 1;
  float pixelWidth_ = 1, pixelHeight_ = 1;
  struct Shown {
    float x, y, width, height, surfaceWidth, surfaceHeight;
  };
  std::optional<Shown> shown_;
  // Window pixels (origin top left) to surface pixels (origin bottom left).
  Vector2 ToSurface(float x, float y) const;
  Vector2 last_{};
  bool held_[3] = {};
  std::vector<int64_t> fingers_;
  bool hasPrimary_ = false;
  int64_t primary_ = 0;
};

}  // namespace engine
