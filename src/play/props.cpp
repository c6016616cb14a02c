/*
 * Small behaviours for scenery. The two movers ask PropsMayMove first and return without touching
 * their object or their clocks, so a paused swing goes on from where it stopped. The other two act
 * once at start or once per call.
 */
#include "play/props.h"

#include <cmath>

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

// Props move in menus (no game manager) and, in a level, only while it is being played.
bool PropsMayMove() {
  const GameManager* gm = GameManager::GM.Get();
  return !gm || gm->gameState == GameManager::GameState::Started;
}

}  // namespace

void loopMovement::Declare(engine::Declaration<loopMovement>& d) {
  d.Field("movementAxis", &loopMovement::movementAxis)
      .Field("delta", &loopMovement::delta,
             engine::Within(-engine::kMaxFileCoordinate, engine::kMaxFileCoordinate))
      .Field("speed", &loopMovement::speed)
      .Field("startPos", &loopMovement::startPos)
      .Field("isInverse", &loopMovement::isInverse)
      .Field("isWave", &loopMovement::isWave)
      .Field("waveValue", &loopMovement::waveValue)
      .Field("currentTime", &loopMovement::currentTime);
}

// The swing is an offset from this place, so the position at start replaces a startPos set in the
// scene.
void loopMovement::Start() {
  startPos = transform()->position();
}

void loopMovement::FixedUpdate() {
  if (!PropsMayMove()) return;
  const float step = engine::Time::deltaTime();
  currentTime += step;
  const float sign = isInverse ? -1.0f : 1.0f;
  const float swing = delta * std::sin(currentTime * speed);
  // Worked out afresh from startPos, so errors do not add up. With delta 1.5 and speed 2 the
  // offset peaks at 1.5 after about 0.79 seconds.
  engine::Vector3 p = startPos;
  switch (movementAxis) {
    case MovementAxis::X_Axis:
      p.x += sign * swing;
      break;
    case MovementAxis::Y_Axis:
      // The wave runs on its own clock, waveValue, which a scene can start at different values to
      // put neighbours out of step. isInverse has no effect on it.
      if (isWave) {
        waveValue += step;
        p.y += delta * std::sin(waveValue * speed);
      } else {
        p.y += sign * swing;
      }
      break;
    case MovementAxis::Z_Axis:
      p.z += sign * swing;
      break;
  }
  transform()->SetPosition(p);
}

void Rotate::Declare(engine::Declaration<Rotate>& d) {
  d.Field("rotateDirection", &Rotate::rotateDirection).Field("speed", &Rotate::speed);
}

void Rotate::Update() {
  if (!PropsMayMove()) return;
  // Per frame on purpose: the turning rate follows the frame rate.
  transform()->Rotate(rotateDirection * speed);
}

void Props::Declare(engine::Declaration<Props>& d) {
  d.Field("meshRenderer", &Props::meshRenderer).Field("layerNumber", &Props::layerNumber);
}

void Props::Start() {
  // The object's own renderer replaces whatever the scene had set in the field.
  meshRenderer = gameObject()->GetComponent<engine::MeshRenderer>();
  if (!meshRenderer) {
    engine::Log::Error("Props: '" + gameObject()->name + "' has no MeshRenderer");
    return;
  }
  meshRenderer->sortingOrder = layerNumber;
}

void SleepAnimation::Declare(engine::Declaration<SleepAnimation>& d) {
  d.Field("zObj", &SleepAnimation::zObj)
      .Field("counter", &SleepAnimation::counter)
      .Method("EnableZ", &SleepAnimation::EnableZ);
}

// With three entries the calls show 0, 1, 2 and then 0 again. An empty entry still uses up its
// turn.
void SleepAnimation::EnableZ() {
  if (zObj.empty()) return;
  // Also a scene value outside the list starts over rather than reading past it.
  if (counter < 0 || counter >= static_cast<int>(zObj.size())) counter = 0;
  if (engine::GameObject* z = zObj[counter].Get()) z->SetActive(true);
  counter += 1;
}

}  // namespace goo
