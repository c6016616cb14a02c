#pragma once

#include "crosspromo/tov_data.h"
#include "crosspromo/tov_settings.h"
#include "platform/engine.h"

namespace goo {

// Runs once a run, from the splash scene: turns the client's remote settings into the ad-network
// identifiers in the store, stores the rating link, and only then switches on the ads object, and
// not before the player has given the consent of the first launch.
class TOV_Ads : public engine::Component {
 public:
  static void Declare(engine::Declaration<TOV_Ads>& d);

  engine::Ref<TOV_Client::TOV_Settings> TOV_Settings_instance;
  engine::Ref<engine::GameObject> adsManager;
  TOV_Client::RemoteSettings_TOV remote_set_;

  // The run-long instance as the ads facade hands it out: present once its ads object has been
  // switched on, as the facade itself only exists from then.
  static TOV_Ads* FromAdsFacade();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void GetRemoteSettings();
  // False when the client had no settings at all (nothing was written).
  bool GetRemoteValues();
  void ShowNewGameAd();
  engine::Coroutine LoadData();

 private:
  void ActivateAds();
  engine::Coroutine ActivateAdsOnConsent();
  static engine::Ref<TOV_Ads>& Running();
};

}  // namespace goo
