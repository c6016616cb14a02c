/*
 * Counts the loads of its scene and decides whether to offer the rating. Awake stores the raised
 * count before it calls ShowRatePopUp, because CanEnable reads the count back from the
 * preferences; the current load is therefore included.
 */
#include "screens/rate_us_manager.h"

#include <limits>

#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"

namespace goo {

void RateUsManager::Declare(engine::Declaration<RateUsManager>& d) {
  d.Field("ratePopUp", &RateUsManager::ratePopUp).Method("ShowRatePopUp", &RateUsManager::ShowRatePopUp);
}

void RateUsManager::Awake() {
  const int count = engine::PlayerPrefs::GetInt(keys::GameStartCount, 0);
  // A count at the top of the range stays there rather than wrapping round to "never started".
  if (count < std::numeric_limits<int>::max()) engine::PlayerPrefs::SetInt(keys::GameStartCount, count + 1);
  ShowRatePopUp();
}

// Also declared by name, so it can run without Awake; such a call leaves the count as it is.
void RateUsManager::ShowRatePopUp() {
  if (!CanEnable() || !IsRateLinkAvailable()) return;
  if (engine::GameObject* popup = ratePopUp.Get())
    popup->SetActive(true);
  else
    engine::Log::Error("RateUsManager: no ratePopUp set; the rating is not offered");
}

// The first load turns 0 into 1 and fails the check; the second stores 2 and passes.
bool RateUsManager::CanEnable() const {
  return engine::PlayerPrefs::GetInt(keys::GameStartCount, 0) >= 2 &&
         engine::PlayerPrefs::GetInt(keys::IsRated, 0) == 0;
}

bool RateUsManager::IsRateLinkAvailable() const {
  return !engine::PlayerPrefs::GetString(keys::RateURL, "").empty();
}

}  // namespace goo
