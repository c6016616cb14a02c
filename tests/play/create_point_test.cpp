#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/services/random.h"
#include "play/walk_fixture.h"

namespace {

using namespace walk_testing;
using goo::CreatePoint;

// Holds the two templates and the anchors of the latest spawner. Each call to Spawner overwrites
// anchorA_ and anchorB_, so a test that builds several spawners sees the anchors of the last one
// only.
class CreatePointTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    // The components refer to each other by id, and the walker and the point refer to one another,
    // so a ball made from this template arrives fully wired. The Eyes child starts inactive: a new
    // ball has its eyes shut until the eye cycle opens them. The completeTime of 2 and the Point
    // mask are what the tests compare with later.
    Write("templates/goo.json", R"({"object": {"name": "Goo", "layer": "FreePoint", "components": [
        {"type": "Rigidbody2D", "id": "rb", "settings": {"bodyType": "Kinematic", "gravityScale": 0}},
        {"type": "CircleCollider2D", "id": "col", "settings": {"radius": 0.2, "isTrigger": true}},
        {"type": "Point", "id": "pt", "settings": {"followPath": {"ref": "fp"}, "rb": {"ref": "rb"},
            "collider_": {"ref": "col"}, "eyes": {"ref": "eyes"}}},
        {"type": "FollowPath", "id": "fp", "settings": {"point": {"ref": "pt"}, "completeTime": 2,
            "layerMask": ["Point"]}}],
      "children": [{"name": "Eyes", "id": "eyes", "active": false}]}})");
    Write("templates/zzz.json", R"({"object": {"name": "Zzz"}})");
    std::string error;
    // The template is loaded from the file written just above, so the writes have to come first.
    // ASSERT stops the set-up here with the loader's message instead of letting a null template
    // reach the spawner.
    goo_ = engine_->LoadTemplate("goo", &error);
    ASSERT_TRUE(goo_) << error;
    sleepy_ = engine_->LoadTemplate("zzz", &error);
    ASSERT_TRUE(sleepy_) << error;
  }

  // A spawner with two anchors of the starting structure, each with its own neighbours.
  CreatePoint* Spawner(bool manual) {
    // AnchorA gets one neighbour and AnchorB two. Clearing or spoiling A1 therefore leaves AnchorA
    // with no way out, while AnchorB can still start a walk.
    anchorA_ = Node("AnchorA", {0, 0});
    anchorB_ = Node("AnchorB", {10, 0});
    LineManager* a1 = Node("A1", {2, 0});
    LineManager* b1 = Node("B1", {12, 0});
    LineManager* b2 = Node("B2", {10, 2});
    Link(anchorA_, a1);
    Link(anchorB_, b1);
    Link(anchorB_, b2);
    // The object stays inactive while the component is added and its fields are set. It is
    // switched on last, so the spawner already has its templates, mode and anchors when its
    // start-up code runs.
    GameObject* o = Inactive("Spawner", {0, 0});
    auto* cp = o->AddComponent<CreatePoint>();
    cp->blackGoo = goo_;
    cp->sleepyParticle = sleepy_;
    cp->createManual = manual;
    cp->lineManagers = {anchorA_, anchorB_};
    o->SetActive(true);
    return cp;
  }

  // Free balls without walking, for the eye animation.
  static std::vector<Point*> IdleBalls(CreatePoint* cp, int n) {
    std::vector<Point*> balls;
    for (int i = 0; i < n; ++i) {
      // The balls are stacked from y = 20 upwards, far from the structure near y = 0, so that they
      // do not meet it.
      Point* p = Walker("Idle" + std::to_string(i), {0, 20.0f + i}, 1)->point.Get();
      balls.push_back(p);
      // Only allGooCopy is filled, as that is the list the eye cycle reads. allGoo stays empty in
      // tests that use these balls.
      cp->allGooCopy.push_back(p);
    }
    return balls;
  }
  static bool EyesOpen(const Point* p) { return p->eyes->activeSelf(); }

  GameObject* goo_ = nullptr;
  GameObject* sleepy_ = nullptr;
  LineManager* anchorA_ = nullptr;
  LineManager* anchorB_ = nullptr;
};

