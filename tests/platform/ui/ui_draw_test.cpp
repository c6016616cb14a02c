/*
 * Draws small UI scenes with a headless SDL backend and checks the colour of single pixels read
 * back from the surface. A test builds objects under the fixture's canvas, calls Draw to run one
 * frame and copy the pixels, then probes points with At and compares them through Near. At always
 * reads the copy made by the last Draw, so a change to the scene shows only after another Draw. A
 * reference position (x, y) from the canvas centre lands on pixel (180 + x/2, 320 + y/2), counted
 * from the bottom left.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "platform/internal/render/sdl_backend.h"
#include "platform/render/png.h"
#include "platform/render/sprite.h"
#include "ui_fixture.h"

using engine::Color;
using engine::Image;
using engine::Vector2;
using ui_testing::UiTest;

namespace {

// Alpha is left out, since the probes compare only the visible colour. The stream operator lets a
// failed check print both colours.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

::testing::AssertionResult Near(const Rgb& actual, const Rgb& wanted) {
  // A difference of up to 3 per channel passes, because blending and rounding can shift a value:
  // half of 255 is 127.5, which may come out as 127 or 128.
  if (std::abs(actual.r - wanted.r) <= 3 && std::abs(actual.g - wanted.g) <= 3 &&
      std::abs(actual.b - wanted.b) <= 3)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "colour " << actual << ", wanted " << wanted;
}

// A headless 360×640 surface: half the reference size, so the canvas scale is 0.5. Without a
// camera the world is plain black.
class UiDrawTest : public UiTest {
 protected:
  // The dummy driver must be chosen before SDL starts its video system, so that no display is
  // needed. If the backend cannot be created, the fatal check ends SetUp and GoogleTest skips the
  // test body, but TearDown still runs.
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    UiTest::SetUp();
    engine::Sprite::ClearCache();
    engine::RenderBackendOptions options;
    options.headless = true;
    options.surfaceWidth = 360;
    options.surfaceHeight = 640;
    std::string error;
    backend_ = engine::SdlRenderBackend::Create(options, error);
    ASSERT_TRUE(backend_) << error;
    // The engine gets a plain pointer while the fixture keeps ownership, so the backend has to
    // outlive its use by the engine.
    engine_->SetRenderer(backend_.get());
    canvas_ = MakeCanvas("Canvas");
  }
  // The order matters: the engine first lets go of the renderer, then is destroyed, and only then
  // the backend goes. Freeing the backend earlier would leave the engine with a dangling pointer.
  void TearDown() override {
    if (engine_) engine_->SetRenderer(nullptr);
    engine_.reset();
    backend_.reset();
    engine::Sprite::ClearCache();
    UiTest::TearDown();
  }
  void Draw() {
    engine_->Frame(1.0 / 60);
    // A fatal check in a helper leaves only the helper, so after a failed read the test goes on
    // with whatever frame_ holds.
    ASSERT_TRUE(backend_->ReadPixels(frame_));
  }
  // The colour under a screen point (pixels, origin bottom left).
  Rgb At(Vector2 screen) const {
    // The image stores its top row first, while screen points count from the bottom, so the row is
    // flipped: y 320 reads row 640 - 1 - 320 = 319.
    const uint8_t* p = frame_.At(static_cast<int>(screen.x), frame_.height - 1 - static_cast<int>(screen.y));
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<engine::SdlRenderBackend> backend_;
  engine::GameObject* canvas_ = nullptr;
  engine::RgbaImage frame_;
};

// The bar is 400×100 reference pixels in the middle: x 80..280, y 295..345 on the surface.
constexpr Vector2 kLeftQuarter{130, 320}, kRightQuarter{230, 320}, kLowQuarter{180, 307},
    kHighQuarter{180, 333};

// One case sets the fill and names two probe points, with whether the bar's red or the black
// background is expected at them.
struct FillCase {
  const char* label;
  Image::Type type;
  Image::FillMethod method;
  int origin;
  float amount;
  Vector2 first, second;
  bool firstLit, secondLit;
};

class FillTest : public UiDrawTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, DrawsTheFilledPartOfTheBar) {
  const FillCase& c = GetParam();
  Image* bar = MakeImage("Bar", canvas_, {0, 0}, {400, 100}, {1, 0, 0, 1});
  bar->type = c.type;
  bar->fillMethod = c.method;
  bar->fillOrigin = c.origin;
  bar->fillAmount = c.amount;
  Draw();
  EXPECT_TRUE(Near(At(c.first), c.firstLit ? kRed : kBlack));
  EXPECT_TRUE(Near(At(c.second), c.secondLit ? kRed : kBlack));
  // The bar's left edge is at x 80, so this point lies five pixels outside it and must stay black
  // in these cases.
  EXPECT_TRUE(Near(At({75, 320}), kBlack)) << "nothing beside the bar";
}

using F = Image::FillMethod;
// Half from the left covers x 80 to 180, so the probe at 130 is red and the one at 230 black. Half
// from the bottom covers y 295 to 320, which takes in 307 but not 333. An amount of 1.5 must light
// both probes like a full bar. The labels become part of the test names, so they must be unique
// and contain no spaces.
INSTANTIATE_TEST_SUITE_P(Fills, FillTest,
                         ::testing::Values(FillCase{"HalfFromTheLeft", Image::Type::Filled, F::Horizontal, 0,
                                                    0.5f, kLeftQuarter, kRightQuarter, true, false},
                                           FillCase{"HalfFromTheRight", Image::Type::Filled, F::Horizontal, 1,
                                                    0.5f, kLeftQuarter, kRightQuarter, false, true},
                                           FillCase{"HalfFromTheBottom", Image::Type::Filled, F::Vertical, 0,
                                                    0.5f, kLowQuarter, kHighQuarter, true, false},
                                           FillCase{"HalfFromTheTop", Image::Type::Filled, F::Vertical, 1,
                                                    0.5f, kLowQuarter, kHighQuarter, false, true},
                                           FillCase{"Empty", Image::Type::Filled, F::Horizontal, 0, 0,
                                                    kLeftQuarter, kRightQuarter, false, false},
                                           FillCase{"OverFull", Image::Type::Filled, F::Horizontal, 0, 1.5f,
                                                    kLeftQuarter, kRightQuarter, true, true},
                                           FillCase{"SimpleIgnoresTheAmount", Image::Type::Simple,
                                                    F::Horizontal, 0, 0.5f, kLeftQuarter, kRightQuarter, true,
                                                    true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(UiDrawTest, FilledPictureIsCutNotSqueezed) {
  // The picture is green in its left 32 columns and blue in its right 32, which makes it visible
  // which part of it gets drawn.
  engine::RgbaImage picture{64, 8, {}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x)
      picture.pixels.insert(picture.pixels.end(),
                            {0, uint8_t(x < 32 ? 255 : 0), uint8_t(x < 32 ? 0 : 255), 255});
  std::string error;
  std::filesystem::create_directories(root_ / "art");
  ASSERT_TRUE(engine::WritePng(root_ / "art" / "halves.png", picture, error)) << error;
  Image* bar = MakeImage("Bar", canvas_, {0, 0}, {400, 100});
  // The sprite is found by its bare name, so the file written to the art folder above must exist
  // before this line.
  bar->sprite = engine::Sprite("halves");
  bar->type = Image::Type::Filled;
  // Method and origin keep their defaults, which the checks expect to mean horizontal from the
  // left. The drawn half ends at x 180. A squeezed picture would turn blue at x 130, so green at
  // 170 shows that it was cut.
  bar->fillAmount = 0.5f;
  Draw();
  EXPECT_TRUE(Near(At({90, 320}), kGreen));
  EXPECT_TRUE(Near(At({170, 320}), kGreen)) << "the drawn half shows the picture's left half only";
  EXPECT_TRUE(Near(At(kRightQuarter), kBlack));
  bar->fillAmount = 1;
  Draw();
  EXPECT_TRUE(Near(At(kRightQuarter), kBlue));
}

// Several overlaps share one frame, each at its own spot: red over blue in the centre, yellow over
// green around x 80, a hidden panel at x 280 and a mask around y 520.
TEST_F(UiDrawTest, DrawsCanvasesBySortingOrderAndChildrenInHierarchyOrder) {
  engine::GameObject* front = MakeCanvas("Front", 1);
  MakeImage("Red", front, {0, 0}, {100, 100}, {1, 0, 0, 1});
  MakeImage("Blue", canvas_, {0, 0}, {100, 100}, {0, 0, 1, 1});  // an earlier canvas, but sorted below
  MakeImage("Green", canvas_, {-200, 0}, {100, 100}, {0, 1, 0, 1});
  MakeImage("Yellow", canvas_, {-200, 0}, {50, 50}, {1, 1, 0, 1});  // a later sibling: on top
  engine::GameObject* hidden = MakeRect("Hidden", front, {0, 0}, {720, 1280})->gameObject();
  MakeImage("White", hidden, {200, 0}, {100, 100});
  hidden->SetActive(false);
  engine::RectTransform* mask = MakeRect("Mask", canvas_, {0, 400}, {100, 100});
  mask->gameObject()->AddComponent<engine::RectMask2D>();
  // The image spans x 105 to 255 but its mask only 155 to 205, so the probes at 130 and 230 lie on
  // the image and outside the mask.
  MakeImage("Wide", mask->gameObject(), {0, 0}, {300, 100}, {1, 0, 0, 1});
  Draw();
  EXPECT_TRUE(Near(At({180, 320}), kRed));
  EXPECT_TRUE(Near(At({80, 320}), kYellow));
  EXPECT_TRUE(Near(At({100, 320}), kGreen));
  EXPECT_TRUE(Near(At({280, 320}), kBlack)) << "an inactive panel draws nothing";
  EXPECT_TRUE(Near(At({180, 520}), kRed));
  EXPECT_TRUE(Near(At({230, 520}), kBlack)) << "the mask cuts its child";
  EXPECT_TRUE(Near(At({130, 520}), kBlack)) << "the mask cuts its child";

  // Lowering the order on the live canvas must take effect in the next frame, which brings blue
  // out on top of red.
  front->GetComponent<engine::Canvas>()->sortingOrder = -1;
  Draw();
  EXPECT_TRUE(Near(At({180, 320}), kBlue));
}

// The image's blue channel is 0.5 so that multiplying differs from replacing: pressed gives 0.5 ×
// 0.5 × 255, about 64, where a plain replacement would give 128. Only one frame is drawn per
// state, so a tint has to apply in full at once.
TEST_F(UiDrawTest, ButtonStateTintsItsImage) {
  int clicks = 0;
  engine::Button* button = MakeButton("Button", canvas_, {0, 0}, {200, 100}, &clicks);
  button->colors.highlightedColor = {0.8f, 0.8f, 0.8f, 1};
  button->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
  button->colors.disabledColor = {0.2f, 0.2f, 0.2f, 1};
  button->gameObject()->GetComponent<Image>()->color = {1, 1, 0.5f, 1};
  constexpr Vector2 kOn{180, 320};
  // The button covers x 130 to 230 and y 295 to 345. The pointer is a shared instance, so it is
  // moved clear of the button first, or the first frame might show the highlight.
  engine::Pointer::Instance().MoveTo({10, 10});
  Draw();
  EXPECT_TRUE(Near(At(kOn), {255, 255, 128}));
  engine::Pointer::Instance().Press(0, kOn);
  Draw();
  EXPECT_TRUE(Near(At(kOn), {128, 128, 64})) << "pressed: the tint multiplies the image's own colour";
  engine::Pointer::Instance().Release(0, kOn);
  Draw();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(Near(At(kOn), {204, 204, 102})) << "released under the pointer: highlighted";
  // The pointer is still over the button, so this also shows that disabled wins over highlighted:
  // 0.2 × 255 = 51.
  button->interactable = false;
  Draw();
  EXPECT_TRUE(Near(At(kOn), {51, 51, 26}));
  // The button stays disabled here, yet without a transition the image must return to its own
  // colour.
  button->transition = engine::Button::Transition::None;
  Draw();
  EXPECT_TRUE(Near(At(kOn), {255, 255, 128}));
}

// A case pairs an alignment with one point the glyph must cover and one it must leave black.
struct TextCase {
  const char* label;
  engine::TextAnchor alignment;
  Vector2 inked, blank;
};

class TextDrawTest : public UiDrawTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextDrawTest, PlacesTheTextByAlignment) {
  // A full block glyph at 200 reference pixels (100 on the surface) in a 300×200 pixel box at x 30..330, y
  // 220..420.
  auto* text = MakeRect("Label", canvas_, {0, 0}, {600, 400})->gameObject()->AddComponent<engine::Text>();
  // A solid block has no gaps or thin strokes, so a probe inside it reads the plain text colour.
  text->text = "\xe2\x96\x88";
  text->fontSize = 200;
  text->color = {1, 0, 0, 1};
  text->alignment = GetParam().alignment;
  Draw();
  EXPECT_TRUE(Near(At(GetParam().inked), kRed));
  EXPECT_TRUE(Near(At(GetParam().blank), kBlack));
}

// The outer probes lie 20 pixels in from the left or right edge of the box and 58 from its top or
// bottom. The two corner cases swap the same pair of points, so text drawn in the wrong corner
// fails both checks.
INSTANTIATE_TEST_SUITE_P(
    Alignments, TextDrawTest,
    ::testing::Values(TextCase{"UpperLeft", engine::TextAnchor::UpperLeft, {50, 362}, {310, 278}},
                      TextCase{"MiddleCenter", engine::TextAnchor::MiddleCenter, {180, 320}, {50, 362}},
                      TextCase{"LowerRight", engine::TextAnchor::LowerRight, {310, 278}, {50, 362}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
