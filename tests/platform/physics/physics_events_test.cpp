#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/physics_fixture.h"

namespace {

using namespace physics_testing;
using engine::RigidbodyType2D;

class PhysicsEventsTest : public PhysicsTest {
 protected:
  static bool NothingAt(Vector2 p) { return engine::Physics2D::OverlapCircleAll(p, 0.1f).empty(); }
};

// Box2D makes no contact between two bodies that are not dynamic, so these pairs come from the world's
// own overlap pass. Each case: what moves in (kinematic, by MovePosition) and what waits there.
struct TriggerCase {
  const char* name;
  bool moverTrigger;
  RigidbodyType2D waiterType;  // Static without a Rigidbody2D is a plain collider
  bool waiterHasBody;
  bool waiterTrigger;
};

class TriggerPairs : public PhysicsEventsTest, public testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerPairs, EnterFiresOnceOnBothObjectsPerOverlap) {
  const TriggerCase& tc = GetParam();
  GameObject* mover = Object("mover", {-3, 0});
  Body(mover, RigidbodyType2D::Kinematic);
  Circle(mover, 0.5f, tc.moverTrigger);
  GameObject* waiter = Object("waiter", {0, 0});
  if (tc.waiterHasBody) Body(waiter, tc.waiterType);
  Box(waiter, {1, 1}, tc.waiterTrigger);
  auto* moverLog = Log(mover);
  auto* waiterLog = Log(waiter);
  auto* rb = mover->GetComponent<engine::Rigidbody2D>();

  for (float x : {-2.0f, -1.0f, -0.5f, 0.0f, 0.5f}) {  // in at -0.5, stays in
    rb->MovePosition({x, 0});
    Steps(1);
  }
  EXPECT_EQ(moverLog->events, std::vector<std::string>{"trigger:waiter"});
  EXPECT_EQ(waiterLog->events, std::vector<std::string>{"trigger:mover"});

