#include "screens/canvas_manager.h"

#include "play/game_types.h"

namespace goo {

engine::Ref<CanvasManager> CanvasManager::CM;
void CanvasManager::Declare(engine::Declaration<CanvasManager>& d) {
  d.Field("levelCompleted", &CanvasManager::levelCompleted)
      .Field("levelFailded", &CanvasManager::levelFailded)
      .Field("gamePlay", &CanvasManager::gamePlay)
      .Field("fadeEffect", &CanvasManager::fadeEffect)
      .Field("collector", &CanvasManager::collector)
      .Field("energySystem", &CanvasManager::energySystem)
      .Field("pausePopUp", &CanvasManager::pausePopUp)
      .Field("levelCounter", &CanvasManager::levelCounter)
      .Field("currGoo", &CanvasManager::currGoo)
      .Field("buygooButton", &CanvasManager::buygooButton)
      .Field("buyEnergyButton", &CanvasManager::buyEnergyButton)
      .Field("afterEffect", &CanvasManager::afterEffect)
      .Field("buyEnergyStartPos", &CanvasManager::buyEnergyStartPos)
      .Field("buyGooStartPos", &CanvasManager::buyGooStartPos)
      .Field("buyGooPopUp", &CanvasManager::buyGooPopUp)
      .Field("buyEnergyPopUp", &CanvasManager::buyEnergyPopUp);
}

void CanvasManager::Awake() {
}

void CanvasManager::OnDestroy() {
}

void CanvasManager::UpdateGoo() {
}

void CanvasManager::GooFinished() {
}

}  // namespace goo
