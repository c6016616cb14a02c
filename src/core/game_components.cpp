/*
 * Registers the engine's physics, render, audio and UI components, then the game's own, with the
 * engine's component registry. Everything happens in one function that keeps no state of its own
 * and runs straight through, without conditions. Each game class is handed over as a template
 * argument, so its definition has to come from one of the headers included here.
 */
#include "core/game_components.h"

#include "ads/ads_manager.h"
#include "ads/standin_networks.h"
#include "analytics/analytics_components.h"
#include "core/player_pref.h"
#include "crosspromo/set_native_ad.h"
#include "crosspromo/tov_ads.h"
#include "crosspromo/tov_settings.h"
#include "play/game_types.h"
#include "screens/menu_canvas_manager.h"

namespace goo {

void RegisterGameComponents() {
  using engine::ComponentRegistry;
  // The engine's own components, so that every scene file can use them.
  engine::RegisterPhysicsComponents();
  engine::RegisterRenderComponents();
  engine::RegisterAudioComponents();
  engine::RegisterUiComponents();

  // GameData::InitGameData reaches EnergySystem and GooTimeReward through MenuCanvasManager. It
  // takes its limits and defaults from them only when both are present; if either is missing,
  // GameData's own fields serve for both.
  ComponentRegistry::Register<GameData>();
  ComponentRegistry::Register<PlayerPref>();
  ComponentRegistry::Register<EnergySystem>();
  ComponentRegistry::Register<GooTimeReward>();
  ComponentRegistry::Register<TimeManager>();
  ComponentRegistry::Register<AdRewardManager>();
  ComponentRegistry::Register<Collector>();
  ComponentRegistry::Register<MenuCanvasManager>();
  ComponentRegistry::Register<MainMenu>();
  ComponentRegistry::Register<HUD>();
  ComponentRegistry::Register<LevelSelection>();
  ComponentRegistry::Register<QuitPopUp>();
  ComponentRegistry::Register<RatePopUp>();
  ComponentRegistry::Register<LevelButton>();
  ComponentRegistry::Register<NewGame>();
  ComponentRegistry::Register<RateUsManager>();
  ComponentRegistry::Register<Splash>();
  ComponentRegistry::Register<ConscentPopup>();
  ComponentRegistry::Register<LoadingScreen>();

  ComponentRegistry::Register<GameManager>();
  ComponentRegistry::Register<LevelManager>();
  ComponentRegistry::Register<CanvasManager>();
  ComponentRegistry::Register<LevelCompleted>();
  ComponentRegistry::Register<LevelFailed>();
  ComponentRegistry::Register<PausePopUp>();
  ComponentRegistry::Register<GamePlay>();
  ComponentRegistry::Register<FadeEffect>();
  ComponentRegistry::Register<AnimationFunction>();
  ComponentRegistry::Register<SoundManager>();
  ComponentRegistry::Register<TOV_Client::TOV_Settings>();
  ComponentRegistry::Register<TOV_Ads>();
  ComponentRegistry::Register<SetNativeAd>();

  ComponentRegistry::Register<AdsManager>();
  ComponentRegistry::Register<UAds>();
  ComponentRegistry::Register<DisplayAdsScript>();
  ComponentRegistry::Register<VideoAdsButton>();
  // Needs the ads qualifier because the class sits in the nested goo::ads namespace.
  ComponentRegistry::Register<ads::AdNetworkStandIns>();
  // Registration starts neither service: the dependency check and the progression service's
  // initialisation wait for each component's own Start.
  ComponentRegistry::Register<InitAnalytics>();
  ComponentRegistry::Register<AnalyticsManager>();

  // CameraController picks a ball by finding PointMovement on the touched collider's object, then
  // the Point it refers to or, failing that, one on the same object. A Point without PointMovement
  // is passed over.
  ComponentRegistry::Register<Point>();
  ComponentRegistry::Register<PointMovement>();
  ComponentRegistry::Register<Dragger>();
  ComponentRegistry::Register<CameraController>();
  ComponentRegistry::Register<CameraDrag>();

  ComponentRegistry::Register<Line>();
  ComponentRegistry::Register<LineManager>();
  ComponentRegistry::Register<BreakGoo>();
  ComponentRegistry::Register<GooDisableTriggers>();
  ComponentRegistry::Register<AngleGoo>();

  ComponentRegistry::Register<FollowPath>();
  ComponentRegistry::Register<CreatePoint>();
  ComponentRegistry::Register<LevelCounter>();
  // The class name begins with a small letter, and C++ names are case-sensitive.
  ComponentRegistry::Register<loopMovement>();
  ComponentRegistry::Register<Rotate>();
  ComponentRegistry::Register<Props>();
  ComponentRegistry::Register<OffScreenMarker>();
  ComponentRegistry::Register<SleepAnimation>();
}

}  // namespace goo
