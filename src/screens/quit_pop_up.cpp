/*
 * Answers the quit question: one handler ends the application, the other hides the popup's own
 * object and changes nothing else.
 */
#include "screens/quit_pop_up.h"

#include "platform/services/application.h"

namespace goo {

void QuitPopUp::Declare(engine::Declaration<QuitPopUp>& d) {
  d.Method("AppQuit", &QuitPopUp::AppQuit).Method("AppDontQuit", &QuitPopUp::AppDontQuit);
}

void QuitPopUp::AppQuit() {
  engine::Application::Quit();
}

void QuitPopUp::AppDontQuit() {
  gameObject()->SetActive(false);
}

}  // namespace goo
