/*
 * Drops goo balls beside hand-built structures and checks which joints, lines, neighbour lists and
 * end paths the drop leaves behind. Most tests place structure balls first, then a free ball, set
 * the stock, call HoldAndDrop and read the LineManager on both sides of the new connections. The
 * stock in the game data and the state of the game manager show whether a drop was paid for and
 * whether it ended play. The flick tests replace HoldAndDrop with a real pointer, a camera and a
 * drag anchor, because there the landing spot depends on when a physics step runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "play/structure_fixture.h"

namespace {

using namespace structure_testing;
using goo::GameManager;

class LineManagerTest : public StructureTest {
 protected:
  // Structure balls on a circle of radius 1 around `centre`, all within reach of a ball there.
  std::vector<Point*> Ring(Vector2 centre, int count, const std::string& prefix = "s") {
    std::vector<Point*> out;
    for (int i = 0; i < count; ++i) {
      // Ball 0 sits straight to the right and the rest follow counter-clockwise: a count of 3
      // gives 0, 120 and 240 degrees. A count of 0 never gets here and yields an empty ring.
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
      out.push_back(
          StructureBall(prefix + std::to_string(i), {centre.x + std::cos(a), centre.y + std::sin(a)}));
    }
    return out;
  }
  // Compares pointers, not names, since rings made in different rounds of one test reuse the names
  // s0, s1 and so on.
  static bool Lists(const std::vector<engine::Ref<Point>>& list, const Point* p) {
    return std::any_of(list.begin(), list.end(), [p](const engine::Ref<Point>& r) { return r.Get() == p; });
  }
};

TEST_F(LineManagerTest, AttachesWithAtLeastMinimumJointsInReachAndFallsWithFewer) {
  struct Case {
    int inReach;
    int minimum;
    bool attaches;
  };
  // The pairs sit on both sides of the minimum: 2 of 2 and 3 of 3 attach, 1 of 2 and 2 of 3 do
  // not, and 0 covers a ball with nothing near it.
  for (const Case c :
       {Case{2, 2, true}, Case{1, 2, false}, Case{3, 3, true}, Case{2, 3, false}, Case{0, 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.inReach << " in reach, minimum " << c.minimum);
    // The rounds share one scene, so each needs a place of its own. The closest two are 2 in reach
    // with minimum 2 at x = 110 and 2 in reach with minimum 3 at x = 115, still too far apart to
    // touch each other's balls.
    const Vector2 at{static_cast<float>(10 * c.inReach + c.minimum) * 5, 0};
    std::vector<Point*> structure = Ring(at, c.inReach);
    // Were this ball counted, the round with 1 in reach and minimum 2 would wrongly attach.
    StructureBall("far", {at.x + 1.7f, at.y});  // its edge just out of reach
    Point* ball = FreeBall("ball", at);
    ball->minimumJoints = c.minimum;
    gameData_->totalBlackGoo = 5;

    HoldAndDrop(ball);

    LineManager* lm = ball->lineManager;
    if (c.attaches) {
      ASSERT_EQ(lm->distanceJoint.size(), static_cast<size_t>(c.inReach));
      // Joint i is compared with ring ball i, so this also pins that neighbours are taken in the
      // order Ring created them.
      for (int i = 0; i < c.inReach; ++i) {
        EXPECT_TRUE(lm->distanceJoint[i]->hasJoint());
        EXPECT_EQ(lm->distanceJoint[i]->connectedBody(), structure[i]->rb.Get());
      }
      EXPECT_EQ(gameData_->totalBlackGoo, 4);
      EXPECT_EQ(ball->pointState, ball->afterAttachState);
    } else {
      // A refused drop must leave nothing half made: no joint, no neighbour on either side, and
      // the stock still at 5.
      EXPECT_TRUE(lm->distanceJoint.empty());
      EXPECT_TRUE(lm->allPath.empty());
      EXPECT_EQ(gameData_->totalBlackGoo, 5);
      EXPECT_EQ(ball->rb->bodyType(), engine::RigidbodyType2D::Dynamic);  // it falls
      EXPECT_EQ(ball->pointState, PS::None);
    }
    // The neighbour's own list has to agree with the outcome, because a connection known to one
    // side only would break walking along it.
    for (Point* s : structure) EXPECT_EQ(Lists(s->lineManager->allPath, ball), c.attaches);
  }
}

TEST_F(LineManagerTest, FiveNeighboursAreRecordedOnBothSides) {
  std::vector<Point*> structure = Ring({0, 0}, 5);
  Point* ball = FreeBall("ball", {0, 0});
  // Stands in for the spawner's hint object; a successful attachment has to switch it off.
  GameObject* hint = engine::CreateGameObject("hint");
  spawner_->gostGo = hint;
  spawner_->allGooCopy.push_back(ball);
  HoldAndDrop(ball);

  EXPECT_FALSE(hint->activeSelf());
  EXPECT_TRUE(spawner_->allGooCopy.empty());  // no longer free goo for the eye animation
  LineManager* lm = ball->lineManager;
  ASSERT_EQ(lm->distanceJoint.size(), 5u);
  ASSERT_EQ(lm->lines.size(), 5u);
  ASSERT_EQ(lm->allPath.size(), 5u);
  // The three lists run in step: index i of the joints, the lines and the path neighbours refers
  // to the same ball.
  for (size_t i = 0; i < 5; ++i) {
    Point* n = structure[i];
    Line* line = lm->lines[i];
    SCOPED_TRACE(n->gameObject()->name);
    EXPECT_EQ(lm->allPath[i].Get(), n);
    EXPECT_TRUE(LineShown(line));
    EXPECT_EQ(line->startPos.Get(), ball->transform());
    EXPECT_EQ(line->endPos.Get(), n->transform());
    EXPECT_EQ(line->gameObject()->parent(), ball->gameObject());
    // The dropped ball owns the joint and the line. The older ball only refers to them through its
    // "other" lists, so its own joint list stays empty.
    LineManager* other = n->lineManager;
    ASSERT_EQ(other->allPath.size(), 1u);
    EXPECT_EQ(other->allPath[0].Get(), ball);
    ASSERT_EQ(other->otherDistanceJoint.size(), 1u);
    EXPECT_EQ(other->otherDistanceJoint[0].Get(), lm->distanceJoint[i].Get());
    ASSERT_EQ(other->otherLine.size(), 1u);
    EXPECT_EQ(other->otherLine[0].Get(), line);
    EXPECT_TRUE(other->distanceJoint.empty());
  }
}

TEST_F(LineManagerTest, PreviewFollowsTheHeldBallAndHidesWithTooFewInReach) {
  std::vector<Point*> structure = Ring({0, 0}, 3);
  Point* ball = FreeBall("ball", {0, 0});
  // The hold is set by hand and the watch started directly, so no drop takes place and whatever
  // appears comes from the preview alone.
  ball->pointState = PS::Hold;
  LineManager* lm = ball->lineManager;
  lm->StartCoroutine(lm->DrawNewLine());
  ASSERT_EQ(lm->lines.size(), 3u);  // the pool grows at once, in the watch's first step
  for (size_t i = 0; i < 3; ++i) {
    engine::LineRenderer* r = lm->lines[i]->lineRenderer;
    EXPECT_TRUE(r->enabled());
    // Position 0 of the renderer is the held ball's end and position 1 the neighbour's, which is
    // why the later move is checked on position 0.
    EXPECT_EQ(r->GetPosition(1), structure[i]->transform()->position());
    // Only the drawing is previewed: nothing walkable yet.
    EXPECT_FALSE(lm->lines[i]->edgeCollider2D->enabled());
  }
  ball->transform()->SetPosition({0.2f, 0.1f, 0});
  Frames(1, 0.02);
  EXPECT_EQ(lm->lines[0]->lineRenderer->GetPosition(0), (Vector3{0.2f, 0.1f, 0}));

  // s0 at (1, 0) is 0.9 away, while the other two at x = -0.5 are about 2.55 away. One neighbour
  // is too few, so even the line to s0 must vanish.
  ball->transform()->SetPosition({1.9f, 0, 0});  // only s0 in reach
  Frames(1, 0.02);
  for (Line* line : {lm->lines[0].Get(), lm->lines[1].Get(), lm->lines[2].Get()})
    EXPECT_FALSE(line->lineRenderer->enabled());
  EXPECT_TRUE(lm->distanceJoint.empty());
}

TEST_F(LineManagerTest, ALineUnderTheBallWinsOverEnoughNeighbours) {
  // Left, right and top all lie about 1 from the ball, enough to attach it. Only the line between
  // left and right can be the reason it does not.
  Point* left = StructureBall("left", {-1, 0});
  Point* right = StructureBall("right", {1, 0});
  StructureBall("top", {0, 1});
  left->lineManager->CreateLine(1);
  Line* bridge = left->lineManager->lines[0];
  bridge->startPos = left->transform();
  bridge->endPos = right->transform();
  bridge->LineManager(Line::LineState::Activate);

  // Only 0.05 above the line, which runs along y = 0, so the ball overlaps it when let go.
  Point* ball = FreeBall("ball", {0, 0.05f});
  gameData_->totalBlackGoo = 3;
  HoldAndDrop(ball);

  EXPECT_TRUE(LogContains("AddGooInStructure"));
  EXPECT_TRUE(ball->lineManager->distanceJoint.empty());
  EXPECT_TRUE(ball->lineManager->allPath.empty());
  // Landing on a line is not building, so the stock keeps its 3.
  EXPECT_EQ(gameData_->totalBlackGoo, 3);
  EXPECT_EQ(ball->gameObject()->layer, 9);
  EXPECT_EQ(ball->pointState, PS::None);  // walking along the line towards its end
  EXPECT_EQ(ball->followPath->target.Get(), right->transform());
  // Lines drawn as a preview during the hold must not stay visible once the ball walks off.
  for (const Line* line : ball->lineManager->lines) EXPECT_FALSE(line->lineRenderer->enabled());
}

TEST_F(LineManagerTest, AMovableBallPickedUpAgainIgnoresItsOwnLinesAndItself) {
  StructureBall("left", {-1, 0});
  StructureBall("right", {1, 0});
  // About 1.04 from both balls, so the first drop gives it two joints and two lines that start at
  // its own centre.
  Point* ball = FreeBall("ball", {0, 0.3f});
  HoldAndDrop(ball);
  ASSERT_EQ(ball->lineManager->distanceJoint.size(), 2u);
  Fix(ball);  // a ball the player may move again, on the structure layer like the others
  ball->pointState = PS::MoveableJoint;

  // Its lines start at it and it is itself on the structure layer, yet neither counts.
  HoldAndDrop(ball);
  // This message would mean the ball took one of its own lines for a line to walk on.
  EXPECT_FALSE(LogContains("AddGooInStructure"));
  EXPECT_EQ(ball->lineManager->distanceJoint.size(), 4u);  // the new joints come on top
  // A joint back to the ball's own body would show that the search had counted the ball as its own
  // neighbour.
  for (const auto& j : ball->lineManager->distanceJoint) EXPECT_NE(j->connectedBody(), ball->rb.Get());
}

TEST_F(LineManagerTest, SurplusLinesOfThePoolAreDeactivatedAtADrop) {
  std::vector<Point*> structure = Ring({0, 0}, 3);
  Point* ball = FreeBall("ball", {0, 0});
  LineManager* lm = ball->lineManager;
  lm->CreateLine(5);
  for (const auto& line : lm->lines) {  // as left by an earlier, larger connection
    line->startPos = ball->transform();
    line->endPos = structure[0]->transform();
    line->LineManager(Line::LineState::Activate);
  }
  HoldAndDrop(ball);

  // The pool neither shrinks nor grows; surplus lines stay in it, hidden.
  ASSERT_EQ(lm->lines.size(), 5u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(LineShown(lm->lines[i])) << i;
    EXPECT_EQ(lm->lines[i]->endPos.Get(), structure[i]->transform());
  }
  EXPECT_TRUE(LineHidden(lm->lines[3]));
  EXPECT_TRUE(LineHidden(lm->lines[4]));
  EXPECT_EQ(lm->distanceJoint.size(), 3u);
}

TEST_F(LineManagerTest, AttachingTheLastGooWithoutTheEndPointRequestsGooFinished) {
  // With a stock of 1 the drop leaves 0 and play must end; with 2 it leaves 1 and play goes on.
  for (int stock : {1, 2}) {
    SCOPED_TRACE(stock);
    const Vector2 at{10.0f * static_cast<float>(stock), 0};
    Ring(at, 2, "s" + std::to_string(stock));
    Point* ball = FreeBall("ball", at);
    gameData_->totalBlackGoo = stock;
    // Needed in the second round, since the first one leaves the state at GooFinished.
    gameManager_->gameState = GameManager::GameState::Started;
    HoldAndDrop(ball);
    EXPECT_EQ(gameData_->totalBlackGoo, stock - 1);
    EXPECT_EQ(gameManager_->gameState,
              stock == 1 ? GameManager::GameState::GooFinished : GameManager::GameState::Started);
  }
}

TEST_F(LineManagerTest, JoiningTheEndPointLabelsARingDepthFirst) {
  goo::LevelCounter* counter = MakeCanvasWithCounter();
  Point* end = EndingPoint("end", {0, 3}, true);
  // r0 and r1 are both exactly 1 from the ball at (0, 2), and r2 and r3 about 4, so only the upper
  // pair gets joints.
  Point* r0 = StructureBall("r0", {-0.6f, 1.2f});
  Point* r1 = StructureBall("r1", {0.6f, 1.2f});
  Point* r2 = StructureBall("r2", {-0.6f, -2});
  Point* r3 = StructureBall("r3", {0.6f, -2});
  // The links form the chain r0, r2, r3, r1. r0 and r1 are close together but not linked, so the
  // only way between them avoiding the new ball is the long one.
  Link(r0, r2);
  Link(r2, r3);
  Link(r3, r1);
  Point* ball = FreeBall("ball", {0, 2});
  gameData_->totalBlackGoo = 4;
  HoldAndDrop(ball);

  LineManager* lm = ball->lineManager;
  // Object names carry state here: the ball joined to the end point is renamed, and the balls the
  // walk claims become "Flag".
  EXPECT_EQ(ball->gameObject()->name, "FinishedJoint");
  EXPECT_EQ(lm->endPath.Get(), end->transform());
  EXPECT_TRUE(counter->gameObject()->activeSelf());
  // The walk went r0, r2, r3 and reached r1 from r3: the long way round, although r1 touches the
  // finished joint.
  EXPECT_EQ(r0->lineManager->endPath.Get(), ball->transform());
  EXPECT_EQ(r2->lineManager->endPath.Get(), r0->transform());
  EXPECT_EQ(r3->lineManager->endPath.Get(), r2->transform());
  EXPECT_EQ(r1->lineManager->endPath.Get(), r3->transform());
  for (Point* p : {r0, r1, r2, r3}) EXPECT_EQ(p->gameObject()->name, "Flag");
  // The end point gets a joint and a line of its own, recorded on the ball only.
  ASSERT_EQ(lm->distanceJoint.size(), 3u);
  EXPECT_EQ(lm->distanceJoint[2]->connectedBody(), end->gameObject()->GetComponent<engine::Rigidbody2D>());
  ASSERT_EQ(lm->lines.size(), 3u);
  EXPECT_EQ(lm->lines[2]->endPos.Get(), end->transform());
  EXPECT_TRUE(LineShown(lm->lines[2]));
  // Three joints but two neighbours: the end point is held by a joint, yet is not listed as a ball
  // to walk to.
  EXPECT_EQ(lm->allPath.size(), 2u);
}

TEST_F(LineManagerTest, TheEndPathNeitherClaimsNorPassesANoneFlagBall) {
  // The names are the test's input: the walk is started by hand on the finished ball, without a
  // drop. "behind" can be reached through the gate alone, so it must stay unclaimed as well.
  Point* finished = StructureBall("FinishedJoint", {0, 0});
  Point* gate = StructureBall("NoneFlag", {1, 0});
  Point* behind = StructureBall("behind", {2, 0});
  Point* side = StructureBall("side", {0, 1});
  Link(finished, gate);
  Link(gate, behind);
  Link(finished, side);
  finished->lineManager->CreateEndPath();

  EXPECT_EQ(gate->gameObject()->name, "NoneFlag");
  EXPECT_FALSE(gate->lineManager->endPath);
  EXPECT_EQ(behind->gameObject()->name, "behind");
  EXPECT_FALSE(behind->lineManager->endPath);
  EXPECT_EQ(side->gameObject()->name, "Flag");
  EXPECT_EQ(side->lineManager->endPath.Get(), finished->transform());
}

// The counterpart of the test where the last goo ends play: the stock also goes from 1 to 0, but
// the structure now reaches the end point, so the state must stay Started.
TEST_F(LineManagerTest, JoiningTheEndPointWithTheLastGooDoesNotRequestGooFinished) {
  MakeCanvasWithCounter();
  EndingPoint("end", {0, 1}, true);
  Ring({0, 0}, 2);
  Point* ball = FreeBall("ball", {0, 0});
  gameData_->totalBlackGoo = 1;
  HoldAndDrop(ball);

  EXPECT_EQ(gameData_->totalBlackGoo, 0);
  EXPECT_TRUE(gameData_->isSturctureAttachedToEndPoint);
  EXPECT_EQ(gameManager_->gameState, GameManager::GameState::Started);
}

TEST_F(LineManagerTest, TouchingAnAnchorGroupMakesAllItsPointsStructurePoints) {
  GameObject* group = engine::CreateGameObject("group");
  // Only this point is near the ball, 1 above it. The other two are about 7 away and can change
  // only through the parent they share; "elsewhere" has no such parent and shows that the change
  // stays within the group.
  Point* near = EndingPoint("a0", {0, 1}, false, group->transform());
  Point* far1 = EndingPoint("a1", {5, 5}, false, group->transform());
  Point* far2 = EndingPoint("a2", {-5, 5}, false, group->transform());
  Point* other = EndingPoint("elsewhere", {9, 9}, false);
  Ring({0, 0}, 2);
  Point* ball = FreeBall("ball", {0, 0});
  HoldAndDrop(ball);

  for (Point* p : {near, far1, far2}) EXPECT_EQ(p->gameObject()->layer, 8) << p->gameObject()->name;
  EXPECT_EQ(other->gameObject()->layer, 12);
  EXPECT_EQ(ball->gameObject()->name, "ball");
  // Two ring balls and the touched anchor make three joints, but the anchor is not yet a path
  // neighbour, hence two entries there.
  EXPECT_EQ(ball->lineManager->distanceJoint.size(), 3u);
  EXPECT_EQ(ball->lineManager->allPath.size(), 2u);

  // A later ball now finds the group's points as structure to attach to.
  StructureBall("helper", {5.8f, 5});
  // About 0.9 from both a1 and the helper. Here a1 does count as a path neighbour, because the
  // first drop moved it to layer 8.
  Point* next = FreeBall("next", {5.4f, 4.2f});
  HoldAndDrop(next);
  ASSERT_EQ(next->lineManager->allPath.size(), 2u);
  EXPECT_EQ(next->lineManager->allPath[0].Get(), far1);
}

}  // namespace

namespace {

// The drag as the player makes it: the pointer, the camera it is read through, and the drag anchor
// that chases the held ball from one physics step to the next.
class FlickTest : public LineManagerTest {
 protected:
  void SetUp() override {
    LineManagerTest::SetUp();
    // The level is already running: its own start would replace the anchor below with a clone.
    gameManager_->SetEnabled(false);
    engine::Screen::SetSize(720, 1280);
    // The pointer is one instance shared by the whole run, so it is cleared before use and again
    // in TearDown, where the engine is also detached from it.
    engine::Pointer::Instance().Reset();
    engine_->SetInput(&engine::Pointer::Instance());
    GameObject* cameraObject = engine::CreateGameObject("Main Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->transform()->SetPosition({0, 0, -10});
    camera_ = cameraObject->AddComponent<engine::Camera>();
    gameManager_->mainCamera = camera_;

    anchor_ = engine::CreateGameObject("Dragger");
    auto* body = anchor_->AddComponent<engine::Rigidbody2D>();
    body->SetBodyType(engine::RigidbodyType2D::Kinematic);
    anchor_->AddComponent<engine::CircleCollider2D>()->SetRadius(0.1f);
    auto* dragger = anchor_->AddComponent<goo::Dragger>();
    dragger->rb = body;
    anchor_->SetActive(false);
    gameManager_->dragger = dragger;
  }
  void TearDown() override {
    engine::Pointer::Instance().Reset();
    engine_->SetInput(nullptr);
    LineManagerTest::TearDown();
  }
  // Converts through the camera as it stands now, so the camera has to be in place before the
  // call.
  void MoveTo(Vector2 world) {
    const Vector3 s = camera_->WorldToScreenPoint({world.x, world.y, 0});
    engine::Pointer::Instance().MoveTo({s.x, s.y});
  }
  static Vector2 Planar(const engine::Transform* t) { return {t->position().x, t->position().y}; }

  static constexpr double kStep = 0.02;     // a frame with one physics step
  static constexpr double kNoStep = 0.005;  // a frame too short for one
  engine::Camera* camera_ = nullptr;
  GameObject* anchor_ = nullptr;
};

// The ball is let go where the anchor is, and joins (or falls) by what is in reach there, never by
// what was under the finger a whole flick away.
TEST_F(FlickTest, AFlickedBallJoinsWhereItLands) {
  struct Case {
    const char* name;
    bool structureAtLanding;
    bool stepBeforeRelease;  // the anchor catches up with the finger before the release
    bool joinsLanding;
    bool joinsFinger;
  };
  const Case cases[] = {
      {"released without a step, structure where it lands", true, false, true, false},
      {"released without a step, nothing where it lands", false, false, false, false},
      {"the anchor caught up: it lands under the finger", true, true, false, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rounds lie 20 units apart vertically, out of reach of the balls left by earlier ones.
    const Vector2 from{0, 20.0f * static_cast<float>(run++)};
    const Vector2 to{from.x + 4.5f, from.y};
    std::vector<Point*> landing;
    // Both are exactly 1 from the start and at least 3.9 from the finger's end, so the ball can
    // join one pair or the other, never a mix.
    if (c.structureAtLanding)
      landing = {StructureBall("landing0", {from.x - 0.6f, from.y + 0.8f}),
                 StructureBall("landing1", {from.x + 0.6f, from.y + 0.8f})};
    const std::vector<Point*> finger = {StructureBall("finger0", {to.x - 0.6f, to.y}),
                                        StructureBall("finger1", {to.x + 0.6f, to.y})};
    Point* ball = FreeBall("ball", from);
    gameData_->totalBlackGoo = 5;
    // Centred halfway along the 4.5 unit flick, which keeps start and end equally far from the
    // middle of the view.
    camera_->transform()->SetPosition({from.x + 2.25f, from.y, -10});

    MoveTo(from);
    Frames(1, kStep);
    ball->pointMovement->OnBallPressed();
    Frames(1, kStep);
    MoveTo(to);  // the flick: the finger crosses 4.5 units in one frame
    Frames(1, kStep);
    // The ball is drawn under the finger at once while the anchor may still lag behind; that gap
    // is what the release has to resolve.
    ASSERT_NEAR(Vector2::Distance(Planar(ball->transform()), to), 0, 1e-3);
    ASSERT_FALSE(ball->pointMovement->isInGhostState);
    if (c.stepBeforeRelease) Frames(1, kStep);
    // Read before the release, and the frame after it is too short for a physics step, so the
    // anchor cannot move on before the comparison.
    const Vector2 anchorAt = Planar(anchor_->transform());
    ball->pointMovement->OnBallReleased();
    Frames(1, kNoStep);

    EXPECT_EQ(Planar(ball->transform()), anchorAt);
    LineManager* lm = ball->lineManager;
    const bool joins = c.joinsLanding || c.joinsFinger;
    EXPECT_EQ(lm->allPath.size(), joins ? 2u : 0u);
    EXPECT_EQ(lm->distanceJoint.size(), joins ? 2u : 0u);
    for (Point* p : landing) EXPECT_EQ(Lists(p->lineManager->allPath, ball), c.joinsLanding) << "landing";
    for (Point* p : finger) EXPECT_EQ(Lists(p->lineManager->allPath, ball), c.joinsFinger) << "finger";
    EXPECT_EQ(gameData_->totalBlackGoo, joins ? 4 : 5) << "a drop costs a goo only when it joins";
    if (!joins) {
      EXPECT_EQ(ball->rb->bodyType(), engine::RigidbodyType2D::Dynamic) << "it falls";
      for (const Line* line : lm->lines) EXPECT_FALSE(line->lineRenderer->enabled()) << "no preview is left";
    }
    // A joint measured from the finger instead of the landing spot would be about 4 units long and
    // fail here.
    for (const auto& joint : lm->distanceJoint)
      EXPECT_LT(joint->distance(), lm->lineRange + 0.5f) << "no rod longer than the reach";
  }
}

}  // namespace
