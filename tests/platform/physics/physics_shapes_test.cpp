#include <gtest/gtest.h>

#include "platform/physics/physics_fixture.h"

namespace {

using namespace physics_testing;
using engine::EdgeCollider2D;
using engine::LayerMask;
using engine::PolygonCollider2D;
using engine::Quaternion;
using engine::RigidbodyType2D;
using engine::Physics2D::OverlapCircle;
using engine::Physics2D::OverlapCircleAll;
using engine::Physics2D::OverlapPointAll;

class PhysicsShapesTest : public PhysicsTest {};

TEST_F(PhysicsShapesTest, OverlapCircleSeesRealShapesByMaskInCreationOrder) {
  GameObject* late = Object("late", {1.2f, 0});  // made first, so it comes first
  GameObject* box = Object("box", {0.9f, 0.9f});
  Box(box, {0.2f, 0.2f});  // inside the circle's bounding square, outside the circle
  GameObject* ball = Object("ball", {0, 0});
  Body(ball, RigidbodyType2D::Kinematic);
  Circle(ball, 0.3f);
  GameObject* sensor = Object("sensor", {0.5f, 0});
  Circle(sensor, 0.3f, true);
  GameObject* off = Object("off", {0, 0});
  Circle(off, 1)->SetEnabled(false);
  GameObject* hidden = Object("hidden", {0, 0});
  Circle(hidden, 1);
  hidden->SetActive(false);
  Circle(late, 0.3f);
  late->layer = 8;

  EXPECT_EQ(Names(OverlapCircleAll({0, 0}, 1)), (std::vector<std::string>{"ball", "sensor", "late"}));
  EXPECT_EQ(Names(OverlapCircleAll({0, 0}, 1, LayerMask{1u << 8})), std::vector<std::string>{"late"});
  EXPECT_EQ(Names(OverlapCircleAll({0, 0}, 1, LayerMask{1u})), (std::vector<std::string>{"ball", "sensor"}));
  EXPECT_EQ(OverlapCircle({0, 0}, 1)->gameObject(), ball);
  EXPECT_EQ(OverlapCircle({0, 0}, 1, LayerMask{1u << 9}), nullptr);
  ball->layer = 2;  // Ignore Raycast is left out by default
  EXPECT_EQ(Names(OverlapCircleAll({0, 0}, 1)), (std::vector<std::string>{"sensor", "late"}));
  EXPECT_EQ(Names(OverlapCircleAll({0, 0}, 1, engine::Physics2D::AllLayers)),
            (std::vector<std::string>{"ball", "sensor", "late"}));
}

TEST_F(PhysicsShapesTest, ShapesFollowScaleRotationAndOffsetOfTheirTransforms) {
  GameObject* parent = Object("parent", {10, 0});
  parent->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
  parent->transform()->SetLocalScale({2, 2, 1});
  GameObject* o = Object("o", {0, 0}, parent->transform());
  o->transform()->SetLocalPosition({1, 0, 0});  // world (10, 2)
  o->transform()->SetLocalScale({2, 0.5f, 1});  // total scale 4 along the parent's y, 1 along its x
  auto* box = Box(o, {1, 1});
  box->SetOffset({0.25f, 0});  // world (10, 3)
  // The box is 4 long in world y (along the rotated local x) and 1 wide in world x.
  EXPECT_TRUE(box->OverlapPoint({10, 4.9f}));
  EXPECT_TRUE(box->OverlapPoint({10.45f, 3}));
  EXPECT_FALSE(box->OverlapPoint({10, 5.1f}));
  EXPECT_FALSE(box->OverlapPoint({10.6f, 3}));

  auto* edge = o->AddComponent<EdgeCollider2D>();
  edge->SetPoints({{0, 0}, {0, 1}});  // local y is world -x, scaled by 1: from (10, 2) to (9, 2)
  EXPECT_EQ(OverlapCircleAll({9.2f, 2}, 0.05f), std::vector<Collider2D*>{edge});
  EXPECT_TRUE(OverlapCircleAll({9.2f, 2.2f}, 0.05f).empty());

  auto* circle = Circle(Object("round", {10, 0}, parent->transform()), 0.5f);
  EXPECT_TRUE(circle->OverlapPoint({10.99f, 0}));  // radius scaled by 2
  EXPECT_FALSE(circle->OverlapPoint({11.1f, 0}));
}

TEST_F(PhysicsShapesTest, PolygonsOfAnyOutlineAreSplitIntoWhatBox2DTakes) {
  auto* poly = Object("l", {0, 0})->AddComponent<PolygonCollider2D>();
  // An L: concave, six corners.
  poly->SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  EXPECT_TRUE(poly->OverlapPoint({1.5f, 0.5f}));
  EXPECT_TRUE(poly->OverlapPoint({0.5f, 1.5f}));
  EXPECT_FALSE(poly->OverlapPoint({1.5f, 1.5f}));

  std::vector<Vector2> circle;  // convex with more corners than one Box2D polygon holds
  for (int i = 0; i < 20; ++i) {
    float a = i * 2 * engine::Mathf::PI / 20;
    circle.push_back({std::cos(a), std::sin(a)});
  }
  poly->SetPoints(circle);
  EXPECT_GT(poly->shapeCount(), 1);
  EXPECT_TRUE(poly->OverlapPoint({0.9f, 0.1f}));
  EXPECT_TRUE(poly->OverlapPoint({-0.6f, -0.6f}));
  EXPECT_FALSE(poly->OverlapPoint({0.8f, 0.8f}));

  // Clockwise points, repeated points and slivers are taken or quietly dropped, never handed to Box2D.
  poly->SetPoints({{0, 2}, {1, 2}, {1, 2}, {1, 0}, {0, 0}});
  EXPECT_TRUE(poly->OverlapPoint({0.5f, 1}));
  poly->SetPoints({{0, 0}, {1, 0}, {2, 0}});
  EXPECT_EQ(poly->shapeCount(), 0);
  poly->SetPoints({{0, 0}, {1, 0}});
  EXPECT_EQ(poly->shapeCount(), 0);
  poly->SetPoints({});
  EXPECT_EQ(poly->shapeCount(), 0);
  EXPECT_EQ(Object("flat", {0, 0})->AddComponent<engine::BoxCollider2D>()->shapeCount(), 1);
}

TEST_F(PhysicsShapesTest, TriggerAndEnabledSwitchesTakeEffectAtOnce) {
  GameObject* floor = Floor();
  auto* floorBox = floor->GetComponent<engine::BoxCollider2D>();
  GameObject* ball = Ball("ball", {0, 0.3f});
  auto* log = Log(ball);
  Steps(30);
  ASSERT_NEAR(ball->transform()->position().y, 0.25f, 0.02f);

  floorBox->SetIsTrigger(true);  // the resting ball is no longer held up, and it is told
  Steps(20);
  EXPECT_LT(ball->transform()->position().y, 0);
  EXPECT_EQ(log->events, (std::vector<std::string>{"collision:floor", "trigger:floor"}));

  floorBox->SetIsTrigger(false);
  floorBox->SetEnabled(false);
  ball->transform()->SetPosition({0, 0.3f});
  Steps(20);
  EXPECT_LT(ball->transform()->position().y, 0);  // a disabled collider holds nothing up
  floorBox->SetEnabled(true);
  ball->transform()->SetPosition({0, 0.3f});
  ball->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 0});
  Steps(30);
  EXPECT_NEAR(ball->transform()->position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsShapesTest, RewrittenEdgesMoveInPlaceAndWakeWhatRestsOnThem) {
  GameObject* line = Object("line", {0, 0});
  auto* edge = line->AddComponent<EdgeCollider2D>();
  edge->SetPoints({{-2, 0}, {2, 0}});
  GameObject* ball = Ball("ball", {0, 0.3f});
  Steps(120);
  ASSERT_NEAR(ball->transform()->position().y, 0.25f, 0.02f);
  ASSERT_FALSE(ball->GetComponent<engine::Rigidbody2D>()->IsAwake());

  edge->SetPoints({{-2, -1}, {2, -1}});  // same segment count: updated in place
  EXPECT_EQ(edge->shapeCount(), 1);
  EXPECT_TRUE(OverlapCircleAll({0, 0}, 0.05f).empty() ||
              Names(OverlapCircleAll({0, 0}, 0.05f)) == std::vector<std::string>{"ball"});
  EXPECT_EQ(Names(OverlapCircleAll({1, -1}, 0.05f)), std::vector<std::string>{"line"});
  Steps(60);
  EXPECT_NEAR(ball->transform()->position().y, -0.75f, 0.02f);

  edge->SetPoints({{-2, -1}, {0, -2}, {2, -1}});  // a different count: rebuilt
  EXPECT_EQ(edge->shapeCount(), 2);
  EXPECT_EQ(Names(OverlapCircleAll({-1, -1.5f}, 0.05f)), std::vector<std::string>{"line"});
  edge->SetPoints({{1, 1}, {1, 1}});
  EXPECT_EQ(edge->shapeCount(), 0);
  Steps(1);
}

}  // namespace

