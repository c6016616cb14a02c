/*
 * Drives a whole level's state machine frame by frame: starting, pausing, winning, failing,
 * restarting and moving on, with the scene built in code instead of loaded from a level file. A
 * test builds a level, runs two frames so that the requested start is dispatched, then requests
 * states with a delay and runs enough frames to pass it. Results are read from popups, the time
 * scale, the active scene, stored preferences and recorded analytics events. The GameData
 * singleton outlives scene loads, so tests that build several levels share its values and set the
 * ones they depend on after each build.
 */
#include "core/game_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analytics/level_events.h"
#include "core/game_components.h"
#include "core/storage_keys.h"
#include "platform/services/analytics.h"
#include "platform/services/application.h"
#include "play/game_types.h"
#include "support/store_fixture.h"

namespace goo {
namespace {

using engine::GameObject;
using State = GameManager::GameState;

// Build list of the fixture: 0 splash, 1 menu, 2..4 levels 1..3, 5 the loading scene.
constexpr int kMenu = 1;
// Build index 5 follows directly after the last level scene, so "current index plus one" from
// level 3 lands here and not on a level.
constexpr int kLoading = 5;

// Everything GameManager touches in a level, built in code the way a level scene wires it.
struct Level {
  // Belongs to the run and not to this level: a later MakeLevel can hand out the same object
  // again.
  GameData* gd = nullptr;
  engine::Camera* camera = nullptr;
  SoundManager* sound = nullptr;
  CanvasManager* cm = nullptr;
  EnergySystem* energy = nullptr;
  // Turns active when an energy payment goes through; its animation then ends by calling the hook,
  // which moves the game on to the next scene.
  GameObject* deduct = nullptr;
  AnimationFunction* hook = nullptr;
  GameObject* completed = nullptr;
  GameObject* failed = nullptr;
  GameObject* pause = nullptr;
  GameObject* buyGoo = nullptr;
  GameObject* buyEnergy = nullptr;
  engine::Image* fadeImage = nullptr;
  engine::Text* gooText = nullptr;
  // The template given to the manager. After the level start the manager holds a clone instead, so
  // this pointer serves to tell the two apart.
  GameObject* backdrop = nullptr;
  Dragger* dragger = nullptr;
  GameManager* gm = nullptr;
};

// Holds the scene builder, the frame runner and the event filter that the tests share. Pointers in
// a Level are good only while its scene is loaded, except gd, which survives the change of scene.
class GameManagerTest : public testing_support::BuildTest {
 protected:
  // Analytics events are recorded globally, so they are cleared before the test as well as after
  // it. The order of names given to UseBuild fixes the build indices that the tests pass around.
  void SetUp() override {
    BuildTest::SetUp();
    RegisterGameComponents();
    engine::Analytics::ResetForTests();
    UseBuild({"splash", "menu", "level1", "level2", "level3", "loading"}, {}, "\"tags\": [\"Ball\"]");
  }
  // A test that stops while the game is paused leaves the global time scale at 0, which would
  // freeze game time for the next test.
  void TearDown() override {
    engine::Time::SetTimeScale(1);
    engine::Analytics::ResetForTests();
    BuildTest::TearDown();
  }

  // Returns the object already inactive, so that components can be added and their fields wired
  // before a later SetActive(true) brings them to life. A null parent makes a root object.
  static GameObject* Hidden(const std::string& name, engine::Transform* parent) {
    GameObject* o = engine::CreateGameObject(name, parent);
    o->SetActive(false);
    return o;
  }

