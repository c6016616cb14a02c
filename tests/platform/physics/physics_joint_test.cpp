#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_fixture.h"

namespace {

using namespace physics_testing;
using engine::DistanceJoint2D;
using engine::Rigidbody2D;
using engine::RigidbodyType2D;

class PhysicsJointTest : public PhysicsTest {
 protected:
  DistanceJoint2D* Join(GameObject* from, GameObject* to) {
    auto* j = from->AddComponent<DistanceJoint2D>();
    j->SetConnectedBody(to->GetComponent<Rigidbody2D>());
    return j;
  }
};

TEST_F(PhysicsJointTest, RodsKeepTheirLengthUnderGravityWithGrowingMasses) {
  // A triangulated strip hanging from two anchors, masses growing as the game gives them.
  GameObject* left = Object("left", {0, 10});
  Body(left, RigidbodyType2D::Static);
  GameObject* right = Object("right", {1, 10});
  Body(right, RigidbodyType2D::Static);
  std::vector<GameObject*> prev{left, right};
  std::vector<DistanceJoint2D*> rods;
  float mass = 0;
  for (int row = 1; row <= 8; ++row) {
    std::vector<GameObject*> cur;
    for (int i = 0; i < 2; ++i) {
      GameObject* b = Ball("b", {static_cast<float>(i), 10.0f - row}, mass += 0.1f);
      rods.push_back(Join(b, prev[i]));
      rods.push_back(Join(b, prev[1 - i]));
      cur.push_back(b);
    }
    rods.push_back(Join(cur[1], cur[0]));
    prev = cur;
  }
  for (auto* r : rods) ASSERT_TRUE(r->hasJoint());
  EXPECT_NEAR(rods[0]->distance(), 1, 1e-5);
  EXPECT_NEAR(rods[1]->distance(), std::sqrt(2.0f), 1e-5);
  Steps(250);
  float worst = 0;
  for (auto* r : rods)
    worst = std::max(worst, std::fabs(r->currentDistance() - r->distance()) / r->distance());
  EXPECT_LT(worst, 0.01f);
}

TEST_F(PhysicsJointTest, JoinedBodiesDoNotCollideWithEachOther) {
  GameObject* a = Ball("a", {0, 5});
  GameObject* b = Ball("b", {0.3f, 5});  // overlapping
  a->GetComponent<Rigidbody2D>()->SetGravityScale(0);
  b->GetComponent<Rigidbody2D>()->SetGravityScale(0);
  auto* log = Log(a);
  auto* j = Join(a, b);
  Steps(20);
  EXPECT_TRUE(log->events.empty());
  EXPECT_NEAR(j->currentDistance(), 0.3f, 1e-4);

  j->SetEnableCollision(true);  // made again, colliding: they push apart
  Steps(20);
  EXPECT_EQ(log->events, std::vector<std::string>{"collision:b"});
}

TEST_F(PhysicsJointTest, ConnectingAfterAddComponentUsesTheDistanceAtThatMoment) {
  GameObject* anchor = Object("anchor", {0, 0});
  Body(anchor, RigidbodyType2D::Static);
  GameObject* ball = Ball("ball", {0, -2});
  auto* j = ball->AddComponent<DistanceJoint2D>();  // not connected yet: nothing is made this frame
  ball->transform()->SetPosition({0, -3});
  j->SetConnectedBody(anchor->GetComponent<Rigidbody2D>());
  EXPECT_NEAR(j->distance(), 3, 1e-5);
  Steps(50);
  EXPECT_NEAR(ball->transform()->position().y, -3, 0.01f);

  // A rope lets the ball come closer, never further.
  j->SetMaxDistanceOnly(true);
  ball->GetComponent<Rigidbody2D>()->SetVelocity({0, 5});
  Steps(10);
  EXPECT_GT(ball->transform()->position().y, -2.9f);
}

TEST_F(PhysicsJointTest, AJointWaitsForABodyThatIsNotThereYet) {
  GameObject* anchor = Object("anchor", {0, 0});
  anchor->SetActive(false);  // its body is made when it first wakes
  Body(anchor, RigidbodyType2D::Static);
  GameObject* ball = Ball("ball", {0, -1});
  auto* j = Join(ball, anchor);
  EXPECT_FALSE(j->hasJoint());
  Steps(1);
  EXPECT_FALSE(j->hasJoint());
  float y = ball->transform()->position().y;
  anchor->SetActive(true);
  Steps(1);
  ASSERT_TRUE(j->hasJoint());
  EXPECT_NEAR(j->distance(), -y, 1e-4);
  // Without a connected body at all, the joint holds the ball to a point of the world.
  GameObject* hung = Ball("hung", {5, -1});
  auto* world = hung->AddComponent<DistanceJoint2D>();
  world->SetConnectedAnchor({5, 0});
  Steps(50);
  EXPECT_TRUE(world->hasJoint());
  EXPECT_NEAR(hung->transform()->position().y, -1, 0.01f);
}

TEST_F(PhysicsJointTest, RemovingTheJointOrEitherBodyFirstIsSafe) {
  GameObject* anchor = Object("anchor", {0, 0});
  Body(anchor, RigidbodyType2D::Static);
  GameObject* a = Ball("a", {0, -1});
  GameObject* b = Ball("b", {1, -1});
  GameObject* c = Ball("c", {2, -1});
  auto* ja = Join(a, anchor);
  auto* jb = Join(b, a);
  auto* jc = Join(c, b);
  Steps(5);
  ASSERT_EQ(world_.stats().joints, 3);

  engine::Destroy(jc);  // the component: c falls free
  Steps(30);
  EXPECT_LT(c->transform()->position().y, -3);

  engine::Destroy(a->GetComponent<Rigidbody2D>());  // a body with joints on both sides goes first
  Steps(1);
  EXPECT_FALSE(ja->hasJoint());
  EXPECT_FALSE(jb->hasJoint());
  EXPECT_EQ(world_.stats().joints, 0);
  engine::Destroy(a);  // and then the joint components with their object
  engine::Destroy(jb);
  Steps(1);
  engine::Destroy(anchor);  // the anchor's body had its joint taken already
  Steps(30);
  EXPECT_LT(b->transform()->position().y, -2.5f);
}

TEST_F(PhysicsJointTest, AJointMadeAgainAfterItsObjectWasInactiveKeepsItsLength) {
  GameObject* anchor = Object("anchor", {0, 0});
  Body(anchor, RigidbodyType2D::Static);
  GameObject* ball = Ball("ball", {0, -2});
  auto* j = Join(ball, anchor);
  ball->SetActive(false);
  EXPECT_FALSE(j->hasJoint());
  ball->transform()->SetPosition({0, -4});
  ball->SetActive(true);
  Steps(40);
  EXPECT_TRUE(j->hasJoint());
  EXPECT_NEAR(j->distance(), 2, 1e-5);
  EXPECT_NEAR(ball->transform()->position().y, -2, 0.02f);
}

}  // namespace
