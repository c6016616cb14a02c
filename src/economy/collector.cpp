#include "economy/collector.h"

#include <cmath>

namespace goo {

void Collector::Declare(engine::Declaration<Collector>& d) {
  d.Field("energy", &Collector::energy)
      .Field("goo", &Collector::goo)
      .Field("energyEndPos", &Collector::energyEndPos)
      .Field("gooEndPos", &Collector::gooEndPos)
      .Field("canvas", &Collector::canvas)
      .Field("completeTime", &Collector::completeTime)
      .Field("scaleUpTime", &Collector::scaleUpTime)
      .Field("delayInMovementStart", &Collector::delayInMovementStart)
      .Field("delayInCreateItems", &Collector::delayInCreateItems)
      .Field("curveInMovement", &Collector::curveInMovement)
      .Field("createdItems", &Collector::createdItems)
      .Field("itemType", &Collector::itemType)
      .Field("starting", &Collector::starting)
      .Field("ending", &Collector::ending)
      .Field("item", &Collector::item)
      .Field("amount", &Collector::amount);
}

// Filled in with the economy.
void Collector::StartCollectEffect(ItemType, engine::Transform*, int) {}

engine::Vector3 Collector::CurveVector(engine::Vector3 startPos, engine::Vector3 endPos) {
  return std::abs(startPos.x - endPos.x) > std::abs(startPos.y - endPos.y) ? engine::Vector3(0, 1, 0)
                                                                           : engine::Vector3(1, 0, 0);
}

}  // namespace goo