  // Loads the level scene with this build index and builds the level in it; the first frame has
  // not run yet. GameData is created only when none survives from an earlier scene.
  Level MakeLevel(int buildIndex) {
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns a Level.
    std::string error;
    EXPECT_TRUE(engine_->LoadSceneNow(buildIndex, &error)) << error;
    Level l;
    // Creating a second GameData would compete with the surviving one, so its earlier values,
    // gooInLevel included, carry over into this level.
    if (!GameData::GD) {
      l.gd = engine::CreateGameObject("GameData")->AddComponent<GameData>();
      // Indexed by level minus one: build index 3 is level 2, which is granted entry 1, that is 7.
      l.gd->gooInLevel = {3, 7, 9};
    }
    // Read back through the singleton so that a new and a surviving GameData take the same path.
    l.gd = GameData::GD.Get();

    GameObject* cam = engine::CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    l.camera = cam->AddComponent<engine::Camera>();
    l.sound = engine::CreateGameObject("Sound")->AddComponent<SoundManager>();

    GameObject* canvas = engine::CreateGameObject("Canvas");
    // Inactive while it is being filled: CanvasManager must not come to life before its popups,
    // energy panel and texts are assigned below.
    canvas->SetActive(false);
    l.cm = canvas->AddComponent<CanvasManager>();
    // Hidden in its own right, so it stays hidden when the canvas is activated; the tests can then
    // tell whether a state opened it.
    GameObject* panel = Hidden("Energy", canvas->transform());
    l.energy = panel->AddComponent<EnergySystem>();
    l.energy->deductEnergyUI =
        engine::CreateGameObject("Amount", panel->transform())->AddComponent<engine::Text>();
    l.deduct = Hidden("Deduct", panel->transform());
    l.hook = l.deduct->AddComponent<AnimationFunction>();
    // The deduct animation: half a second, ending in the hook, as the level scenes wire it.
    auto* animation = l.deduct->AddComponent<engine::Animation>();
    // The event sits at 0.5 s, equal to the clip's duration, so it fires as the animation
    // finishes. It calls Disable_ on the hook by its registered name, which is why the game
    // components have to be registered in SetUp first.
    engine::AnimationClip clip;
    clip.name = "deduct";
    clip.duration = 0.5f;
    engine::AnimationEvent end;
    end.time = 0.5f;
    end.event.bindings.push_back(
        engine::MethodBinding{l.hook,
                              "AnimationFunction",
                              engine::ComponentTypeOf<AnimationFunction>().FindMethod("Disable_"),
                              {}});
    clip.events.push_back(end);
    animation->clips.push_back(clip);
    l.energy->deductEnergy = l.deduct;
    l.completed = Hidden("Completed", canvas->transform());
    l.failed = Hidden("Failed", canvas->transform());
    l.pause = Hidden("Pause", canvas->transform());
    l.buyGoo = Hidden("BuyGoo", canvas->transform());
    l.buyEnergy = Hidden("BuyEnergy", canvas->transform());
    // The Fade object itself stays active and only its image is hidden, so a visible image later
    // proves that the fade was started.
    GameObject* fade = engine::CreateGameObject("Fade", canvas->transform());
    auto* fadeEffect = fade->AddComponent<FadeEffect>();
    l.fadeImage = Hidden("FadeImage", fade->transform())->AddComponent<engine::Image>();
    fadeEffect->fadeImage = l.fadeImage;
    l.gooText = engine::CreateGameObject("Goo", canvas->transform())->AddComponent<engine::Text>();
    l.cm->energySystem = l.energy;
    l.cm->levelCompleted = l.completed->AddComponent<LevelCompleted>();
    l.cm->levelFailded = l.failed->AddComponent<LevelFailed>();
    l.cm->pausePopUp = l.pause->AddComponent<PausePopUp>();
    l.cm->buyGooPopUp = l.buyGoo;
    l.cm->buyEnergyPopUp = l.buyEnergy;
    l.cm->fadeEffect = fadeEffect;
    l.cm->currGoo = l.gooText;
    canvas->SetActive(true);

    l.backdrop = Hidden("Backdrop", nullptr);
    l.dragger = Hidden("Dragger", nullptr)->AddComponent<Dragger>();

    // Built last and activated after its fields are set, when GameData, camera, sound and canvas
    // already exist for it to find.
    GameObject* manager = Hidden("GameManager", nullptr);
    l.gm = manager->AddComponent<GameManager>();
    l.gm->levelManager = manager->AddComponent<LevelManager>();
    l.gm->gooHolderBg = l.backdrop;
    l.gm->dragger = l.dragger;
    manager->SetActive(true);
    return l;
  }

