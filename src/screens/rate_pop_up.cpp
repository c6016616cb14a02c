#include "screens/rate_pop_up.h"

#include <string>

#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/application.h"

namespace goo {

void RatePopUp::Declare(engine::Declaration<RatePopUp>& d) {
  d.Method("RateUs", &RatePopUp::RateUs).Method("Late", &RatePopUp::Late);
}

void RatePopUp::RateUs() {
  // The link comes from the cross-promotion settings; the opener refuses (and logs) anything that
  // is not an http or https link, the empty text of a run that never got one included.
  const std::string link = engine::PlayerPrefs::GetString(keys::RateURL, "");
  engine::Application::OpenURL(link);
  engine::PlayerPrefs::SetInt(keys::IsRated, 1);
}

void RatePopUp::Late() {
  gameObject()->SetActive(false);
}

}  // namespace goo
