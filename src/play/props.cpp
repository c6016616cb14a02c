#include "play/props.h"

#include "play/game_types.h"

namespace goo {

void loopMovement::Declare(engine::Declaration<loopMovement>& d) {
  d.Field("movementAxis", &loopMovement::movementAxis)
      .Field("delta", &loopMovement::delta)
      .Field("speed", &loopMovement::speed)
      .Field("startPos", &loopMovement::startPos)
      .Field("isInverse", &loopMovement::isInverse)
      .Field("isWave", &loopMovement::isWave)
      .Field("waveValue", &loopMovement::waveValue)
      .Field("currentTime", &loopMovement::currentTime);
}

void loopMovement::Start() {
}

void loopMovement::FixedUpdate() {
}

void Rotate::Declare(engine::Declaration<Rotate>& d) {
  d.Field("rotateDirection", &Rotate::rotateDirection)
      .Field("speed", &Rotate::speed);
}

void Rotate::Update() {
}

void Props::Declare(engine::Declaration<Props>& d) {
  d.Field("meshRenderer", &Props::meshRenderer)
      .Field("layerNumber", &Props::layerNumber);
}

void Props::Start() {
}

void SleepAnimation::Declare(engine::Declaration<SleepAnimation>& d) {
  d.Field("zObj", &SleepAnimation::zObj)
      .Field("counter", &SleepAnimation::counter);
}

void SleepAnimation::EnableZ() {
}

}  // namespace goo