  // Runs frames of 1/60 s until `seconds` of game time have passed.
  void Run(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }

  // Level events are found by their "name" and progression events by their "status", such as
  // "Start" or "Fail". A missing key reads as an empty string and does not match. The result holds
  // copies, in the order recorded.
  std::vector<nlohmann::json> EventsNamed(const std::string& name) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : engine::Analytics::Events())
      if (e.value("name", "") == name || e.value("status", "") == name) out.push_back(e);
    return out;
  }
};

TEST_F(GameManagerTest, FirstFrameStartsTheLevel) {
  Level l = MakeLevel(3);
  // Leftovers as from an earlier level: the start has to clear the three progress fields below,
  // but keep the 5 goo and add the grant to it.
  l.gd->totalBlackGoo = 5;
  l.gd->isQueenSave = true;
  l.gd->totalReachedGoo = 4;
  l.gd->isSturctureAttachedToEndPoint = true;
  EXPECT_EQ(l.gm->gameState, State::None);
  Frames(1);  // Start requests InitLevel; the 0 s dispatch runs in the next frame
  Frames(1);
  EXPECT_EQ(l.gm->gameState, State::Started);
  EXPECT_EQ(l.gd->currentLevel, 2);
  EXPECT_FALSE(l.gd->isQueenSave);
  EXPECT_EQ(l.gd->totalReachedGoo, 0);
  EXPECT_FALSE(l.gd->isSturctureAttachedToEndPoint);
  EXPECT_EQ(l.gm->mainCamera.Get(), l.camera);
  EXPECT_EQ(l.sound->cam.Get(), l.camera);
  EXPECT_TRUE(l.fadeImage->gameObject()->activeSelf()) << "the opening fade runs";
  // 5 held plus the 7 that level 2 grants.
  EXPECT_EQ(l.gooText->text, "12");

  // Both templates are replaced by clones that wait hidden until a ball is held.
  ASSERT_TRUE(l.gm->gooHolderBg);
  EXPECT_NE(l.gm->gooHolderBg.Get(), l.backdrop);
  EXPECT_FALSE(l.gm->gooHolderBg->activeSelf());
  ASSERT_TRUE(l.gm->dragger);
  EXPECT_NE(l.gm->dragger.Get(), l.dragger);
  EXPECT_FALSE(l.gm->dragger->gameObject()->activeSelf());
}

