#include "play/create_point.h"

#include "play/game_types.h"

namespace goo {

void CreatePoint::Declare(engine::Declaration<CreatePoint>& d) {
  d.Field("blackGoo", &CreatePoint::blackGoo)
      .Field("queen_", &CreatePoint::queen_)
      .Field("gostGo", &CreatePoint::gostGo)
      .Field("sleepyParticle", &CreatePoint::sleepyParticle)
      .Field("createManual", &CreatePoint::createManual)
      .Field("allGoo", &CreatePoint::allGoo)
      .Field("lineManagers", &CreatePoint::lineManagers)
      .Field("sleepyparticle", &CreatePoint::sleepyparticle)
      .Field("allGooCopy", &CreatePoint::allGooCopy)
      .Field("activeGoo", &CreatePoint::activeGoo);
}

void CreatePoint::Start() {
}

void CreatePoint::CreateGoo(int gooAmount) {
  (void)gooAmount;
}

engine::Coroutine CreatePoint::CreateGoo_(engine::Ref<engine::GameObject> goo, int totalGoo) {
  (void)goo;
  (void)totalGoo;
  co_return;
}

engine::Coroutine CreatePoint::ActivateGooEye() {
  co_return;
}

engine::Coroutine CreatePoint::DeActivateGooEye() {
  co_return;
}

void CreatePoint::IncreaseGooSpeed() {
}

void CreatePoint::RemoveFromCopy(const Point* ball) {
  (void)ball;
}

}  // namespace goo
