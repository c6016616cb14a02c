/*
 * Checks that bodies, colliders and transforms agree: what a pose write does before any step, what
 * a step writes back, and how shapes leave the world, change body or join another world. Objects
 * are built with the fixture's helpers, time advances through Steps of 0.02 seconds each, and
 * results are read from transforms, bodies or overlap queries. A query with no step before it
 * shows that the change took effect at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics_fixture.h"

namespace {

using namespace physics_testing;
using engine::ForceMode2D;
using engine::Quaternion;
using engine::Rigidbody2D;
using engine::RigidbodyType2D;
using engine::Physics2D::OverlapCircleAll;

class PhysicsBodyTest : public PhysicsTest {};

TEST_F(PhysicsBodyTest, BodyStartsAtTheWorldPoseAndFallsWithGravity) {
  GameObject* parent = Object("parent", {10, 5});
  parent->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
  GameObject* ball = Object("ball", {0, 0}, parent->transform());
  // The parent's quarter turn takes (2, 0) to (0, 2), and its position adds (10, 5).
  ball->transform()->SetLocalPosition({2, 0, 0});  // world (10, 7)
  auto* rb = Body(ball);
  Circle(ball, 0.25f);
  EXPECT_NEAR(rb->position().x, 10, 1e-5);
  EXPECT_NEAR(rb->position().y, 7, 1e-5);
  EXPECT_NEAR(rb->rotation(), 90, 1e-3);

  Steps(50);  // one second of free fall
  EXPECT_NEAR(rb->velocity().y, -9.81f, 0.01f);
  // Exact fall is 4.905. Updating velocity first in 0.02 steps overshoots by at most 9.81 * 0.02 /
  // 2, about 0.098, which the tolerance covers.
  EXPECT_NEAR(ball->transform()->position().y, 7 - 0.5f * 9.81f,
              0.15f);  // explicit Euler runs a little ahead
  // Written back through the rotated parent: the local pose is what puts the object at the body.
  EXPECT_NEAR(ball->transform()->position().x, rb->position().x, 1e-4);
  EXPECT_NEAR(ball->transform()->position().y, rb->position().y, 1e-4);
}

TEST_F(PhysicsBodyTest, WritingATransformTeleportsBodiesAtOnce) {
  GameObject* holder = Object("holder", {0, 0});
  GameObject* ball = Object("ball", {0, 0}, holder->transform());
  Body(ball, RigidbodyType2D::Kinematic);
  Circle(ball, 0.25f);
  GameObject* wall = Object("wall", {0, 0}, holder->transform());  // no body: a static collider
  Box(wall, {0.5f, 0.5f});

  // With the holder at the origin this also makes the ball's local position (3, 0), so moving the
  // holder to (0, 10) later puts the ball at (3, 10).
  ball->transform()->SetPosition({3, 0});
  EXPECT_EQ(Names(OverlapCircleAll({3, 0}, 0.1f)), std::vector<std::string>{"ball"});
  // A parent's write moves every body and static collider below it, before any step.
  holder->transform()->SetPosition({0, 10});
  EXPECT_EQ(Names(OverlapCircleAll({3, 10}, 0.1f)), std::vector<std::string>{"ball"});
  EXPECT_EQ(Names(OverlapCircleAll({0, 10}, 0.1f)), std::vector<std::string>{"wall"});
  // The old places must be empty: the shapes have moved, not been added a second time.
  EXPECT_TRUE(OverlapCircleAll({3, 0}, 0.1f).empty());
  EXPECT_TRUE(OverlapCircleAll({0, 0}, 0.1f).empty());
}

TEST_F(PhysicsBodyTest, MassIsTheSettingNotTheShapeSize) {
  GameObject* small = Object("small", {0, 0});
  auto* a = Body(small, RigidbodyType2D::Dynamic, 2);
  Circle(small, 0.1f);
  GameObject* large = Object("large", {5, 0});
  auto* b = Body(large, RigidbodyType2D::Dynamic, 2);
  Circle(large, 2);
  // Both gain 4 / 2 = 2, although the areas differ by a factor of 400; a mass taken from the shape
  // would set them far apart.
  a->AddForce({4, 0}, ForceMode2D::Impulse);
  b->AddForce({4, 0}, ForceMode2D::Impulse);
  EXPECT_NEAR(a->velocity().x, 2, 1e-5);
  EXPECT_NEAR(b->velocity().x, 2, 1e-5);
  b->SetMass(0.5f);
  // Adds 1 / 0.5 = 2 to the velocity of 2 it already has; changing the mass leaves that velocity
  // alone.
  b->AddForce({1, 0}, ForceMode2D::Impulse);
  EXPECT_NEAR(b->velocity().x, 4, 1e-5);
}

TEST_F(PhysicsBodyTest, AForceActsForOneWholeStep) {
  GameObject* o = Object("o", {0, 0});
  auto* rb = Body(o, RigidbodyType2D::Dynamic, 2);
  Circle(o, 0.25f);
  rb->SetGravityScale(0);
  rb->AddForce({10, 0});
  Steps(1);
  EXPECT_NEAR(rb->velocity().x, 10.0f / 2 * 0.02f, 1e-5);  // over all sub-steps, then cleared
  // A force still acting in the second step would bring the velocity to 0.2.
  Steps(1);
  EXPECT_NEAR(rb->velocity().x, 0.1f, 1e-5);
}

TEST_F(PhysicsBodyTest, MovePositionReachesTheTargetInOneStepAndLeavesNoVelocity) {
  for (RigidbodyType2D type : {RigidbodyType2D::Kinematic, RigidbodyType2D::Dynamic}) {
    GameObject* o = Object(type == RigidbodyType2D::Kinematic ? "kinematic" : "dynamic", {0, 5});
    auto* rb = Body(o, type);
    // Drag, and gravity on the dynamic body, would make a plain velocity fall short of the target;
    // the move must arrive all the same.
    rb->SetDrag(3);
    Circle(o, 0.25f);
    rb->MovePosition({1.5f, 4});
    Steps(1);
    EXPECT_NEAR(o->transform()->position().x, 1.5f, 1e-4) << o->name;
    EXPECT_NEAR(o->transform()->position().y, 4, 1e-4) << o->name;
    // Covering (1.5, -1) in 0.02 seconds takes a velocity of (75, -50), none of which may remain.
    EXPECT_NEAR(rb->velocity().magnitude(), 0, 1e-5) << o->name;
    // Tolerance zero: the move must leave the gravity setting exactly as it was.
    EXPECT_NEAR(rb->gravityScale(), 1, 0) << o->name;
    // The step carries out the deferred destroy, so the dynamic body does not arrive on top of the
    // kinematic one.
    engine::Destroy(o);
    Steps(1);
  }
}

TEST_F(PhysicsBodyTest, BodyTypeSwitchesAtRunTime) {
  Floor();
  GameObject* o = Object("o", {0, 3});
  // The mass is given while the body is static, where it has no effect yet; the impulse further
  // down relies on it.
  auto* rb = Body(o, RigidbodyType2D::Static, 0.5f);
  Circle(o, 0.25f);
  Steps(10);
  EXPECT_FLOAT_EQ(o->transform()->position().y, 3);

  rb->SetBodyType(RigidbodyType2D::Kinematic);
  rb->SetVelocity({1, 0});
  Steps(10);
  // Ten steps at speed 1 cover 10 * 0.02 = 0.2, and gravity leaves the height alone.
  EXPECT_NEAR(o->transform()->position().x, 0.2f, 1e-4);
  EXPECT_FLOAT_EQ(o->transform()->position().y, 3);

  rb->SetBodyType(RigidbodyType2D::Dynamic);
  rb->SetVelocity({0, 0});
  rb->AddForce({0, 1}, ForceMode2D::Impulse);  // the mass set earlier still holds
  // 1 / 0.5 = 2, read before any step, as an impulse changes the velocity at once.
  EXPECT_NEAR(rb->velocity().y, 2, 1e-5);
  // Two seconds, while the short rise and the fall take about one. The ball then rests one radius
  // above the floor's top at 0.
  Steps(100);
  EXPECT_NEAR(o->transform()->position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsBodyTest, InactiveOrUnsimulatedBodiesLeaveTheWorldAndComeBack) {
  GameObject* o = Object("o", {0, 0});
  auto* rb = Body(o, RigidbodyType2D::Kinematic);
  Circle(o, 0.5f);
  // No step runs in this test, so each switch must take the shape out of queries, or put it back,
  // immediately.
  o->SetActive(false);
  EXPECT_TRUE(OverlapCircleAll({0, 0}, 0.1f).empty());
  o->SetActive(true);
  EXPECT_EQ(OverlapCircleAll({0, 0}, 0.1f).size(), 1u);
  rb->SetSimulated(false);
  EXPECT_TRUE(OverlapCircleAll({0, 0}, 0.1f).empty());
  rb->SetSimulated(true);
  EXPECT_EQ(OverlapCircleAll({0, 0}, 0.1f).size(), 1u);
}

TEST_F(PhysicsBodyTest, ChildCollidersAreShapesOfTheNearestBody) {
  GameObject* parent = Object("parent", {0, 5});
  auto* rb = Body(parent, RigidbodyType2D::Dynamic, 1);
  GameObject* child = Object("child", {0, 0}, parent->transform());
  child->transform()->SetLocalPosition({1, 0, 0});
  auto* circle = Circle(child, 0.25f);
  EXPECT_EQ(circle->attachedRigidbody(), rb);
  // Half a second of fall, about 1.2 units from a height of 5.
  Steps(25);
  // The child has no body, yet it fell with its parent and sits where its transform says.
  EXPECT_LT(parent->transform()->position().y, 4);
  Vector3 at = child->transform()->position();
  EXPECT_EQ(Names(OverlapCircleAll(at, 0.05f)), std::vector<std::string>{"child"});

  // Its local pose is its place on the body: moving it moves the shape, not the body.
  child->transform()->SetLocalPosition({-1, 0, 0});
  EXPECT_EQ(Names(OverlapCircleAll(child->transform()->position(), 0.05f)),
            std::vector<std::string>{"child"});
  // The shape is now two units to the left, well beyond its radius of 0.25.
  EXPECT_TRUE(OverlapCircleAll(at, 0.05f).empty());

  // Without the body, the collider stays where it is, on a static body of its own.
  engine::Destroy(rb);
  // Destroy waits for the end of a frame, so the collider is let go only here.
  Steps(1);
  EXPECT_EQ(circle->attachedRigidbody(), nullptr);
  // Taken after the body has gone; finding the shape here ten steps later shows that it no longer
  // falls.
  Vector3 still = child->transform()->position();
  Steps(10);
  EXPECT_EQ(Names(OverlapCircleAll(still, 0.05f)), std::vector<std::string>{"child"});

  // And a body added later takes it over.
  auto* again = Body(parent, RigidbodyType2D::Dynamic, 1);
  EXPECT_EQ(circle->attachedRigidbody(), again);
  Steps(10);
  // 0.2 seconds of fall is about 0.2 units, so 0.1 leaves a margin.
  EXPECT_LT(child->transform()->position().y, still.y - 0.1f);
}

TEST_F(PhysicsBodyTest, ReparentingMovesAColliderToItsNewBody) {
  GameObject* a = Object("a", {0, 0});
  auto* rbA = Body(a, RigidbodyType2D::Kinematic);
  GameObject* b = Object("b", {5, 0});
  auto* rbB = Body(b, RigidbodyType2D::Kinematic);
  GameObject* shape = Object("shape", {1, 0}, a->transform());
  auto* c = Circle(shape, 0.25f);
  EXPECT_EQ(c->attachedRigidbody(), rbA);
  // The shape keeps its world position (1, 0) under the new parent at (5, 0), which is why it is
  // looked for at (1, 1) after rising one unit.
  shape->transform()->SetParent(b->transform());
  EXPECT_EQ(c->attachedRigidbody(), rbB);
  rbB->SetVelocity({0, 1});
  Steps(50);
  EXPECT_NEAR(shape->transform()->position().y, 1, 1e-3);
  EXPECT_EQ(Names(OverlapCircleAll({1, 1}, 0.05f)), std::vector<std::string>{"shape"});
}

TEST_F(PhysicsBodyTest, ComponentsMadeBeforeTheWorldJoinAtItsFirstStep) {
  // With no world set, the components below are created without a body to attach to.
  engine_->SetPhysics(nullptr);
  GameObject* ball = Ball("ball", {0, 2});
  Floor();
  {
    // Declared in an inner scope so that it is destroyed while the engine and the components live
    // on; both must drop their links to it.
    engine::PhysicsWorld late;
    engine_->SetPhysics(&late);
    // The query alone already finds the ball, before the first step.
    EXPECT_EQ(Names(OverlapCircleAll({0, 2}, 0.1f)), std::vector<std::string>{"ball"});
    Steps(60);
    EXPECT_NEAR(ball->transform()->position().y, 0.25f, 0.02f);
  }
  // That world is gone; the components attach to the next one, where they are now.
  EXPECT_EQ(engine_->physics(), nullptr);
  EXPECT_FALSE(ball->GetComponent<Rigidbody2D>()->hasBody());
  engine_->SetPhysics(&world_);
  Steps(10);
  EXPECT_NEAR(ball->transform()->position().y, 0.25f, 0.02f);
  EXPECT_TRUE(ball->GetComponent<Rigidbody2D>()->hasBody());

  // Off the engine and back: what was made meanwhile joins it too.
  engine_->SetPhysics(nullptr);
  // Made while no world is set, and three units aside so that it lands on the floor and not on the
  // first ball.
  GameObject* other = Ball("other", {3, 2});
  engine_->SetPhysics(&world_);
  Steps(60);
  EXPECT_NEAR(other->transform()->position().y, 0.25f, 0.02f);
}

}  // namespace
