/*
 * Checks how a ball's state drives its physics: PointStateManager is called with a state, and the
 * test then reads back the layer, collider, body, eyes and the state the ball ends in.
 * PointStateTest supplies a snapshot of those settings and a scrambler that moves them away from
 * the expected values first, so an untouched setting can be told from one that was written.
 * DisableGooTest adds a level manager and a spawner on top, to check how a ball leaves play. The
 * GameManager's attachment count and the GameData's stock are shared by the balls of a test, so
 * the order of attaching matters.
 */
#include <gtest/gtest.h>

#include <optional>

#include "play/ball_fixture.h"

namespace {

using namespace ball_testing;

class PointStateTest : public BallTest {
 protected:
  // Everything a configuration may touch, read back from the engine's objects.
  struct Physics {
    int layer;
    bool trigger;
    bool colliderEnabled;
    RigidbodyType2D bodyType;
    Vector2 velocity;
    float mass;
    bool eyes;
    bool freezeRotation;
    // Memberwise and exact, floats included, which suits a before-and-after check where nothing
    // may have been written.
    bool operator==(const Physics&) const = default;
  };
  static Physics Read(const Point* p) {
    return {p->gameObject()->layer, p->collider_->isTrigger(), p->collider_->enabled(),
            p->rb->bodyType(),      p->rb->velocity(),         p->rb->mass(),
            p->eyes->activeSelf(),  p->rb->freezeRotation()};
  }
  // The opposite of every configuration: default layer, solid disabled collider, a moving heavy
  // dynamic body with free rotation and eyes in the given state.
  static void Scramble(Point* p, bool eyes) {
    p->gameObject()->layer = 0;
    p->collider_->SetIsTrigger(false);
    p->collider_->SetEnabled(false);
    p->rb->SetBodyType(RigidbodyType2D::Dynamic);
    p->rb->SetVelocity({3, 4});
    p->rb->SetMass(5);
    p->rb->SetFreezeRotation(false);
    p->eyes->SetActive(eyes);
  }
};

TEST_F(PointStateTest, EachConfigurationSetsItsPhysicsAndEndState) {
  // Two balls count as attached already, so the FixedJoint case is the third and weighs 0.1 * 3 =
  // 0.3. The other cases leave the count alone.
  gameManager_->totalAttachedGoo = 2;
  struct Case {
    PS state;
    std::optional<int> layer;  // empty: left as it was
    bool trigger;
    bool colliderEnabled;
    RigidbodyType2D bodyType;
    float mass;
    bool eyes;
    bool freezeRotation;
    bool stopped;  // velocity set to zero
    // Differs from the requested state for Released, which passes straight on to None.
    PS endState;
  };
  // Eyes start the opposite of what a configuration that sets them wants, and open for those that
  // leave them alone; the mass 5 and the disabled collider show which steps do not touch them.
  const Case cases[] = {
      {PS::None, 9, true, true, RigidbodyType2D::Kinematic, 5, true, false, true, PS::None},
      {PS::Hold, std::nullopt, true, false, RigidbodyType2D::Kinematic, 5, true, false, true, PS::Hold},
      {PS::Released, 9, false, false, RigidbodyType2D::Dynamic, 0.2f, true, false, true, PS::None},
      {PS::FixedJoint, 8, false, false, RigidbodyType2D::Dynamic, 0.3f, false, true, false, PS::FixedJoint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(c.state));
    // Made in Fixed, a state that only stores its value, so no configuration has run on the ball
    // before the one under test.
    Point* p = MakeBall("ball" + std::to_string(static_cast<int>(c.state)), {0, 0}, PS::Fixed);
    const bool eyesSetHere = c.state == PS::Released || c.state == PS::FixedJoint;
    Scramble(p, eyesSetHere ? !c.eyes : true);
    p->PointStateManager(c.state);
    const Physics got = Read(p);
    // An empty layer falls back to 0, the value Scramble wrote, so the Hold case proves that the
    // layer is left alone.
    EXPECT_EQ(got.layer, c.layer.value_or(0));
    EXPECT_EQ(got.trigger, c.trigger);
    EXPECT_EQ(got.colliderEnabled, c.colliderEnabled);
    EXPECT_EQ(got.bodyType, c.bodyType);
    EXPECT_EQ(got.velocity, (c.stopped ? Vector2{0, 0} : Vector2{3, 4}));
    EXPECT_FLOAT_EQ(got.mass, c.mass);
    EXPECT_EQ(got.eyes, c.eyes);
    EXPECT_EQ(got.freezeRotation, c.freezeRotation);
    EXPECT_EQ(p->pointState, c.endState);
  }
}

TEST_F(PointStateTest, FreeFixedAndMoveableJointStoreTheValueOnly) {
  for (PS state : {PS::Free, PS::Fixed, PS::MoveableJoint}) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(state));
    Point* p = MakeBall("ball", {0, 0}, PS::Fixed);
    Scramble(p, false);
    const Physics before = Read(p);
    p->PointStateManager(state);
    EXPECT_EQ(Read(p), before);
    EXPECT_EQ(p->pointState, state);
  }
  // Storing MoveableJoint directly is not an attachment; going through FixedJoint is what raises
  // the count.
  EXPECT_EQ(gameManager_->totalAttachedGoo, 0);
}

