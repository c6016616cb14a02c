#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "analytics/level_events.h"
#include "core/game_components.h"
#include "core/storage_keys.h"
#include "platform/services/analytics.h"
#include "play/game_types.h"
#include "support/store_fixture.h"

namespace goo {
namespace {

using engine::GameObject;
using State = GameManager::GameState;

// Build list: 0 splash, 1 menu, 2..4 levels 1..3 (level 2 is the scene under test), 5 the loading scene.
constexpr int kLevel = 3;
constexpr int kLoading = 5;

// A button whose click calls one method, as the level scene binds its popups' buttons.
std::string ButtonJson(const std::string& name, const std::string& target, const std::string& component,
                       const std::string& method, const std::string& arg = "") {
  return R"({"name": ")" + name +
         R"(", "components": [{"type": "Button", "settings": {"onClick": [{"target": {"ref": ")" + target +
         R"("}, "component": ")" + component + R"(", "method": ")" + method + "\"" +
         (arg.empty() ? "" : R"(, "arg": ")" + arg + "\"") + "}]}}]}";
}

// The level screen as a level scene wires it: the state machine, the goo spawner with one anchor,
// the reward router, and the canvas with its energy panel (whose deduct animation ends in the hook),
// the three popups, the two buy popups and their buttons.
std::string LevelScene() {
  return R"({"objects": [
    {"id": "gameData", "name": "GameData", "components": [{"type": "GameData", "settings": {"gooInLevel": [0, 0, 0]}}]},
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Router", "components": [{"type": "AdRewardManager"}]},
    {"name": "GameManager", "components": [{"type": "GameManager", "settings": {
        "levelManager": {"ref": "levelManager"}, "gameData": {"ref": "gameData"}}}]},
    {"id": "levelManager", "name": "LevelManager", "components": [
        {"type": "LevelManager", "settings": {"createPoint": {"ref": "spawner"}}},
        {"type": "CreatePoint", "id": "spawner", "settings": {"blackGoo": {"template": "goo"},
            "lineManagers": [{"ref": "anchor"}]}}]},
    {"id": "anchor", "name": "Anchor", "components": [{"type": "LineManager", "settings": {
        "allPath": [{"ref": "neighbourPoint"}]}}]},
    {"name": "Neighbour", "transform": {"position": [1, 0]}, "components": [
        {"type": "Point", "id": "neighbourPoint"}, {"type": "LineManager"}]},
    {"id": "canvas", "name": "Canvas", "components": [{"type": "CanvasManager", "settings": {
        "levelCompleted": {"ref": "completed"}, "levelFailded": {"ref": "failed"}, "pausePopUp": {"ref": "pause"},
        "energySystem": {"ref": "energy"}, "collector": {"ref": "collector"}, "currGoo": {"ref": "gooText"},
        "buygooButton": {"ref": "buyGooWatch"}, "buyEnergyButton": {"ref": "buyEnergyWatch"},
        "buyGooStartPos": {"ref": "collector"}, "buyEnergyStartPos": {"ref": "collector"},
        "buyGooPopUp": {"ref": "buyGoo"}, "buyEnergyPopUp": {"ref": "buyEnergy"}}}],
     "children": [
      {"id": "energy", "name": "Energy", "active": false, "components": [{"type": "EnergySystem", "settings": {
          "deductEnergyUI": {"ref": "deductText"}, "deductEnergy": {"ref": "deduct"}}}],
       "children": [{"id": "deduct", "name": "Deduct", "active": false, "components": [
          {"type": "Text", "id": "deductText"}, {"type": "AnimationFunction", "id": "hook"},
          {"type": "Animation", "settings": {"playOnEnable": true, "clips": [{"name": "deduct", "duration": 0.5,
              "events": [{"time": 0.5, "event": [{"target": {"ref": "hook"}, "component": "AnimationFunction",
                                                   "method": "Disable_"}]}]}]}}]}]},
      {"id": "completed", "name": "Completed", "active": false, "components": [{"type": "LevelCompleted"}], "children": [)" +
         ButtonJson("Home", "completed", "LevelCompleted", "Home") + "," +
         ButtonJson("Restart", "completed", "LevelCompleted", "Restart") + "," +
         ButtonJson("NextLevel", "completed", "LevelCompleted", "NextLevel") + R"(]},
      {"id": "failed", "name": "Failed", "active": false, "components": [{"type": "LevelFailed", "settings": {
          "queenloseStatement": {"ref": "queenLine"}}}], "children": [
        {"id": "queenLine", "name": "QueenLine", "active": false},)" +
         ButtonJson("Home", "failed", "LevelFailed", "Home") + "," +
         ButtonJson("Restart", "failed", "LevelFailed", "Restart") + R"(]},
      {"id": "pause", "name": "Pause", "active": false, "components": [{"type": "PausePopUp"}], "children": [)" +
         ButtonJson("Resume", "pause", "PausePopUp", "Resume") + "," +
         ButtonJson("Restart", "pause", "PausePopUp", "Restart") + "," +
         ButtonJson("Home", "pause", "PausePopUp", "Home") + R"(]},
      {"id": "buyGoo", "name": "BuyGoo", "active": false, "children": [
        {"id": "buyGooWatch", "name": "Watch", "components": [{"type": "Button", "settings": {"onClick": [
            {"target": {"ref": "canvas"}, "component": "CanvasManager", "method": "BuyGooButton"}]}}]},)" +
         ButtonJson("Close", "canvas", "CanvasManager", "CloseBuyPopUp", "Goo") + R"(]},
      {"id": "buyEnergy", "name": "BuyEnergy", "active": false, "children": [
        {"id": "buyEnergyWatch", "name": "Watch", "components": [{"type": "Button", "settings": {"onClick": [
            {"target": {"ref": "canvas"}, "component": "CanvasManager", "method": "BuyEnergyButton"}]}}]},)" +
         ButtonJson("Close", "canvas", "CanvasManager", "CloseBuyPopUp", "Energy") + R"(]},
      {"id": "gooText", "name": "GooCount", "components": [{"type": "Text"}]},
      {"id": "collector", "name": "Collector", "components": [{"type": "Collector"}]}
    ]}
  ]})";
}

class LevelPopupsTest : public testing_support::BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    RegisterGameComponents();
    engine::Analytics::ResetForTests();
    Write("templates/goo.json", R"({"object": {"name": "Goo", "components": [{"type": "Point"}]}})");
    UseBuild({"splash", "menu", "level1", "level2", "level3", "loading"}, {{"level2", LevelScene()}});
  }
  void TearDown() override {
    engine::Time::SetTimeScale(1);
    engine::Analytics::ResetForTests();
    BuildTest::TearDown();
  }

  // Loads the level with this much goo in store (a repeat visit: no grant) and plays into it. The
  // first load's GameData lives on through later loads, as in the game, so energy is set on it.
  void StartLevel(int goo = 2, int energy = 20) {
    engine::PlayerPrefs::SetInt(keys::LevelLoadedFirstTimeKey(kLevel), 1);
    engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, goo);
    engine::PlayerPrefs::SetInt(keys::CurrEnergy, energy);
    std::string error;
    ASSERT_TRUE(engine_->LoadSceneNow(kLevel, &error)) << error;
    Frames(2);
    gm_ = GameManager::GM.Get();
    cm_ = CanvasManager::CM.Get();
    gd_ = GameData::GD.Get();
    ASSERT_TRUE(gm_ && cm_ && gd_);
    gd_->currEnergy = energy;
    ASSERT_EQ(gm_->gameState, State::Started);
  }
  void Run(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }

  GameObject* Completed() const { return cm_->levelCompleted->gameObject(); }
  GameObject* Failed() const { return cm_->levelFailded->gameObject(); }
  GameObject* Pause() const { return cm_->pausePopUp->gameObject(); }
  GameObject* Panel() const { return cm_->energySystem->gameObject(); }
  GameObject* Deduct() const { return cm_->energySystem->deductEnergy.Get(); }
  static void Click(GameObject* popup, const std::string& button) {
    engine::Transform* t = popup->transform()->Find(button);
    ASSERT_NE(t, nullptr) << button;
    t->gameObject()->GetComponent<engine::Button>()->Click();
  }
  int StoredInt(std::string_view key) const { return engine::PlayerPrefs::GetInt(key, -1); }
  size_t Events(const std::string& name) const {
    size_t n = 0;
    for (const auto& e : engine::Analytics::Events()) n += e.value("name", "") == name;
    return n;
  }

  GameManager* gm_ = nullptr;
  CanvasManager* cm_ = nullptr;
  GameData* gd_ = nullptr;
};

// Completing books the rescued goo as the whole stock and one more level; a restart takes both back
// only once it is paid, so the refused restarts here leave the booking as it is, and Next Level
// keeps it.
TEST_F(LevelPopupsTest, CompletionBooksTheRescuedGooAndRestartTakesTheLevelBackOnce) {
  engine::PlayerPrefs::SetInt(keys::CompleteLevels, 3);
  StartLevel(/*goo=*/2, /*energy=*/0);
  gd_->totalGooOnLevelStart = 7;  // 2 brought plus 5 bought during the level
  gd_->totalReachedGoo = 12;
  gm_->GameStateManager(State::LevelCompleted, 0);
  Frames(1);
  ASSERT_TRUE(Completed()->activeSelf());
  EXPECT_EQ(gd_->totalBlackGoo, 12);
  EXPECT_EQ(StoredInt(keys::TotalBlackGoo), 12);
  EXPECT_EQ(gd_->completeLevels, 4);
  EXPECT_EQ(StoredInt(keys::CompleteLevels), 4);

  Click(Completed(), "Restart");
  EXPECT_EQ(gm_->lastGameState, State::LevelCompleted);
  EXPECT_EQ(gd_->completeLevels, 4) << "not paid yet";

  // Too little energy: the buy-energy popup, and closing it opens the completed popup's buttons again.
  Run(1.05);
  ASSERT_EQ(gm_->gameState, State::EnergyFinished);
  EXPECT_EQ(gd_->totalBlackGoo, 12);
  EXPECT_EQ(StoredInt(keys::TotalBlackGoo), 12);
  EXPECT_EQ(gd_->completeLevels, 4);
  EXPECT_EQ(StoredInt(keys::CompleteLevels), 4);
  Click(cm_->buyEnergyPopUp.Get(), "Close");
  ASSERT_EQ(gm_->gameState, State::LevelCompleted);
  Click(Completed(), "Restart");
  Run(1.05);
  EXPECT_EQ(gd_->completeLevels, 4) << "refused again: still booked";
  Click(cm_->buyEnergyPopUp.Get(), "Close");
  gd_->currEnergy = 20;
  Click(Completed(), "NextLevel");
  EXPECT_EQ(gd_->completeLevels, 4);
  EXPECT_EQ(StoredInt(keys::CompleteLevels), 4);
  EXPECT_EQ(gd_->totalBlackGoo, 12);
  EXPECT_EQ(StoredInt(keys::TotalBlackGoo), 12);
  Run(1.6);
  EXPECT_EQ(engine_->activeScene().buildIndex, kLoading);
  EXPECT_EQ(StoredInt(keys::LoadedSceneIndex), kLevel + 1);
  EXPECT_EQ(StoredInt(keys::CompleteLevels), 4);
}

TEST_F(LevelPopupsTest, TakingTheLevelBackNeverCountsBelowNone) {
  // Progress reset elsewhere (or a bad stored count) while the popup is open.
  for (int countWhenPressed : {0, -3}) {
    SCOPED_TRACE(countWhenPressed);
    StartLevel();
    gm_->GameStateManager(State::LevelCompleted, 0);
    Frames(1);
    gd_->completeLevels = countWhenPressed;
    Click(Completed(), "Restart");
    Run(1.05);  // paid: the level is taken back
    ASSERT_TRUE(Deduct()->activeSelf());
    EXPECT_EQ(gd_->completeLevels, 0);
    EXPECT_EQ(StoredInt(keys::CompleteLevels), 0);
  }
}

// Each restart or next-level button works only in the state of its popup and records it; a second
// press during the 1 s delay finds the state changed: the energy is paid once.
TEST_F(LevelPopupsTest, EachButtonWorksInItsPopupsStateAndASecondPressDoesNothing) {
  struct Case {
    const char* popup;
    const char* button;
    State open;  // how the popup is opened
    State requested;
  };
  const Case cases[] = {{"Completed", "Restart", State::LevelCompleted, State::Restart},
                        {"Completed", "NextLevel", State::LevelCompleted, State::NextLevel},
                        {"Failed", "Restart", State::LevelFailed, State::Restart},
                        {"Pause", "Restart", State::Paused, State::Restart}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.popup) + "." + c.button);
    engine::Analytics::ResetForTests();
    StartLevel(2, 20);
    GameObject* popup = engine::GameObject::Find("Canvas")->transform()->Find(c.popup)->gameObject();

    // Pressed in another state (the popup shown without its outcome), the button does nothing.
    gm_->gameState = State::GooFinished;
    popup->SetActive(true);
    gm_->gameState = State::GooFinished;
    Click(popup, c.button);
    EXPECT_EQ(gm_->gameState, State::GooFinished);
    EXPECT_EQ(gm_->lastGameState, State::None);
    popup->SetActive(false);

    if (c.open == State::Paused) {
      Pause()->SetActive(true);
      Run(0.55);
    } else {
      gm_->GameStateManager(c.open, 0);
      Frames(1);
    }
    ASSERT_EQ(gm_->gameState, c.open);
    Click(popup, c.button);
    Click(popup, c.button);
    EXPECT_EQ(gm_->gameState, c.requested);
    EXPECT_EQ(gm_->lastGameState, c.open);
    Run(0.95);
    EXPECT_FALSE(Deduct()->activeSelf()) << "the request waits its second";
    Run(0.1);
    EXPECT_TRUE(Deduct()->activeSelf());
    EXPECT_EQ(gd_->currEnergy, 16) << "paid once";
    EXPECT_EQ(Events("LevelRestart"), c.requested == State::Restart ? 1u : 0u);
    Run(0.5);
    EXPECT_EQ(engine_->activeScene().buildIndex, kLoading) << "the end of the deduct animation";
    EXPECT_EQ(StoredInt(keys::LoadedSceneIndex), c.requested == State::Restart ? kLevel : kLevel + 1);
  }
}

// Pausing: the popup asks for Paused after half a second every time it is shown; its Restart
// restores normal speed first, so the 1 s delay runs.
TEST_F(LevelPopupsTest, PausePopupPausesOnEveryShowingAndItsRestartRunsAtNormalSpeed) {
  StartLevel();
  Pause()->SetActive(true);
  Run(0.4);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  Run(0.2);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EXPECT_TRUE(Panel()->activeSelf());

  Click(Pause(), "Resume");
  Frames(1);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FALSE(Pause()->activeSelf());
  EXPECT_EQ(gm_->gameState, State::Started);

  Pause()->SetActive(true);  // the scene's pause button opens it again
  Run(0.6);
  ASSERT_EQ(gm_->gameState, State::Paused);
  ASSERT_EQ(engine::Time::timeScale(), 0);
  Click(Pause(), "Restart");
  EXPECT_EQ(engine::Time::timeScale(), 1);
  Run(1.05);
  EXPECT_TRUE(Deduct()->activeSelf()) << "the restart ran after one second of game time";
}

// A Restart pressed while the pause is still on its way is the one request carried out: the late
// Paused dispatch neither pays nor freezes the game, and the restart's own second decides.
TEST_F(LevelPopupsTest, ARestartPressedBeforeThePauseTakesHoldIsPaidOnceByItsOwnRequest) {
  struct Case {
    int energy;
    double pressedAfter;  // seconds between opening the pause popup and pressing Restart
  };
  for (const Case& c : {Case{20, 0.3}, Case{4, 0.3}, Case{20, 0.45}}) {
    SCOPED_TRACE(testing::Message() << c.energy << " energy, pressed after " << c.pressedAfter << " s");
    engine::Analytics::ResetForTests();
    StartLevel(2, c.energy);
    Pause()->SetActive(true);
    Run(c.pressedAfter);
    Click(Pause(), "Restart");
    ASSERT_EQ(gm_->gameState, State::Restart);
    Run(0.6);  // past the pause's half second
    EXPECT_EQ(engine::Time::timeScale(), 1) << "the stale pause does not freeze the restart's delay";
    ASSERT_FALSE(Deduct()->activeSelf()) << "nothing is paid before the restart's own second";
    EXPECT_EQ(gd_->currEnergy, c.energy);
    Run(0.45);
    EXPECT_TRUE(Deduct()->activeSelf());
    EXPECT_EQ(gd_->currEnergy, c.energy - 4) << "paid once";
    EXPECT_EQ(Events("LevelRestart"), 1u);
    Run(0.55);
    EXPECT_EQ(engine_->activeScene().buildIndex, kLoading) << "the restart happens";
    EXPECT_EQ(StoredInt(keys::LoadedSceneIndex), kLevel);
    EXPECT_EQ(StoredInt(keys::CurrEnergy), c.energy - 4);
  }
}

// Home pressed in the very frame the delayed Paused dispatch comes due: the pause it would set is
// stale, so the loading scene (which waits in game time) runs at normal speed and opens the menu.
TEST_F(LevelPopupsTest, HomeInTheFrameThePauseTakesHoldStillReachesTheMenu) {
  Write("scenes/loading.json", R"({"objects": [{"name": "Loading", "components": [
      {"type": "LoadingScreen", "settings": {"loadingTime": 1}}]}]})");
  // Which frame the pause takes hold in, counted on a first run.
  StartLevel();
  Pause()->SetActive(true);
  int pauseFrame = 0;
  while (engine::Time::timeScale() != 0 && pauseFrame < 100) {
    Frames(1);
    ++pauseFrame;
  }
  ASSERT_EQ(engine::Time::timeScale(), 0);
  engine::Time::SetTimeScale(1);

  StartLevel();
  Pause()->SetActive(true);
  Frames(pauseFrame - 1);
  ASSERT_EQ(engine::Time::timeScale(), 1);
  Click(Pause(), "Home");  // before that frame's delayed calls, as a click is
  Frames(1);
  EXPECT_EQ(engine_->activeScene().buildIndex, kLoading);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  Run(1.2);
  EXPECT_EQ(engine_->activeScene().buildIndex, 1) << "the loading scene finished";
}

