#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/state_dump.h"
#include "play/structure_fixture.h"

namespace {

using namespace structure_testing;

class LineTest : public StructureTest {
 protected:
  // A line owned by `from` towards `to`, cloned the way a drop makes it.
  Line* Connect(Point* from, Point* to) {
    LineManager* lm = from->lineManager;
    lm->CreateLine(1);
    Line* line = lm->lines.back();
    line->startPos = from->transform();
    line->endPos = to->transform();
    line->LineManager(Line::LineState::Activate);
    return line;
  }
  // Where the far end of the line's edge collider lies in the world.
  static Vector3 ColliderEnd(const Line* line) {
    const auto& pts = line->edgeCollider2D->points();
    return line->transform()->TransformPoint({pts[1].x, pts[1].y, 0});
  }
  static void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
  }
};

TEST_F(LineTest, BothEndsFollowMovingBallsEveryFrame) {
  Point* a = StructureBall("a", {0, 0});
  Point* b = StructureBall("b", {1, 0});
  Line* line = Connect(a, b);
  EXPECT_TRUE(LineShown(line));
  ExpectNear(ColliderEnd(line), b->transform()->position());

  for (Vector3 bAt : {Vector3{1.2f, 0.5f, 0}, Vector3{-0.3f, 1.1f, 0}}) {
    a->transform()->SetPosition({0.1f, -0.2f, 0});
    b->transform()->SetPosition(bAt);
    Frames(1, 0.02);
    EXPECT_EQ(line->lineRenderer->GetPosition(0), a->transform()->position());
    EXPECT_EQ(line->lineRenderer->GetPosition(1), bAt);
    ExpectNear(ColliderEnd(line), bAt);
    const auto& pts = line->edgeCollider2D->points();
    EXPECT_EQ(pts[0], (Vector2{0, 0}));  // the line sits on its owner's centre
    // Walkable: a query at the middle of the segment finds it.
    const Vector3 mid = (a->transform()->position() + bAt) * 0.5f;
    EXPECT_EQ(engine::Physics2D::OverlapCircle(mid, 0.05f, engine_->project().GetMask({"ConnectionLine"})),
              line->edgeCollider2D.Get());
  }
}

TEST_F(LineTest, ASegmentIsWhereItsBallsAreWheneverItIsLookedAt) {
  // No frame between the move and the look: the drawing, the walkers' search and a state dump all
  // see the segment between the balls as they are now.
  Point* a = StructureBall("a", {0, 0});
  Point* b = StructureBall("b", {1, 0});
  Line* line = Connect(a, b);
  Frames(2, 0.02);
  a->transform()->SetPosition({0.5f, 0.5f, 0});
  b->transform()->SetPosition({2.5f, 0.5f, 0});
  EXPECT_EQ(line->lineRenderer->GetPosition(0), (Vector3{0.5f, 0.5f, 0}));
  EXPECT_EQ(line->lineRenderer->GetPosition(1), (Vector3{2.5f, 0.5f, 0}));
  EXPECT_EQ(
      engine::Physics2D::OverlapCircle({2, 0.5f}, 0.05f, engine_->project().GetMask({"ConnectionLine"})),
      line->edgeCollider2D.Get());
  b->transform()->SetPosition({0.5f, 2.5f, 0});
  const engine::Json dump = engine::BuildStateDump(*engine_, nullptr);
  bool seen = false;
  for (const engine::Json& o : dump["objects"])
    for (const engine::Json& c : o["components"])
      if (c["type"] == "EdgeCollider2D" && o["path"].get<std::string>().starts_with("a/")) {
        seen = true;
        // Five edge units a world unit, as the template is drawn at a fifth of the scale.
        EXPECT_EQ(c["settings"]["points"][1], engine::Json::array({0.0, 10.0}));
      }
  EXPECT_TRUE(seen);

  // Told to stop (the state None), the segment stays where it was last looked at.
  line->LineManager(Line::LineState::None);
  b->transform()->SetPosition({3, 3, 0});
  EXPECT_EQ(line->lineRenderer->GetPosition(1), (Vector3{0.5f, 2.5f, 0}));
}

