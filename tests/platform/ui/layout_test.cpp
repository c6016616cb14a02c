/*
 * Checks where UI rectangles land on the screen, using numbers worked out by hand. One group
 * varies the screen size and the canvas's match mode and expects anchored elements to keep their
 * distance from the edges at the resulting scale. The other tests go through nested, scaled
 * parents and convert between screen, local and world points. The screen size is set before the
 * canvas is made, and rectangles are in pixels with y pointing up.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui_fixture.h"

using engine::Canvas;
using engine::RectTransform;
using engine::ScreenRect;
using engine::Vector2;
using engine::Vector3;
using ui_testing::UiTest;

namespace {

// Compares with the lower left corner and size, to a thousandth of a pixel, as scaling leaves
// small float errors.
void ExpectRect(const ScreenRect& r, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(r.x, x, 1e-3) << what;
  EXPECT_NEAR(r.y, y, 1e-3) << what;
  EXPECT_NEAR(r.width, w, 1e-3) << what;
  EXPECT_NEAR(r.height, h, 1e-3) << what;
}

// A screen and match setting with the canvas scale they should give; match counts only in the
// MatchWidthOrHeight mode, where 0 follows the width and 1 the height.
struct ScreenCase {
  const char* label;
  int width, height;
  Canvas::ScreenMatchMode mode;
  float match;
  float scale;
};

class CanvasScaleTest : public UiTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(CanvasScaleTest, AnchoredElementsKeepToTheirCornersAtTheCanvasScale) {
  const ScreenCase& c = GetParam();
  engine::Screen::SetSize(c.width, c.height);
  engine::GameObject* canvas = MakeCanvas("Canvas");
  canvas->GetComponent<Canvas>()->screenMatchMode = c.mode;
  canvas->GetComponent<Canvas>()->matchWidthOrHeight = c.match;
  RectTransform* topRight = MakeRect("Coins", canvas, {-10, -20}, {100, 50}, {1, 1});
  RectTransform* bottomLeft = MakeRect("Back", canvas, {10, 20}, {100, 50}, {0, 0});
  // The negative size makes sense once the anchors below span the canvas: it is added to that span
  // and leaves a margin of 20 units on each side.
  RectTransform* stretched = MakeRect("Frame", canvas, {0, 0}, {-40, -40});
  stretched->anchorMin = {0, 0};
  stretched->anchorMax = {1, 1};

  float s = c.scale, w = static_cast<float>(c.width), h = static_cast<float>(c.height);
  EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), s, 1e-4);
  // On the 1080×1920 screen the scale is 1.5, so this rectangle starts at (1080 - 165, 1920 - 105)
  // = (915, 1815) and measures 150×75.
  ExpectRect(topRight->GetScreenRect(), w - 110 * s, h - 70 * s, 100 * s, 50 * s, "top right");
  ExpectRect(bottomLeft->GetScreenRect(), 10 * s, 20 * s, 100 * s, 50 * s, "bottom left");
  ExpectRect(stretched->GetScreenRect(), 20 * s, 20 * s, w - 40 * s, h - 40 * s, "stretched");
}

using Mode = Canvas::ScreenMatchMode;
// The reference is 720×1280. On 1280×720 the ratios are 1.78 and 0.5625; Expand takes the smaller,
// Shrink the larger. Halfway on 1440×1280 is the geometric mean of 2 and 1, so 1.414 and not 1.5.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest,
                         ::testing::Values(ScreenCase{"Reference", 720, 1280, Mode::Expand, 0, 1},
                                           ScreenCase{"LargerPhone", 1080, 1920, Mode::Expand, 0, 1.5f},
                                           ScreenCase{"LandscapeExpand", 1280, 720, Mode::Expand, 0, 0.5625f},
                                           ScreenCase{"LandscapeShrink", 1280, 720, Mode::Shrink, 0, 1280 / 720.0f},
                                           ScreenCase{"MatchWidth", 360, 1000, Mode::MatchWidthOrHeight, 0, 0.5f},
                                           ScreenCase{"MatchHeight", 360, 1920, Mode::MatchWidthOrHeight, 1, 1.5f},
                                           ScreenCase{"MatchHalfway", 1440, 1280, Mode::MatchWidthOrHeight, 0.5f,
                                                      1.41421356f}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(UiTest, NestedRectsFollowTheirParentsRectAndScale) {
  engine::Screen::SetSize(360, 640);  // canvas scale 0.5
  engine::GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* panel = MakeRect("Panel", canvas, {100, 0}, {400, 400});
  panel->transform()->SetLocalScale({0.5f, 2, 1});
  // Hangs on the panel's top right corner, (280, 520) on the screen. Canvas and panel scale
  // together make 0.25 across and 1 upwards, so the offset -10 becomes 2.5 pixels left and 10
  // down, and the size becomes 10×20.
  RectTransform* badge = MakeRect("Badge", panel->gameObject(), {-10, -10}, {40, 20}, {1, 1});
  // The panel: 200×200 pixels about its pivot at (230, 320), then scaled by (0.5, 2).
  ExpectRect(panel->GetScreenRect(), 180, 120, 100, 400, "panel");
  // The badge's offsets and size are in the panel's units, so the panel's scale applies to them.
  ExpectRect(badge->GetScreenRect(), 280 - 2.5f - 10, 520 - 10 - 20, 10, 20, "badge");

  Vector2 local;
  // The point lies 5 pixels left of the badge's pivot, its top right corner at (277.5, 510);
  // divided by the scale 0.25 that is -20 units.
  ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*badge, {277.5f - 5, 510}, local));
  EXPECT_NEAR(local.x, -20, 1e-3);
  EXPECT_NEAR(local.y, 0, 1e-3);
}

TEST_F(UiTest, ElementsMoveToAndFromWorldPoints) {
  engine::Screen::SetSize(360, 640);
  engine::GameObject* camObject = engine::CreateGameObject("Main Camera");
  camObject->tag = "MainCamera";
  camObject->transform()->SetPosition({3, -2, -10});
  auto* camera = camObject->AddComponent<engine::Camera>();
  camera->orthographicSize = 5;
  engine::GameObject* canvas = MakeCanvas("Canvas");
  RectTransform* parent = MakeRect("Bar", canvas, {0, -300}, {500, 120}, {0.5f, 1});
  parent->transform()->SetLocalScale({1.5f, 1.5f, 1});
  RectTransform* counter = MakeRect("Counter", parent->gameObject(), {-40, 10}, {80, 40}, {1, 0.5f});
  // With the pivot in the middle, pivot and centre are one point, so the position set below can be
  // compared with the centre read back.
  counter->pivot = {0.5f, 0.5f};

  // A goo ball's world position becomes the counter's place, and the counter's centre a world point.
  Vector3 world{4.5f, 1.25f, 0};
  counter->SetWorldPosition(world, *camera);
  Vector3 back = counter->WorldCenter(*camera);
  EXPECT_NEAR(back.x, world.x, 1e-4);
  EXPECT_NEAR(back.y, world.y, 1e-4);
  Vector3 screen = camera->WorldToScreenPoint(world);
  EXPECT_NEAR(counter->ScreenCenter().x, screen.x, 1e-3);
  EXPECT_NEAR(counter->ScreenCenter().y, screen.y, 1e-3);
  EXPECT_TRUE(engine::RectTransformUtility::RectangleContainsScreenPoint(*counter, {screen.x, screen.y}));
}

}  // namespace