// The goo a level starts with: the grant of gooInLevel on the first visit, the stored stock after.
TEST_F(GameManagerTest, FirstVisitGrantsTheLevelsGooAndARepeatVisitReadsTheStock) {
  struct Case {
    const char* name;
    int buildIndex;
    // Decides whether the level's first-visit flag is put in the store beforehand, and with it
    // whether the goo comes from the grant or from the stored stock.
    bool visitedBefore;
    std::optional<int> storedGoo;
    std::vector<int> gooInLevel;
    int expected;
    int held = 5;  // the stock GameData holds when the level starts
  };
  constexpr int kMax = 9999;  // the most goo a player can own
  // In the first case the stored 30 must be ignored, as a first visit adds to the stock in memory:
  // 5 + 7 = 12. The case holding the largest int would overflow if the 7 were added before
  // limiting the sum, so it must end at 9999.
  const Case cases[] = {
      {"first visit of level 2 adds its 7 to the 5 held", 3, false, 30, {3, 7, 9}, 12},
      {"repeat visit takes the stored stock", 3, true, 30, {3, 7, 9}, 30},
      {"repeat visit with nothing stored starts empty", 3, true, std::nullopt, {3, 7, 9}, 0},
      {"first visit of a level the list does not cover grants nothing", 4, false, std::nullopt, {3, 7}, 5},
      {"first visit with the largest stock saturates at the cap",
       3,
       false,
       std::nullopt,
       {3, 7, 9},
       kMax,
       std::numeric_limits<int>::max()},
      {"a negative grant grants nothing", 3, false, std::nullopt, {3, -7, 9}, 5},
      {"repeat visit with a huge stored stock starts at the cap", 3, true, 100000, {3, 7, 9}, kMax},
      {"repeat visit with a negative stored stock starts empty", 3, true, -5, {3, 7, 9}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has written the visit flag and possibly a stock, which would turn a first
    // visit into a repeat one.
    store_->DeleteAll();
    if (c.visitedBefore) engine::PlayerPrefs::SetInt(keys::LevelLoadedFirstTimeKey(c.buildIndex), 1);
    if (c.storedGoo) engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, *c.storedGoo);
    Level l = MakeLevel(c.buildIndex);
    // Set after MakeLevel, since GameData may be the one from the previous case, and before the
    // first frame, since the level start reads both values.
    l.gd->gooInLevel = c.gooInLevel;
    l.gd->totalBlackGoo = c.held;
    engine::Log::ClearMemory();
    // The first frame is drawn before the level start runs: it already shows the goo the level
    // starts with, under the opening fade's first colour.
    Frames(1);
    EXPECT_EQ(l.gooText->text, CanvasManager::TwoDigits(c.expected)) << "in the first frame";
    EXPECT_TRUE(l.fadeImage->gameObject()->activeSelf()) << "in the first frame";
    // Nearly opaque still: the fade has barely begun in the frame where the goo count is first
    // drawn.
    EXPECT_GT(l.fadeImage->color.a, 0.95f) << "in the first frame";
    Frames(1);
    EXPECT_EQ(l.gd->isLevelLoadedFirstTime, !c.visitedBefore);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(keys::LevelLoadedFirstTimeKey(c.buildIndex)), 1);
    EXPECT_EQ(l.gd->totalBlackGoo, c.expected);
    EXPECT_EQ(l.gd->totalGooOnLevelStart, c.expected);
    EXPECT_EQ(l.gooText->text, CanvasManager::TwoDigits(c.expected));
    // A grant is written to the store at once, so the next visit, which reads the stored stock,
    // finds it.
    if (!c.visitedBefore) {
      EXPECT_EQ(engine::PlayerPrefs::GetInt(keys::TotalBlackGoo, -1), c.expected);
    }
    // The one case with a two-entry list is also the one that opens level 3, so the warning must
    // appear there and in no other case.
    EXPECT_EQ(LogContains("gooInLevel has no entry for level 3"), c.gooInLevel.size() == 2);
  }
}

TEST_F(GameManagerTest, LevelStartAndFailureEventsCarryPlainAndPaddedNumbers) {
  // Level events are recorded with or without the progression service, while progression events
  // need it to be initialized first.
  for (bool progressionReady : {false, true}) {
    SCOPED_TRACE(progressionReady);
    engine::Analytics::ResetForTests();
    if (progressionReady) engine::ProgressionService::Initialize();
    Level l = MakeLevel(3);
    // Changed before the first frame because the level number is taken from the active scene when
    // the level starts: 13 - 1 = 12. Two digits show the difference between the plain "12" and the
    // "00012" padded to five.
    engine_->activeScene().buildIndex = 13;  // level 12 of a longer build
    Frames(2);
    auto started = EventsNamed("LevelStarted");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["parameter"], "LevelNumber");
    EXPECT_EQ(started[0]["value"], "12");
    auto progress = EventsNamed("Start");
    ASSERT_EQ(progress.size(), progressionReady ? 1u : 0u);
    if (progressionReady) {
      EXPECT_EQ(progress[0]["progression01"], engine::Application::version());
      EXPECT_EQ(progress[0]["progression02"], "00012");
    }

    // The failure is reported whether or not the canvas is there.
    engine::Destroy(l.cm->gameObject());
    // Gives the destruction a frame to take effect before the failure is requested, so the event
    // has to be sent without a canvas.
    Frames(1);
    l.gm->GameStateManager(State::LevelFailed, 0);
    Frames(1);
    auto failed = EventsNamed("LevelFailed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["value"], "12");
    EXPECT_EQ(EventsNamed("Fail").size(), progressionReady ? 1u : 0u);
    // Index 13 is not in the six-scene build, so the scene gets its real index back before the
    // next pass loads a level.
    engine_->activeScene().buildIndex = 3;
  }
}

