/*
 * Checks the orthographic camera's mapping between screen pixels and world units over several
 * window shapes, and which camera is picked as the main one. The screen size is global state that
 * the first test changes repeatedly, so the fixture puts it back after each test. Cameras come
 * from one helper, and the order in which a test calls it matters to the result.
 */
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/transform.h"
#include "support/engine_fixture.h"

using engine::Camera;
using engine::Vector3;
using testing_support::EngineTest;

namespace {

class CameraTest : public EngineTest {
 protected:
  void TearDown() override {
    engine::Screen::SetSize(720, 1280);
    EngineTest::TearDown();
  }
  // The size is half the height of the view in world units, so 4 shows 8 units from bottom to top.
  Camera* MakeCamera(Vector3 at, float size, const char* tag = "MainCamera") {
    engine::GameObject* o = engine::CreateGameObject("camera");
    o->tag = tag;
    o->transform()->SetPosition(at);
    auto* c = o->AddComponent<Camera>();
    c->orthographicSize = size;
    return c;
  }
};

TEST_F(CameraTest, ScreenAndWorldPointsRoundTripAtEveryWindowSize) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{720, 1280}, {405, 720}, {810, 1440}, {1280, 720}, {333, 1001}, {1, 1}};
  Camera* cam = MakeCamera({3, -2, -10}, 4);
  for (Size s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    engine::Screen::SetSize(s.w, s.h);
    float w = static_cast<float>(s.w), h = static_cast<float>(s.h);
    // The view is 2·size high and as wide as the screen's aspect makes it, centred on the camera.
    Vector3 centre = cam->ScreenToWorldPoint({w / 2, h / 2, 0});
    EXPECT_NEAR(centre.x, 3, 1e-4);
    EXPECT_NEAR(centre.y, -2, 1e-4);
    Vector3 topRight = cam->ScreenToWorldPoint({w, h, 0});
    EXPECT_NEAR(topRight.y, -2 + 4, 1e-4);
    // At 1280x720 the half width is 4 * 1280 / 720 = 7.11, which puts the right edge at x = 10.11.
    EXPECT_NEAR(topRight.x, 3 + 4 * w / h, 1e-3);
    Vector3 origin = cam->WorldToScreenPoint({3 - 4 * w / h, -6, 0});
    EXPECT_NEAR(origin.x, 0, 1e-3);
    EXPECT_NEAR(origin.y, 0, 1e-3);
    for (Vector3 screen : {Vector3{0, 0, 0}, Vector3{w * 0.3f, h * 0.9f, 0}, Vector3{w, 1, 0}}) {
      Vector3 back = cam->WorldToScreenPoint(cam->ScreenToWorldPoint(screen));
      // The allowed error grows with the window: 0.01 pixel up to 500 pixels a side, about 0.029
      // at 1440.
      EXPECT_NEAR(back.x, screen.x, 1e-2f * std::max(1.f, w / 500));
      EXPECT_NEAR(back.y, screen.y, 1e-2f * std::max(1.f, h / 500));
    }
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOnAnActiveMainCameraObject) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* untagged = MakeCamera({}, 5, "Untagged");
  Camera* disabled = MakeCamera({}, 5);
  disabled->SetEnabled(false);
  Camera* hidden = MakeCamera({}, 5);
  hidden->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* second = MakeCamera({}, 5);
  Camera* third = MakeCamera({}, 5);
  EXPECT_EQ(Camera::main(), second);
  // Made before the second camera, it goes ahead again once active: creation order decides, not
  // the time of activation.
  hidden->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), hidden);
  engine::Destroy(hidden->gameObject());
  Frames(1);
  EXPECT_EQ(Camera::main(), second);
  second->SetEnabled(false);
  EXPECT_EQ(Camera::main(), third);
  (void)untagged;
}

}  // namespace
