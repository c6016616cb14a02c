/*
 * Holds the splash back until a stored answer says yes. Each time the popup is enabled it checks
 * that answer: if it is there, the splash is enabled and the popup hides itself; if not, the popup
 * stays up and a timer brings in its accept button. Accepting stores the answer and repeats the
 * check, so both routes leave through InitPopup.
 */
#include "screens/conscent_popup.h"

#include "core/constant.h"
#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/application.h"
#include "platform/services/log.h"
#include "screens/splash.h"

namespace goo {

void ConscentPopup::Declare(engine::Declaration<ConscentPopup>& d) {
  d.Field("splash", &ConscentPopup::splash)
      .Field("acceptButton", &ConscentPopup::acceptButton)
      .Method("InitPopup", &ConscentPopup::InitPopup)
      .Method("EnableAcceptButton", &ConscentPopup::EnableAcceptButton)
      .Method("ConscentAccept", &ConscentPopup::ConscentAccept)
      .Method("PrivacyPolicy", &ConscentPopup::PrivacyPolicy);
}

void ConscentPopup::OnEnable() {
  InitPopup();
  if (engine::GameObject* button = acceptButton.Get())
    button->SetActive(false);
  else
    engine::Log::Error("ConscentPopup: no acceptButton set; the consent cannot be given");
  Invoke("EnableAcceptButton", kAcceptDelaySeconds);
}

bool ConscentPopup::IsConsentGiven() {
  // With nothing stored this reads 0, which matches neither accepted value.
  const int answer = engine::PlayerPrefs::GetInt(keys::ConsentPopUp, 0);
  return answer == kAccepted || answer == kAcceptedEarlier;
}

void ConscentPopup::InitPopup() {
  if (!IsConsentGiven()) return;
  if (Splash* s = splash.Get())
    s->SetEnabled(true);
  else
    engine::Log::Error("ConscentPopup: no splash set; the game cannot go on from the splash scene");
  gameObject()->SetActive(false);
}

void ConscentPopup::EnableAcceptButton() {
  // A missing button passes silently here; OnEnable has already logged it.
  if (engine::GameObject* button = acceptButton.Get()) button->SetActive(true);
}

void ConscentPopup::ConscentAccept() {
  // Must come before InitPopup, which reads the stored value back and would otherwise leave the
  // popup open.
  engine::PlayerPrefs::SetInt(keys::ConsentPopUp, kAccepted);
  InitPopup();
}

void ConscentPopup::PrivacyPolicy() {
  engine::Application::OpenURL(Constant::PP());
}

}  // namespace goo
