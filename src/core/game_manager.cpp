#include "core/game_manager.h"

#include <algorithm>
#include <string>

#include "ads/ads_manager.h"
#include "analytics/level_events.h"
#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

// A screen element the canvas does not have is named in the log; the outcome goes on without it.
void Show(engine::GameObject* object, const char* field) {
  if (object)
    object->SetActive(true);
  else
    engine::Log::Error(std::string("GameManager: the gameplay canvas has no ") + field + "; it is not shown");
}
void Hide(engine::GameObject* object) {
  if (object) object->SetActive(false);
}
template <class T>
engine::GameObject* ObjectOf(const engine::Ref<T>& ref) {
  T* target = ref.Get();
  return target ? target->gameObject() : nullptr;
}

std::string StateName(GameManager::GameState state) {
  for (const auto& entry : engine::EnumNamesOf<GameManager::GameState>())
    if (entry.value == state) return std::string(entry.name);
  return std::to_string(static_cast<int>(state));
}

CanvasManager* Canvas() {
  return CanvasManager::CM.Get();
}

engine::GameObject* EnergyPanel() {
  CanvasManager* cm = Canvas();
  return cm ? ObjectOf(cm->energySystem) : nullptr;
}

int ActiveBuildIndex() {
  return engine::SceneManager::GetActiveScene().buildIndex;
}
int LoadingSceneIndex() {
  return engine::SceneManager::sceneCountInBuildSettings() - 1;
}

// Clones a template into the running scene and keeps it hidden until play needs it.
engine::GameObject* CloneHidden(const engine::GameObject* original) {
  if (!original) return nullptr;
  engine::GameObject* copy = engine::Instantiate(original);
  if (copy) copy->SetActive(false);
  return copy;
}

}  // namespace

engine::Ref<GameManager> GameManager::GM;

void GameManager::Declare(engine::Declaration<GameManager>& d) {
  d.Field("gameState", &GameManager::gameState)
      .Field("lastGameState", &GameManager::lastGameState)
      .Field("mainCamera", &GameManager::mainCamera)
      .Field("gooHolderBg", &GameManager::gooHolderBg)
      .Field("deadGoo", &GameManager::deadGoo)
      .Field("totalAttachedGoo", &GameManager::totalAttachedGoo)
      .Field("levelManager", &GameManager::levelManager)
      .Field("gameData", &GameManager::gameData)
      .Field("dragger", &GameManager::dragger)
      .Method("GameStateManager", static_cast<void (GameManager::*)()>(&GameManager::GameStateManager));
}

void GameManager::Awake() {
  GM = this;
  // A level opened straight away (no splash, no menu) has only its own GameData copy: either it has
  // not woken yet (GD empty) or it has just become the run's instance. Either way nothing has read
  // the store into it, so do that here; a copy that lost to an earlier instance is left alone.
  GameData* own = gameData.Get();
  if (!own) {
    if (!GameData::GD)
      engine::Log::Error("GameManager: no GameData in the scene and none from an earlier scene");
    return;
  }
  if (!GameData::GD || GameData::GD.Get() == own) {
    if (own->gameObject()->isPrototype()) {
      // A template cannot hold the run's progress: bring a live copy into the run first.
      engine::GameObject* copy = engine::Instantiate(own->gameObject());
      own = copy ? copy->GetComponent<GameData>() : nullptr;
      if (!own) return;
    }
    own->InitGameData();
  }
}

void GameManager::Start() {
  ShowOpening();
  GameStateManager(GameState::InitLevel, 0);
}

void GameManager::Update() {
  // A failure whose request a pause or a purchase took over is postponed, never dropped: it arrives
  // in the first frame of play at or after its due time (game time stands still while paused).
  if (!failureDueAt_ || gameState != GameState::Started || engine::Time::time() < *failureDueAt_) return;
  gameState = GameState::LevelFailed;
  ++request_;
  LevelFailed();
}

void GameManager::ShowOpening() {
  // The level start runs from a dispatch of the next frame, but this frame is drawn already: it
  // must show the opening fade and the goo the level starts with, not the bare level under a
  // counter at "00".
  CanvasManager* cm = Canvas();
  if (!cm) return;  // the level start reports it
  if (cm->fadeEffect) cm->fadeEffect->FadeEffect_(FadeEffect::FadeEffectType::Fade_Out, 2);
  const GameData* gd = GameData::GD.Get();
  if (!gd) return;
  const int buildIndex = ActiveBuildIndex();
  const bool firstVisit =
      !keys::IsFlagSet(engine::PlayerPrefs::GetInt(keys::LevelLoadedFirstTimeKey(buildIndex), 0));
  cm->ShowGoo(LevelManager::StartingGoo(*gd, buildIndex - 1, firstVisit));
}

void GameManager::OnDestroy() {
  if (GM.Get() == this) GM = nullptr;
}

