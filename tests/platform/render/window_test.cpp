#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "render_fixture.h"

using render_testing::Near;
using render_testing::RenderTest;

namespace {

SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 256; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

// The window path, on SDL's dummy video driver so no display is needed: the same drawing code,
// read back by drawing again since a shown frame cannot be read.
class WindowTest : public RenderTest {
 protected:
  engine::RenderBackendOptions BackendOptions() override {
    engine::RenderBackendOptions options;
    options.vsync = false;
    return options;
  }
};

TEST_F(WindowTest, OpensAtPhoneSizeDrawsAndFollowsResizes) {
  ASSERT_FALSE(backend_->headless());
  EXPECT_EQ(engine::Screen::width(), 405);
  EXPECT_EQ(engine::Screen::height(), 720);
  WriteArt("red", render_testing::FlatPicture(100, 100, 255, 0, 0));
  MakeCamera();
  MakeSprite("red", {0, 0});
  engine::RgbaImage img = DrawFrame();
  ASSERT_EQ(img.width, 405);
  EXPECT_TRUE(Near(AtScreen(img, {1, 1}), kBackground));
  EXPECT_TRUE(Near(AtWorld(img, {0, 0}), {255, 0, 0}));
  ASSERT_TRUE(backend_->SaveScreenshot(root_ / "window.png"));

  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 500, 600);
  EXPECT_TRUE(backend_->PumpEvents());
  EXPECT_EQ(engine::Screen::width(), 500);
  EXPECT_EQ(engine::Screen::height(), 600);
  img = DrawFrame();
  ASSERT_EQ(img.width, 500);
  ASSERT_EQ(img.height, 600);
  EXPECT_TRUE(Near(AtWorld(img, {0, 0}), {255, 0, 0}));
  // One unit is 60 pixels now (600 / 10); the sprite's edge moved with it.
  EXPECT_TRUE(Near(AtScreen(img, {250 + 27, 300}), {255, 0, 0}));
  EXPECT_TRUE(Near(AtScreen(img, {250 + 33, 300}), kBackground));
}

// A window given a fixed surface (a run with a fixed frame time): the game's screen is the
// headless surface whatever the window's size, the frame is the headless frame to the byte, and a
// press lands on the surface pixel shown under it.
class FixedSurfaceWindowTest : public WindowTest {
 protected:
  engine::RenderBackendOptions BackendOptions() override {
    engine::RenderBackendOptions options = WindowTest::BackendOptions();
    options.fixedSurface = true;
    return options;
  }
  void TearDown() override {
    engine::Pointer::Instance().Reset();
    WindowTest::TearDown();
  }
};

TEST_F(FixedSurfaceWindowTest, KeepsTheHeadlessScreenAndMapsPressesOntoIt) {
  EXPECT_EQ(engine::Screen::width(), 720);
  EXPECT_EQ(engine::Screen::height(), 1280);
  WriteArt("red", render_testing::FlatPicture(100, 100, 255, 0, 0));
  MakeCamera();
  MakeSprite("red", {0.3f, -0.7f});

  // Shown 338 × 600 from x 81 in a 500 × 600 window; the bars beside it are off the surface.
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 500, 600);
  auto pressAt = [this](int x, int y) {
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = x;
    press.button.y = y;
    EXPECT_EQ(SDL_PushEvent(&press), 1) << SDL_GetError();
    EXPECT_TRUE(backend_->PumpEvents());
    engine::Pointer::Instance().Sample();
    return engine::Pointer::Instance().position();
  };
  engine::Vector2 middle = pressAt(250, 300);
  EXPECT_NEAR(middle.x, 360, 2);
  EXPECT_NEAR(middle.y, 640, 2);
  EXPECT_LT(pressAt(10, 300).x, 0);
  EXPECT_EQ(engine::Screen::width(), 720);
  EXPECT_EQ(engine::Screen::height(), 1280);
  engine::RgbaImage shown = DrawFrame();
  ASSERT_EQ(shown.width, 720);
  ASSERT_EQ(shown.height, 1280);
  EXPECT_TRUE(Near(AtWorld(shown, {0.3f, -0.7f}), {255, 0, 0}));

  engine_->SetRenderer(nullptr);
  backend_.reset();
  engine::RenderBackendOptions headless;
  headless.headless = true;
  std::string error;
  backend_ = engine::SdlRenderBackend::Create(headless, error);
  ASSERT_TRUE(backend_) << error;
  engine_->SetRenderer(backend_.get());
  EXPECT_EQ(DrawFrame().pixels, shown.pixels);
}

}  // namespace