TEST_F(CreatePointTest, SpawnsOneBallEveryHalfSecondAtAnAnchorWalkingToOneOfItsNeighbours) {
  CreatePoint* cp = Spawner(false);
  cp->CreateGoo(3);
  ASSERT_EQ(cp->allGoo.size(), 1u) << "the first ball is created at once";
  // Three frames are 0.375 s, short of the half second. The fourth frame reaches 0.5 s and brings
  // the second ball, and four more bring the third at 1.0 s.
  Frames(3);
  EXPECT_EQ(cp->allGoo.size(), 1u);
  Frames(1);
  EXPECT_EQ(cp->allGoo.size(), 2u) << "the second after 0.5 s";
  Frames(4);
  ASSERT_EQ(cp->allGoo.size(), 3u);
  EXPECT_EQ(cp->allGooCopy.size(), 3u);

  // The oldest ball has walked for 1 s of its 2 s leg at this point, so every ball is still on its
  // first leg and startPoint still names the anchor it came from.
  for (const auto& ref : cp->allGoo) {
    Point* ball = ref.Get();
    ASSERT_TRUE(ball);
    FollowPath* walker = ball->followPath.Get();
    auto* anchor = walker->startPoint->gameObject()->GetComponent<LineManager>();
    ASSERT_TRUE(anchor == anchorA_ || anchor == anchorB_);
    ASSERT_FALSE(anchor->allPath.empty());
    // The target is a transform while the anchor keeps a list of paths, so the two are matched
    // through each path entry's transform.
    bool neighbour = std::any_of(anchor->allPath.begin(), anchor->allPath.end(), [&](const auto& p) {
      return walker->target && p->transform() == walker->target.Get();
    });
    EXPECT_TRUE(neighbour || !walker->target) << "a first target among the anchor's neighbours";
    EXPECT_TRUE(ball->collider_->enabled()) << "a player's ball can be picked";
    EXPECT_FLOAT_EQ(walker->completeTime, 2) << "the template's walking time";
  }
  // The freshest ball stands half a second into a 2 s leg from its anchor.
  FollowPath* last = cp->allGoo.back()->followPath.Get();
  EXPECT_TRUE(last->inMovement);

  // The eye cycle begins after the last ball's half-second wait (3 × 0.5 s): 3 balls wake 1.
  Frames(3);
  EXPECT_TRUE(cp->activeGoo.empty());
  Frames(1);
  // Twelve frames, 1.5 s, have now passed since CreateGoo. One ball in three wakes, and with a
  // single candidate the draw can only give index 0.
  ASSERT_EQ(cp->activeGoo.size(), 1u);
  EXPECT_EQ(cp->activeGoo[0].Get(), cp->allGooCopy[0].Get());
}

TEST_F(CreatePointTest, SecondSpawnTaskAppendsItsBallsBesideTheFirst) {
  CreatePoint* cp = Spawner(false);
  cp->CreateGoo(2);
  Frames(2);
  // Started directly as a second coroutine while the first still owes a ball: after two frames
  // only one of its two is out. Eight more frames are enough for both tasks, and 2 + 2 balls show
  // that neither restarts or clears the other's list.
  cp->StartCoroutine(cp->CreateGoo_(cp->blackGoo, 2));
  Frames(8);
  EXPECT_EQ(cp->allGoo.size(), 4u);
  EXPECT_EQ(cp->allGooCopy.size(), 4u);
}

TEST_F(CreatePointTest, GooToComeCountsThePlayersBallsNotYetOut) {
  CreatePoint* cp = Spawner(false);
  cp->CreateGoo(3);
  EXPECT_EQ(cp->gooToCome, 2) << "the first is out at once";
  cp->StartCoroutine(cp->CreateGoo_(cp->blackGoo, 2));
  EXPECT_EQ(cp->gooToCome, 3) << "a second task adds its own";
  Frames(4);
  EXPECT_EQ(cp->gooToCome, 1);
  Frames(4);
  EXPECT_EQ(cp->gooToCome, 0);
  EXPECT_EQ(cp->allGoo.size(), 5u);

  // Balls that cannot come out are not on their way; sleeping goo is not the player's.
  cp->lineManagers.clear();
  cp->CreateGoo(2);
  EXPECT_EQ(cp->gooToCome, 0);
  CreatePoint* sleepers = Spawner(true);
  sleepers->CreateGoo(3);
  EXPECT_EQ(sleepers->gooToCome, 0);
  Frames(8);
}