// A restart or next level that is paid happens: what the player presses during the deduct
// animation (Resume, Home) and a failure that comes in meanwhile leave the scene change alone.
TEST_F(LevelPopupsTest, APaidSceneChangeHappensWhateverComesDuringItsAnimation) {
  struct Case {
    const char* name;
    State open;          // Paused (pause popup) or LevelCompleted
    const char* during;  // a button of the open popup, or "failure"
  };
  const Case cases[] = {{"pause, Restart, then Resume", State::Paused, "Resume"},
                        {"pause, Restart, then Home", State::Paused, "Home"},
                        {"pause, Restart, then the queen falls", State::Paused, "failure"},
                        {"completed, Next Level, then Home", State::LevelCompleted, "Home"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLevel(2, 20);
    GameObject* popup = c.open == State::Paused ? Pause() : Completed();
    if (c.open == State::Paused) {
      Pause()->SetActive(true);
      Run(0.6);
      Click(popup, "Restart");
    } else {
      gm_->GameStateManager(State::LevelCompleted, 0);
      Frames(1);
      Click(popup, "NextLevel");
    }
    const State requested = gm_->gameState;
    Run(1.05);
    ASSERT_TRUE(Deduct()->activeSelf()) << "paid";
    ASSERT_EQ(gd_->currEnergy, 16);
    if (std::string(c.during) == "failure")
      gm_->GameStateManager(State::LevelFailed, 0);
    else
      Click(popup, c.during);
    Frames(2);
    ASSERT_EQ(engine_->activeScene().buildIndex, kLevel) << "the level waits for its animation";
    EXPECT_EQ(gm_->gameState, requested);
    Run(0.5);
    EXPECT_EQ(engine_->activeScene().buildIndex, kLoading);
    EXPECT_EQ(StoredInt(keys::LoadedSceneIndex), requested == State::Restart ? kLevel : kLevel + 1);
    EXPECT_EQ(StoredInt(keys::CurrEnergy), 16) << "paid once";
  }
}

// A failure that is due (declined goo, or the queen's fall) is only postponed by a pause: it
// arrives after Resume once its remaining delay has run, never while the game stands still.
TEST_F(LevelPopupsTest, APauseOnlyPostponesAFailureThatIsDue) {
  struct Case {
    const char* name;
    bool queenFalls;     // otherwise the buy-goo popup is closed
    double pausedAfter;  // seconds after the failure was asked for
    double remaining;    // of its delay when the pause takes hold half a second later
  };
  const Case cases[] = {{"goo declined, paused at once", false, 0.3, 0.2},
                        {"goo declined, paused just before the failure", false, 0.9, 0},
                        {"queen fell, paused in her second second", true, 1.0, 0.5},
                        {"queen fell, paused just before the failure", true, 1.9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Analytics::ResetForTests();
    StartLevel(0);
    if (c.queenFalls) {
      gm_->GameStateManager(State::LevelFailed, 2);  // as the falling queen asks for it
    } else {
      gm_->GameStateManager(State::GooFinished, 0);
      Frames(1);
      Click(cm_->buyGooPopUp.Get(), "Close");
    }
    Run(c.pausedAfter);
    Pause()->SetActive(true);
    Run(0.6);
    ASSERT_EQ(engine::Time::timeScale(), 0);
    Run(3);
    EXPECT_FALSE(Failed()->activeSelf()) << "nothing arrives while the game stands still";
    EXPECT_EQ(gm_->gameState, State::Paused);
    Click(Pause(), "Resume");
    if (c.remaining > 0.1) {
      Run(c.remaining - 0.1);
      EXPECT_FALSE(Failed()->activeSelf()) << "the rest of the delay runs first";
    }
    Run(0.15);
    EXPECT_EQ(gm_->gameState, State::LevelFailed);
    EXPECT_TRUE(Failed()->activeSelf());
    EXPECT_EQ(Events("LevelFailed"), 1u);
    Run(3);
    EXPECT_EQ(Events("LevelFailed"), 1u) << "the failure arrives once";
  }
}

// A completion stays booked until a restart of it is paid: Home, or a quit, after a refused
// restart keeps it; the paid restart takes it back.
TEST_F(LevelPopupsTest, ARefusedRestartKeepsTheCompletionAndAPaidOneTakesItBack) {
  for (bool paid : {false, true}) {
    SCOPED_TRACE(paid ? "then paid" : "then Home");
    store_->DeleteAll();
    engine::PlayerPrefs::SetInt(keys::CompleteLevels, 0);
    StartLevel(/*goo=*/2, /*energy=*/3);
    gd_->completeLevels = 0;
    gd_->totalReachedGoo = 5;
    gm_->GameStateManager(State::LevelCompleted, 0);
    Frames(1);
    ASSERT_EQ(StoredInt(keys::CompleteLevels), 1);
    Click(Completed(), "Restart");
    Run(1.05);
    ASSERT_EQ(gm_->gameState, State::EnergyFinished);
    EXPECT_EQ(StoredInt(keys::CompleteLevels), 1) << "refused: still completed";
    EXPECT_EQ(StoredInt(keys::TotalBlackGoo), 5);
    Click(cm_->buyEnergyPopUp.Get(), "Close");
    if (paid) {
      gd_->currEnergy = 20;
      Click(Completed(), "Restart");
      Run(1.05);
      EXPECT_EQ(StoredInt(keys::CompleteLevels), 0) << "the paid replay takes the level back";
      EXPECT_EQ(StoredInt(keys::TotalBlackGoo), 2);
      Run(0.5);
      EXPECT_EQ(StoredInt(keys::LoadedSceneIndex), kLevel);
    } else {
      Click(Completed(), "Home");
      Frames(1);
      EXPECT_EQ(engine_->activeScene().buildIndex, kLoading);
      EXPECT_EQ(StoredInt(keys::CompleteLevels), 1);
      EXPECT_EQ(StoredInt(keys::TotalBlackGoo), 5);
      EXPECT_EQ(GameData::GD->completeLevels, 1);
    }
  }
}

TEST_F(LevelPopupsTest, HomeButtonsGoToTheMenuThroughTheLoadingSceneAtNormalSpeed) {
  struct Case {
    const char* popup;
    State open;
  };
  for (const Case& c : {Case{"Completed", State::LevelCompleted}, Case{"Failed", State::LevelFailed},
                        Case{"Pause", State::Paused}}) {
    SCOPED_TRACE(c.popup);
    store_->DeleteAll();
    StartLevel();
    if (c.open == State::Paused) {
      Pause()->SetActive(true);
      Run(0.6);
      ASSERT_EQ(engine::Time::timeScale(), 0);
    } else {
      gm_->GameStateManager(c.open, 0);
      Frames(1);
    }
    GameObject* popup = engine::GameObject::Find(c.popup);
    ASSERT_NE(popup, nullptr);
    Click(popup, "Home");
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(StoredInt(keys::LoadedSceneIndex), 1);
    Frames(1);
    EXPECT_EQ(engine_->activeScene().buildIndex, kLoading);
  }
}

TEST_F(LevelPopupsTest, DecliningGooLosesTheLevelOneSecondLater) {
  StartLevel();
  gm_->GameStateManager(State::GooFinished, 0);
  Frames(1);
  GameObject* buyGoo = cm_->buyGooPopUp.Get();
  ASSERT_TRUE(buyGoo->activeSelf());
  Click(buyGoo, "Close");
  EXPECT_FALSE(buyGoo->activeSelf());
  Run(0.9);
  EXPECT_FALSE(Failed()->activeSelf());
  Run(0.15);
  EXPECT_EQ(gm_->gameState, State::LevelFailed);
  EXPECT_TRUE(Failed()->activeSelf());
  EXPECT_TRUE(Panel()->activeSelf());
  EXPECT_EQ(Events("LevelFailed"), 1u);
  gd_->isQueenSave = true;
  Failed()->SetActive(false);
  Failed()->SetActive(true);
  EXPECT_FALSE(Failed()->transform()->Find("QueenLine")->gameObject()->activeSelf())
      << "the extra line comes only with an ads facade";
}

// The router hands the reward to the level screen; when the fly-in completes, play goes on with
// the bought balls.
TEST_F(LevelPopupsTest, BoughtGooRestartsPlayWithThatManyNewBalls) {
  StartLevel(/*goo=*/2);
  CreatePoint* spawner = CreatePoint::OfLevel();
  ASSERT_NE(spawner, nullptr);
  Run(1);
  ASSERT_EQ(spawner->allGoo.size(), 2u) << "the level's own stock";
  gm_->GameStateManager(State::GooFinished, 0);
  Frames(1);
  Click(cm_->buyGooPopUp.Get(), "Watch");
  AdRewardManager* rm = AdRewardManager::RM.Get();
  ASSERT_NE(rm, nullptr);
  EXPECT_EQ(rm->canvasManager.Get(), cm_);
  EXPECT_EQ(rm->rewardType, AdRewardManager::RewardType::BuyGoo);
  EXPECT_EQ(cm_->afterEffect, CanvasManager::AfterEffect::None) << "no reward before the video pays";

  cm_->GooReward();  // the router's hand-over
  EXPECT_EQ(cm_->afterEffect, CanvasManager::AfterEffect::GooCollected);
  EXPECT_FALSE(cm_->buygooButton->interactable);
  // The fly-in (without icon templates here, but on its usual clock) ends in the after effect.
  for (int i = 0; i < 600 && gm_->gameState != State::Started; ++i) Frames(1);
  EXPECT_EQ(gm_->gameState, State::Started);
  EXPECT_FALSE(cm_->buyGooPopUp->activeSelf());
  EXPECT_EQ(spawner->allGoo.size(), 3u) << "the first bought ball at once";
  Run(2.5);
  EXPECT_EQ(spawner->allGoo.size(), 2u + gd_->buyGooAmount);
}

// A restart or next level refused for want of energy leaves its popup's clock as it was. From the
// pause (whether it had taken hold before Restart was pressed or not) the level stands still behind
// the energy popup and again behind the pause popup once that is closed; only the purchase's fly-in
// runs in between. Behind the completed and failed popups the game runs on, as before. Afterwards
// the pause's Resume plays on, and a bought restart or next level is carried out.
TEST_F(LevelPopupsTest, ARefusedRequestLeavesItsPopupsClockAsItWas) {
  struct Case {
    const char* popup;
    const char* button;
    State open;
    double pressedAfter;  // seconds between opening the pause popup and pressing Restart
    bool bought;          // the energy popup is paid for by video, otherwise closed
  };
  const Case cases[] = {{"Pause", "Restart", State::Paused, 0.6, false},
                        {"Pause", "Restart", State::Paused, 0.6, true},
                        {"Pause", "Restart", State::Paused, 0.3, false},
                        {"Pause", "Restart", State::Paused, 0.3, true},
                        {"Completed", "NextLevel", State::LevelCompleted, 0, true},
                        {"Failed", "Restart", State::LevelFailed, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.popup << "." << c.button << " pressed after " << c.pressedAfter
                                    << " s, " << (c.bought ? "bought" : "closed"));
    StartLevel(2, /*energy=*/3);
    GameObject* popup = engine::GameObject::Find("Canvas")->transform()->Find(c.popup)->gameObject();
    const bool paused = c.open == State::Paused;
    if (paused) {
      Pause()->SetActive(true);
      Run(c.pressedAfter);
    } else {
      gm_->GameStateManager(c.open, 0);
      Frames(1);
    }
    const float scale = paused ? 0 : 1;  // what the popup's clock is once it has taken hold
    // Whether game time stands still (paused) or runs on over a stretch of frames.
    auto expectClock = [&](const char* where) {
      const float before = engine::Time::time();
      Run(1);
      if (paused)
        EXPECT_EQ(engine::Time::time(), before) << where << ": the level stands still";
      else
        EXPECT_GT(engine::Time::time(), before) << where << ": the game runs on";
    };

    Click(popup, c.button);
    Run(1.05);
    ASSERT_EQ(gm_->gameState, State::EnergyFinished);
    ASSERT_TRUE(cm_->buyEnergyPopUp->activeSelf());
    EXPECT_EQ(engine::Time::timeScale(), scale) << "refused: nothing paid, nothing changed";
    expectClock("behind the energy popup");

    if (c.bought) {
      Click(cm_->buyEnergyPopUp.Get(), "Watch");
      cm_->EnergyReward();  // the router's hand-over
      for (int i = 0; i < 600 && gm_->gameState == State::EnergyFinished; ++i) Frames(1);
      EXPECT_EQ(gd_->currEnergy, 3 + gd_->buyEnergyAmount) << "the fly-in ran to its end";
    } else {
      Click(cm_->buyEnergyPopUp.Get(), "Close");
    }
    EXPECT_FALSE(cm_->buyEnergyPopUp->activeSelf());
    ASSERT_EQ(gm_->gameState, c.open);
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_EQ(engine::Time::timeScale(), scale) << "the popup as it was";
    expectClock("behind the popup again");
    EXPECT_EQ(gm_->gameState, c.open);

    if (c.bought) {
      Click(popup, c.button);
      Run(1.6);
      EXPECT_EQ(engine_->activeScene().buildIndex, kLoading) << "the bought request is carried out";
      EXPECT_EQ(StoredInt(keys::CurrEnergy), 3 + gd_->buyEnergyAmount - gd_->deductEnergyAmount);
    } else if (paused) {
      Click(Pause(), "Resume");
      Frames(1);
      EXPECT_EQ(engine::Time::timeScale(), 1);
      EXPECT_FALSE(Pause()->activeSelf());
      EXPECT_EQ(gm_->gameState, State::Started);
      const float resumedAt = engine::Time::time();
      Run(0.5);
      EXPECT_GT(engine::Time::time(), resumedAt) << "play goes on";
    }
    engine::Time::SetTimeScale(1);
  }
}

// The energy popup opened by a refused restart of the failed popup: closed or paid for, it gives
// the failed popup back with a working Restart.
TEST_F(LevelPopupsTest, EnergyPopupFromTheFailedPopupGivesItBackWhetherClosedOrBought) {
  for (bool bought : {false, true}) {
    SCOPED_TRACE(bought ? "bought" : "closed");
    StartLevel(2, /*energy=*/3);
    gm_->GameStateManager(State::LevelFailed, 0);
    Frames(1);
    Click(Failed(), "Restart");
    Run(1.05);
    ASSERT_EQ(gm_->gameState, State::EnergyFinished);
    ASSERT_TRUE(cm_->buyEnergyPopUp->activeSelf());
    EXPECT_TRUE(Panel()->activeSelf());
    if (bought) {
      cm_->EnergyReward();
      EXPECT_EQ(cm_->afterEffect, CanvasManager::AfterEffect::EnergyCollected);
      EXPECT_FALSE(cm_->buyEnergyButton->interactable);
      gd_->currEnergy = 7;  // what the fly-in's arrivals add
      cm_->AfterEffectManager();
    } else {
      Click(cm_->buyEnergyPopUp.Get(), "Close");
      gd_->currEnergy = 20;
    }
    EXPECT_FALSE(cm_->buyEnergyPopUp->activeSelf());
    EXPECT_FALSE(Panel()->activeSelf());
    EXPECT_EQ(gm_->gameState, State::LevelFailed);
    EXPECT_TRUE(Failed()->activeSelf());

    Click(Failed(), "Restart");
    Run(1.6);
    EXPECT_EQ(engine_->activeScene().buildIndex, kLoading);
    EXPECT_EQ(StoredInt(keys::LoadedSceneIndex), kLevel);
  }
}

}  // namespace
}  // namespace goo
