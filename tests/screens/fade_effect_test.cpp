/*
 * Steps the screen fade with fixed frame times and compares the image's colour and visibility with
 * values worked out by hand, then checks the hook that runs when an animation ends. The fade
 * fixture runs one frame before any fade starts, because starting a fade already takes a step
 * using that frame's time. The hook fixture lists scenes that have no files behind them, so a
 * requested load shows up as a log line naming the scene. In those tests the game state is set
 * before the hook is called, since the hook acts on it.
 */
#include "screens/fade_effect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/game_components.h"
#include "play/game_types.h"
#include "support/engine_fixture.h"

namespace goo {
namespace {

using engine::Color;
using engine::GameObject;

// The two ends of the fade differ only in alpha, so progress can be read from alpha alone.
constexpr Color kClear{0, 0, 0, 0};
constexpr Color kBlack{0, 0, 0, 1};
// Differs from both ends in every channel, so an image no fade has written to can be recognised.
constexpr Color kStart{0.5f, 0.25f, 0.75f, 0.5f};

class FadeEffectTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterGameComponents();
    GameObject* canvas = engine::CreateGameObject("Fade");
    fade_ = canvas->AddComponent<FadeEffect>();
    GameObject* picture = engine::CreateGameObject("FadeImage", canvas->transform());
    // The image starts hidden, so a test that finds it shown knows the fade did it.
    picture->SetActive(false);
    image_ = picture->AddComponent<engine::Image>();
    image_->color = kStart;
    fade_->fadeImage = image_;
    // Fade_Out runs from fadeIn to fadeOut, which here means from black to clear.
    fade_->fadeOut = kClear;
    fade_->fadeIn = kBlack;
    Frames(1, kDt);  // the fade's first step reads this frame's time
  }
  bool Shown() const { return image_->gameObject()->activeSelf(); }
  // Frames until the image is hidden again, at most `limit`.
  int FramesUntilHidden(int limit, double dt) {
    // An image that never hides makes this return limit, so callers pass a limit above the bound
    // they check; one already hidden gives 0.
    int n = 0;
    while (Shown() && n < limit) {
      Frames(1, dt);
      ++n;
    }
    return n;
  }
  static constexpr double kDt = 1.0 / 60;
  FadeEffect* fade_ = nullptr;
  engine::Image* image_ = nullptr;
};

TEST_F(FadeEffectTest, FadeOutOfTwoSecondsTakesAbout120FramesAndEndsHiddenAtTheEndColour) {
  fade_->FadeEffect_(FadeEffect::FadeEffectType::Fade_Out, 2);
  EXPECT_TRUE(Shown());
  // One step of 1/60 s in a 2 s fade is 1/120 of the way, so alpha is about 0.9917 before any
  // further frame.
  EXPECT_NEAR(image_->color.a, 1 - 1.0 / 120, 1e-4) << "starts at fadeIn, one step in";
  Frames(59, kDt);
  EXPECT_NEAR(image_->color.a, 0.5, 1e-3) << "linear: halfway after a second";
  // The 60 stands for the step taken at the start plus the 59 frames above. The range around 120
  // leaves room for rounding and for the frame that hides the image.
  const int frames = 60 + FramesUntilHidden(200, kDt);
  EXPECT_GE(frames, 119);
  EXPECT_LE(frames, 122);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(image_->color, kClear);
}

// Steps of 0.25 s over 2 s: the first half ends exactly on fadeIn after four steps.
TEST_F(FadeEffectTest, FadeInOutReachesFadeInHalfwayAndFadeOutAtTheEnd) {
  // Makes 0.25 s the time of the latest frame; otherwise the first step would use the 1/60 s left
  // from the set-up.
  Frames(1, 0.25);
  fade_->FadeEffect_(FadeEffect::FadeEffectType::Fade_In_Out, 2);
  // Each half of the fade lasts 1 s, so a 0.25 s step moves alpha by 0.25: 0.25 at once and 1
  // after three more frames.
  EXPECT_EQ(image_->color, (Color{0, 0, 0, 0.25f}));
  Frames(3, 0.25);
  EXPECT_EQ(image_->color, kBlack) << "halfway";
  EXPECT_TRUE(Shown());
  // Two frames bring alpha back by only one step, from 1 to 0.75, because the other frame goes by
  // at the turn.
  Frames(2, 0.25);
  EXPECT_EQ(image_->color, (Color{0, 0, 0, 0.75f})) << "on the way back";
  FramesUntilHidden(20, 0.25);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(image_->color, kClear);
}

TEST_F(FadeEffectTest, NoneAndFadeOutInLeaveTheImageAlone) {
  // Fade_Out_In behaves like None here: the image is neither shown nor recoloured.
  for (auto type : {FadeEffect::FadeEffectType::None, FadeEffect::FadeEffectType::Fade_Out_In}) {
    fade_->FadeEffect_(type, 2);
    Frames(10, kDt);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(image_->color, kStart);
  }
}

