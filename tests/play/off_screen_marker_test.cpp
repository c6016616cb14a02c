#include <gtest/gtest.h>

#include "play/ball_fixture.h"

namespace {

using namespace ball_testing;
using goo::OffScreenMarker;

// The fixture's camera: centred on the origin, 5 units up and 2.8125 across from the centre.
class OffScreenMarkerTest : public BallTest {
 protected:
  void SetUp() override {
    BallTest::SetUp();
    queen_ = engine::CreateGameObject("Queen");
    GameObject* markerObject = engine::CreateGameObject("QueenMarker");
    arrow_ = engine::CreateGameObject("Arrow");
    arrow_->transform()->SetParent(markerObject->transform());
    marker_ = markerObject->AddComponent<OffScreenMarker>();
    marker_->target = queen_;
    marker_->arrow = arrow_;
    marker_->margin = 0.7f;
  }
  Vector3 MarkerAt() const { return marker_->transform()->position(); }
  float MarkerAngle() const { return marker_->transform()->eulerAngles().z; }

  GameObject* queen_ = nullptr;
  GameObject* arrow_ = nullptr;
  OffScreenMarker* marker_ = nullptr;
};

TEST_F(OffScreenMarkerTest, PointsFromTheViewsEdgeTowardsATargetOutOfSight) {
  struct Case {
    Vector2 target;
    Vector2 marker;
    float angle;
  };
  const Case cases[] = {
      {{-10, 0}, {-2.1125f, 0}, 180},             // far left: on the left edge, pointing left
      {{0, 20}, {0, 4.3f}, 90},                   // far up: on the top edge
      {{-10, -10}, {-2.1125f, -2.1125f}, 225},    // down and left: where the line leaves the view
      {{3.2f, 1}, {2.1125f, 0.66016f}, 17.354f},  // just past the right edge
  };
  for (const Case& c : cases) {
    queen_->transform()->SetPosition({c.target.x, c.target.y, 0});
    Frames(1);
    ASSERT_TRUE(arrow_->activeSelf()) << c.target.x << ", " << c.target.y;
    EXPECT_NEAR(MarkerAt().x, c.marker.x, 1e-3) << c.target.x << ", " << c.target.y;
    EXPECT_NEAR(MarkerAt().y, c.marker.y, 1e-3) << c.target.x << ", " << c.target.y;
    EXPECT_NEAR(std::fmod(MarkerAngle() + 360, 360), c.angle, 1e-2) << c.target.x << ", " << c.target.y;
  }
}

TEST_F(OffScreenMarkerTest, HidesWhileTheTargetIsInViewOrGoneAndFollowsTheCamera) {
  queen_->transform()->SetPosition({-10, 0, 0});
  Frames(1);
  ASSERT_TRUE(arrow_->activeSelf());
  // The player pans over to her: in view, the arrow goes.
  cameraObject_->transform()->SetPosition({-9, 0, -10});
  Frames(1);
  EXPECT_FALSE(arrow_->activeSelf());
  // Just inside the margin still counts as out of sight: an arrow is clearer than a half-shown queen.
  cameraObject_->transform()->SetPosition({-7.5f, 0, -10});
  Frames(1);
  EXPECT_TRUE(arrow_->activeSelf());
  EXPECT_NEAR(MarkerAt().x, -7.5f - 2.1125f, 1e-3);
  queen_->SetActive(false);  // she fell
  Frames(1);
  EXPECT_FALSE(arrow_->activeSelf());
}

}  // namespace