TEST_F(GameManagerTest, OutcomesShowTheirPopupsWithTheEnergyPanel) {
  Level l = MakeLevel(3);
  Frames(2);
  l.gm->GameStateManager(State::LevelCompleted, 0);
  Frames(1);
  EXPECT_TRUE(l.completed->activeSelf());
  EXPECT_TRUE(l.energy->gameObject()->activeSelf());
  EXPECT_FALSE(l.failed->activeSelf());

  // Builds a fresh scene so that the popups opened above cannot satisfy the checks below.
  Level f = MakeLevel(3);
  Frames(2);
  f.gm->GameStateManager(State::GooFinished, 0);
  Frames(1);
  EXPECT_TRUE(f.buyGoo->activeSelf());
  // Running out of goo opens its popup without the energy panel; the failure that follows is what
  // brings the panel up.
  EXPECT_FALSE(f.energy->gameObject()->activeSelf());
  f.gm->GameStateManager(State::LevelFailed, 0);
  Frames(1);
  EXPECT_TRUE(f.failed->activeSelf());
  EXPECT_TRUE(f.energy->gameObject()->activeSelf());
}

// A pending dispatch belongs to its request: a later request or a direct assignment in the meantime
// takes over, and the late dispatch then does nothing.
TEST_F(GameManagerTest, APendingDispatchGivesWayToALaterRequestOrAssignment) {
  Level l = MakeLevel(3);
  Frames(2);
  l.gm->GameStateManager(State::LevelFailed, 2);
  // At 0.5 s the failure still has 1.5 s to wait. The completion takes over here, and the 2 s run
  // further down carries the clock past the moment the failure was due.
  Run(0.5);
  l.gm->GameStateManager(State::LevelCompleted, 0);
  Frames(1);
  EXPECT_TRUE(l.completed->activeSelf());
  Run(2);
  EXPECT_FALSE(l.failed->activeSelf()) << "the late dispatch found LevelCompleted";
  EXPECT_TRUE(EventsNamed("LevelFailed").empty());
  EXPECT_EQ(l.gm->gameState, State::LevelCompleted);

  // A direct assignment in the meantime (bought goo arriving) turns a pending dispatch into nothing.
  Level g = MakeLevel(3);
  Frames(2);
  g.gm->GameStateManager(State::GooFinished, 1);
  Run(0.5);
  // Bypasses GameStateManager, so nothing cancels the request explicitly: when it falls due at 1
  // s, the state it was made for is no longer the current one.
  g.gm->gameState = State::Started;
  Run(1);
  EXPECT_FALSE(g.buyGoo->activeSelf());
  EXPECT_EQ(g.gm->gameState, State::Started);
}

TEST_F(GameManagerTest, PauseTakesHoldAfterHalfASecondUnlessResumedFirst) {
  Level l = MakeLevel(3);
  Frames(2);
  // Opened by the test itself; closing it again is the job of Resume.
  l.pause->SetActive(true);
  l.gm->GameStateManager(State::Paused, 0.5f);
  Run(0.3);
  EXPECT_EQ(engine::Time::timeScale(), 1) << "play goes on for the half second";
  EXPECT_FALSE(l.energy->gameObject()->activeSelf());
  l.gm->GameStateManager(State::Resume, 0);
  Frames(1);
  EXPECT_EQ(l.gm->gameState, State::Started);
  EXPECT_FALSE(l.pause->activeSelf());
  // Brings the clock to about 0.8 s, beyond the 0.5 s at which the abandoned pause was due.
  Run(0.5);
  EXPECT_EQ(l.gm->gameState, State::Started) << "the late Paused dispatch does nothing";
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FALSE(l.energy->gameObject()->activeSelf());
}