TEST_F(FadeEffectTest, FadeWithoutALengthEndsAtOnceAndANewFadeReplacesARunningOne) {
  // A zero or negative length jumps to the end colour within the call, and the image is hidden at
  // most two frames later.
  for (float duration : {0.0f, -1.0f}) {
    SCOPED_TRACE(duration);
    fade_->FadeEffect_(FadeEffect::FadeEffectType::Fade_Out, duration);
    EXPECT_EQ(image_->color, kClear);
    EXPECT_LE(FramesUntilHidden(10, kDt), 2);
    EXPECT_FALSE(Shown());
  }

  // The 10 s fade is only about 5% done when the 1 s fade replaces it. Were it still running it
  // would go on for hundreds of frames, so the ten extra frames below would catch it writing over
  // the final colour.
  fade_->FadeEffect_(FadeEffect::FadeEffectType::Fade_Out, 10);
  Frames(30, kDt);
  fade_->FadeEffect_(FadeEffect::FadeEffectType::Fade_Out, 1);
  const int frames = FramesUntilHidden(1000, kDt);
  EXPECT_LE(frames, 62);
  Frames(10, kDt);
  EXPECT_EQ(image_->color, kClear) << "the long fade no longer writes the colour";
}

TEST_F(FadeEffectTest, FadeStandsStillWhilePaused) {
  fade_->FadeEffect_(FadeEffect::FadeEffectType::Fade_Out, 1);
  engine_->SetTimeScale(0);
  // These frames add up to 2 s, twice the fade's length, yet at time scale 0 the image must still
  // be showing.
  Frames(120, kDt);
  EXPECT_TRUE(Shown());
  engine_->SetTimeScale(1);
  EXPECT_LE(FramesUntilHidden(100, kDt), 62);
}

// The hook at the end of an animation: in a level it carries out the requested scene change, in
// any other state (and in the menu) it only hides the animated object.
class AnimationHookTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterGameComponents();
    // The entries get indices 0 to 3 in the order they are added, which makes missing3 the last
    // scene of the build.
    engine_->mutableProject().AddScene("scenes/missing0.json");
    engine_->mutableProject().AddScene("scenes/missing1.json");
    engine_->mutableProject().AddScene("scenes/missing2.json");
    engine_->mutableProject().AddScene("scenes/missing3.json");
    engine_->activeScene().buildIndex = 2;
    animated_ = engine::CreateGameObject("Deduct");
    hook_ = animated_->AddComponent<AnimationFunction>();
  }
  GameObject* animated_ = nullptr;
  AnimationFunction* hook_ = nullptr;
};

TEST_F(AnimationHookTest, OutsideRestartAndNextLevelItOnlyHidesItsObject) {
  using State = GameManager::GameState;
  GameObject* manager = engine::CreateGameObject("GameManager");
  manager->SetActive(false);
  GameManager* gm = manager->AddComponent<GameManager>();
  manager->SetActive(true);
  Frames(2);
  for (State state : {State::Paused, State::LevelFailed, State::Started, State::LevelCompleted}) {
    SCOPED_TRACE(static_cast<int>(state));
    animated_->SetActive(true);
    gm->gameState = state;
    hook_->Disable_();
    EXPECT_FALSE(animated_->activeSelf());
    // Cleared after the hook and before the frame, so the search covers only what that frame logs;
    // a load of any listed scene would put "missing" there.
    engine::Log::ClearMemory();
    Frames(1);
    EXPECT_FALSE(LogContains("missing")) << "no scene load was asked for";
  }

  // With the manager gone and no menu canvas yet, the hook has nothing to carry on with: it logs
  // that and still hides its object.
  engine::Destroy(manager);
  Frames(1);
  animated_->SetActive(true);
  engine::Log::ClearMemory();
  hook_->Disable_();
  EXPECT_FALSE(animated_->activeSelf()) << "a hook with nothing to continue still hides";
  EXPECT_TRUE(LogContains("neither a level nor the menu"));

  // In the menu the menu canvas carries on (it loads the level picked there), and the hook hides.
  engine::CreateGameObject("MenuCanvas")->AddComponent<MenuCanvasManager>();
  animated_->SetActive(true);
  engine::Log::ClearMemory();
  hook_->Disable_();
  EXPECT_FALSE(animated_->activeSelf());
  EXPECT_FALSE(LogContains("neither a level nor the menu"));
}

// In the Restart state the hook asks for the last scene in the list, index 3, and not for the
// active level at index 2. The log is read after one more frame, which gives the requested load
// time to run.
TEST_F(AnimationHookTest, RestartStateLoadsTheLoadingScene) {
  GameObject* manager = engine::CreateGameObject("GameManager");
  manager->SetActive(false);
  GameManager* gm = manager->AddComponent<GameManager>();
  manager->SetActive(true);
  gm->gameState = GameManager::GameState::Restart;
  engine::Log::ClearMemory();
  hook_->Disable_();
  Frames(1);
  EXPECT_TRUE(LogContains("missing3")) << "the last scene of the build was asked for";
}

}  // namespace
}  // namespace goo
