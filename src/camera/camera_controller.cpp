#include "camera/camera_controller.h"

#include "play/game_types.h"

namespace goo {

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
      .Field("screenHeight", &CameraController::screenHeight);
}

CameraController::CameraController() {}

void CameraController::Start() {
}

void CameraController::Update() {
}

void CameraController::panControl() {
}

void CameraController::cameraClamp() {
}

bool CameraController::CastRay() {
  return false;
}

void CameraController::TranslateOnScreenBound() {
}

void CameraDrag::Declare(engine::Declaration<CameraDrag>& d) {
  (void)d;
}

void CameraDrag::Start() {
}

void CameraDrag::LateUpdate() {
}

}  // namespace goo