namespace {

// A connection-line-like trigger edge on a child of a falling ball, on a layer the table pairs with
// nothing: it makes no contact and no trigger pair, yet the queries must find it wherever its body is.
class QuietEdgeTest : public PhysicsTest {
 protected:
  static constexpr int kLineLayer = 11;
  void SetUp() override {
    PhysicsTest::SetUp();
    for (int other = 0; other < 32; ++other)
      engine_->mutableProject().SetLayersCollide(kLineLayer, other, false);
    ball = Ball("ball", {0, 5});
    line = Object("line", {0, 5}, ball->transform());
    line->layer = kLineLayer;
    edge = line->AddComponent<EdgeCollider2D>();
    edge->SetIsTrigger(true);
    const Vector2 points[] = {{0, 0}, {2, 0}};
    edge->SetPoints(points);
    Steps(1);  // the layer is noticed at a step
  }
  // The line as the walkers search it: a small circle, lines only.
  bool FoundAt(Vector2 p) const { return OverlapCircle(p, 0.05f, LayerMask{1u << kLineLayer}) == edge; }

  GameObject* ball = nullptr;
  GameObject* line = nullptr;
  EdgeCollider2D* edge = nullptr;
};

TEST_F(QuietEdgeTest, IsFoundWhereverItsBodyOrItsPointsPutIt) {
  // The ball falls: the edge goes with it in the steps, found at once without a frame between.
  Steps(10);
  const Vector3 at = ball->transform()->position();
  ASSERT_LT(at.y, 4.9f);
  EXPECT_TRUE(FoundAt({at.x + 1, at.y}));
  EXPECT_FALSE(FoundAt({1, 5}));
  EXPECT_EQ(edge->attachedRigidbody(), ball->GetComponent<engine::Rigidbody2D>());

  // A pose written by code moves it before any step.
  ball->transform()->SetPosition(Vector2{10, 0});
  EXPECT_TRUE(FoundAt({11, 0}));
  EXPECT_FALSE(FoundAt({at.x + 1, at.y}));

  // Rewritten points, with the same number of segments and with more.
  const Vector2 shorter[] = {{0, 0}, {0, 1}};
  edge->SetPoints(shorter);
  EXPECT_TRUE(FoundAt({10, 0.5f}));
  EXPECT_FALSE(FoundAt({11, 0}));
  const Vector2 bent[] = {{0, 0}, {1, 0}, {1, 1}};
  edge->SetPoints(bent);
  EXPECT_TRUE(FoundAt({11, 0.5f}));
  Steps(5);
  const Vector3 now = ball->transform()->position();
  EXPECT_TRUE(FoundAt({now.x + 1, now.y + 0.5f}));

  // Out of the world with its body, and back.
  ball->GetComponent<engine::Rigidbody2D>()->SetSimulated(false);
  EXPECT_FALSE(FoundAt({now.x + 1, now.y + 0.5f}));
  ball->GetComponent<engine::Rigidbody2D>()->SetSimulated(true);
  EXPECT_TRUE(FoundAt({now.x + 1, now.y + 0.5f}));
  edge->SetEnabled(false);
  EXPECT_FALSE(FoundAt({now.x + 1, now.y + 0.5f}));
}

TEST_F(QuietEdgeTest, RewritesNoQueryLookedAtAreFoundWhereTheLastOnePutIt) {
  // Rewritten every frame while the body falls, with searches between that cannot find lines: the
  // next search for lines sees the last points on the body where it is now.
  const LayerMask balls{1u << 0};
  for (int i = 1; i <= 5; ++i) {
    const Vector2 tip[] = {{0, 0}, {2, 0.2f * static_cast<float>(i)}};
    edge->SetPoints(tip);
    EXPECT_EQ(edge->shapeCount(), 1);
    EXPECT_EQ(OverlapCircle(ball->transform()->position(), 0.1f, balls)->gameObject(), ball);
    Steps(1);
  }
  const Vector3 at = ball->transform()->position();
  EXPECT_TRUE(FoundAt({at.x + 2, at.y + 1}));
  EXPECT_FALSE(FoundAt({at.x + 2, at.y + 0.8f}));
  EXPECT_EQ(Names(engine::Physics2D::OverlapPointAll({at.x + 2, at.y + 1}, LayerMask{1u << kLineLayer})),
            std::vector<std::string>{});  // a point is never inside an edge

  // A layer written by code counts for searches at once, as for any collider.
  line->layer = 3;
  EXPECT_FALSE(FoundAt({at.x + 2, at.y + 1}));
  EXPECT_EQ(OverlapCircle({at.x + 1, at.y + 0.5f}, 0.05f, LayerMask{1u << 3}), edge);
}

TEST_F(QuietEdgeTest, PointsThatNeedNewShapesAreTakenAtOnce) {
  // Out of range or of no length: the shapes are rebuilt (and the refusal logged) when written,
  // before any search looks.
  ASSERT_EQ(edge->shapeCount(), 1);
  const Vector2 dot[] = {{1, 1}, {1, 1}};
  edge->SetPoints(dot);
  EXPECT_EQ(edge->shapeCount(), 0);
  const Vector2 back[] = {{0, 0}, {0, 2}};
  edge->SetPoints(back);
  EXPECT_EQ(edge->shapeCount(), 1);
  const Vector2 far[] = {{0, 0}, {3e5f, 0}};
  edge->SetPoints(far);
  EXPECT_EQ(edge->shapeCount(), 0);
  EXPECT_TRUE(LogContains("points out of range"));
  edge->SetPoints(back);
  Steps(2);
  const Vector3 at = ball->transform()->position();
  EXPECT_TRUE(FoundAt({at.x, at.y + 1}));
}

TEST_F(QuietEdgeTest, ReportsOnceALayerItPairsWithIsInUse) {
  auto* log = line->AddComponent<EventLog>();
  GameObject* walker = Object("walker", {0, 0});
  Body(walker, RigidbodyType2D::Kinematic);
  Circle(walker, 0.25f, true);
  walker->layer = 12;
  Steps(2);
  EXPECT_TRUE(log->events.empty());
  engine_->mutableProject().SetLayersCollide(kLineLayer, 12, true);
  // Placed over the edge's middle, wherever the ball has fallen to.
  const Vector3 at = ball->transform()->position();
  walker->transform()->SetPosition(Vector2{at.x + 1, at.y});
  Steps(1);
  EXPECT_EQ(log->events, std::vector<std::string>{"trigger:walker"});
}

}  // namespace

