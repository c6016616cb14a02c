#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/input.h"
#include "platform/internal/render/sdl_backend.h"
#include "platform/render/png.h"
#include "platform/render/render_components.h"
#include "support/sample_components.h"

namespace render_testing {

// A flat picture, or one with a distinct colour per quadrant (to see how it is turned and flipped).
inline engine::RgbaImage FlatPicture(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  engine::RgbaImage img{w, h, {}};
  for (int i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), {r, g, b, a});
  return img;
}

// Quadrants as the picture shows them: top left red, top right green, bottom left blue, bottom
// right yellow.
inline engine::RgbaImage QuadrantPicture(int size) {
  engine::RgbaImage img{size, size, {}};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool top = y < size / 2, left = x < size / 2;
      uint8_t r = (top && left) || (!top && !left) ? 255 : 0;
      uint8_t g = (top && !left) || (!top && !left) ? 255 : 0;
      uint8_t b = !top && left ? 255 : 0;
      img.pixels.insert(img.pixels.end(), {r, g, b, 255});
    }
  return img;
}

struct Rgb {
  int r, g, b;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

inline ::testing::AssertionResult Near(const Rgb& actual, const Rgb& wanted, int tolerance = 3) {
  if (std::abs(actual.r - wanted.r) <= tolerance && std::abs(actual.g - wanted.g) <= tolerance &&
      std::abs(actual.b - wanted.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "colour " << actual << ", wanted " << wanted;
}

// A content folder with art/, the render components registered and a headless backend drawing the
// engine's frames into a 720×1280 surface. The camera is at the origin with orthographic size 5,
// so one world unit is 128 pixels.
class RenderTest : public testing_support::ContentTest {
 protected:
  static constexpr Rgb kBackground{20, 40, 60};

  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ContentTest::SetUp();
    std::filesystem::create_directories(root_ / "art");
    engine::RegisterRenderComponents();
    engine::Sprite::ClearCache();
    std::string error;
    backend_ = engine::SdlRenderBackend::Create(BackendOptions(), error);
    ASSERT_TRUE(backend_) << error;
    engine_->SetRenderer(backend_.get());
  }
  void TearDown() override {
    if (engine_) engine_->SetRenderer(nullptr);
    engine_.reset();  // the renderers go before the backend, as in the runner
    backend_.reset();
    engine::Sprite::ClearCache();
    ContentTest::TearDown();
  }

  virtual engine::RenderBackendOptions BackendOptions() {
    engine::RenderBackendOptions options;
    options.headless = true;
    return options;
  }

  void WriteArt(const std::string& name, const engine::RgbaImage& img) {
    std::string error;
    ASSERT_TRUE(engine::WritePng(root_ / "art" / (name + ".png"), img, error)) << error;
  }

  engine::Camera* MakeCamera(engine::Vector3 at = {0, 0, -10}) {
    engine::GameObject* o = engine::CreateGameObject("Main Camera");
    o->tag = "MainCamera";
    o->transform()->SetPosition(at);
    auto* c = o->AddComponent<engine::Camera>();
    c->orthographicSize = 5;
    c->backgroundColor = {kBackground.r / 255.f, kBackground.g / 255.f, kBackground.b / 255.f, 1};
    return c;
  }

  engine::SpriteRenderer* MakeSprite(const std::string& sprite, engine::Vector3 at, int order = 0) {
    engine::GameObject* o = engine::CreateGameObject("sprite " + sprite);
    o->transform()->SetPosition(at);
    auto* r = o->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Sprite(sprite);
    r->sortingOrder = order;
    return r;
  }

  // Runs a frame (drawing included) and reads what was drawn.
  engine::RgbaImage DrawFrame() {
    engine_->Frame(1.0 / 60);
    engine::RgbaImage img;
    EXPECT_TRUE(backend_->ReadPixels(img));
    return img;
  }

  // The colour under a world point, through the main camera.
  static Rgb AtWorld(const engine::RgbaImage& img, engine::Vector2 world) {
    engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(world);
    return AtScreen(img, {s.x, s.y});
  }
  // The colour under a screen point (pixels, origin bottom left).
  static Rgb AtScreen(const engine::RgbaImage& img, engine::Vector2 screen) {
    int x = std::clamp(static_cast<int>(std::floor(screen.x)), 0, img.width - 1);
    int y = std::clamp(img.height - 1 - static_cast<int>(std::floor(screen.y)), 0, img.height - 1);
    const uint8_t* p = img.At(x, y);
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<engine::SdlRenderBackend> backend_;
};

}  // namespace render_testing
