/*
 * Checks how clips of keyed tracks and timed events drive an object, with clips from JSON scenes
 * and clips built in code. The fixture loads a popup whose Animation calls a recording hook; a
 * test then runs frames and compares the pose, the playing state and the order of the recorded
 * calls. Events reach the hook by id and method name, so the scene text, the registration in SetUp
 * and the declared names have to agree. Steps of 1/64 s are used where exact times matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/render_components.h"
#include "ui_fixture.h"

using engine::Animation;
using engine::Vector2;
using engine::Vector3;
using ui_testing::UiTest;

namespace {

// What animation events call: records each call with what the animated object looked like then.
class AnimationHook : public engine::Component {
 public:
  // Scene text uses these strings in its "method" entries, so a string renamed here has to be
  // renamed there too.
  static void Declare(engine::Declaration<AnimationHook>& d) {
    d.Method("Ended", &AnimationHook::Ended).Method("Began", &AnimationHook::Began).Method("Disable_", &AnimationHook::Disable_);
  }
  void Ended() {
    calls.push_back("Ended");
    // The toast template at the end gives its object no RectTransform, so the lookup can yield
    // null; positionAtEnd then keeps its start value.
    if (auto* rt = gameObject()->GetComponent<engine::RectTransform>()) positionAtEnd = rt->anchoredPosition;
  }
  void Began() { calls.push_back("Began"); }
  void Disable_() {
    calls.push_back("Disable_");
    // Hides the object while its own Animation is still calling events, which is the situation the
    // hiding test needs.
    gameObject()->SetActive(false);
  }
  std::vector<std::string> calls;
  // Starts at a point no clip here passes through, so an Ended that never ran can't look like a
  // recorded position.
  Vector2 positionAtEnd{-1, -1};
};

class AnimationTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Has to come before LoadPopup, since the scene refers to the hook by its type name.
    engine::ComponentRegistry::Register<AnimationHook>();
  }
  // Loads a popup under a canvas with an Image, the hook and an Animation of the given clips.
  void LoadPopup(const std::string& clips, bool playOnEnable = true) {
    // The clips text is pasted in as raw JSON, so it must be a whole array, brackets included; the
    // text after it closes the settings, the component and the objects around them.
    std::string scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Popup", "components": [
        {"type": "RectTransform", "settings": {"sizeDelta": [300, 200]}},
        {"type": "Image", "settings": {"color": [1, 1, 1, 1]}},
        {"type": "AnimationHook", "id": "hook"},
        {"type": "Animation", "settings": {"playOnEnable": )" +
                        std::string(playOnEnable ? "true" : "false") + R"(, "clips": )" + clips + "}}]}]}]}";
    std::string error;
    ASSERT_TRUE(LoadScene(scene, &error)) << error;
    popup_ = engine::GameObject::Find("Popup");
    animation_ = popup_->GetComponent<Animation>();
    hook_ = popup_->GetComponent<AnimationHook>();
    rect_ = popup_->GetComponent<engine::RectTransform>();
    image_ = popup_->GetComponent<engine::Image>();
  }
  engine::GameObject* popup_ = nullptr;
  Animation* animation_ = nullptr;
  AnimationHook* hook_ = nullptr;
  engine::RectTransform* rect_ = nullptr;
  engine::Image* image_ = nullptr;
};

TEST_F(AnimationTest, EndsOnceAtItsLastKeysAndStaysThere) {
  // The alpha track stops at 0.4 s while the clip runs to 0.5 s, so its last value 0.7 must hold
  // until the end. The scale keys come as one number and as a pair; the pair leaves z at 1.
  LoadPopup(R"([{"name": "open", "duration": 0.5,
    "position": [{"time": 0, "value": [0, -400]}, {"time": 0.3, "value": [0, 30]}, {"time": 0.5, "value": [0, 12.5]}],
    "scale": [{"time": 0, "value": 0.25}, {"time": 0.5, "value": [1.5, 1.1]}],
    "alpha": [{"time": 0, "value": 0}, {"time": 0.4, "value": 0.7}],
    "events": [{"time": 0.5, "event": [{"target": {"ref": "hook"}, "method": "Ended"}]}]}])");
  EXPECT_EQ(rect_->anchoredPosition, Vector2(0, -400)) << "the first pose is applied when it starts";
  EXPECT_FLOAT_EQ(popup_->transform()->localScale().x, 0.25f);

  // Runs on beyond the clip's end, so an end event fired a second time would show as another
  // entry.
  Frames(90);
  EXPECT_EQ(hook_->calls, std::vector<std::string>{"Ended"});
  EXPECT_EQ(hook_->positionAtEnd, Vector2(0, 12.5f)) << "the end event sees the last pose";
  EXPECT_FALSE(animation_->isPlaying());
  EXPECT_EQ(rect_->anchoredPosition, Vector2(0, 12.5f));
  EXPECT_EQ(popup_->transform()->localScale(), Vector3(1.5f, 1.1f, 1));
  EXPECT_EQ(image_->color.a, 0.7f);
  EXPECT_EQ(image_->color.r, 1.0f) << "an alpha track keeps the colour";
}

TEST_F(AnimationTest, InterpolatesBetweenKeysOnGameTime) {
  // 1/64 s frames add up exactly, so the times below are exact.
  LoadPopup(R"([{"duration": 1, "position": [{"time": 0.25, "value": [100, 0]}, {"time": 0.75, "value": [300, -40]}],
                 "color": [{"time": 0, "value": [0, 0, 1, 1]}, {"time": 1, "value": [1, 0, 0, 0]}]}])");
  // One sample: frames since the start and the pose due then. At frame 8 (0.125 s) the position
  // still waits at its first key, at frame 32 (0.5 s) it is halfway between the keys at (200,
  // -20), and at frame 56 it holds the last key. The colour is keyed over the whole second, so red
  // equals the time and alpha is 1 minus it.
  struct Point {
    int frames;
    Vector2 position;
    float red;
  };
  for (Point p : {Point{8, {100, 0}, 0.125f}, Point{16, {100, 0}, 0.25f}, Point{32, {200, -20}, 0.5f},
                  Point{56, {300, -40}, 0.875f}}) {
    // Runs just the frames still lacking: after the first sample time() * 64 is 8, so the second
    // needs 16 - 8 = 8 more.
    Frames(p.frames - static_cast<int>(animation_->time() * 64), 1.0 / 64);
    EXPECT_FLOAT_EQ(animation_->time(), p.frames / 64.0f);
    EXPECT_FLOAT_EQ(rect_->anchoredPosition.x, p.position.x) << "at frame " << p.frames;
    EXPECT_FLOAT_EQ(rect_->anchoredPosition.y, p.position.y) << "at frame " << p.frames;
    EXPECT_FLOAT_EQ(image_->color.r, p.red) << "at frame " << p.frames;
    EXPECT_FLOAT_EQ(image_->color.a, 1 - p.red) << "at frame " << p.frames;
  }
}

TEST_F(AnimationTest, LoopCallsItsEventsInEveryCycle) {
  // The end event is listed before the start event, yet the calls must come in order of time.
  LoadPopup(R"([{"duration": 0.25, "loop": true,
    "scale": [{"time": 0, "value": 1}, {"time": 0.25, "value": 2}],
    "events": [{"time": 0.25, "event": [{"target": {"ref": "hook"}, "method": "Ended"}]},
               {"time": 0, "event": [{"target": {"ref": "hook"}, "method": "Began"}]}]}])");
  Frames(16 * 3, 1.0 / 64);  // three cycles of 16 frames, ending right on the third wrap
  // Seven calls, not six: the frame that completes the third cycle calls Ended and then Began for
  // the fourth.
  std::vector<std::string> wanted{"Began", "Ended", "Began", "Ended", "Began", "Ended", "Began"};
  EXPECT_EQ(hook_->calls, wanted);
  EXPECT_TRUE(animation_->isPlaying());
  EXPECT_FLOAT_EQ(popup_->transform()->localScale().x, 1) << "each cycle starts over";
}

TEST_F(AnimationTest, EventThatHidesTheObjectStopsItAndShowingItPlaysAgain) {
  // Both events sit at 0.2 s, so their listed order decides: the first hides the object before the
  // second is reached.
  LoadPopup(R"([{"duration": 0.2, "position": [{"time": 0, "value": [0, 0]}, {"time": 0.2, "value": [50, 0]}],
    "events": [{"time": 0.2, "event": [{"target": {"ref": "hook"}, "method": "Disable_"}]},
               {"time": 0.2, "event": [{"target": {"ref": "hook"}, "method": "Ended"}]}]}])");
  Frames(30);
  EXPECT_EQ(hook_->calls, std::vector<std::string>{"Disable_"}) << "events after the one that stopped it stay uncalled";
  EXPECT_FALSE(popup_->activeSelf());
  EXPECT_FALSE(animation_->isPlaying());

  // With playOnEnable set, showing the object restarts the clip at its first key at once, before
  // another frame has run.
  popup_->SetActive(true);
  EXPECT_TRUE(animation_->isPlaying());
  EXPECT_EQ(rect_->anchoredPosition, Vector2(0, 0));
  Frames(30);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(hook_->calls, (std::vector<std::string>{"Disable_", "Disable_"}));
}

TEST_F(AnimationTest, PlaysOnlyWhenAskedWithoutPlayOnEnable) {
  LoadPopup(R"([{"name": "a", "duration": 0.1, "alpha": [{"time": 0, "value": 0.1}]},
                {"name": "b", "duration": 0.1, "alpha": [{"time": 0, "value": 0.9}]}])",
            false);
  Frames(10);
  EXPECT_EQ(image_->color.a, 1);
  EXPECT_FALSE(animation_->isPlaying());
  // Play applies the clip's first pose itself, so the alpha is checked without running a frame.
  EXPECT_TRUE(animation_->Play("b"));
  EXPECT_EQ(image_->color.a, 0.9f);
  EXPECT_FALSE(animation_->Play("c"));
  EXPECT_TRUE(LogContains("Animation on 'Canvas/Popup' has no clip \"c\""));
  EXPECT_EQ(animation_->currentClip()->name, "b") << "a refused Play changes nothing";
}

// One clock setup. The 32 frames make 0.5 s, which timeScale multiplies unless unscaledTime is
// set.
struct ClockCase {
  const char* label;
  float timeScale;
  bool unscaledTime;
  float expectedTime;  // after 32 frames of 1/64 s
};

class AnimationClockTest : public AnimationTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(AnimationClockTest, FollowsTheChosenClock) {
  // A world object: the position track moves the transform, the colour track its sprite.
  engine::GameObject* ball = engine::CreateGameObject("Ball");
  auto* sprite = ball->AddComponent<engine::SpriteRenderer>();
  auto* anim = ball->AddComponent<Animation>();
  anim->unscaledTime = GetParam().unscaledTime;
  engine::AnimationClip clip;
  clip.duration = 1;
  clip.position = {{0, {0, 0, 0}}, {1, {4, 2, 0}}};
  clip.color = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  anim->clips.push_back(clip);
  // The clip was added after the component, so playback is started by hand.
  anim->Play();
  engine_->SetTimeScale(GetParam().timeScale);
  Frames(32, 1.0 / 64);
  // At half speed t is 0.25, which puts the ball at (1, 0.5) and the sprite's alpha at 0.75.
  float t = GetParam().expectedTime;
  EXPECT_FLOAT_EQ(anim->time(), t);
  EXPECT_FLOAT_EQ(ball->transform()->localPosition().x, 4 * t);
  EXPECT_FLOAT_EQ(ball->transform()->localPosition().y, 2 * t);
  EXPECT_FLOAT_EQ(sprite->color.a, 1 - t);
}

// The two cases at scale 0 differ only in unscaledTime: one must stand still, the other must reach
// 0.5 s.
INSTANTIATE_TEST_SUITE_P(Clocks, AnimationClockTest,
                         ::testing::Values(ClockCase{"GameTime", 1, false, 0.5f},
                                           ClockCase{"SlowedGameTime", 0.5f, false, 0.25f},
                                           ClockCase{"PausedGameTime", 0, false, 0},
                                           ClockCase{"RealTimeWhilePaused", 0, true, 0.5f}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

TEST_F(AnimationTest, ClonedAnimationCallsTheClonesOwnHook) {
  // The event names its target by an id inside the template; in a copy that id has to lead to the
  // copy's own hook.
  Write("templates/toast.json", R"({"object": {"name": "Toast", "components": [
    {"type": "AnimationHook", "id": "hook"},
    {"type": "Animation", "settings": {"clips": [{"duration": 0.1,
      "events": [{"time": 0.1, "event": [{"target": {"ref": "hook"}, "method": "Ended"}]}]}]}}]}})");
  std::string error;
  engine::GameObject* prototype = engine_->LoadTemplate("toast", &error);
  ASSERT_TRUE(prototype) << error;
  engine::GameObject* first = engine::Instantiate(prototype);
  // Lets the first copy run ahead, so the two clips end in different frames.
  Frames(3);
  engine::GameObject* second = engine::Instantiate(prototype);
  Frames(10);
  EXPECT_EQ(first->GetComponent<AnimationHook>()->calls, std::vector<std::string>{"Ended"});
  EXPECT_EQ(second->GetComponent<AnimationHook>()->calls, std::vector<std::string>{"Ended"});
  EXPECT_TRUE(prototype->GetComponent<AnimationHook>()->calls.empty());
}

}  // namespace