TEST_F(PointStateTest, AttachedBallsWeighByAttachmentOrderAndTakeTheirAfterAttachState) {
  for (int i = 1; i <= 10; ++i) {
    Point* p = MakeBall("ball" + std::to_string(i), {static_cast<float>(i), 0});
    // Odd balls stay in FixedJoint and even ones end in MoveableJoint, though each is asked for
    // FixedJoint. The weight depends on the order alone: ball 4 finds a count of 3 and gets 0.4.
    p->afterAttachState = i % 2 ? PS::FixedJoint : PS::MoveableJoint;
    p->PointStateManager(PS::FixedJoint);
    EXPECT_FLOAT_EQ(p->rb->mass(), 0.1f * static_cast<float>(i)) << "ball " << i;
    EXPECT_EQ(p->pointState, p->afterAttachState);
  }
  EXPECT_EQ(gameManager_->totalAttachedGoo, 10);

  // Breaking away never lowers the count: the next one is heavier still.
  Point* eleventh = MakeBall("eleventh", {20, 0});
  eleventh->PointStateManager(PS::FixedJoint);
  EXPECT_FLOAT_EQ(eleventh->rb->mass(), 1.1f);
}

TEST_F(PointStateTest, AttachingWithoutAGameManagerStillFixesTheBall) {
  goo::GameManager::GM = nullptr;
  Point* p = MakeBall("ball", {0, 0});
  p->PointStateManager(PS::FixedJoint);
  EXPECT_EQ(p->pointState, PS::FixedJoint);
  EXPECT_EQ(p->rb->bodyType(), RigidbodyType2D::Dynamic);
  // With no count to read, the ball weighs as much as a first one.
  EXPECT_FLOAT_EQ(p->rb->mass(), 0.1f);
  EXPECT_TRUE(LogContains("no GameManager"));
}

TEST_F(PointStateTest, ActivationAppliesTheHeldStateAndBadLayerNamesAreReported) {
  Point* p = MakeBall("ball", {0, 0}, PS::Released);
  // Released falls through to a dynamic body in state None as soon as the ball shows.
  EXPECT_EQ(p->pointState, PS::None);
  EXPECT_EQ(p->rb->bodyType(), RigidbodyType2D::Dynamic);
  EXPECT_EQ(p->gameObject()->layer, 9);

  p->gameObject()->SetActive(false);
  p->layerMask_OnReleased = "NoSuchLayer";
  // The ball is in None by now, whose configuration makes the body kinematic. Starting from
  // dynamic shows that showing the ball again really applied it, past the bad layer name.
  p->rb->SetBodyType(RigidbodyType2D::Dynamic);
  p->gameObject()->SetActive(true);
  EXPECT_EQ(p->rb->bodyType(), RigidbodyType2D::Kinematic);  // the rest of the configuration still runs
  // Still the layer from the first activation, as an unknown name leaves the old one in place.
  EXPECT_EQ(p->gameObject()->layer, 9);
  EXPECT_TRUE(LogContains("unknown layer \"NoSuchLayer\""));
}

