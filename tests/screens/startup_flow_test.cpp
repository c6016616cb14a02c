/*
 * Follows the game from launch to its first playable scene: the consent popup releases the splash,
 * the splash stores a target and opens the loading scene, and that scene waits and loads the
 * target. The scenes hand over through one stored build index, so most tests write it before
 * loading and check it after. Waits are measured by counting frames of a fixed length until the
 * active scene changes. The last test covers small helpers that switch objects on and off, at once
 * or from a coroutine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/constant.h"
#include "core/game_components.h"
#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/application.h"
#include "play/game_types.h"
#include "screens/my_class.h"
#include "support/store_fixture.h"

namespace goo {
namespace {

using engine::GameObject;
using engine::PlayerPrefs::GetInt;
using engine::PlayerPrefs::SetInt;

// Build list: 0 splash, 1 menu, 2..5 levels 1..4, 6 the loading scene.
constexpr int kSplash = 0;
constexpr int kMenu = 1;
constexpr int kLoading = 6;
// A fixed step turns times into frame counts: 3 s are 180 frames and 1 s is 60. The tolerances
// below leave room for the frames in which a wait starts and a load finishes.
constexpr double kDt = 1.0 / 60;

// The splash scene: the splash component waits disabled until the consent popup lets it go.
constexpr const char* kSplashScene = R"({"objects": [
 {"id": "splash", "name": "Splash", "components": [{"type": "Splash", "enabled": false}]},
 {"id": "popup", "name": "ConsentPopUp", "components": [{"type": "ConscentPopup", "settings": {
   "splash": {"ref": "splash"}, "acceptButton": {"ref": "accept"}}}],
  "children": [{"id": "accept", "name": "Accept"}]}]})";

constexpr const char* kLoadingScene = R"({"objects": [
 {"name": "Loading", "components": [{"type": "LoadingScreen", "settings": {"loadingTime": 1}}]}]})";

// Each test gets a build whose splash and loading scenes hold the texts above. The helpers load a
// scene by index, count frames until a change and look up the components of the scene that is
// active.
class StartupFlowTest : public testing_support::BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    RegisterGameComponents();
    UseBuild({"splash", "menu", "level1", "level2", "level3", "level4", "loading"},
             {{"splash", kSplashScene}, {"loading", kLoadingScene}});
    engine::Application::ClearOpenedUrls();
  }
  void TearDown() override {
    engine::Application::ClearOpenedUrls();
    // The time scale is global and one test sets it to 0. Restoring it here also covers a test
    // that ends early.
    engine::Time::SetTimeScale(1);
    BuildTest::TearDown();
  }
  void Load(int buildIndex) {
    std::string error;
    // ASSERT leaves only this helper, so a test carries on after a failed load and its own checks
    // run as well.
    ASSERT_TRUE(engine_->LoadSceneNow(buildIndex, &error)) << error;
  }
  int ActiveScene() const { return engine::SceneManager::GetActiveScene().buildIndex; }
  // Frames until the active scene is `buildIndex`, at most `limit`; the number of frames run.
  int FramesUntilScene(int buildIndex, int limit) {
    int n = 0;
    // Returns 0 when the scene is already active and `limit` when it never comes. Callers
    // therefore pick a limit outside the range they accept, such as 400 against 181 plus or minus
    // 2, so that a timeout fails the check.
    while (ActiveScene() != buildIndex && n < limit) {
      Frames(1, kDt);
      ++n;
    }
    return n;
  }
  // Looked up anew on each call, because every load of a scene creates new objects and a kept
  // pointer would belong to the old ones.
  ConscentPopup* Popup() const { return engine_->FindByPath("ConsentPopUp")->GetComponent<ConscentPopup>(); }
  Splash* SplashComponent() const { return engine_->FindByPath("Splash")->GetComponent<Splash>(); }
  LoadingScreen* Loading() const { return engine_->FindByPath("Loading")->GetComponent<LoadingScreen>(); }
  int ErrorsContaining(const std::string& text) const {
    int n = 0;
    for (const auto& l : engine::Log::Lines()) n += l.isError && l.text.find(text) != std::string::npos;
    return n;
  }
};

// ---- launch ----------------------------------------------------------------------------------------

TEST_F(StartupFlowTest, FirstLaunchWaitsForConsentThenSplashThenLoadingThenMenu) {
  Load(kSplash);
  GameObject* accept = engine_->FindByPath("ConsentPopUp/Accept");
  EXPECT_TRUE(engine_->FindByPath("ConsentPopUp")->activeSelf());
  EXPECT_FALSE(accept->activeSelf()) << "no accepting in the first seconds";
  EXPECT_FALSE(SplashComponent()->enabled());

  // 178 frames are 2.97 s, just short of the 3 s, and the 3 more make 181 frames, or 3.02 s.
  Frames(178, kDt);
  EXPECT_FALSE(accept->activeSelf());
  Frames(3, kDt);
  EXPECT_TRUE(accept->activeSelf()) << "the accept button shows after 3 s";

  Popup()->PrivacyPolicy();
  EXPECT_EQ(engine::Application::OpenedUrls(), std::vector<std::string>{Constant::PP()});
  EXPECT_TRUE(engine_->FindByPath("ConsentPopUp")->activeSelf()) << "reading the policy keeps the popup";
  // Ten seconds, well past both the button's delay and the splash's own 3 s, so a splash that ran
  // without consent would show here.
  Frames(600, kDt);
  EXPECT_EQ(ActiveScene(), kSplash) << "without an answer the game waits";

  // One call does three things that the checks below take in turn: it stores the answer, hides the
  // popup and enables the waiting splash, whose time starts only now.
  Popup()->ConscentAccept();
  EXPECT_EQ(GetInt(keys::ConsentPopUp), 2);
  EXPECT_FALSE(engine_->FindByPath("ConsentPopUp")->activeSelf());
  EXPECT_TRUE(SplashComponent()->enabled());

  const int toLoading = FramesUntilScene(kLoading, 400);
  EXPECT_NEAR(toLoading, 181, 2) << "the splash shows for 3 s from the accept";
  EXPECT_EQ(GetInt(keys::LoadedSceneIndex), kMenu);
  const int toMenu = FramesUntilScene(kMenu, 200);
  EXPECT_NEAR(toMenu, 61, 2) << "then loadingTime in the loading scene";
}

// The stored values 1 and 2 count as an answer; 0, 7 and -1 do not, and the popup then asks as on
// a first launch.
TEST_F(StartupFlowTest, AnEarlierAnswerSkipsThePopUp) {
  struct Case {
    int stored;
    bool answered;
  };
  const Case cases[] = {{2, true}, {1, true}, {0, false}, {7, false}, {-1, false}};
  for (const Case& c : cases) {
    SetInt(keys::ConsentPopUp, c.stored);
    SetInt(keys::LoadedSceneIndex, 4);  // left over from the last run; the splash overwrites it
    Load(kSplash);
    EXPECT_EQ(engine_->FindByPath("ConsentPopUp")->activeSelf(), !c.answered) << c.stored;
    EXPECT_EQ(SplashComponent()->enabled(), c.answered) << c.stored;
    // The limit is 5 s. An answered case leaves after about 181 frames, while an unanswered one
    // uses up all 300 and must still be on the splash with the old target untouched.
    const int frames = FramesUntilScene(kLoading, 300);
    if (c.answered) {
      EXPECT_NEAR(frames, 181, 2) << c.stored;
      EXPECT_EQ(GetInt(keys::LoadedSceneIndex), kMenu) << c.stored;
      EXPECT_EQ(GetInt(keys::ConsentPopUp), c.stored) << "the answer is kept as it was";
    } else {
      EXPECT_EQ(ActiveScene(), kSplash) << c.stored;
      EXPECT_EQ(GetInt(keys::LoadedSceneIndex), 4) << c.stored;
    }
  }
}

TEST_F(StartupFlowTest, ConsentWithoutItsSplashIsLoggedAndThePopUpStillCloses) {
  Load(kSplash);
  engine::Log::ClearMemory();
  Popup()->splash = nullptr;
  Popup()->ConscentAccept();
  EXPECT_EQ(ErrorsContaining("no splash"), 1);
  EXPECT_FALSE(engine_->FindByPath("ConsentPopUp")->activeSelf());
  EXPECT_EQ(GetInt(keys::ConsentPopUp), 2);
  // No check follows; the frames only have to run through with the popup closed and no splash to
  // start.
  Frames(10, kDt);
}

// ---- the loading scene -----------------------------------------------------------------------------

TEST_F(StartupFlowTest, LoadingSceneLoadsTheStoredTargetOrTheMenu) {
  // `stored` matters apart from `value`: the first row and the splash row both hold 0, but a key
  // never written leads to the menu and a written 0 to the splash. `loads` is the scene expected
  // in the end, and `logged` whether the target is reported as naming no scene.
  struct Case {
    const char* name;
    bool stored;
    int value;
    int loads;
    bool logged;
  };
  const Case cases[] = {
      {"key never written", false, 0, kMenu, false},
      {"home button", true, 1, kMenu, false},
      {"restart of level 4 reloads it", true, 5, 5, false},
      {"the splash is a scene of the build", true, 0, kSplash, false},
      {"negative", true, -1, kMenu, true},
      {"the loading scene itself", true, kLoading, kMenu, true},
      {"past the build", true, 99, kMenu, true},
      {"far past the build", true, std::numeric_limits<int>::max(), kMenu, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    // A fresh store each time: the store has no way to remove a key.
    store_ = engine::KeyValueStore::Open(dir_ / ("prefs-" + std::to_string(++run) + ".sqlite"));
    // PlayerPrefs works on a plain pointer to the store, so it must get the new one as soon as
    // store_ has been replaced and before the key is written.
    engine::PlayerPrefs::SetStore(store_.get());
    if (c.stored) SetInt(keys::LoadedSceneIndex, c.value);
    engine::Log::ClearMemory();
    Load(kLoading);
    // 55 frames are 0.92 s of the 1 s wait, so about 6 are left for the count below.
    Frames(55, kDt);
    EXPECT_EQ(ActiveScene(), kLoading) << c.name << ": waits loadingTime first";
    EXPECT_NEAR(FramesUntilScene(c.loads, 20), 6, 2) << c.name;
    EXPECT_EQ(ActiveScene(), c.loads) << c.name;
    EXPECT_EQ(ErrorsContaining("names no scene") == 1, c.logged) << c.name;
    if (c.stored) {
      // The default of -99 appears in no row, so a deleted key would not pass for a kept one.
      EXPECT_EQ(GetInt(keys::LoadedSceneIndex, -99), c.value) << c.name << ": the key is kept";
    }
  }
}

// A level whose file is refused must not leave the player on the loading screen for good.
TEST_F(StartupFlowTest, ATargetThatCannotBeLoadedFallsBackToTheMenu) {
  Write("scenes/level2.json", R"({"objects": [{"name": "A", "transform": {"position": [1e30, 0]}}]})");
  // Build index 3 is level2, whose file has just been written with a position the scene reader
  // refuses.
  SetInt(keys::LoadedSceneIndex, 3);
  Load(kLoading);
  // 60 frames of waiting and a few more for the refused load and the menu's load after it.
  EXPECT_NEAR(FramesUntilScene(kMenu, 200), 63, 3);
  EXPECT_EQ(ActiveScene(), kMenu);
  EXPECT_EQ(ErrorsContaining("scenes/level2.json: objects[0] \"A\" > transform"), 1);
  EXPECT_EQ(ErrorsContaining("LoadingScreen: scene 3 could not be loaded; loading the menu instead"), 1);
  EXPECT_EQ(GetInt(keys::LoadedSceneIndex, -99), 3) << "the key is kept";

  // Without a menu to go to, the loading scene stays and says so once.
  Write("scenes/menu.json", "{");
  engine::Log::ClearMemory();
  // The target is now the menu itself, so there is nothing else to fall back to. 200 frames are
  // over three times the wait, enough for a repeated attempt to log a second error.
  SetInt(keys::LoadedSceneIndex, kMenu);
  Load(kLoading);
  Frames(200, kDt);
  EXPECT_EQ(ActiveScene(), kLoading);
  EXPECT_EQ(ErrorsContaining("scenes/menu.json"), 1);
  EXPECT_EQ(ErrorsContaining("could not be loaded"), 0);
}

TEST_F(StartupFlowTest, LoadingTimeThatIsNoLengthLoadsAtOnce) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), -1.0f, std::numeric_limits<float>::infinity()}) {
    SetInt(keys::LoadedSceneIndex, 3);
    Load(kLoading);
    // Set after the load but before the first frame, early enough for the wait to use it. A value
    // that is no length counts as no wait and is reported once.
    Loading()->loadingTime = bad;
    engine::Log::ClearMemory();
    EXPECT_LE(FramesUntilScene(3, 10), 3) << bad;
    EXPECT_EQ(ErrorsContaining("loadingTime"), 1) << bad;
  }
}

TEST_F(StartupFlowTest, TheWaitCountsGameTime) {
  SetInt(keys::LoadedSceneIndex, 2);
  Load(kLoading);
  Frames(1, kDt);
  // At scale 0 the 200 frames add no game time. The wait then goes on from where it stood, so the
  // rest fits into 62 frames.
  engine::Time::SetTimeScale(0);
  Frames(200, kDt);
  EXPECT_EQ(ActiveScene(), kLoading);
  engine::Time::SetTimeScale(1);
  EXPECT_LE(FramesUntilScene(2, 70), 62);
}

TEST_F(StartupFlowTest, LoadLevelLoadsItsArgumentOrTheStoredTarget) {
  // Stored target and argument differ, 4 against 3, so the scene that comes up tells which of them
  // was used.
  SetInt(keys::LoadedSceneIndex, 4);
  Load(kLoading);
  Loading()->loadingTime = 100;  // keep the start's own load out of the way
  Frames(1, kDt);
  Loading()->LoadLevel(3);
  EXPECT_LE(FramesUntilScene(3, 5), 2) << "in the background, without the wait";

  Load(kLoading);
  Loading()->loadingTime = 100;
  Frames(1, kDt);
  Loading()->fakeLoading = true;
  Loading()->loadingTime = 0.5f;
  Loading()->LoadLevel(3);
  // Half a second is 30 frames, and one more lets the load finish.
  EXPECT_NEAR(FramesUntilScene(4, 60), 31, 2)
      << "fake loading waits and loads the stored target, not the argument";

  // One value below the range, the loading scene itself and one past the seven scenes. Each is
  // reported once and the menu loads without the wait.
  for (int bad : {-2, kLoading, 42}) {
    Load(kLoading);
    Loading()->loadingTime = 100;
    Frames(1, kDt);
    engine::Log::ClearMemory();
    Loading()->LoadLevel(bad);
    EXPECT_LE(FramesUntilScene(kMenu, 5), 2) << bad;
    EXPECT_EQ(ErrorsContaining("names no scene"), 1) << bad;
  }
}

// ---- scene-object utilities ------------------------------------------------------------------------

TEST_F(StartupFlowTest, ObjectStateUtilities) {
  Load(kMenu);
  GameObject* runner = engine::CreateGameObject("Runner");
  GameObject* target = engine::CreateGameObject("Target");
  MyClass::ObjectState(target, false);
  EXPECT_FALSE(target->activeSelf());
  MyClass::ObjectState(target, true);
  EXPECT_TRUE(target->activeSelf());
  MyClass::ObjectState(target, false, 0.5f);
  EXPECT_TRUE(target->activeSelf()) << "the delayed form does nothing";
  MyClass::ObjectState(nullptr, true);

  // The component serves only as a host for the coroutines, on an object apart from the targets,
  // so that switching a target off does not touch the host.
  auto* host = runner->AddComponent<LevelSelection>();
  host->StartCoroutine(MyClass::ObjectStateDelay(target, false, 0.5f));
  // 25 frames are 0.42 s, before the 0.5 s delay ends, and 10 more make 0.58 s.
  Frames(25, kDt);
  EXPECT_TRUE(target->activeSelf());
  Frames(10, kDt);
  EXPECT_FALSE(target->activeSelf());

  // A target that goes during the wait is left alone; a delay that is no number does not hang.
  GameObject* doomed = engine::CreateGameObject("Doomed");
  host->StartCoroutine(MyClass::ObjectStateDelay(doomed, false, 0.2f));
  engine::Destroy(doomed);
  // Comparisons with NaN are false, so a wait for the elapsed time to reach it would never end.
  // The target is inactive at this point, so finding it active proves the coroutine got past the
  // delay.
  host->StartCoroutine(MyClass::ObjectStateDelay(target, true, std::nanf("")));
  // 20 frames are 0.33 s, past the 0.2 s of the destroyed object's delay, so its coroutine resumes
  // with the target already gone.
  Frames(20, kDt);
  EXPECT_TRUE(target->activeSelf());
}

}  // namespace
}  // namespace goo
