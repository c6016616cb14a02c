#include <gtest/gtest.h>

#include <algorithm>

#include "play/structure_fixture.h"

namespace {

using namespace structure_testing;
using goo::GameManager;

// A ball the player may pick up again, built into a structure of two balls.
class MovableBallTest : public StructureTest {
 protected:
  void SetUp() override {
    StructureTest::SetUp();
    left = StructureBall("left", {-1, 0});
    right = StructureBall("right", {1, 0});
    // Held in place as the anchored part of a level's structure is, so the held ball cannot drag them.
    for (Point* p : {left, right}) p->rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
    ball = FreeBall("ball", {0, 0.3f});
    ball->afterAttachState = PS::MoveableJoint;
    gameData_->totalBlackGoo = 3;
    attachedBefore = gameManager_->totalAttachedGoo;
  }

  // Picks the ball up as the player does, carries it to `at` and lets it go there.
  void PickUpAndDrop(Vector2 at) {
    ball->PointStateManager(PS::Hold);
    ball->transform()->SetPosition({at.x, at.y, 0});
    Frames(1, 0.02);
    ball->pointState = PS::Released;
    Frames(1, 0.02);
  }

  static bool Lists(const std::vector<engine::Ref<Point>>& list, const Point* p) {
    return std::any_of(list.begin(), list.end(), [p](const engine::Ref<Point>& r) { return r.Get() == p; });
  }
  bool Joined(const Point* n) const {
    const LineManager* lm = n->lineManager;
    auto toBall = [this](const engine::Ref<engine::DistanceJoint2D>& j) {
      return j && j->connectedBody() == ball->rb.Get();
    };
    return Lists(lm->allPath, ball) || !lm->otherDistanceJoint.empty() || !lm->otherLine.empty() ||
           std::any_of(lm->distanceJoint.begin(), lm->distanceJoint.end(), toBall);
  }

