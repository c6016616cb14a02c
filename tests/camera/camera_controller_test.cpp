#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "play/ball_fixture.h"

namespace {

using namespace ball_testing;
using goo::CameraController;

class CameraRouterTest : public BallTest {
 protected:
  void SetUp() override {
    BallTest::SetUp();
    // On the camera and made before any ball, so it routes a press before the balls update.
    controller_ = cameraObject_->AddComponent<CameraController>();
  }
  Vector3 CameraAt() const { return cameraObject_->transform()->position(); }
  // A press on an empty spot (nothing within reach of the point) for panning.
  void PressEmpty() { Pointer::Instance().Press(0, {600, 1100}); }
  // From where the pointer was sampled last.
  void MoveBy(Vector2 pixels) { Pointer::Instance().MoveTo(Pointer::Instance().position() + pixels); }
  CameraController* controller_ = nullptr;
};

// Of the pickable balls in reach, the nearest to the press; between balls as near, the first found.
TEST_F(CameraRouterTest, APressTakesTheNearestPickableBallTheFirstFoundOnATie) {
  GameObject* plain = engine::CreateGameObject("Plain");
  auto* plainCollider = plain->AddComponent<engine::CircleCollider2D>();
  plainCollider->SetRadius(0.3f);
  plainCollider->SetIsTrigger(true);
  Point* fixed = MakeBall("fixed", {0, 0}, PS::FixedJoint);
  Point* first = MakeBall("first", {0.1f, 0});
  Point* second = MakeBall("second", {-0.1f, 0});
  PressAt({0, 0});
  Step();

  EXPECT_EQ(first->pointState, PS::Hold);
  EXPECT_EQ(second->pointState, PS::None);
  EXPECT_EQ(fixed->pointState, PS::FixedJoint);
  EXPECT_EQ(controller_->selectedPoint.Get(), first->transform());
  EXPECT_EQ(controller_->pointMovement.Get(), first->pointMovement.Get());
  EXPECT_FALSE(controller_->canDrag);
}

TEST_F(CameraRouterTest, APressBesideAPlacedMovableBallTakesTheWalkerUnderIt) {
  Point* placed = MakeBall("placed", {0, 0}, PS::MoveableJoint);
  Point* walker = MakeBall("walker", {0.35f, 0});
  PressAt({0.3f, 0});
  Step();
  EXPECT_EQ(walker->pointState, PS::Hold);
  EXPECT_EQ(placed->pointState, PS::MoveableJoint);
  EXPECT_EQ(controller_->selectedPoint.Get(), walker->transform());
}

TEST_F(CameraRouterTest, APressOnAStructureBallPansAgainstThePointer) {
  Point* fixed = MakeBall("fixed", {0, 0}, PS::FixedJoint);
  PressAt({0, 0});
  Step();
  EXPECT_TRUE(controller_->canDrag);
  EXPECT_EQ(fixed->pointState, PS::FixedJoint);
  EXPECT_EQ(controller_->pointMovement.Get(), nullptr);

  MoveBy({100, 50});
  Step();
  // panSpeed −0.06 per unit of axis, the axis being 0.1 per pixel.
  EXPECT_NEAR(CameraAt().x, -0.6f, 1e-4);
  EXPECT_NEAR(CameraAt().y, -0.3f, 1e-4);
  EXPECT_EQ(CameraAt().z, -10);

  Pointer::Instance().Release(0, Pointer::Instance().position());
  Step();
  MoveBy({100, 0});
  Step();
  EXPECT_NEAR(CameraAt().x, -0.6f, 1e-4);
}

TEST_F(CameraRouterTest, TheCameraIsClampedToItsRectangle) {
  controller_->panSpeed = 1;
  struct Case {
    Vector3 start;
    Vector2 pixels;
    Vector3 end;
  };
  const Case cases[] = {
      {{49.5f, 0, -10}, {10, 0}, {50, 0, -10}},
      {{0, -49.5f, -10}, {0, -10}, {0, -50, -10}},
      {{-49.8f, 49.8f, -10}, {-10, 10}, {-50, 50, -10}},
      {{10, 10, -10}, {10, 0}, {11, 10, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.start.x << ", " << c.start.y);
    cameraObject_->transform()->SetPosition(c.start);
    PressEmpty();
    Step();
    MoveBy(c.pixels);
    Step();
    EXPECT_NEAR(CameraAt().x, c.end.x, 1e-4);
    EXPECT_NEAR(CameraAt().y, c.end.y, 1e-4);
    EXPECT_EQ(CameraAt().z, c.end.z);
    Pointer::Instance().Release(0, Pointer::Instance().position());
    Step();
  }
}

TEST_F(CameraRouterTest, AHeldBallNearAnEdgeScrollsByAFixedStepPerFrame) {
  controller_->boundX = 50;
  controller_->boundY = 50;
  controller_->translateSpeed = 0.1f;
  struct Case {
    Vector2 pointer;  // screen pixels on the 720×1280 surface
    Vector2 perFrame;
  };
  const Case cases[] = {
      {{10, 640}, {-0.1f, 0}},  {{710, 640}, {0.1f, 0}},    {{360, 10}, {0, -0.1f}},
      {{360, 1270}, {0, 0.1f}}, {{10, 10}, {-0.1f, -0.1f}}, {{100, 640}, {0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pointer at " << c.pointer.x << ", " << c.pointer.y);
    cameraObject_->transform()->SetPosition({0, 0, -10});
    Point* p = MakeBall("ball" + std::to_string(n++), {0, 0});
    PressAt({0, 0});
    Step();
    ASSERT_EQ(p->pointState, PS::Hold);
    Pointer::Instance().MoveTo(c.pointer);
    // The frame that brings the ball to the edge sees it in the middle still; then one step a frame,
    // however long the frames are.
    Frames(1, 0.05);
    Frames(4, 0.05);
    EXPECT_NEAR(CameraAt().x, 4 * c.perFrame.x, 1e-4);
    EXPECT_NEAR(CameraAt().y, 4 * c.perFrame.y, 1e-4);
    Pointer::Instance().Release(0, c.pointer);
    Step();
    EXPECT_EQ(controller_->selectedPoint.Get(), nullptr);
    p->gameObject()->SetActive(false);
  }
}

TEST_F(CameraRouterTest, EdgeScrollingStopsAtTheClamp) {
  controller_->boundX = 50;
  controller_->translateSpeed = 0.1f;
  controller_->cameraMinX = -0.25f;
  MakeBall("ball", {0, 0});
  PressAt({0, 0});
  Step();
  Pointer::Instance().MoveTo({10, 640});
  Step(10);
  EXPECT_NEAR(CameraAt().x, -0.25f, 1e-5);
}

TEST_F(CameraRouterTest, AMouseReleaseDropsTheHeldBallAndForgetsIt) {
  Point* p = MakeBall("ball", {0, 0});
  PressAt({0, 0});
  Step();
  MoveTo({0.3f, 0.2f});
  Step(2);
  ReleaseAt({0.3f, 0.2f});
  Step();
  // The mouse no longer counts as a touch in the frame that lifts it; that release still counts.
  EXPECT_EQ(engine::Input::touchCount(), 0);
  EXPECT_EQ(p->pointState, PS::Released);
  EXPECT_FALSE(p->pointMovement->canMove);
  EXPECT_EQ(controller_->pointMovement.Get(), nullptr);
  EXPECT_EQ(controller_->selectedPoint.Get(), nullptr);
  EXPECT_FALSE(anchorObject_->activeSelf());
}

TEST_F(CameraRouterTest, OutsidePlayOrWithTwoFingersThePointerIsIgnored) {
  struct Case {
    const char* name;
    GS game;
    int touches;
  };
  const Case cases[] = {
      {"paused", GS::Paused, 0}, {"completed", GS::LevelCompleted, 0}, {"two fingers", GS::Started, 2}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gameManager_->gameState = GS::Started;
    Pointer::Instance().SetTouchCount(0);
    cameraObject_->transform()->SetPosition({0, 0, -10});
    const Vector2 at{static_cast<float>(n++) * 0.01f, 0};
    Point* ball = MakeBall(std::string("ball-") + c.name, at);

    // No pick-up and no panning.
    gameManager_->gameState = c.game;
    Pointer::Instance().SetTouchCount(c.touches);
    PressAt(at);
    Step();
    EXPECT_EQ(ball->pointState, PS::None);
    MoveBy({100, 0});
    Step();
    EXPECT_EQ(CameraAt().x, 0);
    Pointer::Instance().Release(0, Pointer::Instance().position());
    Step();

    // A ball taken before is not dropped by a release seen then.
    gameManager_->gameState = GS::Started;
    Pointer::Instance().SetTouchCount(0);
    PressAt(at);
    Step();
    ASSERT_EQ(ball->pointState, PS::Hold);
    gameManager_->gameState = c.game;
    Pointer::Instance().SetTouchCount(c.touches);
    Pointer::Instance().Release(0, Pointer::Instance().position());
    Step();
    EXPECT_EQ(ball->pointState, PS::Hold);
    EXPECT_TRUE(ball->pointMovement->canMove);

    // Back in play, the next press carries the ball on instead of panning, and its release drops it.
    gameManager_->gameState = GS::Started;
    Pointer::Instance().SetTouchCount(0);
    Pointer::Instance().Press(0, {600, 1100});
    Step();
    EXPECT_FALSE(controller_->canDrag);
    EXPECT_EQ(ball->pointState, PS::Hold);
    Pointer::Instance().Release(0, {600, 1100});
    Step();
    EXPECT_EQ(ball->pointState, PS::Released);
    ball->gameObject()->SetActive(false);
  }
}

// The same gestures on windows and phones of other sizes: pans and edge bands are measured in
// reference pixels, so a finger covers the same share of the view wherever it plays.
struct WindowSize {
  int width, height;
};

class CameraWindowSizeTest : public BallTest, public testing::WithParamInterface<WindowSize> {
 protected:
  void SetUp() override {
    BallTest::SetUp();
    engine::Screen::SetSize(GetParam().width, GetParam().height);
    controller_ = cameraObject_->AddComponent<CameraController>();  // reads the size it is made with
  }
  void TearDown() override {
    BallTest::TearDown();
    engine::Screen::SetSize(720, 1280);
  }
  // Screen pixels at a share of the width and height.
  static Vector2 At(float sx, float sy) {
    return {sx * static_cast<float>(engine::Screen::width()),
            sy * static_cast<float>(engine::Screen::height())};
  }
  Vector3 CameraAt() const { return cameraObject_->transform()->position(); }
  Vector2 WorldUnderPointer() const {
    const Vector3 w = camera_->ScreenToWorldPoint(engine::Input::mousePosition());
    return {w.x, w.y};
  }
  CameraController* controller_ = nullptr;
};

TEST_P(CameraWindowSizeTest, APanKeepsTheGrabbedWorldPointUnderThePointer) {
  // The pan speed that makes a pan 1:1 at this camera's size: 2·size world units over the 1280
  // reference pixels, a reference pixel being 0.1 of the axis.
  controller_->panSpeed = -camera_->orthographicSize / 64;
  Pointer::Instance().Press(0, At(0.8f, 0.85f));
  Step();
  ASSERT_TRUE(controller_->canDrag);
  const Vector2 grabbed = WorldUnderPointer();
  for (int i = 1; i <= 20; ++i) {
    Pointer::Instance().MoveTo(
        At(0.8f - 0.03f * static_cast<float>(i), 0.85f - 0.02f * static_cast<float>(i)));
    Step();
    EXPECT_NEAR(WorldUnderPointer().x, grabbed.x, 1e-3);
    EXPECT_NEAR(WorldUnderPointer().y, grabbed.y, 1e-3);
  }
}

TEST_P(CameraWindowSizeTest, EdgeBandsCoverTheSameShareOfEveryScreen) {
  controller_->boundX = 40;
  controller_->boundY = 60;
  controller_->translateSpeed = 0.1f;
  const float perRef = static_cast<float>(GetParam().height) / 1280;  // screen pixels per reference pixel
  const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
  struct Case {
    Vector2 pointer;  // screen pixels
    Vector2 perFrame;
  };
  const Case cases[] = {
      {{35 * perRef, h / 2}, {-0.1f, 0}},    {{45 * perRef, h / 2}, {0, 0}},
      {{w - 35 * perRef, h / 2}, {0.1f, 0}}, {{w - 45 * perRef, h / 2}, {0, 0}},
      {{w / 2, 55 * perRef}, {0, -0.1f}},    {{w / 2, 65 * perRef}, {0, 0}},
      {{w / 2, h - 55 * perRef}, {0, 0.1f}}, {{w / 2, h - 65 * perRef}, {0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pointer at " << c.pointer.x << ", " << c.pointer.y);
    cameraObject_->transform()->SetPosition({0, 0, -10});
    Point* p = MakeBall("ball" + std::to_string(n++), {0, 0});
    PressAt({0, 0});
    Step();
    ASSERT_EQ(p->pointState, PS::Hold);
    Pointer::Instance().MoveTo(c.pointer);
    Step();  // brings the ball to the pointer
    Step(3);
    EXPECT_NEAR(CameraAt().x, 3 * c.perFrame.x, 1e-4);
    EXPECT_NEAR(CameraAt().y, 3 * c.perFrame.y, 1e-4);
    Pointer::Instance().Release(0, c.pointer);
    Step();
    p->gameObject()->SetActive(false);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraWindowSizeTest,
                         testing::Values(WindowSize{720, 1280}, WindowSize{405, 720}, WindowSize{1080, 2400},
                                         WindowSize{1600, 900}),
                         [](const testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

class CameraDragTest : public BallTest {};

TEST_F(CameraDragTest, KeepsTheGrabbedPointUnderThePointerAndResetsOnTheSecondaryButton) {
  GameObject* o = engine::CreateGameObject("CameraDrag");
  o->AddComponent<goo::CameraDrag>();
  Pointer::Instance().Press(0, {360, 640});
  Step();
  Pointer::Instance().MoveTo({488, 704});  // one unit right and half a unit up
  Step(3);
  EXPECT_NEAR(cameraObject_->transform()->position().x, -1, 1e-4);
  EXPECT_NEAR(cameraObject_->transform()->position().y, -0.5f, 1e-4);
  EXPECT_EQ(cameraObject_->transform()->position().z, -10);

  // A new drag grabs the point under the pointer afresh.
  Pointer::Instance().Release(0, {488, 704});
  Step();
  Pointer::Instance().Press(0, {488, 704});
  Step();
  Pointer::Instance().MoveTo({360, 704});
  Step();
  EXPECT_NEAR(cameraObject_->transform()->position().x, 0, 1e-4);

  Pointer::Instance().Press(1, {360, 704});
  for (int i = 0; i < 3; ++i) {
    Pointer::Instance().MoveTo({300.0f - 50 * static_cast<float>(i), 704});
    Step();
    EXPECT_EQ(cameraObject_->transform()->position(), (Vector3{0, 0, -10}));
  }
}

}  // namespace

namespace {

using namespace ball_testing;

constexpr float kInf = std::numeric_limits<float>::infinity();

bool Finite(engine::Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class HostilePointerTest : public BallTest {};

TEST_F(HostilePointerTest, APointerOutOfRangeIsClampedToFiniteScreenCoordinates) {
  struct Case {
    Vector2 fed, sampled;
  };
  const Case cases[] = {
      {{kInf, 0}, {1e5f, 0}},
      {{-1e30f, 5}, {-1e5f, 5}},
      {{std::nanf(""), 7}, {360, 7}},  // NaN keeps the last position's coordinate
  };
  for (const Case& c : cases) {
    Pointer::Instance().MoveTo({360, 640});
    Step();
    engine::Log::ClearMemory();
    Pointer::Instance().MoveTo(c.fed);
    Step();
    EXPECT_EQ(Pointer::Instance().position(), c.sampled);
    EXPECT_TRUE(LogContains("Input: pointer position ("));
    EXPECT_TRUE(Finite(engine::Camera::main()->ScreenToWorldPoint(engine::Input::mousePosition())));
  }
}

TEST_F(HostilePointerTest, AHeldBallFollowingAPointerAtInfinityStaysFinite) {
  auto* controller = cameraObject_->AddComponent<goo::CameraController>();
  Point* p = MakeBall("ball", {0, 0});
  PressAt({0, 0});
  Step();
  ASSERT_EQ(controller->pointMovement.Get(), p->pointMovement.Get());
  Pointer::Instance().MoveTo({kInf, 0});
  Step(20);
  EXPECT_TRUE(Finite(p->transform()->position()));
  EXPECT_TRUE(Finite(cameraObject_->transform()->position()));
  Pointer::Instance().Release(0, Pointer::Instance().position());
  Step(20);
  EXPECT_TRUE(Finite(p->transform()->position()));
}

TEST_F(HostilePointerTest, APanToInfinityLeavesTheCameraWhereItWas) {
  auto* controller = cameraObject_->AddComponent<goo::CameraController>();
  controller->panSpeed = kInf;
  const engine::Vector3 before = cameraObject_->transform()->position();
  Pointer::Instance().Press(0, {600, 1100});
  Step();
  ASSERT_TRUE(controller->canDrag);
  Pointer::Instance().MoveTo({650, 1100});
  Step();
  EXPECT_EQ(cameraObject_->transform()->position(), before);
  EXPECT_TRUE(LogContains("CameraController on '"));
  EXPECT_TRUE(LogContains("a camera move out of range was refused"));
  // Clamp bounds of infinity from a file do not carry it off either.
  controller->clampCamera = true;
  controller->cameraMinX = controller->cameraMaxX = kInf;
  Step();
  EXPECT_EQ(cameraObject_->transform()->position(), before);
}

TEST_F(HostilePointerTest, CameraConversionsStayFiniteWhateverTheCamera) {
  engine::Camera* cam = engine::Camera::main();
  cam->orthographicSize = kInf;
  EXPECT_TRUE(Finite(cam->ScreenToWorldPoint({100, 100, 0})));
  cam->orthographicSize = 0;
  EXPECT_TRUE(Finite(cam->WorldToScreenPoint({1, 1, 0})));
}

}  // namespace
