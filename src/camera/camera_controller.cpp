#include "camera/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/services/application.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {
namespace {

// The farthest a camera may be moved from the origin; the physics world ends well inside it.
constexpr float kCameraBound = 1e6f;

// Places the camera at `to`, unless that is out of any sane place (a pan speed or bound from a file
// of 1e39, a pointer gone wild): then it stays and says why.
void PlaceCamera(const engine::Component& by, engine::Transform* t, engine::Vector3 to) {
  auto sane = [](float v) { return std::isfinite(v) && std::fabs(v) <= kCameraBound; };
  if (!sane(to.x) || !sane(to.y) || !sane(to.z)) {
    engine::Log::Error(by.TypeName() + " on '" + by.gameObject()->name +
                       "': a camera move out of range was refused");
    return;
  }
  t->SetPosition(to);
}

// Moves the camera by `delta` in its own axes, as PlaceCamera does.
void MoveCamera(const engine::Component& by, engine::Transform* t, engine::Vector3 delta) {
  PlaceCamera(by, t, t->position() + t->TransformDirection(delta));
}

}  // namespace

void CameraController::Declare(engine::Declaration<CameraController>& d) {
  d.Field("cam", &CameraController::cam)
      .Field("panningEnabled", &CameraController::panningEnabled)
      .Field("panSpeed", &CameraController::panSpeed)
      .Field("clampCamera", &CameraController::clampCamera)
      .Field("cameraMaxY", &CameraController::cameraMaxY)
      .Field("cameraMinY", &CameraController::cameraMinY)
      .Field("cameraMaxX", &CameraController::cameraMaxX)
      .Field("cameraMinX", &CameraController::cameraMinX)
      .Field("boundX", &CameraController::boundX)
      .Field("boundY", &CameraController::boundY)
      .Field("translateSpeed", &CameraController::translateSpeed)
      .Field("canDrag", &CameraController::canDrag)
      .Field("selectedPoint", &CameraController::selectedPoint)
      .Field("pointMovement", &CameraController::pointMovement)
      .Field("screenWidth", &CameraController::screenWidth)
      .Field("screenHeight", &CameraController::screenHeight)
      .Method("panControl", &CameraController::panControl)
      .Method("cameraClamp", &CameraController::cameraClamp)
      .Method("TranslateOnScreenBound", &CameraController::TranslateOnScreenBound);
}

CameraController::CameraController()
    : screenWidth(static_cast<float>(engine::Screen::width())),
      screenHeight(static_cast<float>(engine::Screen::height())) {}

void CameraController::Start() {
  if (!cam) cam = engine::Camera::main();
  if (!cam)
    engine::Log::Error("CameraController on '" + gameObject()->name +
                       "': no camera, pointer presses are not routed");
  // The pointer already reports a single primary touch; further fingers only raise the touch count,
  // which the frame step refuses, so there is no multi-touch mode to switch off here.
}

bool CameraController::PointerIsRoutable() const {
  if (engine::Application::isEditor()) return true;
  const int touches = engine::Input::touchCount();
  if (touches == 1) return true;
  // A finger, or the desktop mouse button, counts as a touch only while it is down, so the frame that
  // lifts it reports none. That release still ends the single touch that made the press, and must
  // reach the held ball; without it a ball could never be dropped.
  return touches == 0 && engine::Pointer::Instance().up(0);
}

void CameraController::Update() {
  if (!GameManager::IsStarted() || !PointerIsRoutable()) return;
  if (panningEnabled) panControl();
  if (clampCamera) cameraClamp();
  if (engine::Input::GetMouseButtonUp(0) && pointMovement) {
    PointMovement* held = pointMovement;
    pointMovement = nullptr;
    held->OnBallReleased();
  }
}

void CameraController::panControl() {
  const float dx = engine::Input::GetAxis("Mouse X") * panSpeed;
  const float dy = engine::Input::GetAxis("Mouse Y") * panSpeed;
  if (engine::Input::GetMouseButtonDown(0)) {
    if (pointMovement && pointMovement->canMove) {
      // The release of this ball came while the pointer was not ours (a pause, a second finger). It
      // still follows the pointer, so this press carries it on and the next release drops it.
      canDrag = false;
    } else {
      canDrag = CastRay();
    }
  } else if (engine::Input::GetMouseButton(0) && canDrag) {
    MoveCamera(*this, transform(), {dx, dy, 0});
  } else if (engine::Input::GetMouseButtonUp(0)) {
    selectedPoint = nullptr;
  }
  if (selectedPoint) TranslateOnScreenBound();
}

