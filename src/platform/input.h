#pragma once

#include <cstdint>
#include <string_view>

#include "platform/engine.h"
#include "platform/math.h"

namespace engine {

// The size of the drawing surface in pixels (the window, or the headless surface).
namespace Screen {
int width();
int height();
void SetSize(int width, int height);
// The height the game is laid out for (its screens are 720×1280). Measures of the pointer's travel
// in "reference pixels" are screen pixels scaled by kReferenceHeight / height(), so a gesture covers
// the same share of any window or phone.
constexpr float kReferenceHeight = 1280;
}  // namespace Screen

// One pointer fed by mouse, touch or a script. Raw events arrive at any time; Sample() (phase 3 of
// the frame) turns them into this frame's state, so every Update sees the same picture.
class Pointer final : public InputSystem {
 public:
  static Pointer& Instance();

  // Raw events, screen pixels with the origin at the bottom left.
  void MoveTo(Vector2 screen);
  void Press(int button, Vector2 screen);
  void Release(int button, Vector2 screen);
  void SetTouchCount(int n) { pendingTouches_ = n; }
  void Reset();

  // What has arrived since the last Sample(), for a script that waits for a real press, move or
  // release: the position the next frame will see, and how many raw events came in all along.
  Vector2 pendingPosition() const { return pendingPosition_; }
  bool pendingDown(int button) const { return Valid(button) && pendingDown_[button]; }
  bool pendingUp(int button) const { return Valid(button) && pendingUp_[button]; }
  bool pendingHeld(int button) const { return Valid(button) && pendingHeld_[button]; }
  uint64_t rawEvents() const { return rawEvents_; }

  void Sample() override;

  Vector2 position() const { return position_; }
  bool down(int button) const { return Valid(button) && down_[button]; }
  bool held(int button) const { return Valid(button) && held_[button]; }
  bool up(int button) const { return Valid(button) && up_[button]; }
  Vector2 motion() const { return motion_; }
  int touchCount() const { return touches_; }

  // A press that a UI button took does not reach the game world: from its frame to the frame of
  // its release, Input's queries of the primary button read as idle (the raw state above does not).
  void ConsumePress() { consumed_ = true; }
  bool pressConsumed() const { return consumed_; }
  bool hiddenFromWorld(int button) const { return button == 0 && consumed_; }

 private:
  static bool Valid(int b) { return b >= 0 && b < 3; }
  Vector2 pendingPosition_{};
  bool pendingDown_[3] = {};
  bool pendingUp_[3] = {};
  bool pendingHeld_[3] = {};
  int pendingTouches_ = 0;
  uint64_t rawEvents_ = 0;

  Vector2 position_{};
  Vector2 lastPosition_{};
  Vector2 motion_{};
  bool down_[3] = {};
  bool held_[3] = {};
  bool up_[3] = {};
  int touches_ = 0;
  bool consumed_ = false;
};

// Keys the game reacts to. Escape is the desktop's stand-in for a phone's back button (SDL reports
// the Android back button as AC_BACK, which the backend feeds as Escape too).
enum class KeyCode { Escape };

// Key presses, sampled with the pointer in phase 3 so every Update of a frame sees the same press.
class Keyboard {
 public:
  static Keyboard& Instance();
  void Press(KeyCode key);
  void Sample();
  void Reset() { *this = Keyboard(); }
  bool down(KeyCode key) const { return down_[Index(key)]; }

 private:
  static constexpr int kKeys = 1;
  static int Index(KeyCode key) { return static_cast<int>(key); }
  bool pending_[kKeys] = {};
  bool down_[kKeys] = {};
};

// The engine-style static view of the pointer.
namespace Input {
inline bool GetKeyDown(KeyCode key) {
  return Keyboard::Instance().down(key);
}
inline Vector3 mousePosition() {
  return Pointer::Instance().position();
}
inline bool GetMouseButtonDown(int b) {
  return Pointer::Instance().down(b) && !Pointer::Instance().hiddenFromWorld(b);
}
inline bool GetMouseButton(int b) {
  return Pointer::Instance().held(b) && !Pointer::Instance().hiddenFromWorld(b);
}
inline bool GetMouseButtonUp(int b) {
  return Pointer::Instance().up(b) && !Pointer::Instance().hiddenFromWorld(b);
}
// "Mouse X" and "Mouse Y": pointer motion this frame in reference pixels × 0.1. Both axes use the
// height's scale, as the camera shows the same world distance per pixel across and up.
float GetAxis(std::string_view name);
inline int touchCount() {
  return Pointer::Instance().touchCount();
}
}  // namespace Input

// An orthographic camera looking down -z; its transform gives the centre of the view.
class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the view's height in world units
  float depth = 0;
  Color backgroundColor{0.12f, 0.14f, 0.2f, 1};

  static void Declare(Declaration<Camera>& d) {
    d.Field("orthographicSize", &Camera::orthographicSize)
        .Field("depth", &Camera::depth)
        .Field("backgroundColor", &Camera::backgroundColor);
  }

  Camera();
  ~Camera() override;

  // The first enabled camera (in creation order) on an active object tagged "MainCamera", or null.
  // It walks the cameras, not the scene, so drawing can ask every frame for nothing.
  static Camera* main();

  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  float aspect() const;
};

}  // namespace engine