  Point* left = nullptr;
  Point* right = nullptr;
  Point* ball = nullptr;
  int attachedBefore = 0;
};

TEST_F(MovableBallTest, PutDownOutOfReachItLeavesTheStructureOnBothSides) {
  HoldAndDrop(ball);
  ASSERT_EQ(ball->pointState, PS::MoveableJoint);
  ASSERT_TRUE(Joined(left) && Joined(right));
  // A neighbour that reached it later: a joint on the neighbour's own body.
  Link(left, ball);
  left->lineManager->CreateDistanceJoint(ball->transform());
  ball->lineManager->otherDistanceJoint.push_back(left->lineManager->distanceJoint.back());

  PickUpAndDrop({10, 10});

  LineManager* lm = ball->lineManager;
  EXPECT_TRUE(lm->allPath.empty());
  EXPECT_TRUE(lm->distanceJoint.empty());
  EXPECT_TRUE(lm->otherDistanceJoint.empty());
  EXPECT_TRUE(lm->otherLine.empty());
  for (const Point* n : {left, right}) {
    SCOPED_TRACE(n->gameObject()->name);
    EXPECT_FALSE(Joined(n));
    EXPECT_TRUE(n->lineManager->distanceJoint.empty());
  }
  Frames(1, 0.02);  // joints are freed at the end of a frame
  for (const Point* p : {ball, left, right})
    EXPECT_EQ(p->gameObject()->GetComponent<engine::DistanceJoint2D>(), nullptr) << p->gameObject()->name;
  for (const Line* line : lm->lines) EXPECT_TRUE(LineHidden(line));
  EXPECT_EQ(ball->pointState, PS::None);
  EXPECT_EQ(ball->rb->bodyType(), engine::RigidbodyType2D::Dynamic);  // it falls as free goo

  // Free goo again, so it is back in the stock and among the free balls.
  EXPECT_EQ(gameData_->totalBlackGoo, 3);
  EXPECT_EQ(gameManager_->totalAttachedGoo, attachedBefore);
  EXPECT_TRUE(Lists(spawner_->allGooCopy, ball));
}

TEST_F(MovableBallTest, PutDownOnALineItLeavesTheStructureAndWalks) {
  HoldAndDrop(ball);
  ASSERT_TRUE(Joined(left));
  Point* a = StructureBall("a", {9, 10});
  Point* b = StructureBall("b", {11, 10});
  GameObject* lineObject = MakeLineObject("walkway", a->transform());
  Line* line = lineObject->GetComponent<Line>();
  line->startPos = a->transform();
  line->endPos = b->transform();
  line->LineManager(Line::LineState::Activate);
  Frames(1, 0.02);

  PickUpAndDrop({10, 10});

  EXPECT_TRUE(LogContains("AddGooInStructure"));
  EXPECT_EQ(ball->followPath->target.Get(), b->transform());
  for (const Point* n : {left, right}) EXPECT_FALSE(Joined(n)) << n->gameObject()->name;
  EXPECT_TRUE(ball->lineManager->distanceJoint.empty());
  EXPECT_EQ(gameData_->totalBlackGoo, 3);
}

TEST_F(MovableBallTest, WalkersOnALegOfTheBallThatLeavesFinishOnTheStructure) {
  struct Case {
    const char* name;
    bool headedForIt;  // else walking away from it
    bool queen;
  };
  for (const Case c : {Case{"headed for it", true, false}, Case{"walking away from it", false, false},
                       Case{"the queen headed for it", true, true}}) {
    SCOPED_TRACE(c.name);
    gameManager_->gameState = GameManager::GameState::Started;
    ball->transform()->SetPosition({0, 0.3f, 0});
    HoldAndDrop(ball);
    ASSERT_EQ(ball->pointState, PS::MoveableJoint);

    Point* other = c.headedForIt ? left : right;
    Point* walker = FreeBall("walker", c.headedForIt ? Vector2{-1, 0} : Vector2{0, 0.3f});
    goo::FollowPath* fp = walker->followPath;
    fp->moveStartOnAwake = c.queen;
    Frames(1, 0.02);  // its start has run
    fp->completeTime = 1;
    fp->startPoint = c.headedForIt ? other->transform() : ball->transform();
    fp->target = c.headedForIt ? ball->transform() : other->transform();
    fp->Init();
    Frames(10, 0.02);  // a fifth of the way

    PickUpAndDrop({10, 10});
    Frames(60, 0.02);

    EXPECT_EQ(walker->rb->bodyType(), engine::RigidbodyType2D::Kinematic) << "it did not fall";
    const Vector2 at = walker->transform()->position();
    const Vector2 node = other->transform()->position();
    EXPECT_LT(engine::Vector2::Distance(at, node), 0.05f) << "it stands on " << other->gameObject()->name;
    EXPECT_NE(fp->target.Get(), ball->transform());
    EXPECT_EQ(gameManager_->gameState, GameManager::GameState::Started);
    walker->gameObject()->SetActive(false);
  }
}

TEST_F(MovableBallTest, PickedUpItLeavesTheStructureAndPutDownItJoinsAfresh) {
  HoldAndDrop(ball);
  ASSERT_EQ(ball->pointState, PS::MoveableJoint);
  ASSERT_TRUE(Joined(left) && Joined(right));
  LineManager* lm = ball->lineManager;
  const int freeLayer = engine_->project().NameToLayer("FreePoint");

  // Taken: nothing holds it to the structure any more, so it drags no neighbour along.
  ball->PointStateManager(PS::Hold);
  EXPECT_FALSE(ball->builtIn);
  for (const Point* n : {left, right}) EXPECT_FALSE(Joined(n)) << n->gameObject()->name;
  EXPECT_TRUE(lm->allPath.empty());
  EXPECT_TRUE(lm->distanceJoint.empty());
  // The lines may show where it would join (the held ball's preview), but none is walkable.
  for (const Line* line : lm->lines) {
    EXPECT_EQ(line->lineState, Line::LineState::DeActivate);
    EXPECT_FALSE(line->edgeCollider2D->enabled());
  }
  EXPECT_EQ(ball->gameObject()->layer, freeLayer) << "no walker or drop may take it for a structure ball";
  EXPECT_EQ(gameData_->totalBlackGoo, 3);
  Frames(1, 0.02);
  EXPECT_EQ(ball->gameObject()->GetComponent<engine::DistanceJoint2D>(), nullptr);

  // Put down in reach: joined once to each ball it reaches, as a new ball would be.
  ball->transform()->SetPosition({0, 0.3f, 0});
  Frames(1, 0.02);
  ball->pointState = PS::Released;
  Frames(2, 0.02);
  EXPECT_EQ(ball->pointState, PS::MoveableJoint);
  EXPECT_EQ(ball->gameObject()->GetComponents<engine::DistanceJoint2D>().size(), 2u);
  EXPECT_EQ(lm->distanceJoint.size(), 2u);
  EXPECT_EQ(std::count_if(lm->lines.begin(), lm->lines.end(),
                          [](const engine::Ref<Line>& l) { return LineShown(l); }),
            2);
  for (const Point* n : {left, right}) {
    SCOPED_TRACE(n->gameObject()->name);
    const auto& path = n->lineManager->allPath;
    EXPECT_EQ(std::count_if(path.begin(), path.end(),
                            [this](const engine::Ref<Point>& r) { return r.Get() == ball; }),
              1);
    EXPECT_EQ(n->lineManager->otherDistanceJoint.size(), 1u);
  }
  EXPECT_EQ(gameData_->totalBlackGoo, 2);
  EXPECT_EQ(gameManager_->totalAttachedGoo, attachedBefore + 1);
}

TEST_F(MovableBallTest, OnceTheStructureHoldsThePipeItsMovableBallsStay) {
  for (const bool pipeJoined : {false, true}) {
    SCOPED_TRACE(pipeJoined ? "pipe joined" : "pipe not joined yet");
    ball->transform()->SetPosition({0, 0.3f, 0});
    HoldAndDrop(ball);
    ASSERT_EQ(ball->pointState, PS::MoveableJoint);
    gameData_->isSturctureAttachedToEndPoint = pipeJoined;
    ball->pointMovement->OnBallPressed();
    EXPECT_EQ(ball->pointState, pipeJoined ? PS::MoveableJoint : PS::Hold);
    EXPECT_EQ(ball->builtIn, pipeJoined);
    EXPECT_EQ(Joined(left), pipeJoined);
    ball->pointMovement->OnBallReleased();
    Frames(1, 0.02);
  }
}

TEST_F(MovableBallTest, TheStockAlwaysEqualsTheBallsNotBuiltIn) {
  // 3 in the stock: this ball and two others, none built in yet.
  struct Step {
    const char* name;
    bool inReach;
    bool builtInAfter;
  };
  const Vector2 inReach{0, 0.3f};
  const Vector2 outOfReach{10, 10};
  for (const Step s : {Step{"attached", true, true}, Step{"put down again in reach", true, true},
                       Step{"and again", true, true}, Step{"taken off", false, false},
                       Step{"dropped as free goo", false, false}, Step{"attached once more", true, true},
                       Step{"taken off once more", false, false}}) {
    SCOPED_TRACE(s.name);
    PickUpAndDrop(s.inReach ? inReach : outOfReach);
    EXPECT_EQ(ball->builtIn, s.builtInAfter);
    EXPECT_EQ(gameData_->totalBlackGoo, s.builtInAfter ? 2 : 3);
    EXPECT_EQ(gameManager_->totalAttachedGoo, attachedBefore + (s.builtInAfter ? 1 : 0));
  }
}

}  // namespace