  rb->MovePosition({3, 0});  // out
  Steps(1);
  rb->MovePosition({0, 0});  // and in again
  Steps(1);
  EXPECT_EQ(moverLog->events, (std::vector<std::string>{"trigger:waiter", "trigger:waiter"}));
  EXPECT_TRUE(moverLog->collisions.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BodyTypes, TriggerPairs,
    testing::Values(
        TriggerCase{"KinematicTriggerOverPlainCollider", true, RigidbodyType2D::Static, false, false},
        TriggerCase{"KinematicTriggerOverStaticBody", true, RigidbodyType2D::Static, true, false},
        TriggerCase{"KinematicSolidOverStaticTrigger", false, RigidbodyType2D::Static, true, true},
        TriggerCase{"TwoTriggers", true, RigidbodyType2D::Static, false, true},
        TriggerCase{"KinematicTriggerOverKinematicBody", true, RigidbodyType2D::Kinematic, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsEventsTest, FallingBallReportsCollisionToBothSidesWithContactDetails) {
  GameObject* floor = Floor();
  GameObject* ball = Ball("ball", {0, 1});
  auto* ballLog = Log(ball);
  auto* floorLog = Log(floor);
  Steps(50);

  ASSERT_EQ(ballLog->events, std::vector<std::string>{"collision:floor"});
  ASSERT_EQ(floorLog->events, std::vector<std::string>{"collision:ball"});
  const Collision2D& mine = ballLog->collisions[0];
  EXPECT_EQ(mine.collider->gameObject(), floor);
  EXPECT_EQ(mine.otherCollider->gameObject(), ball);
  EXPECT_EQ(mine.rigidbody, nullptr);  // the floor has no Rigidbody2D
  EXPECT_EQ(mine.otherRigidbody, ball->GetComponent<engine::Rigidbody2D>());
  ASSERT_GE(mine.contactCount, 1);
  EXPECT_NEAR(mine.GetContact(0).point.y, 0, 0.02);
  EXPECT_NEAR(mine.GetContact(0).normal.y, 1, 1e-3);  // pushes the ball up
  EXPECT_GT(mine.relativeVelocity.y, 3);              // the floor comes up at the ball
  EXPECT_NEAR(floorLog->collisions[0].GetContact(0).normal.y, -1, 1e-3);
  EXPECT_NEAR(floorLog->collisions[0].relativeVelocity.y, -mine.relativeVelocity.y, 1e-4);
  // Resting on the floor is one touch, not one per step.
  Steps(20);
  EXPECT_EQ(ballLog->events.size(), 1u);
}

TEST_F(PhysicsEventsTest, TriggersMakeNoCollisionAndSolidPairsNeedADynamicBody) {
  GameObject* floor = Floor();
  GameObject* sensor = Object("sensor", {0, 0.5f});
  Box(sensor, {2, 0.2f}, true);
  GameObject* ball = Ball("ball", {0, 1.5f});
  GameObject* kinematic = Object("kinematic", {5, 0.2f});
  Body(kinematic, RigidbodyType2D::Kinematic);
  Circle(kinematic, 0.5f);  // overlaps the floor: kinematic against static makes no collision
  auto* ballLog = Log(ball);
  auto* kinematicLog = Log(kinematic);
  Log(floor);
  Steps(60);
  EXPECT_EQ(ballLog->events, (std::vector<std::string>{"trigger:sensor", "collision:floor"}));
  EXPECT_TRUE(kinematicLog->events.empty());
}

TEST_F(PhysicsEventsTest, LayersThatDoNotCollidePassThroughAndReportNothing) {
  engine_->mutableProject().SetLayersCollide(8, 9, false);
  GameObject* floor = Floor();
  floor->layer = 8;
  GameObject* sensor = Object("sensor", {0, -3});
  Box(sensor, {2, 0.5f}, true);
  sensor->layer = 8;
  GameObject* ball = Ball("ball", {0, 1});
  ball->layer = 9;
  auto* ballLog = Log(ball);
  Steps(60);
  EXPECT_LT(ball->transform()->position().y, -3.5f);
  EXPECT_TRUE(ballLog->events.empty());

  // The layer is a plain field: a change is picked up at the next step, for solids and triggers alike.
  ball->transform()->SetPosition({0, 1});
  ball->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 0});
  ball->layer = 0;
  Steps(60);
  EXPECT_NEAR(ball->transform()->position().y, 0.25f, 0.02f);
  EXPECT_EQ(ballLog->events, std::vector<std::string>{"collision:floor"});
}

TEST_F(PhysicsEventsTest, ATriggerPairedOnlyWithAnUnusedLayerReportsOnceThatLayerIsUsed) {
  // Layer 11 pairs with layer 12 alone; nothing is on 12 at first, so the pass skips the trigger.
  engine::Project& project = engine_->mutableProject();
  for (int other = 0; other < 32; ++other) project.SetLayersCollide(11, other, other == 12);
  GameObject* zone = Object("zone", {0, 0});
  Circle(zone, 1, true);
  zone->layer = 11;
  GameObject* walker = Object("walker", {0.5f, 0});
  Body(walker, RigidbodyType2D::Kinematic);
  Circle(walker, 0.25f, true);
  auto* zoneLog = Log(zone);
  Steps(3);
  EXPECT_TRUE(zoneLog->events.empty());

  walker->layer = 12;  // a layer change counts from the next step, as any other
  Steps(1);
  EXPECT_EQ(zoneLog->events, std::vector<std::string>{"trigger:walker"});
  walker->layer = 0;
  Steps(1);
  walker->layer = 12;
  Steps(1);
  EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"trigger:walker", "trigger:walker"}));
}