// With the time scale at 0, a delay counted in game time would never run out. A Resume with zero
// delay must therefore be dispatched by the next frame alone, and set the scale back to 1.
TEST_F(GameManagerTest, ResumeRunsOnTheNextFrameWhilePaused) {
  Level l = MakeLevel(3);
  Frames(2);
  l.pause->SetActive(true);
  l.gm->GameStateManager(State::Paused, 0.5f);
  // 36 frames, a little more than the 30 that the half-second delay takes.
  Run(0.6);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EXPECT_TRUE(l.energy->gameObject()->activeSelf());
  EXPECT_EQ(l.gm->gameState, State::Paused);
  Run(1);  // nothing moves on while paused
  l.gm->GameStateManager(State::Resume, 0);
  Frames(1);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_EQ(l.gm->gameState, State::Started);
  EXPECT_FALSE(l.pause->activeSelf());
  EXPECT_FALSE(l.energy->gameObject()->activeSelf());
}

// Restart and next level cost deductEnergyAmount; exactly that much is enough.
TEST_F(GameManagerTest, RestartAndNextLevelPayOnlyWithEnoughEnergy) {
  struct Case {
    State request;
    int energy;
    bool pays;
  };
  // The cost is set to 4 below, so 4 is the smallest amount that pays and 3 the largest that does
  // not.
  const Case cases[] = {{State::Restart, 4, true},
                        {State::Restart, 3, false},
                        {State::NextLevel, 4, true},
                        {State::NextLevel, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.request) << " with " << c.energy);
    engine::Analytics::ResetForTests();
    Level l = MakeLevel(3);
    Frames(2);
    l.gd->currEnergy = c.energy;
    l.gd->deductEnergyAmount = 4;
    l.gm->GameStateManager(c.request, 1);
    // Past the 1 s delay but well before the half-second animation ends at about 1.5 s, so a paid
    // request is seen with its level still loaded.
    Run(1.1);
    EXPECT_EQ(l.deduct->activeSelf(), c.pays);
    EXPECT_TRUE(l.energy->gameObject()->activeSelf());
    EXPECT_EQ(l.buyEnergy->activeSelf(), !c.pays);
    // A paid request keeps its state while the animation plays; a refused one is replaced by
    // EnergyFinished, and the 3 energy is left untouched.
    EXPECT_EQ(l.gm->gameState, c.pays ? c.request : State::EnergyFinished);
    EXPECT_EQ(l.gd->currEnergy, c.pays ? 0 : 3);
    if (c.pays) {
      EXPECT_EQ(engine::PlayerPrefs::GetInt(keys::CurrEnergy, -1), 0);
      EXPECT_EQ(l.energy->deductEnergyUI->text, "4");
    }
    // A restart is reported when it has been paid for; a refused restart and both next-level cases
    // record no such event.
    const size_t restarts = c.request == State::Restart && c.pays ? 1 : 0;
    ASSERT_EQ(EventsNamed("LevelRestart").size(), restarts);
    if (restarts) {
      EXPECT_EQ(EventsNamed("LevelRestart")[0]["value"], "2");
    }
  }
}

TEST_F(GameManagerTest, TheEndOfTheDeductAnimationReloadsTheLevelAfterARestart) {
  Level l = MakeLevel(3);
  Frames(2);
  l.gd->currEnergy = 20;
  l.gm->GameStateManager(State::Restart, 1);
  // 63 frames: the request is dispatched at about 1 s and the animation has just begun, so the
  // level is still the active scene.
  Run(1.05);
  ASSERT_TRUE(l.deduct->activeSelf()) << "paid: the animation plays";
  EXPECT_EQ(engine_->activeScene().buildIndex, 3);
  // Long enough for the rest of the 0.5 s animation, whose final event calls the hook that loads
  // the next scene.
  Run(0.6);
  EXPECT_EQ(engine_->activeScene().buildIndex, kLoading);
  // The loading scene learns from this key which scene to open; for a restart that is the same
  // level, index 3.
  EXPECT_EQ(engine::PlayerPrefs::GetInt(keys::LoadedSceneIndex), 3);
  // The manager went away with its scene, and the singleton reference must not outlast it.
  EXPECT_FALSE(GameManager::GM);
}

