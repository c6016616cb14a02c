#include "platform/input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/services/log.h"

namespace engine {
namespace {
int screenWidth = 720;
int screenHeight = 1280;

// A device reports a pointer a little off the window while a drag leaves it; a script (or a broken
// driver) can report anything. Past this bound, or not finite, a position would carry a held ball
// and the camera to infinity, so it is clamped here (NaN keeps the last position).
constexpr float kPointerBound = 1e5f;

Vector2 ClampedPointer(Vector2 screen, Vector2 last) {
  auto limit = [](float v, float fallback) {
    return std::isnan(v) ? fallback : std::clamp(v, -kPointerBound, kPointerBound);
  };
  Vector2 r{limit(screen.x, last.x), limit(screen.y, last.y)};
  if (r.x != screen.x || r.y != screen.y) {
    char text[160];
    std::snprintf(text, sizeof text, "Input: pointer position (%g, %g) out of range ±%g, (%g, %g) used",
                  static_cast<double>(screen.x), static_cast<double>(screen.y),
                  static_cast<double>(kPointerBound), static_cast<double>(r.x), static_cast<double>(r.y));
    Log::Error(text);
  }
  return r;
}

// Camera conversions stay finite whatever the camera's settings: NaN gives `fallback`.
float Sane(float v, float fallback, float bound) {
  if (std::isnan(v)) return std::isfinite(fallback) ? std::clamp(fallback, -bound, bound) : 0.0f;
  return std::clamp(v, -bound, bound);
}
constexpr float kWorldBound = 1e7f;
constexpr float kScreenBound = 1e9f;
}  // namespace

namespace Screen {
int width() {
  return screenWidth;
}
int height() {
  return screenHeight;
}
void SetSize(int w, int h) {
  screenWidth = w > 0 ? w : 1;
  screenHeight = h > 0 ? h : 1;
}
}  // namespace Screen

Pointer& Pointer::Instance() {
  static Pointer pointer;
  return pointer;
}

void Pointer::MoveTo(Vector2 screen) {
  ++rawEvents_;
  pendingPosition_ = ClampedPointer(screen, pendingPosition_);
}

void Pointer::Press(int button, Vector2 screen) {
  ++rawEvents_;
  pendingPosition_ = ClampedPointer(screen, pendingPosition_);
  if (!Valid(button)) return;
  pendingDown_[button] = true;
  pendingHeld_[button] = true;
}

void Pointer::Release(int button, Vector2 screen) {
  ++rawEvents_;
  pendingPosition_ = ClampedPointer(screen, pendingPosition_);
  if (!Valid(button)) return;
  pendingUp_[button] = true;
  pendingHeld_[button] = false;
}

void Pointer::Reset() {
  *this = Pointer();
  // The keyboard is sampled with the pointer, so whoever starts the pointer afresh wants it afresh too.
  Keyboard::Instance().Reset();
}

Keyboard& Keyboard::Instance() {
  static Keyboard keyboard;
  return keyboard;
}

void Keyboard::Press(KeyCode key) {
  pending_[Index(key)] = true;
}

void Keyboard::Sample() {
  for (int k = 0; k < kKeys; ++k) {
    down_[k] = pending_[k];
    pending_[k] = false;
  }
}

void Pointer::Sample() {
  // The keyboard is sampled in the same phase; the pointer is the one input system the engine holds.
  Keyboard::Instance().Sample();
  // A taken press stays taken up to the frame of its release (the state being replaced here).
  if (consumed_ && (up_[0] || !held_[0])) consumed_ = false;
  lastPosition_ = position_;
  position_ = pendingPosition_;
  motion_ = position_ - lastPosition_;
  for (int b = 0; b < 3; ++b) {
    down_[b] = pendingDown_[b];
    up_[b] = pendingUp_[b];
    // A press and release within one frame still counts as held for that frame.
    held_[b] = pendingHeld_[b] || pendingDown_[b];
    pendingDown_[b] = pendingUp_[b] = false;
  }
  touches_ = pendingTouches_ > 0 ? pendingTouches_ : (held_[0] ? 1 : 0);
}

float Input::GetAxis(std::string_view name) {
  const Vector2 m =
      Pointer::Instance().motion() * (Screen::kReferenceHeight / static_cast<float>(Screen::height()));
  if (name == "Mouse X") return m.x * 0.1f;
  if (name == "Mouse Y") return m.y * 0.1f;
  return 0;
}

namespace {
// Every camera that exists, in creation order (templates' too: main() skips what does not run).
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

Camera::Camera() {
  Cameras().push_back(this);
}

Camera::~Camera() {
  std::erase(Cameras(), this);
}

Camera* Camera::main() {
  for (Camera* c : Cameras())
    if (c->isActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

float Camera::aspect() const {
  return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Vector3 c = transform()->position();
  float halfH = orthographicSize, halfW = orthographicSize * aspect();
  float x = c.x + (screen.x / Screen::width() * 2 - 1) * halfW;
  float y = c.y + (screen.y / Screen::height() * 2 - 1) * halfH;
  return {Sane(x, c.x, kWorldBound), Sane(y, c.y, kWorldBound), Sane(c.z + screen.z, c.z, kWorldBound)};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 c = transform()->position();
  float halfH = orthographicSize, halfW = orthographicSize * aspect();
  float sx = ((world.x - c.x) / halfW + 1) * 0.5f * Screen::width();
  float sy = ((world.y - c.y) / halfH + 1) * 0.5f * Screen::height();
  return {Sane(sx, 0, kScreenBound), Sane(sy, 0, kScreenBound), Sane(world.z - c.z, 0, kScreenBound)};
}

}  // namespace engine