TEST_F(PhysicsEventsTest, ShapesOfOneBodyNeverReportEachOther) {
  GameObject* parent = Object("parent", {0, 0});
  Body(parent, RigidbodyType2D::Kinematic);
  Circle(parent, 0.5f, true);
  GameObject* child = Object("child", {0.2f, 0}, parent->transform());
  Circle(child, 0.5f, true);
  GameObject* bare = Object("bare", {10, 0});  // one object, two colliders, one static body
  Circle(bare, 0.5f, true);
  Box(bare, {1, 1});
  auto* parentLog = Log(parent);
  auto* childLog = Log(child);
  auto* bareLog = Log(bare);
  Steps(3);
  EXPECT_TRUE(parentLog->events.empty());
  EXPECT_TRUE(childLog->events.empty());
  EXPECT_TRUE(bareLog->events.empty());
}

TEST_F(PhysicsEventsTest, EventsComeAfterTheStepWhenTheWorldMayChange) {
  Floor();
  GameObject* ball = Ball("ball", {0, 1});
  auto* log = Log(ball);
  GameObject* spawned = nullptr;
  log->onCollision = [&](const Collision2D&) {
    EXPECT_FALSE(world_.isStepping());
    spawned = Ball("spawned", {5, 1});  // bodies may be made and joined here
    auto* j = spawned->AddComponent<engine::DistanceJoint2D>();
    j->SetConnectedBody(ball->GetComponent<engine::Rigidbody2D>());
    EXPECT_TRUE(j->hasJoint());
  };
  Steps(50);
  ASSERT_NE(spawned, nullptr);
  EXPECT_FALSE(LogContains("refused"));
}

