/*
 * Merges mouse and touch input into one pointer in surface pixels, counted from the bottom left,
 * and hands its moves, presses and releases to target_. SetGeometry drops the mapping that
 * SetSurface installs, so SetSurface has to come after it. held_ and last_ carry the pressed
 * buttons and latest position between events, which lets FocusLost end a press that has no release
 * event.
 */
#include "platform/internal/render/pointer_feed.h"

#include <algorithm>

namespace engine {

void PointerFeed::SetGeometry(int logicalWidth, int logicalHeight, int pixelWidth, int pixelHeight) {
  // Sizes of at least 1 keep the divisions in MouseToPixels from dividing by zero.
  logicalWidth_ = static_cast<float>(std::max(logicalWidth, 1));
  logicalHeight_ = static_cast<float>(std::max(logicalHeight, 1));
  pixelWidth_ = static_cast<float>(std::max(pixelWidth, 1));
  pixelHeight_ = static_cast<float>(std::max(pixelHeight, 1));
  shown_.reset();
}

void PointerFeed::SetSurface(float x, float y, float width, float height, int surfaceWidth,
                             int surfaceHeight) {
  shown_ = Shown{x,
                 y,
                 std::max(width, 1.0f),
                 std::max(height, 1.0f),
                 static_cast<float>(std::max(surfaceWidth, 1)),
                 static_cast<float>(std::max(surfaceHeight, 1))};
}

Vector2 PointerFeed::ToSurface(float x, float y) const {
  if (!shown_) return {x, pixelHeight_ - y};
  const Shown& s = *shown_;
  // With s.x 100, s.width 400 and surfaceWidth 800, x 300 becomes 400. Points in the bars around
  // the picture are not clamped, so x 50 gives -100.
  return {(x - s.x) * (s.surfaceWidth / s.width), s.surfaceHeight - (y - s.y) * (s.surfaceHeight / s.height)};
}

Vector2 PointerFeed::MouseToPixels(float x, float y) const {
  float sx = pixelWidth_ / logicalWidth_, sy = pixelHeight_ / logicalHeight_;
  // The half aims at the middle of the logical pixel: at scale 2, x 10 becomes 21, halfway across
  // pixels 20 and 21.
  return ToSurface((x + 0.5f) * sx, (y + 0.5f) * sy);
}

Vector2 PointerFeed::FingerToPixels(float nx, float ny) const {
  return ToSurface(nx * pixelWidth_, ny * pixelHeight_);
}

void PointerFeed::MouseMove(float x, float y) {
  last_ = MouseToPixels(x, y);
  target_.MoveTo(last_);
}

void PointerFeed::MouseButton(int button, bool down, float x, float y) {
  last_ = MouseToPixels(x, y);
  if (button < 0 || button > 2) {
    target_.MoveTo(last_);
    return;
  }
  held_[button] = down;
  if (down) {
    target_.Press(button, last_);
  } else {
    target_.Release(button, last_);
  }
}

void PointerFeed::FingerDown(int64_t finger, float nx, float ny) {
  // A repeated down for a known finger must not raise the touch count.
  if (std::find(fingers_.begin(), fingers_.end(), finger) == fingers_.end()) fingers_.push_back(finger);
  target_.SetTouchCount(touchCount());
  if (hasPrimary_) return;
  hasPrimary_ = true;
  primary_ = finger;
  last_ = FingerToPixels(nx, ny);
  held_[0] = true;
  target_.Press(0, last_);
}

void PointerFeed::FingerMove(int64_t finger, float nx, float ny) {
  if (!hasPrimary_ || finger != primary_) return;
  last_ = FingerToPixels(nx, ny);
  target_.MoveTo(last_);
}

void PointerFeed::FingerUp(int64_t finger, float nx, float ny) {
  std::erase(fingers_, finger);
  target_.SetTouchCount(touchCount());
  // When the primary lifts, fingers still down do not take over; the next FingerDown does.
  if (!hasPrimary_ || finger != primary_) return;
  hasPrimary_ = false;
  last_ = FingerToPixels(nx, ny);
  held_[0] = false;
  target_.Release(0, last_);
}

void PointerFeed::FocusLost() {
  for (int b = 0; b < 3; ++b)
    if (held_[b]) {
      held_[b] = false;
      target_.Release(b, last_);
    }
  fingers_.clear();
  // A late FingerUp then finds no primary and releases nothing twice.
  hasPrimary_ = false;
  target_.SetTouchCount(0);
}

}  // namespace engine
