/*
 * Writes scene JSON to a temporary file, loads it through the engine and checks what the physics
 * components made of it. The first test reads settings back from the components, probes the
 * collider shapes with small overlap circles, then steps the world and clones an object. The
 * second test checks that a bad setting fails the load with an error naming it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/physics/physics_fixture.h"

namespace {

using namespace physics_testing;
using engine::DistanceJoint2D;
using engine::Rigidbody2D;
using engine::RigidbodyType2D;
using engine::Physics2D::OverlapCircleAll;

class PhysicsFileTest : public PhysicsTest {
 protected:
  void TearDown() override {
    PhysicsTest::TearDown();
    // The error_code overload reports a failed removal instead of throwing, so a file that is
    // already gone does not break the teardown.
    std::error_code ec;
    std::filesystem::remove(file_, ec);
  }
  bool Load(const std::string& text, std::string* error) {
    // The process id keeps test processes running side by side from overwriting each other's
    // scene.
    file_ = std::filesystem::temp_directory_path() / ("goo_physics_" + std::to_string(getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the engine reads it.
    std::ofstream(file_) << text;
    return engine_->LoadSceneFileNow(file_, error);
  }
  std::filesystem::path file_;
};

// The ball comes first in the file, so its joint is enabled before the anchor has a body.
constexpr const char* kScene = R"({"objects": [
  {"name": "ball", "id": "ball", "transform": {"position": [0, -2]}, "components": [
    {"type": "Rigidbody2D", "settings": {"mass": 2, "freezeRotation": true}},
    {"type": "CircleCollider2D", "settings": {"radius": 0.3}},
    {"type": "DistanceJoint2D", "settings": {"connectedBody": {"ref": "anchor"}}}]},
  {"name": "anchor", "id": "anchor", "components": [{"type": "Rigidbody2D", "settings": {"bodyType": "Static"}}]},
  {"name": "zone", "transform": {"position": [5, 0]}, "components": [
    {"type": "BoxCollider2D", "settings": {"isTrigger": true, "size": [2, 2], "offset": [0, 1]}}]},
  {"name": "ramp", "transform": {"position": [10, 0]}, "components": [
    {"type": "PolygonCollider2D", "settings": {"points": [[0, 0], [2, 0], [0, 1]]}},
    {"type": "EdgeCollider2D", "settings": {"points": [[0, 3], [2, 3], [2, 5]]}}]}
]})";

TEST_F(PhysicsFileTest, ComponentsLoadWithTheirSettingsAndCloneWithTheirOwnBodies) {
  std::string error;
  ASSERT_TRUE(Load(kScene, &error)) << error;
  GameObject* ball = engine_->FindByPath("ball");
  auto* rb = ball->GetComponent<Rigidbody2D>();
  EXPECT_FLOAT_EQ(rb->mass(), 2);
  EXPECT_TRUE(rb->freezeRotation());
  EXPECT_EQ(engine_->FindByPath("anchor")->GetComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Static);
  // The zone's offset lifts its 2 by 2 box to y 0..2. Without the offset it would end at y = 1 and
  // this probe would miss.
  EXPECT_EQ(Names(OverlapCircleAll({5, 1.9f}, 0.05f)), std::vector<std::string>{"zone"});
  EXPECT_EQ(Names(OverlapCircleAll({10.5f, 0.2f}, 0.05f)), std::vector<std::string>{"ramp"});
  // Halfway up the edge's last segment, from (12, 3) to (12, 5), and clear of the triangle.
  EXPECT_EQ(Names(OverlapCircleAll({12, 4}, 0.05f)), std::vector<std::string>{"ramp"});

  Steps(30);
  auto* joint = ball->GetComponent<DistanceJoint2D>();
  ASSERT_TRUE(joint->hasJoint());
  EXPECT_NEAR(joint->distance(), 2, 1e-5);
  EXPECT_NEAR(ball->transform()->position().y, -2, 0.01f);

  // The clone keeps its reference to the anchor outside the copied tree and gets a rod of its own.
  GameObject* copy = engine::Instantiate(ball, Vector3{3, -4, 0}, engine::Quaternion::identity());
  Steps(60);
  auto* copyJoint = copy->GetComponent<DistanceJoint2D>();
  ASSERT_TRUE(copyJoint->hasJoint());
  // From (3, -4) to the anchor at the origin: sqrt(9 + 16) = 5, not the 2 of the source ball's
  // rod.
  EXPECT_NEAR(copyJoint->distance(), 5, 1e-5);
  EXPECT_NEAR(copyJoint->currentDistance(), 5, 0.02f);
  EXPECT_NEAR(joint->currentDistance(), 2, 0.01f);
}

TEST_F(PhysicsFileTest, AnUnknownBodyTypeIsRefused) {
  std::string error;
  EXPECT_FALSE(Load(R"({"objects": [{"name": "a", "components": [
      {"type": "Rigidbody2D", "settings": {"bodyType": "Floating"}}]}]})",
                    &error));
  EXPECT_NE(error.find("bodyType"), std::string::npos) << error;
  EXPECT_EQ(world_.stats().bodies, 0);
}

}  // namespace
