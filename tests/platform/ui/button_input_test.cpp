/*
 * Checks who gets a pointer press, a UI button or the world behind it, and when a press becomes a
 * click. The fixture puts one button on a full-screen panel and a probe in the world; tests feed
 * the shared Pointer, run frames and compare the click counter with the probe's counts. A press
 * the button takes must stay hidden from the probe until its release, and a press it doesn't take
 * must reach the probe whole. Further tests cover installing the UI system and clicks made by a
 * script.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/runner.h"
#include "platform/services/log.h"
#include "ui_fixture.h"

using engine::Button;
using engine::GameObject;
using engine::Vector2;
using ui_testing::UiTest;
using ui_testing::WorldInputProbe;

namespace {

constexpr Vector2 kOnButton{360, 640};  // the centre of the 200×100 button in the middle
// Still on the full-screen panel but off the button, which covers x 260..460 and y 590..690.
constexpr Vector2 kBeside{100, 100};

// The panel spans the screen without taking presses itself, so a press beside the button goes
// through to the world.
class ButtonInputTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    world_ = engine::CreateGameObject("World")->AddComponent<WorldInputProbe>();
    canvas_ = MakeCanvas("Canvas");
    panel_ = MakeRect("Panel", canvas_, {0, 0}, {720, 1280})->gameObject();
    button_ = MakeButton("Button", panel_, {0, 0}, {200, 100}, &clicks_);
  }

 public:
  // Public because the lambdas in the CoverCase values are no members of the fixture and reach
  // these through a reference.
  WorldInputProbe* world_ = nullptr;
  GameObject* canvas_ = nullptr;
  GameObject* panel_ = nullptr;
  Button* button_ = nullptr;
  int clicks_ = 0;
};

// One press: where it lands, the state of the button and its panel, and whether the button or the
// world should get it.
struct PressCase {
  const char* label;
  Vector2 at;
  bool interactable;
  bool panelActive;
  bool buttonEnabled;
  bool buttonTakesIt;
};

class PressRoutingTest : public ButtonInputTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressRoutingTest, GoesToAnInteractableButtonOrElseToTheWorld) {
  const PressCase& c = GetParam();
  button_->interactable = c.interactable;
  button_->SetEnabled(c.buttonEnabled);
  // Leaves the button's own flags alone; it drops out only because its parent is hidden.
  panel_->SetActive(c.panelActive);
  Tap(c.at);
  // One more frame after the release, so that a late or doubled click or release would be counted
  // too.
  Frames(1);
  if (c.buttonTakesIt) {
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(world_->downs, 0);
    EXPECT_EQ(world_->helds, 0) << "the held frames of a taken press are hidden too";
    EXPECT_EQ(world_->ups, 0);
  } else {
    EXPECT_EQ(clicks_, 0);
    EXPECT_EQ(world_->downs, 1);
    EXPECT_EQ(world_->helds, 3);  // the press frame and two held frames, not the release frame
    EXPECT_EQ(world_->ups, 1);
  }
}

// The first case meets all conditions; each of the others breaks exactly one, so a failure points
// at the condition that was ignored.
INSTANTIATE_TEST_SUITE_P(Presses, PressRoutingTest,
                         ::testing::Values(PressCase{"OnInteractableButton", kOnButton, true, true, true, true},
                                           PressCase{"BesideTheButton", kBeside, true, true, true, false},
                                           PressCase{"OnNonInteractableButton", kOnButton, false, true, true, false},
                                           PressCase{"OnButtonOfHiddenPanel", kOnButton, true, false, true, false},
                                           PressCase{"OnDisabledButtonComponent", kOnButton, true, true, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ButtonInputTest, WorldSeesTheNextPressAfterATakenOne) {
  // Press and release land in one frame: the release ends the taken press in that same frame.
  engine::Pointer::Instance().Press(0, kOnButton);
  engine::Pointer::Instance().Release(0, kOnButton);
  // Both pointer calls above are handled in this single frame, so the click has to come out of it
  // as well.
  Frames(1);
  EXPECT_EQ(clicks_, 1);
  // The counts can't be negative, so a sum of 0 means neither a press nor a release got through.
  EXPECT_EQ(world_->downs + world_->ups, 0);
  EXPECT_TRUE(engine::Pointer::Instance().down(0)) << "the raw pointer still tells the truth";

  // If the taken press were still thought to be held, this one would be hidden from the world as
  // well.
  Press(kBeside);
  EXPECT_EQ(world_->downs, 1);
  Release(kBeside);
  EXPECT_EQ(world_->ups, 1);
  EXPECT_EQ(clicks_, 1);
}

// A press and release at two points, with the clicks expected on the fixture's button and on a
// second one above it.
struct GestureCase {
  const char* label;
  Vector2 pressAt;
  Vector2 releaseAt;
  bool disableBeforeRelease;
  int clicksOnFirst;
  int clicksOnSecond;
};

class ClickGestureTest : public ButtonInputTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(ClickGestureTest, ClickFiresOnReleaseOverTheButtonThatTookThePress) {
  const GestureCase& c = GetParam();
  int second = 0;
  // Sits 300 units higher, with its centre at (360, 940), the point used by the case that releases
  // on another button.
  MakeButton("Second", panel_, {0, 300}, {200, 100}, &second);
  Press(c.pressAt);
  EXPECT_EQ(clicks_ + second, 0) << "nothing fires on the press";
  // Moves the held pointer in a frame of its own, so the release comes after the button has seen
  // the pointer leave or stay.
  engine::Pointer::Instance().MoveTo(c.releaseAt);
  Frames(1);
  if (c.disableBeforeRelease) button_->interactable = false;
  Release(c.releaseAt);
  EXPECT_EQ(clicks_, c.clicksOnFirst);
  EXPECT_EQ(second, c.clicksOnSecond);
}

// The first case releases at (300, 620), away from the pressed point but still on the button: the
// click asks for the same button, not the same point.
INSTANTIATE_TEST_SUITE_P(
    Gestures, ClickGestureTest,
    ::testing::Values(GestureCase{"PressAndReleaseOnIt", kOnButton, {300, 620}, false, 1, 0},
                      GestureCase{"ReleasedOnAnotherButton", kOnButton, {360, 940}, false, 0, 0},
                      GestureCase{"ReleasedOutside", kOnButton, kBeside, false, 0, 0},
                      GestureCase{"PressedOutsideReleasedOnIt", kBeside, kOnButton, false, 0, 0},
                      GestureCase{"MadeNonInteractableWhileHeld", kOnButton, kOnButton, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// The parameters are made before a fixture exists, so a case carries a function that adds its
// cover once SetUp has built the scene.
struct CoverCase {
  const char* label;
  std::function<void(ButtonInputTest&)> cover;
  bool buttonTakesIt;
};

class CoverTest : public ButtonInputTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(CoverTest, TopmostPointerTargetDecides) {
  GetParam().cover(*this);
  Tap(kOnButton);
  // A cover without a button of its own blocks the click but doesn't take the press, so the world
  // gets it instead.
  EXPECT_EQ(clicks_, GetParam().buttonTakesIt ? 1 : 0);
  EXPECT_EQ(world_->downs, GetParam().buttonTakesIt ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Covers, CoverTest,
    ::testing::Values(
        CoverCase{"LaterSiblingImage", [](ButtonInputTest& t) { t.MakeImage("Veil", t.panel_, {0, 0}, {400, 400}); },
                  false},
        CoverCase{"LaterSiblingWithoutRaycast",
                  [](ButtonInputTest& t) {
                    t.MakeImage("Veil", t.panel_, {0, 0}, {400, 400})->raycastTarget = false;
                  },
                  true},
        CoverCase{"EarlierSiblingImage",
                  [](ButtonInputTest& t) {
                    // A new image would lie on top as the last sibling; moving it to the front of
                    // the list puts it under the button.
                    t.MakeImage("Under", t.panel_, {0, 0}, {400, 400})->transform()->SetAsFirstSibling();
                  },
                  true},
        CoverCase{"ChildLabelOfTheButton",
                  [](ButtonInputTest& t) {
                    // The label covers the whole button and is drawn over it, but as the button's
                    // child it must not keep the press from it.
                    auto* label = t.MakeRect("Label", t.button_->gameObject(), {0, 0}, {200, 100})
                                      ->gameObject()
                                      ->AddComponent<engine::Text>();
                    label->text = "Play";
                  },
                  true},
        CoverCase{"CanvasSortedAbove",
                  [](ButtonInputTest& t) { t.MakeImage("Veil", t.MakeCanvas("Top", 5), {0, 0}, {720, 1280}); },
                  false},
        CoverCase{"CanvasSortedBelow",
                  [](ButtonInputTest& t) { t.MakeImage("Veil", t.MakeCanvas("Bottom", -5), {0, 0}, {720, 1280}); },
                  true},
        CoverCase{"MaskThatCutsTheButtonAway",
                  [](ButtonInputTest& t) {
                    // The button moves under a small mask beside the pressed point.
                    engine::RectTransform* mask = t.MakeRect("Mask", t.panel_, {-200, 0}, {100, 100});
                    mask->gameObject()->AddComponent<engine::RectMask2D>();
                    t.button_->transform()->SetParent(mask->transform());
                    auto* rt = t.button_->gameObject()->GetComponent<engine::RectTransform>();
                    // The mask is centred at (160, 640) and covers x 110..210. Moving the button
                    // 200 from there puts its centre back at (360, 640), so it still lies under
                    // the press and only the mask can rule it out.
                    rt->anchoredPosition = {200, 0};
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ButtonInputTest, InstallingTwiceStillClicksOnce) {
  engine::UiSystem::Install(*engine_);
  // Press and release in one frame: a second pointer pass in the frame would click again.
  engine::Pointer::Instance().Press(0, kOnButton);
  engine::Pointer::Instance().Release(0, kOnButton);
  Frames(1);
  EXPECT_EQ(clicks_, 1);
}

TEST_F(ButtonInputTest, EachEngineNeedsItsOwnInstall) {
  // The old engine goes before the new one is made, so the new one may land at the same address; a
  // record kept by address alone would then take it for installed.
  engine_.reset();
  engine_ = std::make_unique<engine::Engine>(engine::Project::Default());
  EXPECT_FALSE(engine::UiSystem::IsInstalled(*engine_)) << "also when it took the old engine's address";
  // This engine didn't come from the fixture's SetUp, so the pointer has to be connected by hand
  // for the probe to see presses.
  engine_->SetInput(&engine::Pointer::Instance());
  world_ = engine::CreateGameObject("World")->AddComponent<WorldInputProbe>();
  MakeButton("Button", MakeCanvas("Canvas"), {0, 0}, {200, 100}, &clicks_);
  Tap(kOnButton);
  // Without the UI system nothing takes presses, so the one over the button goes to the world.
  EXPECT_EQ(clicks_, 0);
  EXPECT_EQ(world_->downs, 1);
}

struct ScriptClickCase {
  const char* label;
  bool interactable;
};

class ScriptClickTest : public ButtonInputTest, public ::testing::WithParamInterface<ScriptClickCase> {};

TEST_P(ScriptClickTest, ScriptClicksOnlyInteractableButtons) {
  button_->interactable = GetParam().interactable;
  std::string error;
  auto script = engine::ParseScript(engine::Json::parse(R"([{"click": "Canvas/Panel/Button"}, {"frames": 1}])"), error);
  ASSERT_TRUE(script) << error;
  engine::FrameRunner runner(*engine_, nullptr, {});
  // The script finds the button by its path in the hierarchy, so the names given in SetUp are part
  // of this test.
  engine::FrameRunner::Outcome outcome = runner.RunScript(*script, error);
  if (GetParam().interactable) {
    EXPECT_EQ(outcome, engine::FrameRunner::Outcome::Finished) << error;
    EXPECT_EQ(clicks_, 1);
  } else {
    EXPECT_EQ(clicks_, 0);
    // Told in the run: as the step's failure, or as an error line while the run goes on.
    bool told = error.find("not interactable") != std::string::npos || LogContains("not interactable");
    EXPECT_TRUE(told) << error;
    EXPECT_TRUE(LogContains("Canvas/Panel/Button") || error.find("Canvas/Panel/Button") != std::string::npos);
  }
}

// The refused click leaves the run's outcome open; only the missing click and a message naming the
// button are required.
INSTANTIATE_TEST_SUITE_P(Clicks, ScriptClickTest,
                         ::testing::Values(ScriptClickCase{"Interactable", true},
                                           ScriptClickCase{"NotInteractable", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