TEST_F(LineTest, AfterHoldingStillALineFollowsWhateverMovesItsEnds) {
  Point* a = StructureBall("a", {0, 0});
  Point* b = StructureBall("b", {1, 0});
  Point* c = StructureBall("c", {0, 1});
  GameObject* holder = engine::CreateGameObject("holder");
  b->transform()->SetParent(holder->transform());
  Line* line = Connect(a, b);
  // Each change comes after a few frames in which nothing moved; the line must still see it.
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"the end moved",
       [&] {
         b->transform()->SetPosition({1.5f, 0.2f, 0});
       }},
      {"the end's parent moved",
       [&] {
         holder->transform()->SetPosition({0.3f, -0.4f, 0});
       }},
      {"a body wrote the end's pose back",
       [&] {
         b->transform()->SetLocalPoseSilently({1.1f, 0.6f, 0}, engine::Quaternion::identity());
       }},
      {"the owner turned",
       [&] {
         a->transform()->SetEulerAngles({0, 0, 40});
       }},
      // As the structure gives a line its ends: with the state operation.
      {"the end is another ball",
       [&] {
         line->endPos = c->transform();
         line->LineManager(Line::LineState::Activate);
       }},
      {"the line is told its state again", [&] { line->LineManager(Line::LineState::Activate); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Frames(3, 0.02);
    change.apply();
    Frames(1, 0.02);
    const Vector3 end = line->endPos->position();
    EXPECT_EQ(line->lineRenderer->GetPosition(1), end);
    ExpectNear(ColliderEnd(line), end);
  }
}

TEST_F(LineTest, ARotatedLineObjectStillEndsOnTheNeighbour) {
  Point* a = StructureBall("a", {0, 0});
  Point* b = StructureBall("b", {0.8f, 0.9f});
  Line* line = Connect(a, b);
  line->transform()->SetLocalEulerAngles({0, 0, 70});
  Frames(1, 0.02);
  ExpectNear(ColliderEnd(line), b->transform()->position());

  // The owner turning (a structure ball swinging) does not matter either.
  a->transform()->SetEulerAngles({0, 0, -35});
  Frames(1, 0.02);
  ExpectNear(ColliderEnd(line), b->transform()->position());
}

TEST_F(LineTest, RelativePositionIsAlongTheOriginsAxesInWorldUnits) {
  GameObject* o = engine::CreateGameObject("origin");
  o->transform()->SetPosition({1, 1, 0});
  o->transform()->SetEulerAngles({0, 0, 90});
  o->transform()->SetLocalScale({3, 3, 3});  // scale does not enter
  const Vector3 r = Line::getRelativePosition(o->transform(), {1, 3, 0});
  EXPECT_NEAR(r.x, 2, 1e-5);  // "up" in the world is the origin's right after a quarter turn
  EXPECT_NEAR(r.y, 0, 1e-5);
  EXPECT_NEAR(r.z, 0, 1e-5);
}

TEST_F(LineTest, DeactivatingHidesAtOnceAndStopsTrackingUntilActivatedAgain) {
  Point* a = StructureBall("a", {0, 0});
  Point* b = StructureBall("b", {1, 0});
  Line* line = Connect(a, b);
  Frames(1, 0.02);

  line->LineManager(Line::LineState::DeActivate);
  EXPECT_TRUE(LineHidden(line));
  b->transform()->SetPosition({2, 2, 0});
  Frames(2, 0.02);
  EXPECT_EQ(line->lineRenderer->GetPosition(1), (Vector3{1, 0, 0}));
  EXPECT_EQ(
      engine::Physics2D::OverlapCircle({0.5f, 0}, 0.05f, engine_->project().GetMask({"ConnectionLine"})),
      nullptr);

  line->LineManager(Line::LineState::Activate);
  EXPECT_TRUE(LineShown(line));
  EXPECT_EQ(line->lineRenderer->GetPosition(1), (Vector3{2, 2, 0}));
}

TEST_F(LineTest, AClonedLineTakesItsTemplatesStateAndShowsNothingWithoutEnds) {
  Point* a = StructureBall("a", {0, 0});
  lineTemplate_->GetComponent<Line>()->lineState = Line::LineState::Activate;
  a->lineManager->CreateLine(1);
  Line* line = a->lineManager->lines[0];
  EXPECT_EQ(line->lineState, Line::LineState::Activate);
  EXPECT_EQ(line->gameObject()->parent(), a->gameObject());
  EXPECT_EQ(line->transform()->localPosition(), (Vector3{0, 0, 0}));
  // No ends yet: nothing drawn, nothing walkable at the template's old place.
  EXPECT_FALSE(line->lineRenderer->enabled());
  EXPECT_FALSE(line->edgeCollider2D->enabled());
  Frames(1, 0.02);
  EXPECT_FALSE(line->edgeCollider2D->enabled());
}

TEST_F(LineTest, AnActiveLineOnAHiddenBallResumesTrackingWhenShown) {
  Point* a = StructureBall("a", {0, 0});
  Point* b = StructureBall("b", {1, 0});
  Line* line = Connect(a, b);
  a->gameObject()->SetActive(false);
  b->transform()->SetPosition({0, 1, 0});
  Frames(1, 0.02);
  a->gameObject()->SetActive(true);
  Frames(1, 0.02);
  EXPECT_EQ(line->lineRenderer->GetPosition(1), (Vector3{0, 1, 0}));
  EXPECT_FALSE(LogContains("inactive"));
}

}  // namespace
