#pragma once

#include <cstdint>
#include <optional>

#include "platform/engine.h"
#include "platform/input.h"

namespace goo {

class GameData;
class LevelManager;
class Dragger;

// The level's state machine. Other components request a state through GameStateManager; the
// request's handler runs when its delay has passed, unless a later request or a direct assignment
// has changed the state in the meantime (then the later one decides). Once a restart or next level
// is paid, or the player leaves for the menu, the level accepts no further request.
class GameManager : public engine::Component {
 public:
  enum class GameState {
    None = 0,
    InitLevel = 1,
    Started = 2,
    LevelCompleted = 3,
    LevelFailed = 4,
    GooFinished = 5,
    EnergyFinished = 6,
    Restart = 7,
    NextLevel = 8,
    Paused = 9,
    Resume = 10,
    StartLevelCounter = 11
  };

  static engine::Ref<GameManager> GM;

  GameState gameState = GameState::None;
  GameState lastGameState = GameState::None;
  engine::Ref<engine::Camera> mainCamera;
  engine::Ref<engine::GameObject> gooHolderBg;
  engine::Ref<engine::GameObject> deadGoo;
  int totalAttachedGoo = 0;
  engine::Ref<LevelManager> levelManager;
  engine::Ref<GameData> gameData;
  engine::Ref<Dragger> dragger;

  static void Declare(engine::Declaration<GameManager>& d);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Sets the state at once and runs the dispatcher after `delay` seconds of game time. Refused once
  // the level is being left.
  void GameStateManager(GameState state, float delay);
  // Schedules the dispatcher for the current request without making a new one.
  void GameStateManager(float delay);
  // The dispatcher: the handler of the current state.
  void GameStateManager();
  bool IsEnergyAvailable() const;
  void LoadSceneOnRestartButton();
  void LoadSceneOnNextLevelButton();
  // The player leaves for the menu: nothing pending runs any more and no request is accepted. False
  // (and nothing changes) while a paid restart or next level is on its way: that change goes ahead.
  bool LeaveLevel();
  // A paid scene change or the way to the menu is under way; direct state assignments stay away.
  bool IsLeavingLevel() const { return leaving_; }

  void InitLevel();
  void LevelCompleted();
  void LevelFailed();
  void GooFinished();
  void EnergyFinished();
  void Restart();
  void NextLevel();
  void Paused();
  void Resume();
  void StartLevelCounter();

  // True while a level is being played: the condition every play component checks.
  static bool IsStarted() { return GM && GM->gameState == GameState::Started; }

 private:
  // The level's first frame: the opening fade and the goo counter, before the level start runs.
  void ShowOpening();
  // Where the ads facade plugs in: an interstitial, then the next one cached.
  void ShowInterstitialWhenAdsExist();
  // Takes the energy through the level's panel, whose deduct animation ends in the scene change.
  // Once paid, the level is committed to that change.
  bool PayForSceneChange();
  // Too little energy for a restart or next level: nothing is paid and the energy popup opens over
  // the popup that asked, which is left as it was (a pause stays a pause).
  void RefuseForEnergy();

  // Serial of the latest request; a dispatch made for an earlier one is stale and does nothing.
  uint64_t request_ = 0;
  bool leaving_ = false;
  bool sceneChangePaid_ = false;
  // Game time at which an asked-for failure is due, until the failed popup is shown. A pause (or a
  // purchase) may take the state over meanwhile; the failure then arrives once play runs again.
  std::optional<float> failureDueAt_;
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::GameManager::GameState>>
engine::EnumNamesOf<goo::GameManager::GameState>() {
  using S = goo::GameManager::GameState;
  static constexpr engine::EnumName<S> names[] = {{"None", S::None},
                                                  {"InitLevel", S::InitLevel},
                                                  {"Started", S::Started},
                                                  {"LevelCompleted", S::LevelCompleted},
                                                  {"LevelFailed", S::LevelFailed},
                                                  {"GooFinished", S::GooFinished},
                                                  {"EnergyFinished", S::EnergyFinished},
                                                  {"Restart", S::Restart},
                                                  {"NextLevel", S::NextLevel},
                                                  {"Paused", S::Paused},
                                                  {"Resume", S::Resume},
                                                  {"StartLevelCounter", S::StartLevelCounter}};
  return names;
}
