/*
 * Feeds infinities, NaN and huge or tiny numbers into bodies, poses, shapes, joints, gravity and
 * queries. The table-driven tests apply one bad value to a ball, look for the log line it should
 * cause, then let the world run beside a healthy ball. That last step matters because one NaN in a
 * solver can spread to bodies that were set up correctly. The final test sends extreme values in
 * through a scene file instead of the setters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/physics/physics_fixture.h"

namespace {

using namespace physics_testing;
using engine::ForceMode2D;
using engine::Rigidbody2D;
using engine::RigidbodyType2D;
using engine::Physics2D::OverlapCircleAll;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// False for NaN as well as for both infinities, so one check covers the bad values used here.
bool Finite(Vector2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
bool Finite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class PhysicsLimitsTest : public PhysicsTest {
 protected:
  // Joins the log into one string, printed when an expected line is not found.
  static std::string LogText() {
    std::string text;
    for (const auto& l : engine::Log::Lines()) text += l.text + "\n";
    return text;
  }
  // After a second of play next to a healthy ball, both bodies and their objects are finite and the
  // healthy ball still falls onto the floor as it should.
  void ExpectWorldStillSound(GameObject* bad) {
    Floor();
    // Starts three units to the side of a ball at x = 0. The fall from y = 1 to rest at 0.25 takes
    // about 0.4 s under normal gravity, so the 50 steps leave time to settle.
    GameObject* good = Ball("good", {3, 1});
    Steps(50);
    auto* rb = bad->GetComponent<Rigidbody2D>();
    // An object without a Rigidbody2D is judged by its transform alone.
    if (rb) {
      EXPECT_TRUE(Finite(rb->position())) << rb->position().x << ", " << rb->position().y;
      EXPECT_TRUE(Finite(rb->velocity()));
    }
    EXPECT_TRUE(Finite(bad->transform()->position()));
    EXPECT_NEAR(good->transform()->position().y, 0.25f, 0.05f);
  }
};

// One bad call on a body. The logged text is what must follow the prefix naming the component and
// its object, and it may stop short of the full line.
struct BodyCase {
  const char* name;
  std::function<void(Rigidbody2D&)> apply;
  const char* logged;
};

// The values cover three kinds of fault: not a number, infinite, and finite but out of range, such
// as a mass of 1e30. The vector cases also mix a good component with a bad one.
TEST_F(PhysicsLimitsTest, BadBodySettingsAreClampedWithALogLine) {
  const BodyCase cases[] = {
      {"mass inf", [](Rigidbody2D& rb) { rb.SetMass(kInf); }, "mass inf out of range"},
      {"mass nan", [](Rigidbody2D& rb) { rb.SetMass(kNaN); }, "mass nan out of range"},
      {"mass -1", [](Rigidbody2D& rb) { rb.SetMass(-1); }, "mass -1 out of range"},
      {"mass 1e30", [](Rigidbody2D& rb) { rb.SetMass(1e30f); }, "mass 1e+30 out of range"},
      {"drag -1", [](Rigidbody2D& rb) { rb.SetDrag(-1); }, "drag -1 out of range [0, 10000], 0 used"},
      {"drag nan", [](Rigidbody2D& rb) { rb.SetDrag(kNaN); }, "drag nan"},
      {"angularDrag -1", [](Rigidbody2D& rb) { rb.SetAngularDrag(-1); }, "angularDrag -1"},
      {"gravityScale inf", [](Rigidbody2D& rb) { rb.SetGravityScale(kInf); }, "gravityScale inf"},
      {"velocity inf",
       [](Rigidbody2D& rb) {
         rb.SetVelocity({kInf, 0});
       },
       "velocity (inf, 0)"},
      {"velocity nan",
       [](Rigidbody2D& rb) {
         rb.SetVelocity({0, kNaN});
       },
       "velocity (0, nan)"},
      {"angular velocity", [](Rigidbody2D& rb) { rb.SetAngularVelocity(-kInf); }, "angular velocity -inf"},
      {"force",
       [](Rigidbody2D& rb) {
         rb.AddForce({kInf, -kInf});
       },
       "force (inf, -inf)"},
      {"impulse",
       [](Rigidbody2D& rb) {
         rb.AddForce({kNaN, 1}, ForceMode2D::Impulse);
       },
       "force (nan, 1)"},
      {"torque", [](Rigidbody2D& rb) { rb.AddTorque(kNaN); }, "torque nan"},
      {"move target",
       [](Rigidbody2D& rb) {
         rb.MovePosition({1e30f, 0});
       },
       "move target (1e+30, 0)"},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so tearing down first keeps the calls paired. A
    // new round per case is needed because the cases reuse the same object names and search the
    // log for their own line.
    TearDown();
    SetUp();
    GameObject* ball = Ball("ball", {0, 2});
    c.apply(*ball->GetComponent<Rigidbody2D>());
    EXPECT_TRUE(LogContains(std::string("Physics: Rigidbody2D on 'ball': ") + c.logged));
    ExpectWorldStillSound(ball);
  }
}

TEST_F(PhysicsLimitsTest, ALightMassIsRaisedWithoutALogLine) {
  // A count of 0 attached balls gives a mass of 0 in game code; that is not a fault to report.
  GameObject* ball = Ball("ball", {0, 2});
  ball->GetComponent<Rigidbody2D>()->SetMass(0);
  // Zero is raised to the smallest mass, 1e-4. A negative mass, by contrast, is reported in the
  // table above.
  EXPECT_FLOAT_EQ(ball->GetComponent<Rigidbody2D>()->mass(), 1e-4f);
  EXPECT_TRUE(engine::Log::Lines().empty());
}

struct PoseCase {
  const char* name;
  Vector2 position;
  float angle;
  const char* logged;
};

// Coordinates are corrected one by one: infinity goes to the border at 1e+06, NaN becomes 0 and a
// good coordinate stays. So (nan, 2) is kept at (0, 2).
TEST_F(PhysicsLimitsTest, PosesOutsideTheWorldKeepBodiesInsideIt) {
  const PoseCase cases[] = {
      {"inf",
       {kInf, 0},
       0,
       "pose (inf, 0, 0 degrees) is outside the world (±1e+06), the body is kept at (1e+06, 0)"},
      {"nan",
       {kNaN, 2},
       0,
       "pose (nan, 2, 0 degrees) is outside the world (±1e+06), the body is kept at (0, 2)"},
      {"far",
       {0, -1e30f},
       0,
       "pose (0, -1e+30, 0 degrees) is outside the world (±1e+06), the body is kept at (0, -1e+06)"},
  };
  for (const PoseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A bad pose can arrive by two routes: it is there when the body is made, or a living body is
    // moved to it. Both must give the same log line.
    for (bool atStart : {true, false}) {
      SCOPED_TRACE(atStart ? "body made there" : "moved there");
      TearDown();
      SetUp();
      GameObject* ball = Object("ball", atStart ? c.position : Vector2{0, 2});
      ball->transform()->SetRotation(engine::Quaternion::Euler(0, 0, c.angle));
      Body(ball);
      Circle(ball, 0.25f);
      // A static collider of no body follows the same rule.
      GameObject* wall = Object("wall", atStart ? c.position : Vector2{-5, 2});
      Box(wall, {1, 1});
      if (!atStart) {
        ball->transform()->SetPosition(c.position);
        wall->transform()->SetPosition(c.position);
      }
      // No step has run yet, so the line must come from making or moving the body and not from the
      // simulation.
      EXPECT_TRUE(LogContains(std::string("Physics: 'ball': ") + c.logged)) << LogText();
      EXPECT_TRUE(LogContains("Physics: 'wall': "));
      // The ball's transform was itself given the bad position, so this also checks that no
      // infinity or NaN is left there after the steps.
      ExpectWorldStillSound(ball);
    }
  }
}

// One way to build a collider. shapeMade tells the two outcomes apart: true when the value is
// clamped and a shape exists, false when the shape is left out.
struct ShapeCase {
  const char* name;
  std::function<void(GameObject&)> make;
  const char* logged;
  bool shapeMade;
};

TEST_F(PhysicsLimitsTest, ShapesOutOfRangeAreLeftOutOrClamped) {
  auto circle = [](float radius, float scale = 1) {
    // Captures by copy, because the returned function runs later, when the arguments of the outer
    // call are gone.
    return [=](GameObject& o) {
      // The scale is set before the collider is added, so the shape is built with it from the
      // start.
      o.transform()->SetLocalScale({scale, scale, 1});
      o.AddComponent<engine::CircleCollider2D>()->SetRadius(radius);
    };
  };
  auto box = [](Vector2 size, float scale = 1) {
    return [=](GameObject& o) {
      o.transform()->SetLocalScale({scale, scale, 1});
      o.AddComponent<engine::BoxCollider2D>()->SetSize(size);
    };
  };
  // Too small is clamped, too large or not finite is left out: radius 0 becomes 0.005, radius 1e30
  // gives no shape. Box cases are reported by a corner, half the size from the centre, so a height
  // of 1e20 shows as -5e+19. A negative width is reported at the same corner as a positive one.
  // Bad friction or bounciness does not cost the collider its shape.
  const ShapeCase cases[] = {
      {"radius inf", circle(kInf), "CircleCollider2D on 'ball': a circle of radius inf", false},
      {"radius nan", circle(kNaN), "a circle of radius nan", false},
      {"radius 1e30", circle(1e30f), "a circle of radius 1e+30", false},
      {"radius 0", circle(0), "a circle of radius 0 (scale applied) is below 0.005, 0.005 used", true},
      {"radius 1e-30", circle(1e-30f), "a circle of radius 1e-30", true},
      {"circle scale 1e20", circle(0.5f, 1e20f), "a circle of radius inf", false},
      {"circle scale 3.4e38", circle(0.5f, 3.4e38f), "a circle of radius inf", false},
      {"circle offset",
       [](GameObject& o) {
         auto* c = o.AddComponent<engine::CircleCollider2D>();
         // Only x is NaN, but the log shows it in both coordinates: NaN times zero is still NaN,
         // so it spreads when the point is transformed.
         c->SetOffset({kNaN, 0});
       },
       "a circle of radius 0.5 at (nan, nan)", false},
      {"box tall", box({1, 1e20f}), "BoxCollider2D on 'ball': a point at (-0.5, -5e+19)", false},
      {"box wide", box({-1.28e38f, 1}), "a point at (-6.4e+37, -0.5)", false},
      {"box scale 1e20", box({1, 1}, 1e20f), "a point at (-5e+19, -5e+19)", false},
      {"box scale 3.4e38", box({1, 1}, 3.4e38f), "a point at (-1.7e+38, -1.7e+38)", false},
      {"polygon inf",
       [](GameObject& o) {
         // One bad point costs the polygon its whole shape, whereas an edge line only loses the
         // point.
         o.AddComponent<engine::PolygonCollider2D>()->SetPoints({{0, 0}, {1, 0}, {kInf, 1}});
       },
       "PolygonCollider2D on 'ball': a point at (inf, ", false},
      {"friction", [](GameObject& o) { o.AddComponent<engine::CircleCollider2D>()->SetFriction(-1); },
       "friction -1 out of range", true},
      {"bounciness", [](GameObject& o) { o.AddComponent<engine::CircleCollider2D>()->SetBounciness(kNaN); },
       "bounciness nan out of range", true},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    GameObject* ball = Object("ball", {0, 2});
    Body(ball);
    c.make(*ball);
    EXPECT_TRUE(LogContains(c.logged)) << LogText();
    auto* collider = ball->GetComponent<Collider2D>();
    // Compared in both directions, so a shape that should have been left out fails the test just
    // as a missing one does.
    EXPECT_EQ(collider->shapeCount() > 0, c.shapeMade);
    ExpectWorldStillSound(ball);
  }
}

TEST_F(PhysicsLimitsTest, EdgePointsOutOfRangeAreLeftOutOfTheLine) {
  GameObject* line = Object("line", {0, 0});
  auto* edge = line->AddComponent<engine::EdgeCollider2D>();
  edge->SetPoints({{-5, 0}, {0, 0}, {5, 0}});
  // Three points make two segments.
  ASSERT_EQ(edge->shapeCount(), 2);
  EXPECT_TRUE(engine::Log::Lines().empty());
  // Rewritten in place with a point gone wrong (a line end that followed a NaN ball).
  edge->SetPoints({{-5, 0}, {kNaN, 0}, {5, 0}});
  EXPECT_TRUE(LogContains("EdgeCollider2D on 'line': points out of range"));
  EXPECT_EQ(edge->shapeCount(), 1);  // straight from the first point to the last
  // Lands at x = 2, on the stretch that now runs from -5 to 5, so it shows that dropping the
  // middle point left no gap.
  GameObject* ball = Ball("ball", {2, 1});
  Steps(50);
  EXPECT_NEAR(ball->transform()->position().y, 0.25f, 0.05f);
}

TEST_F(PhysicsLimitsTest, BadGravityJointLengthAndQueriesAreRefused) {
  engine::Physics2D::SetGravity({0, kNaN});
  EXPECT_TRUE(LogContains("Physics: gravity (0, nan) out of range ±10000, (0, 0) used"));
  // Put back so that the ball hangs with its weight on the joint below.
  engine::Physics2D::SetGravity({0, -9.81f});

  GameObject* anchor = Object("anchor", {0, 5});
  Body(anchor, RigidbodyType2D::Static);
  GameObject* ball = Ball("ball", {0, 3});
  auto* joint = ball->AddComponent<engine::DistanceJoint2D>();
  joint->SetConnectedBody(anchor->GetComponent<Rigidbody2D>());
  // The bodies are 2 apart when connected, but the refused NaN leaves a length of 1, which draws
  // the ball up from y = 3 to y = 4.
  joint->SetDistance(kNaN);
  EXPECT_TRUE(LogContains("DistanceJoint2D on 'ball': distance nan out of range"));
  Steps(20);
  EXPECT_TRUE(Finite(ball->transform()->position()));
  EXPECT_NEAR(joint->currentDistance(), 1, 0.01f);

  EXPECT_TRUE(OverlapCircleAll({kNaN, 0}, 1).empty());
  // An infinite radius would cover the ball, yet the query finds nothing: a bad query is refused,
  // not stretched over the world.
  EXPECT_TRUE(OverlapCircleAll({0, 3}, kInf).empty());
  EXPECT_TRUE(engine::Physics2D::OverlapPointAll({kInf, kInf}).empty());
  // A valid query still works afterwards and finds the ball where the joint holds it. The anchor
  // has no collider, so it could not appear.
  EXPECT_EQ(Names(OverlapCircleAll({0, 4}, 0.1f)), std::vector<std::string>{"ball"});
}

// Settings read from a scene file reach the body without passing the setters. A file keeps to its
// declared ranges (refusals are covered with the other hostile files), but the physics has limits of
// its own inside them, such as the smallest radius and a shape scaled by its transform.
TEST_F(PhysicsLimitsTest, SettingsFromAFileAreClampedWhenTheBodyIsMade) {
  auto file = std::filesystem::temp_directory_path() / ("goo_limits_" + std::to_string(getpid()) + ".json");
  std::ofstream(file) << R"({"objects": [
    {"name": "ball", "transform": {"position": [0, 2], "scale": 10000}, "components": [
      {"type": "Rigidbody2D", "settings": {"mass": 1e6}},
      {"type": "CircleCollider2D", "settings": {"radius": 10000}}]},
    {"name": "dot", "transform": {"position": [0, 5]}, "components": [
      {"type": "CircleCollider2D", "settings": {"radius": 1e-30}}]}]})";
  std::string error;
  ASSERT_TRUE(engine_->LoadSceneFileNow(file, &error)) << error;
  std::filesystem::remove(file);
  // Radius and scale are 10000 each, and only their product, 1e+08, is too large. The dot has the
  // opposite fault, a radius far below the 0.005 minimum.
  for (const char* line : {"CircleCollider2D on 'ball': a circle of radius 1e+08",
                           "CircleCollider2D on 'dot': a circle of radius 1e-30"})
    EXPECT_TRUE(LogContains(line)) << line;
  GameObject* ball = engine::GameObject::Find("ball");
  // Stops here if the ball is missing, since the next call dereferences it.
  ASSERT_NE(ball, nullptr);
  ExpectWorldStillSound(ball);
}

}  // namespace