void GameManager::GameStateManager(GameState state, float delay) {
  if (leaving_) {
    engine::Log::Info(std::string("GameManager: the level is being left; ") + StateName(state) +
                      " is not requested");
    return;
  }
  if (state == GameState::LevelFailed) {
    const float due = engine::Time::time() + std::max(0.0f, delay);
    failureDueAt_ = failureDueAt_ ? std::min(*failureDueAt_, due) : due;
  } else if (state == GameState::LevelCompleted) {
    // The level is won: a failure still pending (the queen fell after her arrival was counted) is void.
    failureDueAt_.reset();
  }
  gameState = state;
  ++request_;
  GameStateManager(delay);
}

void GameManager::GameStateManager(float delay) {
  const uint64_t request = request_;
  const GameState requested = gameState;
  // The dispatch remembers what it was made for: a later request has its own dispatch, and a direct
  // assignment (play resumed, the popup state restored) has already decided, so a stale one must
  // neither run the current state's handler a second time nor undo what came after it.
  InvokeCall(
      "GameStateManager",
      [this, request, requested] {
        if (request != request_ || gameState != requested) return;
        GameStateManager();
      },
      delay);
}

void GameManager::GameStateManager() {
  switch (gameState) {
    case GameState::InitLevel:
      InitLevel();
      break;
    case GameState::LevelCompleted:
      LevelCompleted();
      break;
    case GameState::LevelFailed:
      LevelFailed();
      break;
    case GameState::GooFinished:
      GooFinished();
      break;
    case GameState::EnergyFinished:
      EnergyFinished();
      break;
    case GameState::Restart:
      Restart();
      break;
    case GameState::NextLevel:
      NextLevel();
      break;
    case GameState::Paused:
      Paused();
      break;
    case GameState::Resume:
      Resume();
      break;
    case GameState::StartLevelCounter:
      StartLevelCounter();
      break;
    case GameState::None:
    case GameState::Started:
      break;
  }
}

bool GameManager::IsEnergyAvailable() const {
  const GameData* gd = GameData::GD.Get();
  return gd && gd->currEnergy >= gd->deductEnergyAmount;
}

void GameManager::LoadSceneOnRestartButton() {
  engine::PlayerPrefs::SetInt(keys::LoadedSceneIndex, ActiveBuildIndex());
  engine::SceneManager::LoadScene(LoadingSceneIndex());
}

bool GameManager::LeaveLevel() {
  if (sceneChangePaid_) {
    engine::Log::Info("GameManager: a paid scene change is on its way; the menu is not opened");
    return false;
  }
  leaving_ = true;
  ++request_;
  return true;
}

void GameManager::LoadSceneOnNextLevelButton() {
  GameData* gd = GameData::GD.Get();
  if (gd && gd->completeLevels == gd->levelRange) {
    // The pass is over: progress starts again from the first level, and the menu opens directly.
    gd->completeLevels = 0;
    engine::PlayerPrefs::SetInt(keys::CompleteLevels, 0);
    engine::SceneManager::LoadScene(1);
    return;
  }
  int target = ActiveBuildIndex() + 1;
  if (target >= LoadingSceneIndex()) {
    // Only a guard: levelRange matches the build's level count, so the last level ends the pass
    // above. Should the two ever disagree, the loading scene must not be asked to load itself.
    engine::Log::Error("GameManager: no level scene after build index " + std::to_string(ActiveBuildIndex()) +
                       " (completeLevels " + std::to_string(gd ? gd->completeLevels : 0) + ", levelRange " +
                       std::to_string(gd ? gd->levelRange : 0) + "); going to the menu");
    target = 1;
  }
  engine::PlayerPrefs::SetInt(keys::LoadedSceneIndex, target);
  engine::SceneManager::LoadScene(LoadingSceneIndex());
}

void GameManager::InitLevel() {
  GameData* gd = GameData::GD.Get();
  const int buildIndex = ActiveBuildIndex();
  if (gd) {
    gd->currentLevel = buildIndex - 1;
    const std::string firstTimeKey = keys::LevelLoadedFirstTimeKey(buildIndex);
    if (!keys::IsFlagSet(engine::PlayerPrefs::GetInt(firstTimeKey, 0))) {
      engine::PlayerPrefs::SetInt(firstTimeKey, 1);
      gd->isLevelLoadedFirstTime = true;
    } else {
      gd->isLevelLoadedFirstTime = false;
    }
    gd->isQueenSave = false;
    gd->totalReachedGoo = 0;
    gd->isSturctureAttachedToEndPoint = false;
  } else {
    engine::Log::Error("GameManager: the level starts without GameData; progress is not set up");
  }

  engine::GameObject* cameraObject = engine::GameObject::FindWithTag("MainCamera");
  mainCamera = cameraObject ? cameraObject->GetComponent<engine::Camera>() : nullptr;
  if (!mainCamera) engine::Log::Error("GameManager: no camera on an object tagged \"MainCamera\"");
  if (SoundManager* sm = SoundManager::SM.Get()) sm->cam = mainCamera;

  CanvasManager* cm = Canvas();
  if (!cm) engine::Log::Error("GameManager: the level has no gameplay canvas");
  // The opening fade started with the first frame (ShowOpening).

  if (LevelManager* lm = levelManager.Get())
    lm->InitLevel();
  else
    engine::Log::Error("GameManager: no LevelManager set; the level's goo is not created");

  if (cm) cm->UpdateGoo();

  gooHolderBg = CloneHidden(gooHolderBg.Get());
  if (Dragger* original = dragger.Get()) {
    engine::GameObject* copy = CloneHidden(original->gameObject());
    dragger = copy ? copy->GetComponent<Dragger>() : nullptr;
  }

  gameState = GameState::Started;
  if (gd) LevelEvents::Started(gd->currentLevel);
}

