#pragma once

#include "platform/engine.h"
#include "platform/input.h"

namespace goo {

class PointMovement;

// The level's pointer router: a press picks a ball or pans; a held ball near an edge scrolls.
class CameraController : public engine::Component {
 public:
  engine::Ref<engine::Camera> cam;
  bool panningEnabled = true;
  float panSpeed = -0.06f;
  bool clampCamera = true;
  float cameraMaxY = 50;
  float cameraMinY = -50;
  float cameraMaxX = 50;
  float cameraMinX = -50;
  // Edge margins in reference pixels (see Screen::kReferenceHeight): narrow, so aiming at a goal
  // near the side of the view does not slide the world, yet reachable with a finger.
  float boundX = 40;
  float boundY = 60;
  float translateSpeed = 0.04f;  // world units per frame
  bool canDrag = false;
  engine::Ref<engine::Transform> selectedPoint;
  engine::Ref<PointMovement> pointMovement;
  float screenWidth = 0;
  float screenHeight = 0;

  static void Declare(engine::Declaration<CameraController>& d);

  CameraController();
  void Start() override;
  void Update() override;

  void panControl();
  void cameraClamp();
  bool CastRay();
  void TranslateOnScreenBound();

 private:
  // Outside the editor only a single touch is handled (the held desktop mouse counts as one).
  bool PointerIsRoutable() const;
};

// Plain drag-to-pan of the main camera, with a reset on the secondary button.
class CameraDrag : public engine::Component {
 public:
  static void Declare(engine::Declaration<CameraDrag>& d);
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Vector3 ResetCamera;
  engine::Vector3 Origin;
  engine::Vector3 Diference;
  bool Drag = false;
};

}  // namespace goo
