#include <gtest/gtest.h>

#include <string>

#include "play/walk_fixture.h"

namespace {

using namespace walk_testing;
using engine::RigidbodyType2D;

class FollowPathTest : public WalkTest {};

// The leg runs on game time from the share of the line the ball already stands at.
TEST_F(FollowPathTest, BallLatchedAQuarterAlongFinishesInTheRemainingThreeQuarters) {
  // The line is 4 long and the ball stands at x = 1, a quarter along. Of the 8 s leg 2 s count as
  // walked, which leaves 6 s or 48 frames.
  LineManager* a = Node("A", {0, 0});
  LineManager* b = Node("B", {4, 0});
  goo::Line* line = LineBetween(a, b);
  FollowPath* walker = Walker("Goo", {1, 0}, 8);

  walker->SetStartPoint(line);
  EXPECT_EQ(walker->startPoint.Get(), a->transform());
  EXPECT_EQ(walker->target.Get(), b->transform());

  Frames(24);  // 3 s of the 6 s left
  // 2 s credited plus 3 s walked are 5/8 of the leg, so x = 2.5. A walker that began again from
  // the start node would be at 1.5.
  EXPECT_NEAR(Pos(walker).x, 4 * (2.0f + 3.0f) / 8, 1e-4);
  // 24 + 23 = 47 frames, one short of the 48 needed. Checking both sides of the last frame pins
  // the end of the leg to that frame.
  Frames(23);
  EXPECT_TRUE(walker->inMovement);
  EXPECT_EQ(walker->target.Get(), b->transform()) << "still walking a frame before the end";
  Frames(1);
  EXPECT_NEAR(Pos(walker).x, 4, 1e-4);
  EXPECT_FALSE(walker->inMovement);
  EXPECT_FALSE(walker->target) << "the leg has ended and the search has begun";
}

TEST_F(FollowPathTest, LineWithAMissingEndIsRefusedWithALogLine) {
  LineManager* a = Node("A", {0, 0});
  LineManager* b = Node("B", {4, 0});
  goo::Line* line = LineBetween(a, b);
  // The start is intact and only the far end is missing. The log line names both ends, so it shows
  // which one is at fault.
  line->endPos = nullptr;
  FollowPath* walker = Walker("Goo", {1, 0}, 8);

  walker->SetStartPoint(line);
  Frames(4);
  EXPECT_TRUE(LogContains("missing point >> start point: A endPos: null"));
  EXPECT_FALSE(walker->target);
  // The ball has not moved in four frames, so a refused line leaves no half-started leg behind.
  EXPECT_NEAR(Pos(walker).x, 1, 1e-5);
}

struct SpeedUpCase {
  int framesBefore;  // frames of an 8 s leg walked before the speed-up
  int framesToEnd;   // frames after it until the walker stands on its target
};

class FollowPathSpeedUpTest : public FollowPathTest, public ::testing::WithParamInterface<SpeedUpCase> {};

// The spawner's speed-up lowers completeTime under a running leg; the leg reads it every frame.
TEST_P(FollowPathSpeedUpTest, LegUnderWayTakesTheNewTimeAtItsNextFrame) {
  const SpeedUpCase c = GetParam();
  LineManager* a = Node("A", {0, 0});
  LineManager* b = Node("B", {4, 0});
  FollowPath* walker = Walker("Goo", {0, 0}, 8);
  // This spawner has no templates or anchors. It is here only for its allGoo list, which
  // IncreaseGooSpeed goes through.
  GameObject* spawnerObject = engine::CreateGameObject("Spawner");
  auto* spawner = spawnerObject->AddComponent<goo::CreatePoint>();
  spawner->allGoo.push_back(walker->point);
  walker->startPoint = a->transform();
  walker->target = b->transform();
  // Init starts the leg from the two ends already stored, so startPoint and target must be set
  // before the call.
  walker->Init();

  Frames(c.framesBefore);
  spawner->IncreaseGooSpeed();
  EXPECT_FLOAT_EQ(walker->completeTime, 1);
  // For the 24-frame case this is zero frames, so the checks below show that the speed-up itself
  // does not move the ball. The landing happens in the next frame, as 3 s are already past the new
  // 1 s.
  Frames(c.framesToEnd - 1);
  EXPECT_TRUE(walker->target) << "not there yet";
  EXPECT_LT(Pos(walker).x, 4);
  Frames(1);
  EXPECT_FALSE(walker->target);
  EXPECT_NEAR(Pos(walker).x, 4, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Legs, FollowPathSpeedUpTest,
                         ::testing::Values(SpeedUpCase{24, 1},   // 3 s in: lands at once
                                           SpeedUpCase{4, 4}));  // 0.5 s in: 0.5 s more

// A chain Start -> "Flag" -> "FinishedJoint" -> end point, walked from Start.
class FollowPathEndPathTest : public FollowPathTest {
 protected:
  // Prepares the chain, the goo count and the counter, but no walker. Each test calls it first and
  // then adds its own.
  void Build() {
    start_ = Node("Start", {-2, 0});
    flag_ = Node("Flag", {0, 0});
    finished_ = Node("FinishedJoint", {2, 0});
    // The end point is a bare object without a LineManager and is not linked to the last node. It
    // can be reached only through endPath. Its layer is set while it is inactive, so it is already
    // right when the object comes alive.
    GameObject* end = Inactive("EndPoint", {4, 0});
    end->layer = LayerOf("EndingPoint");
    end->SetActive(true);
    end_ = end->transform();
    Link(start_, flag_);
    Link(flag_, finished_);
    // endPath gives a node its onward way to the finish. Flag is also linked back to Start, so
    // without it the walker could turn round instead of going on.
    flag_->endPath = finished_->transform();
    finished_->endPath = end_;
    data_ = Data();
    data_->totalBlackGoo = 5;
    counter_ = Counter();
  }
  LineManager* start_ = nullptr;
  LineManager* flag_ = nullptr;
  LineManager* finished_ = nullptr;
  engine::Transform* end_ = nullptr;
  goo::GameData* data_ = nullptr;
  goo::LevelCounter* counter_ = nullptr;
};

TEST_F(FollowPathEndPathTest, WalkerFollowsTheEndPathIsCountedOnceAndCrossesWithItsColliderOff) {
  Build();
  FollowPath* walker = Walker("Goo", {-2, 0}, 1);
  walker->startPoint = start_->transform();
  walker->target = flag_->transform();
  walker->Init();

  // 80 frames are 10 s. The long stand at the end would show a count that rises on every frame.
  Frames(80);  // three legs of 1 s and the searches between them, then 7 s standing at the end
  EXPECT_NEAR(Pos(walker).x, 4, 1e-4);
  EXPECT_NEAR(Pos(walker).y, 0, 1e-4);
  // The end point has no LineManager, so reaching it leaves the last real node in this field.
  EXPECT_EQ(walker->lineManager.Get(), finished_) << "the last node found was the finished joint";
  EXPECT_EQ(data_->totalReachedGoo, 1) << "counted once, not once per frame";
  EXPECT_EQ(counter_->reachedGoo->text, "1");
  EXPECT_FALSE(walker->point->collider_->enabled());
  EXPECT_FALSE(data_->isQueenSave);
}

// A walker whose last leg broke (a swinging pipe pulled away) falls, is taken up again and walks
// back to the exit: it is still one ball, so the rescued count, which becomes the stock, stays one.
TEST_F(FollowPathEndPathTest, AWalkerThatReachesTheExitTwiceIsCountedOnce) {
  Build();
  FollowPath* walker = Walker("Goo", {-2, 0}, 1);
  for (int walk = 0; walk < 2; ++walk) {
    walker->point->collider_->SetEnabled(true);
    walker->transform()->SetPosition({-2, 0, 0});
    walker->startPoint = start_->transform();
    walker->target = flag_->transform();
    walker->Init();
    Frames(80);
    ASSERT_NEAR(Pos(walker).x, 4, 1e-4) << "walk " << walk;
  }
  EXPECT_EQ(data_->totalReachedGoo, 1);
  EXPECT_EQ(counter_->reachedGoo->text, "1");
}

TEST_F(FollowPathEndPathTest, QueenArrivingAtTheFinishedJointIsSavedNotCounted) {
  Build();
  // A free ball's layer: her own start node must not read as broken off.
  FollowPath* queen = Walker("Queen", {-2, 0}, 1, /*queen=*/true);
  queen->gameObject()->layer = LayerOf("FreePoint");
  // Only the target is given. Her Start fills in the missing start point with her own transform,
  // which makes her own object the start node of the leg and her own layer part of the broken-leg
  // check.
  queen->target = flag_->transform();

  Frames(1);  // her Start begins the first leg
  EXPECT_EQ(queen->startPoint.Get(), queen->transform());
  EXPECT_EQ(queen->rb->bodyType(), RigidbodyType2D::Kinematic);
  Frames(80);
  EXPECT_NEAR(Pos(queen).x, 4, 1e-4);
  EXPECT_TRUE(data_->isQueenSave);
  EXPECT_EQ(data_->totalReachedGoo, 0);
  EXPECT_EQ(counter_->remainingGoo, 0) << "the counter never heard of her";
  // A counted ball crosses with its collider off, but the queen keeps hers on. This and the
  // untouched count show that her arrival takes a separate branch.
  EXPECT_TRUE(queen->point->collider_->enabled());
}

// A piece of the structure breaks away under a leg: the node takes the released layer.
class FollowPathBrokenLegTest : public FollowPathTest, public ::testing::WithParamInterface<bool> {};

// Runs once for each end of the leg, since losing either node has to end the walk. False breaks
// the start node, true the target.
TEST_P(FollowPathBrokenLegTest, WalkerDropsAndStopsWhenANodeOfItsLegIsBrokenOff) {
  const bool breakTarget = GetParam();
  LineManager* a = Node("A", {0, 0});
  LineManager* b = Node("B", {4, 0});
  FollowPath* walker = Walker("Goo", {0, 0}, 8);
  walker->startPoint = a->transform();
  walker->target = b->transform();
  walker->Init();
  // One second of an 8 s leg over 4 units puts the ball at x = 0.5, well away from both nodes, so
  // a jump to either end would show.
  Frames(8);
  const float x = Pos(walker).x;

  (breakTarget ? b : a)->gameObject()->layer = LayerOf("FreePoint");
  Frames(1);
  EXPECT_NEAR(Pos(walker).x, x, 1e-4) << "not placed along the broken leg";
  EXPECT_TRUE(walker->inMovement) << "kept set until the player picks the ball up";
  EXPECT_EQ(walker->target.Get(), b->transform()) << "the walk ended without a search";
  // Released configuration of the ball (its own component): a dynamic body.
  EXPECT_EQ(walker->point->rb->bodyType(), RigidbodyType2D::Dynamic);
  EXPECT_EQ(walker->point->pointState, Point::PointState::None);
}

INSTANTIATE_TEST_SUITE_P(Nodes, FollowPathBrokenLegTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Target" : "Start"; });

TEST_F(FollowPathTest, QueenFallsUnderGravityAndTheLevelFailsWhenHerLegBreaks) {
  // The game is put in Started first, so the LevelFailed read at the end must come from the break.
  GameManager* gm = Manager(GameManager::GameState::Started);
  LineManager* a = Node("A", {0, 0});
  LineManager* b = Node("B", {4, 0});
  Link(a, b);
  FollowPath* queen = Walker("Queen", {0, 0}, 8, /*queen=*/true);
  queen->target = b->transform();
  Frames(4);
  b->gameObject()->layer = LayerOf("FreePoint");
  Frames(1);

  // Her body is fetched again after the break and checked for null with ASSERT, because the lines
  // below read through it.
  engine::Rigidbody2D* rb = queen->rb.Get();
  ASSERT_TRUE(rb);
  EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Dynamic);
  EXPECT_FLOAT_EQ(rb->gravityScale(), 1);
  EXPECT_FLOAT_EQ(rb->mass(), 0.02f);
  EXPECT_FALSE(queen->point->collider_->isTrigger());
  EXPECT_EQ(gm->gameState, GameManager::GameState::LevelFailed);
  const float y = Pos(queen).y;
  // Half a second of falling. The bound of 0.1 asks only for clear downward movement and does not
  // depend on the exact distance.
  Frames(4);
  EXPECT_LT(Pos(queen).y, y - 0.1f) << "she falls";
}

// The contact rule, called as the physics step would call it, with a line 0.4 below the ball.
struct ContactCase {
  // Used as the test's name suffix, which GoogleTest limits to letters, digits and underscores, so
  // it must not contain spaces.
  const char* label;
  bool inMovement;
  const char* otherLayer;
  Point::PointState state;
  float lineDistance;
  bool latches;
};

class FollowPathContactTest : public FollowPathTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(FollowPathContactTest, FreeBallLatchesOnlyInStateNoneOntoALineInReach) {
  const ContactCase c = GetParam();
  LineManager* a = Node("A", {0, 0});
  LineManager* b = Node("B", {4, 0});
  LineBetween(a, b);
  FollowPath* walker = Walker("Goo", {1, c.lineDistance}, 8);
  walker->point->pointState = c.state;
  walker->inMovement = c.inMovement;
  // The layer decides whether the touched object counts as structure. It is set before the object
  // is switched on, and the object stands apart from the ball so that the hand-made hit is the
  // contact under test.
  GameObject* other = Inactive("Other", {1, 1});
  other->layer = LayerOf(c.otherLayer);
  other->SetActive(true);

  // Only the object and its transform are filled in; the other fields of the collision keep their
  // defaults.
  engine::Collision2D hit;
  hit.gameObject = other;
  hit.transform = other->transform();
  walker->OnCollisionEnter2D(hit);
  if (c.latches) {
    EXPECT_EQ(walker->target.Get(), b->transform());
    // The ball at x = 1 is nearer to A, yet the direction comes from the line's own order: A is
    // the start and B the target.
    EXPECT_EQ(walker->startPoint.Get(), a->transform());
  } else {
    EXPECT_FALSE(walker->target);
  }
}

// The first row latches, and each later row changes exactly one condition of it. A failing row
// therefore points to the single check that let the ball through.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowPathContactTest,
    ::testing::Values(ContactCase{"Latches", false, "Point", Point::PointState::None, 0.4f, true},
                      ContactCase{"WalkingIgnores", true, "Point", Point::PointState::None, 0.4f, false},
                      ContactCase{"OtherNotStructure", false, "FreePoint", Point::PointState::None, 0.4f,
                                  false},
                      ContactCase{"HeldIgnores", false, "Point", Point::PointState::Hold, 0.4f, false},
                      ContactCase{"LineOutOfReach", false, "Point", Point::PointState::None, 0.7f, false}),
    [](const auto& info) { return std::string(info.param.label); });

// The same rule through a real contact: a ball falling onto a structure ball.
TEST_F(FollowPathTest, FallingBallLandsOnTheStructureAndWalksTheLineUnderIt) {
  LineManager* a = Node("A", {0, 0});
  LineManager* b = Node("B", {4, 0});
  LineBetween(a, b);
  FollowPath* walker = Walker("Goo", {0.3f, 1.5f}, 8);
  engine::Rigidbody2D* rb = walker->point->rb.Get();
  // The ball has to be dynamic to fall and solid to collide, because a trigger passes through and
  // raises no collision event.
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  rb->SetGravityScale(1);
  walker->point->collider_->SetIsTrigger(false);

  // Short 0.02 s steps keep the fall fine enough for a real contact. The loop stops as soon as the
  // ball has a target and gives up after 60 steps, 1.2 s, so a missed contact fails the check
  // below instead of hanging.
  for (int i = 0; i < 60 && !walker->target; ++i) Frames(1, 0.02);
  EXPECT_EQ(walker->target.Get(), b->transform());
  // One second into the walk the height must be that of the line, which shows that the ball was
  // taken off its fall and placed on the leg.
  Frames(8);
  EXPECT_TRUE(walker->inMovement);
  EXPECT_NEAR(Pos(walker).y, 0, 1e-4) << "walking along the line";
}

}  // namespace