namespace {

// An edge on a child of a falling ball whose tip follows another object, as a connection line does:
// on a layer that pairs with nothing (held outside Box2D) or with a walker layer (in Box2D).
class FollowingEdgeTest : public PhysicsTest, public testing::WithParamInterface<bool> {
 protected:
  static constexpr int kLineLayer = 11;
  static constexpr int kWalkerLayer = 12;
  bool Held() const { return GetParam(); }
  void SetUp() override {
    PhysicsTest::SetUp();
    for (int other = 0; other < 32; ++other)
      engine_->mutableProject().SetLayersCollide(kLineLayer, other, !Held() && other == kWalkerLayer);
    owner = Ball("owner", {0, 5});
    line = Object("line", {0, 5}, owner->transform());
    line->layer = kLineLayer;
    end = Object("end", {2, 5});
    edge = line->AddComponent<EdgeCollider2D>();
    edge->SetIsTrigger(true);
    edge->FollowEnd({0, 0}, end->transform(), 1);
    walker = Object("walker", {-20, 0});
    Body(walker, RigidbodyType2D::Kinematic);
    Circle(walker, 0.1f, true);
    walker->layer = kWalkerLayer;
    log = walker->AddComponent<EventLog>();
    Steps(1);
  }
  bool FoundAt(Vector2 p) const { return OverlapCircle(p, 0.05f, LayerMask{1u << kLineLayer}) == edge; }
  Vector2 OwnerAt() const {
    const Vector3 p = owner->transform()->position();
    return {p.x, p.y};
  }

