#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/render/draw_context.h"
#include "platform/transform.h"
#include "render_fixture.h"

using engine::Vector3;
using render_testing::RenderTest;

namespace {

// Tells the backend, as a window system would, that what it showed may be gone.
void Expose(engine::SdlRenderBackend& backend) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  backend.PumpEvents();
}

// A popup over a level: a scaled and a turned picture in the world, a small ball that the test
// moves, and over them a dimming veil, a scaled panel, a clipped area and text.
class RedrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    WriteArt("quads", render_testing::QuadrantPicture(64));
    WriteArt("ball", render_testing::FlatPicture(20, 20, 250, 200, 40, 230));
    MakeCamera();
    MakeSprite("quads", {0, 0})->transform()->SetLocalScale({7.3f, 13.1f, 1});
    MakeSprite("quads", {1, 2}, 1)->transform()->SetRotation(engine::Quaternion::Euler(0, 0, 90));
    ball_ = MakeSprite("ball", {-1, -1}, 2);
    panel_ = engine::Sprite("quads");
    pass_ = engine::AddOverlayPass([this](engine::DrawContext& dc) {
      dc.FillRect({0, 0, 720, 1280}, {0, 0, 0, 0.45f});
      dc.DrawSprite(panel_, {110, 400, 500, 520}, {1, 1, 1, 0.9f});
      dc.PushClip({150, 700, 300, 90});
      engine::TextStyle style;
      style.size = 48;
      dc.DrawText("Level complete!", {100, 680, 520, 120}, style);
      dc.PopClip();
    });
  }
  void TearDown() override {
    engine::RemoveOverlayPass(pass_);
    RenderTest::TearDown();
  }

  engine::SpriteRenderer* ball_ = nullptr;
  engine::Sprite panel_;
  int pass_ = -1;
};

TEST_F(RedrawTest, StillFrameIsNotDrawnAgainUntilTheWindowIsExposed) {
  engine::RgbaImage first = DrawFrame();
  ASSERT_EQ(backend_->framesRasterised(), 1);
  for (int i = 0; i < 5; ++i) engine_->Frame(1.0 / 60);
  EXPECT_EQ(backend_->framesDrawn(), 6);
  EXPECT_EQ(backend_->framesRasterised(), 1);
  engine::RgbaImage still;
  ASSERT_TRUE(backend_->ReadPixels(still));
  EXPECT_EQ(still.pixels, first.pixels);

  Expose(*backend_);
  int64_t pixelsBefore = backend_->pixelsDrawn();
  engine::RgbaImage exposed = DrawFrame();
  EXPECT_EQ(backend_->framesRasterised(), 2);
  EXPECT_EQ(backend_->pixelsDrawn() - pixelsBefore, 720 * 1280);
  EXPECT_EQ(exposed.pixels, first.pixels);
}

// Each change is drawn only where it lands, and the result must be what drawing the whole frame
// gives, to the byte: a seam at a damaged rectangle's edge would show on screen.
TEST_F(RedrawTest, ChangedFrameDrawsOnlyWhereItChangedAndMatchesAWholeDraw) {
  DrawFrame();
  struct Case {
    const char* what;
    Vector3 ball;
  };
  const Case cases[] = {
      {"a twentieth of a pixel", {-1.0004f, -1, 0}}, {"a few pixels, under the panel", {-0.97f, 0.2f, 0}},
      {"under the clipped text", {-0.3f, 0.6f, 0}},  {"across the turned picture's edge", {0.7f, 1.6f, 0}},
      {"half off the screen", {2.8f, -4.95f, 0}},    {"off the screen", {20, 20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ball_->transform()->SetPosition(c.ball);
    int64_t pixelsBefore = backend_->pixelsDrawn(), framesBefore = backend_->framesRasterised();
    engine::RgbaImage changed = DrawFrame();
    EXPECT_EQ(backend_->framesRasterised(), framesBefore + 1);
    EXPECT_LT(backend_->pixelsDrawn() - pixelsBefore, 720 * 1280 / 20);
    Expose(*backend_);
    engine::RgbaImage whole = DrawFrame();
    ASSERT_EQ(changed.pixels.size(), whole.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < whole.pixels.size(); ++i) differing += changed.pixels[i] != whole.pixels[i];
    EXPECT_EQ(differing, 0u);
  }
}

// What the frame holds changed (a picture hidden, the background's colour): drawn whole.
TEST_F(RedrawTest, OtherBatchesOrBackgroundDrawTheWholeFrame) {
  DrawFrame();
  int64_t pixelsBefore = backend_->pixelsDrawn();
  ball_->gameObject()->SetActive(false);
  engine::RgbaImage hidden = DrawFrame();
  EXPECT_EQ(backend_->pixelsDrawn() - pixelsBefore, 720 * 1280);
  EXPECT_EQ(backend_->framesRasterised(), 2);

  engine::Camera::main()->backgroundColor = {1, 1, 1, 1};
  engine::RgbaImage white = DrawFrame();
  EXPECT_EQ(backend_->framesRasterised(), 3);
  EXPECT_NE(white.pixels, hidden.pixels);
}

}  // namespace