void GameManager::LevelCompleted() {
  CanvasManager* cm = Canvas();
  if (!cm) return;
  Show(EnergyPanel(), "energySystem");
  if (SoundManager* sm = SoundManager::SM.Get()) sm->CompletedSound(1);
  Show(ObjectOf(cm->levelCompleted), "levelCompleted");
}

void GameManager::LevelFailed() {
  failureDueAt_.reset();
  if (CanvasManager* cm = Canvas()) {
    Show(EnergyPanel(), "energySystem");
    Show(ObjectOf(cm->levelFailded), "levelFailded");
  }
  if (const GameData* gd = GameData::GD.Get()) LevelEvents::Failed(gd->currentLevel);
}

void GameManager::GooFinished() {
  if (CanvasManager* cm = Canvas())
    Show(cm->buyGooPopUp.Get(), "buyGooPopUp");
  else
    engine::Log::Error("GameManager: the level has no gameplay canvas; goo cannot be bought");
}

void GameManager::EnergyFinished() {
  if (CanvasManager* cm = Canvas()) {
    Show(cm->buyEnergyPopUp.Get(), "buyEnergyPopUp");
    Show(EnergyPanel(), "energySystem");
  } else {
    engine::Log::Error("GameManager: the level has no gameplay canvas; energy cannot be bought");
  }
}

void GameManager::ShowInterstitialWhenAdsExist() {
  AdsManager::ShowInterstitialAndCacheNext();
}

bool GameManager::PayForSceneChange() {
  CanvasManager* cm = Canvas();
  EnergySystem* panel = cm ? cm->energySystem.Get() : nullptr;
  if (!panel) {
    // Without the panel there is no deduct animation, and so no hook that would change the scene.
    engine::Log::Error(
        "GameManager: the gameplay canvas has no energy panel; the level cannot be left this way");
    return false;
  }
  panel->DeductEnergy(GameData::GD->deductEnergyAmount);
  // Paid: nothing the player presses or the level asks for during the animation may keep the
  // change from happening, or the energy would be gone for nothing.
  sceneChangePaid_ = true;
  leaving_ = true;
  ++request_;
  return true;
}

void GameManager::RefuseForEnergy() {
  // The pause's Restart let game time run only so that its delay could pass; refused, the pause
  // holds again, behind the energy popup as behind the pause popup. A 0 s dispatch still runs.
  if (lastGameState == GameState::Paused) engine::Time::SetTimeScale(0);
  GameStateManager(GameState::EnergyFinished, 0);
}

void GameManager::Restart() {
  if (!IsEnergyAvailable()) {
    RefuseForEnergy();
    return;
  }
  ShowInterstitialWhenAdsExist();
  if (!PayForSceneChange()) return;
  // A replay of a completed level takes its result back only now that it is paid: a refused restart
  // leaves the completion booked, whatever the player does next.
  if (lastGameState == GameState::LevelCompleted) {
    CanvasManager* cm = Canvas();
    if (goo::LevelCompleted* popup = cm ? cm->levelCompleted.Get() : nullptr) popup->TakeResultBack();
  }
  LevelEvents::Restart(GameData::GD->currentLevel);
}

void GameManager::NextLevel() {
  if (!IsEnergyAvailable()) {
    RefuseForEnergy();
    return;
  }
  PayForSceneChange();
}

void GameManager::Paused() {
  ShowInterstitialWhenAdsExist();
  Show(EnergyPanel(), "energySystem");
  engine::Time::SetTimeScale(0);
}

void GameManager::Resume() {
  engine::Time::SetTimeScale(1);
  if (CanvasManager* cm = Canvas()) Hide(ObjectOf(cm->pausePopUp));
  Hide(EnergyPanel());
  gameState = GameState::Started;
}

void GameManager::StartLevelCounter() {
  if (CanvasManager* cm = Canvas()) Show(ObjectOf(cm->levelCounter), "levelCounter");
}

}  // namespace goo