void CameraController::cameraClamp() {
  engine::Transform* t = transform();
  engine::Vector3 p = t->position();
  p.x = std::clamp(p.x, std::min(cameraMinX, cameraMaxX), std::max(cameraMinX, cameraMaxX));
  p.y = std::clamp(p.y, std::min(cameraMinY, cameraMaxY), std::max(cameraMinY, cameraMaxY));
  // Bounds of ±infinity from a file would put the camera there.
  PlaceCamera(*this, t, p);
}

bool CameraController::CastRay() {
  selectedPoint = nullptr;
  pointMovement = nullptr;
  engine::Camera* camera = cam;
  if (!camera) return true;
  const engine::Vector3 world = camera->ScreenToWorldPoint(engine::Input::mousePosition());
  const std::vector<engine::Collider2D*> found =
      engine::Physics2D::OverlapCircleAll({world.x, world.y}, 0.5f, engine::Physics2D::DefaultRaycastLayers);
  // The ball under the finger: of the balls that may be picked, the nearest to the press. The
  // query's own order says nothing about where the balls are, and with walkers crowding a placed
  // ball that may be picked up again, the first found is often not the one the player touched.
  PointMovement* nearest = nullptr;
  float best = 0;
  for (engine::Collider2D* collider : found) {
    PointMovement* movement = collider->gameObject()->GetComponent<PointMovement>();
    if (!movement) continue;
    Point* ball = movement->point ? movement->point.Get() : collider->gameObject()->GetComponent<Point>();
    if (!ball ||
        (ball->pointState != Point::PointState::MoveableJoint && ball->pointState != Point::PointState::None))
      continue;
    const engine::Vector3 at = movement->transform()->position();
    const float d = (at.x - world.x) * (at.x - world.x) + (at.y - world.y) * (at.y - world.y);
    if (!nearest || d < best) {
      nearest = movement;
      best = d;
    }
  }
  if (nearest) {
    selectedPoint = nearest->transform();
    pointMovement = nearest;
    nearest->OnBallPressed();
    return false;
  }
  return true;
}

void CameraController::TranslateOnScreenBound() {
  engine::Camera* camera = cam;
  engine::Transform* ball = selectedPoint;
  if (!camera || !ball) return;
  const engine::Vector3 screen = camera->WorldToScreenPoint(ball->position());
  engine::Transform* t = transform();
  // The margins are reference pixels, like the pan: levels keep their goals clear of the bands on
  // the 720×1280 layout, and the bands must cover the same share of every other screen.
  const float toScreen = screenHeight / engine::Screen::kReferenceHeight;
  const float marginX = boundX * toScreen;
  const float marginY = boundY * toScreen;
  // A fixed step per frame, not scaled by frame time: the scroll speed is tuned in frames.
  if (screen.x < marginX) {
    MoveCamera(*this, t, {-translateSpeed, 0, 0});
  } else if (screen.x > screenWidth - marginX) {
    MoveCamera(*this, t, {translateSpeed, 0, 0});
  }
  if (screen.y < marginY) {
    MoveCamera(*this, t, {0, -translateSpeed, 0});
  } else if (screen.y > screenHeight - marginY) {
    MoveCamera(*this, t, {0, translateSpeed, 0});
  }
}

void CameraDrag::Declare(engine::Declaration<CameraDrag>& d) {
  (void)d;
}

void CameraDrag::Start() {
  if (engine::Camera* main = engine::Camera::main()) {
    ResetCamera = main->transform()->position();
  } else {
    engine::Log::Error("CameraDrag on '" + gameObject()->name + "': no main camera at start");
  }
}

void CameraDrag::LateUpdate() {
  engine::Camera* main = engine::Camera::main();
  if (!main) return;
  engine::Transform* t = main->transform();
  if (engine::Input::GetMouseButton(0)) {
    const engine::Vector3 pointer = main->ScreenToWorldPoint(engine::Input::mousePosition());
    Diference = pointer - t->position();
    if (!Drag) {
      Drag = true;
      Origin = pointer;
    }
    PlaceCamera(*this, t, Origin - Diference);
  } else {
    Drag = false;
  }
  if (engine::Input::GetMouseButton(1)) t->SetPosition(ResetCamera);
}

}  // namespace goo
