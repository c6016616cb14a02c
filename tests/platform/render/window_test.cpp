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

}  // namespace