TEST_F(GameManagerTest, NextLevelGoesThroughTheLoadingSceneOrToTheMenuAfterThePass) {
  struct Case {
    const char* name;
    int buildIndex;
    int completeLevels;
    int scene;          // where the frame ends up
    int loadedIndex;    // "LoadedSceneIndex" afterwards, -1 when not written
    int completeAfter;  // stored "CompleteLevels", -1 when not written
  };
  // From index 3 the next scene is 4, reached through the loading scene. Exactly 20 completions
  // end the pass: the menu opens directly and the count is stored as 0, whereas 21 does not match
  // and moves on normally. From index 4 the next index would be the loading scene itself, so the
  // menu, index 1, is stored as the target.
  const Case cases[] = {
      {"an ordinary next level", 3, 2, kLoading, 4, -1},
      {"the last level of the pass opens the menu directly", 3, 20, kMenu, -1, 0},
      {"more completions than the pass is no pass end", 3, 21, kLoading, 4, -1},
      {"the last level scene of the build goes to the menu", 4, 3, kLoading, kMenu, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_->DeleteAll();
    engine::Log::ClearMemory();
    Level l = MakeLevel(c.buildIndex);
    Frames(2);
    l.gd->currEnergy = 20;
    l.gd->completeLevels = c.completeLevels;
    l.gm->GameStateManager(State::NextLevel, 1);
    Run(1.1);
    EXPECT_EQ(engine_->activeScene().buildIndex, c.buildIndex) << "waits for the deduct animation";
    Run(0.6);
    EXPECT_EQ(engine_->activeScene().buildIndex, c.scene);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(keys::LoadedSceneIndex, -1), c.loadedIndex);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(keys::CompleteLevels, -1), c.completeAfter);
    if (c.completeAfter == 0) {
      EXPECT_EQ(GameData::GD->completeLevels, 0);
    }
    // The stored target equals the menu in just the case where the build runs out of levels, so
    // the warning is expected there alone.
    EXPECT_EQ(LogContains("no level scene after build index"), c.loadedIndex == kMenu)
        << "a build shorter than the pass is reported";
  }
}

// A level opened straight away brings the only GameData: it reads the store before play starts.
TEST_F(GameManagerTest, LevelOpenedDirectlyLoadsStoredProgress) {
  engine::PlayerPrefs::SetInt(keys::CurrEnergy, 9);
  engine::PlayerPrefs::SetInt(keys::CompleteLevels, 2);
  std::string error;
  ASSERT_TRUE(engine_->LoadSceneNow(3, &error)) << error;
  auto* gd = engine::CreateGameObject("GameData")->AddComponent<GameData>();
  GameObject* manager = Hidden("GameManager", nullptr);
  auto* gm = manager->AddComponent<GameManager>();
  gm->gameData = gd;
  // No frame is run after this: activating the manager must already have made GameData read the 9
  // and the 2 from the store.
  manager->SetActive(true);
  EXPECT_EQ(gd->currEnergy, 9);
  EXPECT_EQ(gd->completeLevels, 2);

  // A level reached from the menu keeps the run's progress and ignores its own copy.
  gd->currEnergy = 5;
  ASSERT_TRUE(engine_->LoadSceneNow(3, &error)) << error;
  GameObject* second = Hidden("GameData", nullptr);
  auto* copy = second->AddComponent<GameData>();
  GameObject* manager2 = Hidden("GameManager", nullptr);
  auto* gm2 = manager2->AddComponent<GameManager>();
  // The manager is wired to a copy that is not the singleton, and is activated before that copy.
  // Neither activation may replace the surviving GameData or its values.
  gm2->gameData = copy;
  manager2->SetActive(true);
  second->SetActive(true);
  EXPECT_EQ(GameData::GD.Get(), gd);
  EXPECT_EQ(gd->currEnergy, 5);
}

}  // namespace
}  // namespace goo