TEST_F(PointStateTest, HoldStartsTheReleaseWatchThatJudgesTheDrop) {
  Point* p = MakeBall("ball", {0, 0}, PS::None, /*withLineManager=*/true);
  p->PointStateManager(PS::Hold);
  Step();
  EXPECT_EQ(p->pointState, PS::Hold);
  // Written to the field, not passed to PointStateManager, so nothing happens until the watch
  // started by Hold notices it in the next step. The dynamic body and solid collider below are the
  // marks of the Released configuration; None applied directly would give a kinematic body and a
  // trigger.
  p->pointState = PS::Released;  // let go: no structure in reach, so the ball falls
  Step();
  EXPECT_EQ(p->pointState, PS::None);
  EXPECT_EQ(p->rb->bodyType(), RigidbodyType2D::Dynamic);
  EXPECT_FALSE(p->collider_->isTrigger());
}

class DisableGooTest : public PointStateTest {
 protected:
  void SetUp() override {
    PointStateTest::SetUp();
    GameObject* level = engine::CreateGameObject("LevelManager");
    // Switched off before the components are added, so both are attached to an inactive object and
    // only hold the references and the ball list used here.
    level->SetActive(false);
    levelManager_ = level->AddComponent<goo::LevelManager>();
    spawner_ = level->AddComponent<goo::CreatePoint>();
    levelManager_->createPoint = spawner_;
    gameManager_->levelManager = levelManager_;
  }
  goo::LevelManager* levelManager_ = nullptr;
  goo::CreatePoint* spawner_ = nullptr;
};

TEST_F(DisableGooTest, OnlyAFreeBallLeavesPlayAndTheStockNeverGoesBelowZero) {
  struct Case {
    PS state;
    int stockBefore;
    bool disabled;
    int stockAfter;
  };
  const Case cases[] = {
      {PS::None, 3, true, 2},      {PS::None, 0, true, 0},        {PS::Hold, 3, false, 3},
      {PS::Released, 3, false, 3}, {PS::FixedJoint, 3, false, 3}, {PS::MoveableJoint, 3, false, 3},
      {PS::Free, 3, false, 3},     {PS::Fixed, 3, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(c.state) << ", stock " << c.stockBefore);
    Point* p = MakeBall("ball", {0, 0}, PS::Fixed);
    // Set directly so that no configuration runs and DisableGoo meets exactly this state.
    p->pointState = c.state;
    Point* other = MakeBall("other", {2, 0});
    // Listed twice on purpose: leaving play must remove both entries, so the size goes from 3 to 1
    // and the other ball comes first. A refused call keeps all three.
    spawner_->allGooCopy = {p, other, p};
    gameData_->totalBlackGoo = c.stockBefore;

    p->DisableGoo();
    EXPECT_EQ(p->gameObject()->activeSelf(), !c.disabled);
    EXPECT_EQ(gameData_->totalBlackGoo, c.stockAfter);
    EXPECT_EQ(spawner_->allGooCopy.size(), c.disabled ? 1u : 3u);
    EXPECT_EQ(spawner_->allGooCopy.front().Get(), c.disabled ? other : p);
  }
}

TEST_F(DisableGooTest, MissingManagersAreSkipped) {
  Point* p = MakeBall("ball", {0, 0});
  goo::GameManager::GM = nullptr;
  goo::GameData::GD = nullptr;
  p->DisableGoo();
  // The ball is still switched off when there is neither a stock to lower nor a manager to ask.
  EXPECT_FALSE(p->gameObject()->activeSelf());
  EXPECT_TRUE(LogContains("no GameData"));
}

}  // namespace
