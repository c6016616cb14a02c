#include "platform/input.h"

#include <vector>

namespace engine {
namespace {
int screenWidth = 720;
int screenHeight = 1280;
}  // namespace

namespace Screen {
int width() { return screenWidth; }
int height() { return screenHeight; }
void SetSize(int w, int h) {
  screenWidth = w > 0 ? w : 1;
  screenHeight = h > 0 ? h : 1;
}
}  // namespace Screen

Pointer& Pointer::Instance() {
  static Pointer pointer;
  return pointer;
}

void Pointer::MoveTo(Vector2 screen) { pendingPosition_ = screen; }

void Pointer::Press(int button, Vector2 screen) {
  pendingPosition_ = screen;
  if (!Valid(button)) return;
  pendingDown_[button] = true;
  pendingHeld_[button] = true;
}

void Pointer::Release(int button, Vector2 screen) {
  pendingPosition_ = screen;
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

void Keyboard::Press(KeyCode key) { pending_[Index(key)] = true; }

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
  Vector2 m = Pointer::Instance().motion();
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

Camera::Camera() { Cameras().push_back(this); }

Camera::~Camera() { std::erase(Cameras(), this); }

Camera* Camera::main() {
  for (Camera* c : Cameras())
    if (c->isActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Vector3 c = transform()->position();
  float halfH = orthographicSize, halfW = orthographicSize * aspect();
  float x = c.x + (screen.x / Screen::width() * 2 - 1) * halfW;
  float y = c.y + (screen.y / Screen::height() * 2 - 1) * halfH;
  return {x, y, c.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 c = transform()->position();
  float halfH = orthographicSize, halfW = orthographicSize * aspect();
  float sx = ((world.x - c.x) / halfW + 1) * 0.5f * Screen::width();
  float sy = ((world.y - c.y) / halfH + 1) * 0.5f * Screen::height();
  return {sx, sy, world.z - c.z};
}

}  // namespace engine
