#include "screens/new_game.h"

#include "crosspromo/tov_ads.h"

namespace goo {

void NewGame::Declare(engine::Declaration<NewGame>& d) {
  d.Method("NewGameButton", &NewGame::NewGameButton);
}

// Before the ads facade exists (the splash switches the ads object on) there is no cross-promotion
// download whose store page could be opened, so the button does nothing.
void NewGame::NewGameButton() {
  if (TOV_Ads* ads = TOV_Ads::FromAdsFacade()) ads->ShowNewGameAd();
}

}  // namespace goo