TEST_F(CreatePointTest, StockOfZeroCreatesNothingAndMissingAnchorsAreLogged) {
  CreatePoint* cp = Spawner(false);
  // An empty stock is a normal case and leaves no log line. The missing anchors further down are a
  // set-up error and do leave one.
  cp->CreateGoo(0);
  EXPECT_TRUE(cp->allGoo.empty());
  EXPECT_FALSE(LogContains("CreatePoint"));
  cp->lineManagers.clear();
  cp->CreateGoo(2);
  EXPECT_TRUE(cp->allGoo.empty());
  EXPECT_TRUE(LogContains("has no spawn anchors"));
  Frames(4);
}

// An anchor that cannot start a walk is never drawn: the ball would hang there for ever. With none
// left, the rest of the stock waits and comes out once an anchor can again.
TEST_F(CreatePointTest, AnchorsThatCannotStartAWalkAreNotDrawn) {
  // The lambdas capture nothing, so they convert to the plain function pointer. Each one disables
  // the anchor in a different way, and the spawner has to recognise them all.
  struct Case {
    const char* what;
    void (*spoil)(LineManager* anchor);
  };
  const Case cases[] = {
      {"torn out: no neighbour left", [](LineManager* a) { a->allPath.clear(); }},
      {"torn out: on the free layer", [](LineManager* a) { a->gameObject()->layer = LayerOf("FreePoint"); }},
      {"killed: switched off", [](LineManager* a) { a->gameObject()->SetActive(false); }},
      {"its only neighbour torn out",
       [](LineManager* a) { a->allPath[0]->gameObject()->layer = LayerOf("FreePoint"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreatePoint* cp = Spawner(false);
    // The anchor is spoiled before CreateGoo because the first ball comes out inside that call and
    // would otherwise still be able to draw it.
    c.spoil(anchorA_);
    cp->CreateGoo(4);
    // Ball n is checked as soon as it appears, then four frames bring the next. Checking only the
    // newest ball matters, since older ones may have walked on and changed their startPoint.
    for (size_t n = 1; n <= 4; ++n) {
      ASSERT_EQ(cp->allGoo.size(), n);
      EXPECT_EQ(cp->allGoo.back()->followPath->startPoint.Get(), anchorB_->transform())
          << "ball " << n << " starts at the only anchor that can start a walk";
      Frames(4);
    }
  }

  // Both anchors of the last spawner torn out: the balls wait, nothing is lost.
  CreatePoint* cp = Spawner(false);
  anchorA_->allPath.clear();
  anchorB_->allPath.clear();
  cp->CreateGoo(3);
  // 20 frames are 2.5 s, longer than three balls need at half a second each, so an empty list
  // means the task is waiting and not merely slow.
  Frames(20);
  EXPECT_TRUE(cp->allGoo.empty());
  EXPECT_TRUE(LogContains("can start a walk; 3 balls wait in the stock until one can"));
  // Attached to the structure again, an anchor lets them out.
  LineManager* rejoined = Node("Rejoined", {0, 2});
  // The waiting task looks at its anchors again while it waits: one new link is enough, with no
  // second call to CreateGoo.
  Link(anchorA_, rejoined);
  Frames(20);
  ASSERT_EQ(cp->allGoo.size(), 3u);
  for (const auto& ball : cp->allGoo) {  // walking to and fro on the one edge there is
    // A ball may be walking in either direction by now, so start and target are compared as an
    // unordered pair.
    const std::vector<engine::Transform*> leg{ball->followPath->startPoint.Get(),
                                              ball->followPath->target.Get()};
    EXPECT_TRUE(std::ranges::is_permutation(leg, std::vector{anchorA_->transform(), rejoined->transform()}));
  }
  // With every anchor gone for good the task ends and says so.
  anchorA_->allPath.clear();
  cp->CreateGoo(2);
  // The task first waits with anchors that exist but cannot start a walk. Destroying them
  // afterwards turns that wait into an end, and the 3 balls made earlier remain the total.
  Frames(4);
  for (LineManager* a : {anchorA_, anchorB_}) engine::Destroy(a->gameObject());
  Frames(4);
  EXPECT_TRUE(LogContains("every spawn anchor of 'Spawner' is gone; 2 balls stay in the stock"));
  EXPECT_EQ(cp->allGoo.size(), 3u);
}

// However large the stock, the level never holds more than the cap of loose balls; the rest come out
// as loose balls join the structure.
TEST_F(CreatePointTest, LooseBallsStayUnderTheCapAndTheRestWaitInTheStock) {
  CreatePoint* cp = Spawner(false);
  std::vector<Point*> loose;
  // Fills the level to exactly the cap with balls in state Free, which the spawner counts as
  // loose.
  for (int i = 0; i < CreatePoint::kMaxLooseGoo; ++i) {
    Point* p = Walker("Loose" + std::to_string(i), {0, 20.0f + i}, 1)->point.Get();
    p->pointState = Point::PointState::Free;
    cp->allGoo.push_back(p);
    loose.push_back(p);
  }
  const size_t before = cp->allGoo.size();
  cp->CreateGoo(3);
  // 60 frames are 7.5 s, time for all three balls if the cap did not hold them back.
  Frames(60);
  EXPECT_EQ(cp->allGoo.size(), before) << "no ball while the cap is reached";
  EXPECT_TRUE(LogContains("the rest of the stock comes out as they are used"));
  // Fixed and FixedJoint both count as part of the structure, so each change frees one place. The
  // two new balls fill the places again, which is why the third stays in the stock even after 15
  // s.
  loose[0]->pointState = Point::PointState::Fixed;
  loose[1]->pointState = Point::PointState::FixedJoint;
  Frames(120);
  EXPECT_EQ(cp->allGoo.size(), before + 2) << "two places freed, two balls out, the third still waits";
}

TEST_F(CreatePointTest, EyesOpenOnlyAmongTheFirstThirdThenCloseAfterTenSecondsAndReopenFiveLater) {
  CreatePoint* cp = Spawner(false);
  std::vector<Point*> balls = IdleBalls(cp, 7);  // wake count 2: indices 0 and 1 only
  bool sawTwice = false;
  // Two indices are drawn from two candidates with replacement, so a ball may be drawn twice and
  // then stands twice in activeGoo. Several seeds are tried so that both kinds of draw can turn
  // up.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    engine::Random::InitState(seed);
    cp->activeGoo.clear();
    for (Point* p : balls) p->eyes->SetActive(false);
    // The previous seed's cycle is still waiting to close its eyes. Without stopping it, two
    // cycles would work on the same activeGoo and the count of 2 would not hold.
    cp->StopAllCoroutines();
    cp->StartCoroutine(cp->ActivateGooEye());
    Frames(2);
    ASSERT_EQ(cp->activeGoo.size(), 2u);
    for (const auto& ref : cp->activeGoo) EXPECT_TRUE(ref.Get() == balls[0] || ref.Get() == balls[1]);
    for (size_t i = 2; i < balls.size(); ++i) EXPECT_FALSE(EyesOpen(balls[i]));
    sawTwice = sawTwice || cp->activeGoo[0] == cp->activeGoo[1];
  }
  EXPECT_TRUE(sawTwice) << "some seed draws one index twice";

  // The last run: open now, closed one per frame from 10 s on, open again 5 s after that.
  Frames(76);  // 9.75 s after the start of the run
  EXPECT_TRUE(EyesOpen(cp->activeGoo[0].Get()));
  // 82 frames, 10.25 s, have passed since the run began. Closing starts at 10 s and takes one
  // entry per frame, so two entries need the extra frames.
  Frames(4);
  EXPECT_TRUE(cp->activeGoo.empty());
  EXPECT_FALSE(EyesOpen(balls[0]));
  EXPECT_FALSE(EyesOpen(balls[1]));
  // This reaches frame 120, exactly 15 s, and the list is still empty because the five seconds run
  // from the end of the closing. Three more frames cover that delay.
  Frames(38);
  EXPECT_TRUE(cp->activeGoo.empty());
  Frames(3);
  EXPECT_FALSE(cp->activeGoo.empty());
}

TEST_F(CreatePointTest, EyeCycleSkipsBallsGoneFromTheListMeanwhile) {
  CreatePoint* cp = Spawner(false);
  std::vector<Point*> balls = IdleBalls(cp, 6);
  cp->StartCoroutine(cp->ActivateGooEye());  // wake count 2, one opened per frame
  // The first eye was opened when the coroutine started, before this clear. The second draw comes
  // a frame later, when the wake count of 2 is already fixed but the list is empty.
  cp->allGooCopy.clear();
  Frames(2);
  EXPECT_EQ(cp->activeGoo.size(), 1u) << "no index past the shrunk list";
}

TEST_F(CreatePointTest, RemoveFromCopyDropsEveryEntryOfTheBall) {
  CreatePoint* cp = Spawner(false);
  std::vector<Point*> balls = IdleBalls(cp, 2);
  // The same ball is now listed at both ends, so removing only the first match would leave two
  // entries instead of one.
  cp->allGooCopy.push_back(balls[0]);
  cp->RemoveFromCopy(balls[0]);
  ASSERT_EQ(cp->allGooCopy.size(), 1u);
  EXPECT_EQ(cp->allGooCopy[0].Get(), balls[1]);
}

TEST_F(CreatePointTest, ManualSpawnerInALevelMakesTheSleepingGooOfTheLastStartedLevel) {
  goo::GameData* gd = Data();
  // The table is read at currentLevel + 1: level 0 gives entry 1, so 5 balls. With currentLevel 2,
  // as in the next test, the index is 3, one past the end.
  gd->gooInLevel = {1, 5, 2};
  gd->currentLevel = 0;  // no level started since launch: entry 1
  CreatePoint* cp = Spawner(true);
  Frames(1);  // Start
  Frames(20);
  ASSERT_EQ(cp->allGoo.size(), 5u);
  ASSERT_EQ(cp->sleepyparticle.size(), 3u) << "the 1st, 3rd and 5th ball sleep";
  // Every other ball sleeps, starting with the first: sleeper 0, 1 and 2 are children of balls 0,
  // 2 and 4.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(cp->sleepyparticle[i]->transform()->parent(), cp->allGoo[2 * i]->transform());
  for (const auto& ref : cp->allGoo) {
    EXPECT_FALSE(ref->collider_->enabled());
    // Both values differ from the template, which has the Point mask and a time of 2, so the
    // manual spawner must have overridden them on each ball.
    EXPECT_EQ(ref->followPath->layerMask, Mask("EndPoint"));
    EXPECT_FLOAT_EQ(ref->followPath->completeTime, 8);
  }
  Frames(8);
  EXPECT_TRUE(cp->activeGoo.empty()) << "decoration balls never open their eyes";
}

TEST_F(CreatePointTest, ManualSpawnerBeyondTheGooTableCreatesNothing) {
  goo::GameData* gd = Data();
  gd->gooInLevel = {1, 5, 2};
  gd->currentLevel = 2;
  CreatePoint* cp = Spawner(true);
  Frames(4);
  EXPECT_TRUE(cp->allGoo.empty());
}

TEST_F(CreatePointTest, ManualSpawnerInTheMenuMakesTenBalls) {
  // The menu scene is made current before the spawner exists, so the spawner's Start runs in it.
  ASSERT_TRUE(engine_->LoadSceneNow(1));
  goo::GameData* gd = Data();
  // A table of zeros rules it out as the source of the ten balls.
  gd->gooInLevel = {0, 0, 0};
  CreatePoint* cp = Spawner(true);
  // One frame for Start, then four frames for each of the ten balls. Balls 1, 3, 5, 7 and 9 sleep,
  // which makes five.
  Frames(1 + 4 * 10);
  EXPECT_EQ(cp->allGoo.size(), 10u);
  EXPECT_EQ(cp->sleepyparticle.size(), 5u);
}

TEST_F(CreatePointTest, SpeedUpSetsEveryBallAndTheQueenToOneSecondLegs) {
  CreatePoint* cp = Spawner(false);
  cp->CreateGoo(2);
  Frames(4);
  FollowPath* queen = Walker("Queen", {0, 0}, 6, /*queen=*/true);
  // The queen is not in allGoo; the spawner reaches her through this field alone. Her 6 s and the
  // balls' 2 s both have to become 1.
  cp->queen_ = queen;
  cp->IncreaseGooSpeed();
  for (const auto& ref : cp->allGoo) EXPECT_FLOAT_EQ(ref->followPath->completeTime, 1);
  EXPECT_FLOAT_EQ(queen->completeTime, 1);
}

}  // namespace
