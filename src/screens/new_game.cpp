#include "screens/new_game.h"

namespace goo {

void NewGame::Declare(engine::Declaration<NewGame>& d) {
  d.Method("NewGameButton", &NewGame::NewGameButton);
}

// Without the ads facade there is no cross-promotion download whose store page could be opened, so
// the button does nothing. ADS-FACADE: once AdsManager exists, call
// AdsManager::AdsM->tOV_Ads->ShowNewGameAd() here when AdsM is present.
void NewGame::NewGameButton() {}

}  // namespace goo
