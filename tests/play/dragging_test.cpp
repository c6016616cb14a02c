#include <gtest/gtest.h>

#include <cmath>

#include "play/ball_fixture.h"

namespace {

using namespace ball_testing;

const engine::Color kGhost{1, 1, 1, 127.0f / 255.0f};
const engine::Color kSolid{1, 1, 1, 1};

class DraggingTest : public BallTest {
 protected:
  float AnchorDistance(const Point* p) const {
    return Vector2::Distance(Planar(p->transform()), Planar(anchorObject_->transform()));
  }
};

TEST_F(DraggingTest, TakingABallHoldsItAndBringsTheAnchorAndBackdrop) {
  Point* p = MakeBall("ball", {1, 2});
  p->followPath->inMovement = true;
  marker_->SetEnabled(true);
  p->pointMovement->OnBallPressed();

  EXPECT_TRUE(p->pointMovement->canMove);
  EXPECT_EQ(p->pointState, PS::Hold);
  EXPECT_FALSE(p->followPath->inMovement);
  EXPECT_EQ(p->rb->bodyType(), RigidbodyType2D::Kinematic);
  EXPECT_TRUE(p->collider_->isTrigger());
  EXPECT_TRUE(anchorObject_->activeSelf());
  EXPECT_EQ(dragger_->targat.Get(), p->transform());
  EXPECT_EQ(Planar(anchorObject_->transform()), (Vector2{1, 2}));
  EXPECT_FALSE(marker_->enabled());
  EXPECT_TRUE(backdrop_->activeSelf());
  EXPECT_EQ(backdrop_->transform()->parent(), p->transform());
  EXPECT_EQ(backdrop_->transform()->localPosition(), (Vector3{0, 0, 0}));
}

TEST_F(DraggingTest, OnlyFreeAndMoveableBallsAreTakenAndOnlyDuringPlay) {
  struct Case {
    PS state;
    GS game;
    bool taken;
  };
  const Case cases[] = {
      {PS::None, GS::Started, true},         {PS::MoveableJoint, GS::Started, true},
      {PS::Hold, GS::Started, false},        {PS::Released, GS::Started, false},
      {PS::FixedJoint, GS::Started, false},  {PS::Free, GS::Started, false},
      {PS::Fixed, GS::Started, false},       {PS::None, GS::Paused, false},
      {PS::None, GS::LevelCompleted, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ball " << static_cast<int>(c.state) << ", game "
                                    << static_cast<int>(c.game));
    anchorObject_->SetActive(false);
    gameManager_->gameState = c.game;
    Point* p = MakeBall("ball", {0, 0}, PS::Fixed);
    p->pointState = c.state;
    p->pointMovement->GetObjectIfMoveAble();
    EXPECT_EQ(p->pointMovement->canMove, c.taken);
    EXPECT_EQ(p->pointState, c.taken ? PS::Hold : c.state);
    EXPECT_EQ(anchorObject_->activeSelf(), c.taken);
  }
}

TEST_F(DraggingTest, HeldBallFollowsThePointerAndTurnsGhostlyOnlyPastTheLimit) {
  dragger_->rb = nullptr;  // an anchor that stays put, so the distance is the test's to choose
  Point* p = MakeBall("ball", {0, 0});
  p->pointMovement->draggerAwayLimit = 5;
  p->pointMovement->OnBallPressed();
  MoveTo({1, 0.5f});
  Step();
  const Vector3 at = p->transform()->position();
  EXPECT_NEAR(at.x, 1, 1e-4);
  EXPECT_NEAR(at.y, 0.5f, 1e-4);
  EXPECT_EQ(at.z, -1);
  EXPECT_FALSE(p->pointMovement->isInGhostState);

  const float d = AnchorDistance(p);
  struct Stage {
    float limit;
    bool ghost;
  };
  // Equal to the limit is not past it; just under it the ghost begins; back at equal it ends.
  const Stage stages[] = {{d, false}, {std::nextafter(d, 0.0f), true}, {0, true}, {d, false}, {d * 2, false}};
  for (const Stage& s : stages) {
    SCOPED_TRACE(testing::Message() << "limit " << s.limit << ", distance " << d);
    p->pointMovement->draggerAwayLimit = s.limit;
    Step();
    EXPECT_EQ(p->pointMovement->isInGhostState, s.ghost);
    EXPECT_EQ(p->spriteRenderer->color, s.ghost ? kGhost : kSolid);
    EXPECT_EQ(marker_->enabled(), s.ghost);
  }
}

TEST_F(DraggingTest, AnchorChasesByPhysicsAndTheDropLandsWhereItWasHeldBack) {
  // A dynamic anchor meets the wall at x = 1; the ball, a kinematic trigger, passes through.
  anchorBody_->SetBodyType(RigidbodyType2D::Dynamic);
  GameObject* wall = engine::CreateGameObject("Wall");
  wall->transform()->SetPosition({1, 0, 0});
  wall->AddComponent<engine::BoxCollider2D>()->SetSize({0.2f, 10});
  Point* p = MakeBall("ball", {0, 0});
  p->pointMovement->draggerAwayLimit = 0.6f;
  p->pointMovement->OnBallPressed();

  MoveTo({-0.5f, 0});
  Step();
  // The ball is under the pointer at once; the anchor gets there in the next physics step.
  EXPECT_NEAR(Planar(p->transform()).x, -0.5f, 1e-4);
  EXPECT_NEAR(Planar(anchorObject_->transform()).x, 0, 1e-4);
  Step();
  EXPECT_NEAR(Planar(anchorObject_->transform()).x, -0.5f, 1e-3);

  for (float x = 0; x <= 2.01f; x += 0.25f) {
    MoveTo({x, 0});
    Step();
  }
  Step(3);
  const Vector2 anchorAt = Planar(anchorObject_->transform());
  EXPECT_LT(anchorAt.x, 0.9f);
  EXPECT_TRUE(p->pointMovement->isInGhostState);
  EXPECT_TRUE(marker_->enabled());

  p->pointMovement->OnBallReleased();
  EXPECT_FALSE(p->pointMovement->canMove);
  EXPECT_EQ(Planar(p->transform()), anchorAt);
  EXPECT_FALSE(anchorObject_->activeSelf());
  EXPECT_FALSE(p->pointMovement->isInGhostState);
  EXPECT_EQ(p->spriteRenderer->color, kSolid);
  EXPECT_FALSE(backdrop_->activeSelf());
  EXPECT_EQ(backdrop_->transform()->parent(), nullptr);
  // The value only: the ball is still the held kinematic trigger until the release watch decides.
  EXPECT_EQ(p->pointState, PS::Released);
  EXPECT_EQ(p->rb->bodyType(), RigidbodyType2D::Kinematic);
}

TEST_F(DraggingTest, AFastDragInOpenAirNeverTurnsGhostlyAndTheReleaseDropsTheBallAtRest) {
  // The anchor as the level's template makes it: a dynamic body without gravity. Nothing stands in
  // its way, so however fast the finger and whatever the frame rate, the anchor is never held back.
  anchorBody_->SetBodyType(RigidbodyType2D::Dynamic);
  anchorBody_->SetGravityScale(0);
  for (const double fps : {30.0, 60.0, 75.0, 120.0, 144.0}) {
    SCOPED_TRACE(testing::Message() << fps << " frames a second");
    Point* p = MakeBall("ball", {-4, 0}, PS::None, true);
    p->pointMovement->draggerAwayLimit = 0.6f;
    p->pointMovement->OnBallPressed();
    const float perFrame = static_cast<float>(30 / fps);  // 30 world units a second
    Vector2 at{-4, 0};
    bool everGhost = false;
    for (int i = 0; i < static_cast<int>(fps / 2); ++i) {
      at = at + Vector2{perFrame, perFrame * 0.5f};
      MoveTo(at);
      Frames(1, 1 / fps);
      everGhost = everGhost || p->pointMovement->isInGhostState || marker_->enabled();
    }
    EXPECT_FALSE(everGhost);

    // Let go mid-flick: the ball is put where the anchor is and falls from rest, it is not thrown.
    const Vector2 anchorAt = Planar(anchorObject_->transform());
    EXPECT_LT(Vector2::Distance(anchorAt, at), 2.5f * 30 * 0.02f);
    p->pointMovement->OnBallReleased();
    EXPECT_EQ(Planar(p->transform()), anchorAt);
    Frames(5, 1 / fps);
    EXPECT_EQ(p->rb->bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_EQ(p->rb->velocity(), (Vector2{0, 0}));
    EXPECT_EQ(Planar(p->transform()), anchorAt);
    p->gameObject()->SetActive(false);
  }
}

TEST_F(DraggingTest, OutsidePlayAHeldBallWaitsAndCannotBeLetGo) {
  Point* p = MakeBall("ball", {0, 0});
  p->pointMovement->OnBallPressed();
  MoveTo({1, 0});
  Step();
  gameManager_->gameState = GS::Paused;
  MoveTo({-1, 1});
  Step();
  EXPECT_NEAR(Planar(p->transform()).x, 1, 1e-4);  // no longer follows the pointer
  p->pointMovement->OnBallReleased();
  EXPECT_TRUE(p->pointMovement->canMove);
  EXPECT_EQ(p->pointState, PS::Hold);

  gameManager_->gameState = GS::Started;
  Step();
  EXPECT_NEAR(Planar(p->transform()).x, -1, 1e-4);
  p->pointMovement->OnBallReleased();
  EXPECT_EQ(p->pointState, PS::Released);
}

TEST_F(DraggingTest, ReleasingABallThatIsNotHeldChangesNothing) {
  // The side wall lets go of whatever enters it, held or not.
  Point* held = MakeBall("held", {0, 0});
  Point* loose = MakeBall("loose", {2, 0});
  held->pointMovement->OnBallPressed();
  MoveTo({-1, 0});
  Step(3);

  loose->pointMovement->OnBallReleased();
  EXPECT_EQ(loose->pointState, PS::None);
  EXPECT_EQ(Planar(loose->transform()), (Vector2{2, 0}));
  EXPECT_TRUE(anchorObject_->activeSelf());
  EXPECT_TRUE(backdrop_->activeSelf());
  EXPECT_EQ(backdrop_->transform()->parent(), held->transform());
  EXPECT_TRUE(held->pointMovement->canMove);
}

TEST_F(DraggingTest, WithoutAnchorOrBackdropTheBallIsStillTakenAndDroppedInPlace) {
  gameManager_->dragger = nullptr;
  gameManager_->gooHolderBg = nullptr;
  Point* p = MakeBall("ball", {0, 0});
  p->pointMovement->OnBallPressed();
  EXPECT_TRUE(p->pointMovement->canMove);
  EXPECT_TRUE(LogContains("no drag anchor"));
  MoveTo({1, 0});
  Step();
  p->pointMovement->OnBallReleased();
  EXPECT_NEAR(Planar(p->transform()).x, 1, 1e-4);
  EXPECT_EQ(p->pointState, PS::Released);
}

}  // namespace