TEST_F(PhysicsEventsTest, DestroyingOrDeactivatingDuringDeliveryIsSafe) {
  // Four balls land on one floor in the same step. The floor's handler destroys one, switches another
  // off (its shapes leave the world in the middle of delivery) and destroys the joint between the
  // other two; every later record of the batch must still be safe to deliver.
  GameObject* floor = Floor();
  GameObject* a = Ball("a", {-3, 0.3f});
  GameObject* b = Ball("b", {-1, 0.3f});
  GameObject* c = Ball("c", {1, 0.3f});
  GameObject* d = Ball("d", {2, 0.3f});
  auto* joint = c->AddComponent<engine::DistanceJoint2D>();
  joint->SetConnectedBody(d->GetComponent<engine::Rigidbody2D>());
  auto* floorLog = Log(floor);
  auto* bLog = Log(b);
  floorLog->onCollision = [&](const Collision2D& col) {
    if (col.gameObject == a) {
      engine::Destroy(a);
      engine::Destroy(joint);
    }
    if (col.gameObject == b) b->SetActive(false);
  };
  Steps(5);
  ASSERT_EQ(floorLog->events.size(), 4u);
  size_t heardByB = bLog->events.size();  // 0 or 1, by which side Box2D names first
  EXPECT_LE(heardByB, 1u);
  EXPECT_EQ(engine_->FindByPath("a"), nullptr);
  EXPECT_EQ(c->GetComponent<engine::DistanceJoint2D>(), nullptr);
  EXPECT_EQ(world_.stats().joints, 0);
  EXPECT_TRUE(NothingAt({-1, 0.25f}));

  b->SetActive(true);  // back in the world where it was, resting on the floor
  Steps(30);
  EXPECT_NEAR(b->transform()->position().y, 0.25f, 0.02f);
  EXPECT_NEAR(c->transform()->position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsEventsTest, AHandlerThatThrowsIsLoggedAndOthersStillHear) {
  Floor();
  GameObject* ball = Ball("ball", {0, 0.5f});
  auto* first = Log(ball);
  auto* second = Log(ball);
  first->onCollision = [](const Collision2D&) { throw std::runtime_error("boom"); };
  Steps(30);
  EXPECT_EQ(second->events.size(), 1u);
  EXPECT_TRUE(LogContains("OnCollisionEnter2D on 'ball' failed: boom"));
}

// ---- a collider made anew --------------------------------------------------------------------------
// A change of trigger flag, layer or body type makes the collider a new one: what it overlaps at that
// moment begins again at the next step (a ball let go inside a hazard is judged as it is now).

struct RemadeCase {
  const char* name;
  bool zoneIsTrigger;  // the ball starts inside a trigger zone, else resting on a solid block
  bool ballTrigger;
  RigidbodyType2D ballType;
  void (*change)(GameObject* ball);
  const char* heard;  // what the zone hears anew after the change, or nullptr for nothing
};

class ColliderRemade : public PhysicsEventsTest, public testing::WithParamInterface<RemadeCase> {};

TEST_P(ColliderRemade, OverlapsBeginAgainOnceAfterTheChange) {
  const RemadeCase& tc = GetParam();
  engine::PhysicsSettings settings = world_.settings();
  settings.gravity = {0, 0};  // nothing moves: only the change can make a pair begin
  world_.SetSettings(settings);
  GameObject* zone = Object("zone", {0, 0});
  if (tc.zoneIsTrigger) {
    Box(zone, {2, 2}, true);
  } else {
    Body(zone, RigidbodyType2D::Dynamic);
    Box(zone, {2, 2});
  }
  GameObject* ball = Object("ball", {0, tc.zoneIsTrigger ? 0.0f : 1.2f});
  Body(ball, tc.ballType);
  Circle(ball, 0.25f, tc.ballTrigger);
  auto* zoneLog = Log(zone);
  Steps(2);
  const std::string first = tc.zoneIsTrigger ? "trigger:ball" : "collision:ball";
  ASSERT_EQ(zoneLog->events, std::vector<std::string>{first});

  tc.change(ball);
  Steps(1);
  std::vector<std::string> expected{first};
  if (tc.heard) expected.push_back(tc.heard);
  EXPECT_EQ(zoneLog->events, expected);
  Steps(3);
  EXPECT_EQ(zoneLog->events, expected) << "one new enter, not one per step";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ColliderRemade,
    testing::Values(
        RemadeCase{"TriggerTurnsSolidInsideATrigger", true, true, RigidbodyType2D::Kinematic,
                   [](GameObject* b) { b->GetComponent<Collider2D>()->SetIsTrigger(false); }, "trigger:ball"},
        RemadeCase{"LayerChangesInsideATrigger", true, true, RigidbodyType2D::Kinematic,
                   [](GameObject* b) { b->layer = 9; }, "trigger:ball"},
        RemadeCase{"BodyTypeChangesInsideATrigger", true, true, RigidbodyType2D::Kinematic,
                   [](GameObject* b) {
                     b->GetComponent<engine::Rigidbody2D>()->SetBodyType(RigidbodyType2D::Dynamic);
                   },
                   "trigger:ball"},
        RemadeCase{"LayerChangesWhileTouching", false, false, RigidbodyType2D::Dynamic,
                   [](GameObject* b) { b->layer = 9; }, "collision:ball"},
        RemadeCase{"BodyTypeChangesWhileTouching", false, false, RigidbodyType2D::Dynamic,
                   [](GameObject* b) {
                     b->GetComponent<engine::Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
                   },
                   "collision:ball"},
        // Writing what is already there changes nothing (a walker's state is set every leg).
        RemadeCase{"SameValuesWrittenAgain", true, true, RigidbodyType2D::Kinematic,
                   [](GameObject* b) {
                     b->layer = b->layer;
                     b->GetComponent<Collider2D>()->SetIsTrigger(true);
                     b->GetComponent<engine::Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
                   },
                   nullptr},
        // The zone's own change counts the same way.
        RemadeCase{"TheTriggerItselfChangesLayer", true, true, RigidbodyType2D::Kinematic,
                   [](GameObject*) { engine::Engine::Current().FindByPath("zone")->layer = 9; },
                   "trigger:ball"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what a trigger can meet ---------------------------------------------------------------------------
// The trigger pass looks only among the shapes the table pairs with some trigger's layer, kept apart
// from Box2D's and refreshed when shapes, layers, enabled bodies, the table or poses change. Each test
// brings a pair together through one such change alone: a pass that missed it would report nothing.

using StringList = std::vector<std::string>;

// Layer 11 pairs with 12 alone and 12 with 11 alone; 13 pairs with neither.
void PairElevenAndTwelveOnly(engine::Project& project) {
  for (int other = 0; other < 32; ++other) {
    project.SetLayersCollide(11, other, other == 12);
    project.SetLayersCollide(12, other, other == 11);
  }
}

struct PairingScene {
  engine::Project* project;
  engine::PhysicsWorld* world;
  GameObject* zone;
  GameObject* solid;
};

struct PairingCase {
  const char* name;
  int zoneLayer;
  int solidLayer;
  void (*meet)(PairingScene&);
  void (*part)(PairingScene&);
};

void UseLayerMatrix(PairingScene& s, bool value) {
  engine::PhysicsSettings settings = s.world->settings();
  settings.triggersUseLayerMatrix = value;
  s.world->SetSettings(settings);
}

class TriggerPairingChanges : public PhysicsEventsTest, public testing::WithParamInterface<PairingCase> {};

TEST_P(TriggerPairingChanges, EnterIsReportedOnceThePairMayMeet) {
  const PairingCase& tc = GetParam();
  PairElevenAndTwelveOnly(engine_->mutableProject());
  // Far off on layer 12, so a trigger on 11 always has a layer in use to pair with: the pass does not
  // skip it, and what it finds depends on the shapes it keeps to look among.
  GameObject* keeper = Object("keeper", {40, 40});
  Box(keeper, {1, 1});
  keeper->layer = 12;
  GameObject* zone = Object("zone", {0, 0});
  Circle(zone, 1, true);
  zone->layer = tc.zoneLayer;
  GameObject* solid = Object("solid", {0.5f, 0});
  Box(solid, {1, 1});
  solid->layer = tc.solidLayer;
  auto* zoneLog = Log(zone);
  auto* solidLog = Log(solid);
  PairingScene scene{&engine_->mutableProject(), &world_, zone, solid};
  Steps(3);
  ASSERT_TRUE(zoneLog->events.empty());

  tc.meet(scene);
  Steps(1);
  EXPECT_EQ(zoneLog->events, StringList{"trigger:solid"});
  EXPECT_EQ(solidLog->events, StringList{"trigger:zone"});
  Steps(3);
  EXPECT_EQ(zoneLog->events.size(), 1u) << "one enter while the pair stays";

  tc.part(scene);
  Steps(1);
  tc.meet(scene);
  Steps(1);
  EXPECT_EQ(zoneLog->events, (StringList{"trigger:solid", "trigger:solid"}));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TriggerPairingChanges,
    testing::Values(
        PairingCase{"ColliderMovesToAPairedLayer", 11, 13, [](PairingScene& s) { s.solid->layer = 12; },
                    [](PairingScene& s) { s.solid->layer = 13; }},
        PairingCase{"TriggerMovesToAPairedLayer", 13, 12, [](PairingScene& s) { s.zone->layer = 11; },
                    [](PairingScene& s) { s.zone->layer = 13; }},
        PairingCase{"TableLetsTheLayersCollide", 11, 13,
                    [](PairingScene& s) { s.project->SetLayersCollide(11, 13, true); },
                    [](PairingScene& s) { s.project->SetLayersCollide(11, 13, false); }},
        PairingCase{"TriggersStopUsingTheTable", 11, 13, [](PairingScene& s) { UseLayerMatrix(s, false); },
                    [](PairingScene& s) { UseLayerMatrix(s, true); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReenableCase {
  const char* name;
  void (*set)(GameObject* body, bool on);
  bool movedInWhileOff;  // else it was inside before, and stayed there
};

class TriggerBodyReenabled : public PhysicsEventsTest, public testing::WithParamInterface<ReenableCase> {};

TEST_P(TriggerBodyReenabled, EnterIsReportedAgainWhenTheBodyComesBackInside) {
  const ReenableCase& tc = GetParam();
  GameObject* zone = Object("zone", {0, 0});
  Box(zone, {2, 2}, true);
  GameObject* body = Object("body", tc.movedInWhileOff ? Vector2{5, 0} : Vector2{0, 0});
  Body(body, RigidbodyType2D::Kinematic);
  Circle(body, 0.25f);
  auto* zoneLog = Log(zone);
  Steps(2);
  StringList expected = tc.movedInWhileOff ? StringList{} : StringList{"trigger:body"};
  ASSERT_EQ(zoneLog->events, expected);

  tc.set(body, false);
  if (tc.movedInWhileOff) body->transform()->SetPosition({0.2f, 0});
  Steps(2);
  EXPECT_EQ(zoneLog->events, expected) << "a body out of the world meets nothing";

  tc.set(body, true);
  Steps(1);
  expected.push_back("trigger:body");
  EXPECT_EQ(zoneLog->events, expected);
  Steps(2);
  EXPECT_EQ(zoneLog->events, expected);
}

void SetObjectActive(GameObject* o, bool on) {
  o->SetActive(on);
}
void SetSimulated(GameObject* o, bool on) {
  o->GetComponent<engine::Rigidbody2D>()->SetSimulated(on);
}
void SetBodyEnabled(GameObject* o, bool on) {
  o->GetComponent<engine::Rigidbody2D>()->SetEnabled(on);
}

INSTANTIATE_TEST_SUITE_P(Switches, TriggerBodyReenabled,
                         testing::Values(ReenableCase{"ObjectReactivatedInPlace", SetObjectActive, false},
                                         ReenableCase{"ObjectReactivatedAfterAMove", SetObjectActive, true},
                                         ReenableCase{"SimulatedAgainInPlace", SetSimulated, false},
                                         ReenableCase{"SimulatedAgainAfterAMove", SetSimulated, true},
                                         ReenableCase{"RigidbodyEnabledAgainInPlace", SetBodyEnabled, false},
                                         ReenableCase{"RigidbodyEnabledAgainAfterAMove", SetBodyEnabled,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Things at rest, moved by a pose write into a trigger far outside where the shapes a trigger can meet
// were when they were last gathered.
struct TeleportCase {
  const char* name;
  enum { Ball, BallsParent, BallsRigidbody, PlainCollider, Zone } what;
  const char* met;  // what the zone meets there
};

class TriggerTeleport : public PhysicsEventsTest, public testing::WithParamInterface<TeleportCase> {};

TEST_P(TriggerTeleport, RestingShapeWrittenIntoATriggerIsReported) {
  const TeleportCase& tc = GetParam();
  // Only layer 12 pairs with the zone's 11, so neither the zone nor the floor is among the shapes
  // the pass keeps, and those it keeps lie along the floor; small pegs make the cells small.
  engine::Project& project = engine_->mutableProject();
  for (int other = 0; other < 32; ++other) project.SetLayersCollide(11, other, other == 12);
  Floor();
  for (int i = 0; i < 20; ++i) {
    GameObject* peg = Object("peg", {-10.0f + static_cast<float>(i), -5});
    Circle(peg, 0.1f);
    peg->layer = 12;
  }
  GameObject* holder = Object("holder", {0, 0});
  GameObject* ball = Object("ball", {0, 0.3f}, holder->transform());
  Body(ball);
  Circle(ball, 0.25f);
  ball->layer = 12;
  GameObject* crate = Object("crate", {3, 0.25f});
  Box(crate, {0.5f, 0.5f});
  crate->layer = 12;
  const Vector2 far{-30, 25};
  GameObject* zone = Object("zone", far);
  Circle(zone, 1, true);
  zone->layer = 11;
  auto* zoneLog = Log(zone);
  Steps(80);
  auto* rb = ball->GetComponent<engine::Rigidbody2D>();
  ASSERT_FALSE(rb->IsAwake());
  ASSERT_TRUE(zoneLog->events.empty());

  switch (tc.what) {
    case TeleportCase::Ball:
      ball->transform()->SetPosition(far);
      break;
    case TeleportCase::BallsParent:
      holder->transform()->SetPosition(far - Vector2{0, ball->transform()->localPosition().y});
      break;
    case TeleportCase::BallsRigidbody:
      rb->SetPosition(far);
      break;
    case TeleportCase::PlainCollider:
      crate->transform()->SetPosition(far);
      break;
    case TeleportCase::Zone:
      zone->transform()->SetPosition(ball->transform()->position() + Vector3{0, 0.3f, 0});
      break;
  }
  Steps(1);
  EXPECT_EQ(zoneLog->events, StringList{std::string("trigger:") + tc.met});
  Steps(2);
  EXPECT_EQ(zoneLog->events.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, TriggerTeleport,
    testing::Values(TeleportCase{"SleepingBall", TeleportCase::Ball, "ball"},
                    TeleportCase{"ParentOfASleepingBall", TeleportCase::BallsParent, "ball"},
                    TeleportCase{"SleepingBallsRigidbody", TeleportCase::BallsRigidbody, "ball"},
                    TeleportCase{"PlainCollider", TeleportCase::PlainCollider, "crate"},
                    TeleportCase{"ZoneOntoASleepingBall", TeleportCase::Zone, "ball"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplaceCase {
  const char* name;
  enum { SolidsCollider, SolidObject, ZonesCollider } what;
  bool onABody;      // the solid has a kinematic body, which keeps living across the change
  bool afterItWent;  // the new one comes once the old one has been freed and a few steps have run
  const char* newName;
};

class TriggerReplacement : public PhysicsEventsTest, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(TriggerReplacement, NewColliderInTheOldOnesPlaceIsReported) {
  const ReplaceCase& tc = GetParam();
  GameObject* zone = Object("zone", {0, 0});
  Circle(zone, 1, true);
  GameObject* solid = Object("solid", {0.5f, 0});
  if (tc.onABody) Body(solid, RigidbodyType2D::Kinematic);
  Box(solid, {1, 1});
  auto* zoneLog = Log(zone);
  Steps(2);
  ASSERT_EQ(zoneLog->events, StringList{"trigger:solid"});

  switch (tc.what) {
    case ReplaceCase::SolidsCollider:
      engine::Destroy(solid->GetComponent<engine::BoxCollider2D>());
      break;
    case ReplaceCase::SolidObject:
      engine::Destroy(solid);
      break;
    case ReplaceCase::ZonesCollider:
      engine::Destroy(zone->GetComponent<engine::CircleCollider2D>());
      break;
  }
  if (tc.afterItWent) Steps(3);
  switch (tc.what) {
    case ReplaceCase::SolidsCollider:
      Circle(solid, 0.5f);
      break;
    case ReplaceCase::SolidObject: {
      GameObject* fresh = Object("fresh", {0.5f, 0});
      if (tc.onABody) Body(fresh, RigidbodyType2D::Kinematic);
      Circle(fresh, 0.5f);
      break;
    }
    case ReplaceCase::ZonesCollider:
      Box(zone, {2, 2}, true);
      break;
  }
  Steps(3);
  EXPECT_EQ(zoneLog->events, (StringList{"trigger:solid", std::string("trigger:") + tc.newName}));
}

INSTANTIATE_TEST_SUITE_P(
    Replacements, TriggerReplacement,
    testing::Values(ReplaceCase{"ColliderAtOnce", ReplaceCase::SolidsCollider, false, false, "solid"},
                    ReplaceCase{"ColliderAfterItWent", ReplaceCase::SolidsCollider, false, true, "solid"},
                    ReplaceCase{"BodysColliderAfterItWent", ReplaceCase::SolidsCollider, true, true, "solid"},
                    ReplaceCase{"ObjectAtOnce", ReplaceCase::SolidObject, false, false, "fresh"},
                    ReplaceCase{"ObjectAfterItWent", ReplaceCase::SolidObject, false, true, "fresh"},
                    ReplaceCase{"BodyObjectAfterItWent", ReplaceCase::SolidObject, true, true, "fresh"},
                    ReplaceCase{"TriggerAfterItWent", ReplaceCase::ZonesCollider, false, true, "solid"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
