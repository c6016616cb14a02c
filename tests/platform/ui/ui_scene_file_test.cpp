/*
 * Loads UI objects from JSON scene text and checks both what they do and how bad settings are
 * refused. One test builds a canvas with a button from text, works out where the button landed on
 * the screen and taps it through the scripted pointer, so the click travels through input and UI
 * to the methods bound in the file. The parameterised test puts one faulty component under a
 * canvas and compares the loader's error with fragments in a fixed order. Both rest on the
 * fixture's 720×1280 screen and installed UI.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

using engine::Vector2;
using testing_support::SampleSettings;
using ui_testing::UiTest;

namespace {

class UiSceneFileTest : public UiTest {};

// A button anchored at the top right of the canvas, as a menu's settings button would be.
constexpr const char* kButtonScene = R"({"objects": [
  {"name": "Target", "components": [{"type": "SampleSettings", "id": "settings"}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "settings": {"referenceResolution": [720, 1280],
                                                                     "sortingOrder": 2}}],
   "children": [
    {"name": "Settings", "components": [
      {"type": "RectTransform", "settings": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                             "anchoredPosition": [-20, -20], "sizeDelta": [160, 80]}},
      {"type": "Image", "settings": {"color": "#3080ffc0"}},
      {"type": "Button", "settings": {
        "colors": {"pressedColor": [0.5, 0.5, 0.5]},
        "onClick": [{"target": {"ref": "settings"}, "method": "SetCount", "arg": 7},
                    {"target": {"ref": "settings"}, "method": "SetTitle", "arg": "opened"}]}}]}]}]})";

TEST_F(UiSceneFileTest, ButtonFromFileCallsItsBoundMethodsWithTheirArguments) {
  std::string error;
  ASSERT_TRUE(LoadScene(kButtonScene, &error)) << error;
  auto* target = engine::GameObject::Find("Target")->GetComponent<SampleSettings>();
  auto* button = engine::GameObject::Find("Settings")->GetComponent<engine::Button>();
  ASSERT_TRUE(target && button);
  // The scene gives three channels only, so this also pins that a missing alpha is read as 1.
  EXPECT_EQ(button->colors.pressedColor, engine::Color(0.5f, 0.5f, 0.5f, 1));

  // Anchor and pivot are both the top right corner, so the offset of -20 moves that corner
  // directly: 720 - 20 = 700 and 1280 - 20 = 1260.
  engine::ScreenRect r = button->gameObject()->GetComponent<engine::RectTransform>()->GetScreenRect();
  EXPECT_FLOAT_EQ(r.xMax(), 700);
  EXPECT_FLOAT_EQ(r.yMax(), 1260);
  // With a size of 160 by 80 the rectangle starts at (540, 1180), so the tap lands on its centre,
  // (620, 1220).
  Tap({r.x + r.width / 2, r.y + r.height / 2});
  EXPECT_EQ(target->count, 7);
  EXPECT_EQ(target->title, "opened");
}

struct BrokenUiFile {
  const char* label;
  const char* component;  // one component of an object under a canvas
  std::vector<std::string> expected;
};

class BrokenUiFileTest : public UiSceneFileTest, public ::testing::WithParamInterface<BrokenUiFile> {};

TEST_P(BrokenUiFileTest, IsRefusedWithThePlace) {
  // The closing text ends, in turn, the component list, Thing, the children, Canvas, the object
  // list and the whole scene.
  std::string text = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                         {"name": "Thing", "components": [)" +
                     std::string(GetParam().component) + "]}]}]}";
  std::string error;
  EXPECT_FALSE(LoadScene(text, &error));
  // The search resumes after each fragment found, so "0.5" in KeysGoingBack counts only behind
  // "0.2 comes before". A missing fragment leaves the position alone, and the later ones are still
  // looked for.
  size_t at = 0;
  for (const auto& fragment : GetParam().expected) {
    size_t found = error.find(fragment, at);
    EXPECT_NE(found, std::string::npos) << "missing \"" << fragment << "\" (in order) in: " << error;
    if (found != std::string::npos) at = found + fragment.size();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenUiFileTest,
    ::testing::Values(
        BrokenUiFile{"UnknownFillMethod", R"({"type": "Image", "settings": {"fillMethod": "Radial360"}})",
                     {"Image > setting \"fillMethod\"", "unknown value \"Radial360\""}},
        BrokenUiFile{"ClipOfNoDuration", R"({"type": "Animation", "settings": {"clips": [{"duration": 0}]}})",
                     {"Animation > setting \"clips\"", "[0]", "duration", "above 0"}},
        BrokenUiFile{"KeysGoingBack", R"({"type": "Animation", "settings": {"clips": [{"duration": 1, "alpha": [
                       {"time": 0.5, "value": 1}, {"time": 0.2, "value": 0}]}]}})",
                     {"setting \"clips\"", "alpha[1]", "0.2 comes before", "0.5"}},
        BrokenUiFile{"EventAfterTheEnd", R"({"type": "Animation", "settings": {"clips": [{"duration": 1, "events": [
                       {"time": 1.5, "event": []}]}]}})",
                     {"setting \"clips\"", "events[0]", "1.5 is outside the clip's 0 .. 1"}},
        BrokenUiFile{"ScaleOfFourNumbers", R"({"type": "Animation", "settings": {"clips": [{"scale": [
                       {"time": 0, "value": [1, 1, 1, 1]}]}]}})",
                     {"scale", "[0]", "value", "a scale"}},
        BrokenUiFile{"UnknownClipSetting", R"({"type": "Animation", "settings": {"clips": [{"lenght": 1}]}})",
                     {"setting \"clips\"", "unknown setting \"lenght\""}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
