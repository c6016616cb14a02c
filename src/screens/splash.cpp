/*
 * Schedules LoadLevel by name once Start runs, so the string in Start and the one in Declare must
 * stay the same.
 */
#include "screens/splash.h"

#include "screens/loading_screen.h"

namespace goo {

void Splash::Declare(engine::Declaration<Splash>& d) {
  d.Method("LoadLevel", &Splash::LoadLevel);
}

void Splash::Start() {
  Invoke("LoadLevel", kShowSeconds);
}

void Splash::LoadLevel() {
  LoadingScreen::LoadThrough(LoadingScreen::kMenuScene);
}

}  // namespace goo