  GameObject* owner = nullptr;
  GameObject* line = nullptr;
  GameObject* end = nullptr;
  GameObject* walker = nullptr;
  EdgeCollider2D* edge = nullptr;
  EventLog* log = nullptr;
};

TEST_P(FollowingEdgeTest, IsFoundAndMetWhereItsEndsAreWithoutBeingWritten) {
  // Both ends move: the owner falls in the steps, the end is moved by code. A search right after,
  // with no frame between, finds the segment between them.
  Steps(5);
  end->transform()->SetPosition(Vector2{-3, 1});
  const Vector2 from = OwnerAt();
  const Vector2 middle{(from.x - 3) / 2, (from.y + 1) / 2};
  EXPECT_TRUE(FoundAt(middle));
  EXPECT_FALSE(FoundAt({1, 5}));
  EXPECT_EQ(edge->points()[1], (Vector2{-3 - from.x, 1 - from.y}));

  // A step meets it where it is: a walker put on the new segment before the step is told of it when
  // the layers pair, and never when they do not.
  end->transform()->SetPosition(Vector2{from.x, from.y - 4});
  walker->transform()->SetPosition(Vector2{from.x, from.y - 2});
  Steps(1);
  EXPECT_EQ(log->events, Held() ? std::vector<std::string>{} : std::vector<std::string>{"trigger:line"});
}

TEST_P(FollowingEdgeTest, ComesBackWhereItsEndsAreAndKeepsItsLastPlaceWhenTheEndGoes) {
  edge->SetEnabled(false);
  end->transform()->SetPosition(Vector2{0, -4});
  Steps(2);
  edge->SetEnabled(true);
  Vector2 from = OwnerAt();
  EXPECT_TRUE(FoundAt({from.x, (from.y - 4) / 2}));

  // Further points stay as they are.
  const Vector2 bent[] = {{0, 0}, {1, 0}, {1, 1}};
  edge->SetPoints(bent);
  EXPECT_FALSE(edge->following());
  edge->FollowEnd({0, 0}, end->transform(), 1);
  from = OwnerAt();
  EXPECT_EQ(edge->points(), (std::vector<Vector2>{{0, 0}, {-from.x, -4 - from.y}, {1, 1}}));

  // The end leaves the scene: the points stay where they were last worked out.
  const std::vector<Vector2> last = edge->points();
  engine::Destroy(end);
  Steps(1);
  EXPECT_EQ(edge->points(), last);
  EXPECT_EQ(edge->shapeCount(), 2);
}

TEST_P(FollowingEdgeTest, AnEndOutOfRangeRebuildsAndComesBack) {
  // A tip beyond the coordinate limit cannot be a shape: refused and logged as a written point is;
  // the edge takes shape again once the end is back.
  end->transform()->SetPosition(Vector2{3e5f, 0});
  EXPECT_FALSE(FoundAt({1, 5}));
  Steps(1);
  EXPECT_EQ(edge->shapeCount(), 0);
  EXPECT_TRUE(LogContains("points out of range"));
  end->transform()->SetPosition(Vector2{0, -4});
  Steps(1);
  const Vector2 from = OwnerAt();
  EXPECT_TRUE(FoundAt({from.x, (from.y - 4) / 2}));
  EXPECT_EQ(edge->shapeCount(), 1);

  // A write by code ends the following, and so does StopFollowing.
  const Vector2 flat[] = {{0, 0}, {1, 0}};
  edge->SetPoints(flat);
  end->transform()->SetPosition(Vector2{5, 5});
  Steps(1);
  EXPECT_EQ(edge->points(), (std::vector<Vector2>{{0, 0}, {1, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Layers, FollowingEdgeTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Held" : "InBox2D"; });

}  // namespace
