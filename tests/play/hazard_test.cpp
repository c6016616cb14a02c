/*
 * Drives balls into hazards and walls and checks what becomes of the ball, its joints and lines,
 * the goo stock and the game state. Some tests run physics frames, so that the trigger itself
 * reports the ball; others call a handler directly and see one decision without any movement.
 * BuildStructure links a small structure and keeps references to the joints and lines around its
 * middle ball, and ExpectTornOut reads them after the hazard has acted, so it needs BuildStructure
 * first. Attaching a ball costs one goo, which is why the stock is set again after building.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "play/structure_fixture.h"

namespace {

using namespace structure_testing;
using goo::BreakGoo;
using goo::GameManager;
using goo::GooDisableTriggers;
using H = goo::BreakGoo::HurdleType;

// The ball and joint members stay empty until BuildStructure runs, so tests that place their own
// balls must not touch them.
class HazardTest : public StructureTest {
 protected:
  // n1 and n2 carry b; n3 hangs on b and n4. So b owns two joints and a third ends at it.
  void BuildStructure() {
    gameData_->totalBlackGoo = 10;  // enough that building does not run out of goo
    n1 = StructureBall("n1", {-0.6f, 0});
    n2 = StructureBall("n2", {0.6f, 0});
    // b stands about 1.17 from both n1 and n2 (0.6 across, 1 up), so a drop on the spot attaches
    // it to the two.
    b = FreeBall("b", {0, 1});
    HoldAndDrop(b);
    Fix(b);
    // Placed after b's drop on purpose: it is about 1.46 from b, and had it been there earlier b
    // could have attached to it as well. Likewise b must be fixed before n3 is dropped, so that n3
    // finds it as structure.
    n4 = StructureBall("n4", {1.4f, 1.4f});
    n3 = FreeBall("n3", {0.6f, 1.9f});
    HoldAndDrop(n3);
    Fix(n3);
    // b's allPath holds n1, n2 and n3, whichever side owns the joint; only the joint lists tell
    // owned (2) from received (1). A failing ASSERT here leaves just this helper, and the calling
    // test goes on.
    ASSERT_EQ(b->lineManager->allPath.size(), 3u);
    ASSERT_EQ(b->lineManager->distanceJoint.size(), 2u);
    ASSERT_EQ(b->lineManager->otherDistanceJoint.size(), 1u);
    ASSERT_EQ(n3->lineManager->distanceJoint.size(), 2u);
    // Copied now because the tear empties b's lists. n3 found b before n4, so index 0 of its lists
    // is the connection to b and index 1 the one to n4.
    joints = {b->lineManager->distanceJoint[0], b->lineManager->distanceJoint[1],
              n3->lineManager->distanceJoint[0]};
    bLines = {b->lineManager->lines[0], b->lineManager->lines[1], n3->lineManager->lines[0]};
  }

  // Places the hazard as a trigger, so a ball can lie inside it instead of being pushed out. The
  // component is returned so that a test can call its handlers without a physics step.
  BreakGoo* Hazard(H type, Vector2 at, float radius = 0.1f) {
    GameObject* o = engine::CreateGameObject("hazard");
    o->layer = 13;
    o->transform()->SetPosition({at.x, at.y, 0});
    auto* c = o->AddComponent<engine::CircleCollider2D>();
    c->SetRadius(radius);
    c->SetIsTrigger(true);
    auto* h = o->AddComponent<BreakGoo>();
    h->hurdleType = type;
    return h;
  }
  GameObject* DeadGooTemplate() {
    GameObject* dead = engine::CreateGameObject("deadGoo");
    // Far from any ball in these tests, so a clone found at a ball's position must have been moved
    // there.
    dead->transform()->SetPosition({50, 50, 0});
    gameManager_->deadGoo = dead;
    return dead;
  }
  // Clones named after the template, wherever they stand.
  static std::vector<GameObject*> Clones(const std::string& name) {
    std::vector<GameObject*> out;
    // The suffix keeps the template itself out of the result, so a test can assert the exact
    // number of clones.
    engine::Engine::Current().ForEachObject([&](GameObject& o) {
      if (o.name == name + "(Clone)") out.push_back(&o);
    });
    return out;
  }
  static bool Lists(const std::vector<engine::Ref<Point>>& list, const Point* p) {
    return std::any_of(list.begin(), list.end(), [p](const engine::Ref<Point>& r) { return r.Get() == p; });
  }
  void ExpectTornOut() {
    LineManager* lm = b->lineManager;
    EXPECT_TRUE(lm->allPath.empty());
    EXPECT_TRUE(lm->distanceJoint.empty());
    EXPECT_TRUE(lm->otherDistanceJoint.empty());
    EXPECT_TRUE(lm->otherLine.empty());
    // The tear has to reach the other side too: a neighbour that still listed b would lead to a
    // ball that is no longer connected.
    for (Point* n : {n1, n2, n3}) EXPECT_FALSE(Lists(n->lineManager->allPath, b)) << n->gameObject()->name;
    EXPECT_TRUE(Lists(n3->lineManager->allPath, n4));                // other connections stay
    // Works whether or not a frame has passed since the tear. After a frame, as in the gear test,
    // the component is already freed and the reference is false; after a direct call it still
    // exists but must have lost its joint.
    for (const auto& j : joints) EXPECT_TRUE(!j || !j->hasJoint());  // gone from the world at once
    for (const auto& line : bLines) EXPECT_TRUE(LineHidden(line));
    // n3 keeps its connection to n4 at index 1 although the one at index 0 was cut, so the tear
    // must not shift n3's own lists.
    EXPECT_TRUE(LineShown(n3->lineManager->lines[1]));
    EXPECT_TRUE(n3->lineManager->distanceJoint[1]->hasJoint());
    Frames(1, 0.02);  // destroyed components are freed at the end of the frame
    for (const auto& j : joints) EXPECT_FALSE(j);
  }

  Point *n1 = nullptr, *n2 = nullptr, *n3 = nullptr, *n4 = nullptr, *b = nullptr;
  // References rather than raw pointers, because they turn false when the component is freed;
  // ExpectTornOut ends on that check, where a raw pointer would dangle.
  std::vector<engine::Ref<engine::DistanceJoint2D>> joints;
  std::vector<engine::Ref<Line>> bLines;
};

TEST_F(HazardTest, AGearTearsAStructureBallOutAndGivesItBack) {
  BuildStructure();
  // Building has spent goo, so the stock starts afresh here: 2 plus the ball given back makes 3.
  gameData_->totalBlackGoo = 2;
  Hazard(H::Gear, {0, 1});
  Frames(1, 0.02);  // one physics step: the ball is inside the gear's trigger

  EXPECT_EQ(gameData_->totalBlackGoo, 3);
  EXPECT_TRUE(b->gameObject()->activeSelf());
  EXPECT_EQ(b->pointState, PS::None);
  EXPECT_EQ(b->rb->bodyType(), engine::RigidbodyType2D::Dynamic);
  // Exactly one entry: the ball counts as free goo again, and a second entry would have it handled
  // twice by whatever walks this list.
  EXPECT_EQ(std::count(spawner_->allGooCopy.begin(), spawner_->allGooCopy.end(), b), 1);
  ExpectTornOut();
}

TEST_F(HazardTest, ASpikeKillsAStructureBallWithoutChangingTheStock) {
  BuildStructure();
  DeadGooTemplate();
  gameData_->totalBlackGoo = 2;
  // Put in by hand so that the empty list at the end shows the spike took the ball out.
  spawner_->allGooCopy.push_back(b);
  BreakGoo* spike = Hazard(H::Spicke, {0, 1});
  // DamageManager works on collisionObj, which a contact would normally fill in. Setting it by
  // hand runs the damage without a frame, so the positions compared below have not moved.
  spike->collisionObj = b->gameObject();
  spike->DamageManager();

  // The stock stays at 2 because this ball was paid for when it was attached; a free ball killed
  // by a spike does cost one.
  EXPECT_EQ(gameData_->totalBlackGoo, 2);
  EXPECT_FALSE(b->gameObject()->activeSelf());
  EXPECT_TRUE(LogContains("GooHitOnSpickes"));
  std::vector<GameObject*> dead = Clones("deadGoo");
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0]->transform()->position(), b->transform()->position());
  EXPECT_EQ(gameManager_->gameState, GameManager::GameState::Started);
  EXPECT_TRUE(spawner_->allGooCopy.empty());
  ExpectTornOut();
}

// The stock goes from 1 to 0 in both passes; just the end point flag differs, and once the
// structure is attached an empty stock no longer ends the play.
TEST_F(HazardTest, LosingTheLastGooOnASpikeBeforeTheEndPointRequestsGooFinished) {
  for (bool attached : {false, true}) {
    SCOPED_TRACE(attached);
    gameManager_->gameState = GameManager::GameState::Started;
    gameData_->totalBlackGoo = 1;
    gameData_->isSturctureAttachedToEndPoint = attached;
    Point* ball = FreeBall("ball", {attached ? 5.0f : -5.0f, 0});
    ball->lineManager->BreakGooStructure(H::Spicke);
    EXPECT_EQ(gameData_->totalBlackGoo, 0);
    EXPECT_EQ(gameManager_->gameState,
              attached ? GameManager::GameState::Started : GameManager::GameState::GooFinished);
  }
}

TEST_F(HazardTest, WhatHazardsDoToBallsOutsideTheStructure) {
  struct Case {
    const char* what;
    PS state;
    // A lying and a walking ball share the state None, so this flag alone separates the first
    // case, which dies, from the third, which lives.
    bool walking;
    H hazard;
    int stock;
    bool dies;
    int stockAfter;
  };
  // The second row pins the lower bound: with a stock of 0 the ball still dies, but the stock
  // stays 0 instead of going to -1.
  const Case cases[] = {
      {"free ball on a spike", PS::None, false, H::Spicke, 3, true, 2},
      {"free ball on a spike with no stock left", PS::None, false, H::Spicke, 0, true, 0},
      {"walking ball on a spike", PS::None, true, H::Spicke, 3, false, 3},
      {"held ball on a spike", PS::Hold, false, H::Spicke, 3, false, 3},
      {"free ball in a gear", PS::None, false, H::Gear, 3, false, 3},
      {"free ball in water", PS::None, false, H::Water, 3, false, 3},
      {"structure ball on a harmless hazard", PS::FixedJoint, false, H::None, 3, false, 3},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gameManager_->gameState = GameManager::GameState::Started;
    // With the flag set, a stock of 0 does not request GooFinished, so no case changes the game
    // state under the next check.
    gameData_->isSturctureAttachedToEndPoint = true;
    gameData_->totalBlackGoo = c.stock;
    // Balls and hazards of earlier cases remain in the scene, so each case moves 5 further along.
    Point* ball = FreeBall("ball", {x += 5, 0});
    ball->pointState = c.state;
    ball->followPath->inMovement = c.walking;
    BreakGoo* hazard = Hazard(c.hazard, {x, 0});
    hazard->OnTriggerEnter2D(ball->collider_);
    EXPECT_EQ(ball->gameObject()->activeSelf(), !c.dies);
    EXPECT_EQ(gameData_->totalBlackGoo, c.stockAfter);
    // The state is left alone even for a ball that dies; switching the object off is what removes
    // it.
    EXPECT_EQ(ball->pointState, c.state);
  }
}

TEST_F(HazardTest, HazardsActOnlyOnGooWhileThePlayIsOn) {
  struct Case {
    const char* what;
    GameManager::GameState state;
    int layer;
    // Picks the handler: a solid contact goes to OnCollisionEnter2D, otherwise the ball enters a
    // trigger.
    bool solidContact;
    bool breaks;
  };
  const Case cases[] = {
      {"structure ball touches", GameManager::GameState::Started, 8, true, true},
      {"structure ball enters", GameManager::GameState::Started, 8, false, true},
      {"paused", GameManager::GameState::Paused, 8, false, false},
      {"level completed", GameManager::GameState::LevelCompleted, 8, true, false},
      {"a released ball only counts inside a trigger", GameManager::GameState::Started, 9, true, false},
      {"a line is no ball", GameManager::GameState::Started, 11, false, false},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gameManager_->gameState = c.state;
    gameData_->totalBlackGoo = 3;
    Point* ball = FreeBall("ball", {x += 5, 0});
    Fix(ball);
    // Set after Fix, so that the layer of the case is the one the gear sees. The ball is otherwise
    // a structure ball in each case, which leaves layer, game state and kind of contact to decide.
    ball->gameObject()->layer = c.layer;
    BreakGoo* gear = Hazard(H::Gear, {x, 0});
    if (c.solidContact) {
      engine::Collision2D contact;
      contact.gameObject = ball->gameObject();
      contact.collider = ball->collider_;
      gear->OnCollisionEnter2D(contact);
    } else {
      gear->OnTriggerEnter2D(ball->collider_);
    }
    EXPECT_EQ(gameData_->totalBlackGoo, c.breaks ? 4 : 3);
    // collisionObj is taken over only when the contact counts, so an ignored ball leaves no trace
    // for a later DamageManager call.
    EXPECT_EQ(gear->collisionObj.Get() == ball->gameObject(), c.breaks);
  }
  // Without a game manager (a menu scene) nothing breaks.
  goo::GameManager::GM = nullptr;
  // The stock is still 3 from the last case, which breaks nothing. A breaking case moved to the
  // end of the table would leave 4 here, and the final check would need its own reset.
  Point* ball = FreeBall("menu ball", {x += 5, 0});
  Fix(ball);
  Hazard(H::Gear, {x, 0})->OnTriggerEnter2D(ball->collider_);
  EXPECT_EQ(gameData_->totalBlackGoo, 3);
}

// A ball taken into a hazard is a trigger in the state Hold, which the hazard ignores; letting it go
// there makes it a free or a structure ball inside the hazard, and that is judged at the next step.
TEST_F(HazardTest, ABallLetGoInsideAHazardIsJudgedAsItIsNow) {
  struct Case {
    const char* what;
    H hazard;
    bool neighbours;  // two structure balls in reach: the ball attaches
    bool alive;
    int stockAfter;  // from 3; attaching costs one
  };
  // The stock after, traced from 3: a free ball dying on spikes costs 1 and gives 2; attaching
  // costs 1 and the gear gives it back, 3; attaching costs 1 and the spike takes nothing more, 2;
  // a free ball in a gear changes nothing.
  const Case cases[] = {
      {"let go over spikes, it falls into them and dies", H::Spicke, false, false, 2},
      {"attached inside a gear, it is torn off and given back", H::Gear, true, true, 3},
      {"attached on spikes, it is torn out and killed", H::Spicke, true, false, 2},
      {"let go inside a gear, a free ball is left alone", H::Gear, false, true, 3},
  };
  DeadGooTemplate();
  Frames(1, 0.02);  // the manager's own start runs
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x += 10;
    gameManager_->gameState = GameManager::GameState::Started;
    gameData_->totalBlackGoo = 3;
    gameData_->isSturctureAttachedToEndPoint = true;  // no buy-goo popup in the way
    if (c.neighbours) {
      // The ball is let go at height 1, about 1.17 from each of these, so both are in reach while
      // their centres lie outside the hazard's radius of 0.5.
      StructureBall("left", {x - 0.6f, 0});
      StructureBall("right", {x + 0.6f, 0});
    }
    Hazard(c.hazard, {x, 1}, 0.5f);
    // Starts 3 above the hazard's centre, so the ball enters while held and not at its creation.
    Point* ball = FreeBall("ball", {x, 4});
    ball->PointStateManager(PS::Hold);
    Frames(2, 0.02);
    ball->transform()->SetPosition({x, 1, 0});  // lowered into the hazard while held
    Frames(3, 0.02);
    ASSERT_TRUE(ball->gameObject()->activeSelf()) << "a held ball is not judged";
    ASSERT_EQ(ball->pointState, PS::Hold);

    // Three frames give the release time to be handled, which attaches or frees the ball, and the
    // hazard time to judge the result.
    ball->pointState = PS::Released;
    Frames(3, 0.02);
    EXPECT_EQ(ball->gameObject()->activeSelf(), c.alive);
    EXPECT_EQ(gameData_->totalBlackGoo, c.stockAfter);
    // Holds in all four cases: two balls never attached, and the other two were torn out again.
    EXPECT_TRUE(ball->lineManager->allPath.empty());
    if (c.alive) {
      EXPECT_EQ(ball->pointState, PS::None);
      EXPECT_EQ(ball->gameObject()->layer, 9);
    }
  }
}

TEST_F(HazardTest, TheBottomWallSwitchesAFreeBallOff) {
  GameObject* wallObject = engine::CreateGameObject("bottom");
  auto* wall = wallObject->AddComponent<GooDisableTriggers>();
  wall->wallName = GooDisableTriggers::WallName::Bottom;
  gameData_->totalBlackGoo = 2;
  Point* free = FreeBall("free", {0, 0});
  Point* held = FreeBall("held", {5, 0});
  held->pointState = PS::Hold;
  Point* fixed = StructureBall("fixed", {10, 0});

  // One wall meets all three, so the drop of the stock from 2 to 1 also shows that the held and
  // the fixed ball cost nothing.
  for (Point* p : {free, held, fixed}) wall->OnTriggerEnter2D(p->collider_);
  EXPECT_FALSE(free->gameObject()->activeSelf());
  EXPECT_EQ(gameData_->totalBlackGoo, 1);
  EXPECT_TRUE(held->gameObject()->activeSelf());
  EXPECT_TRUE(fixed->gameObject()->activeSelf());
}

TEST_F(HazardTest, TheLeftWallPushesAFreeBallBackToTheRight) {
  GameObject* wallObject = engine::CreateGameObject("left");
  auto* wall = wallObject->AddComponent<GooDisableTriggers>();
  wall->wallName = GooDisableTriggers::WallName::Left;
  // A ball that fell after a failed drop: state None on a dynamic body of mass 0.2.
  Point* lying = FreeBall("lying", {0, 0});
  lying->rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
  lying->rb->SetMass(0.2f);
  // Dynamic on purpose: a body that forces cannot move would keep zero velocity even if the wall
  // did push it.
  Point* fixed = MakeBall("fixed", {5, 0}, PS::FixedJoint, 8, engine::RigidbodyType2D::Dynamic);
  const Vector3 lyingAt = lying->transform()->position();

  wall->OnTriggerEnter2D(lying->collider_);
  wall->OnTriggerEnter2D(fixed->collider_);
  Frames(1, 0.02);
  // Force 20 on mass 0.2 accelerates by 100, which over one step of 0.02 gives a speed of 2.
  EXPECT_NEAR(lying->rb->velocity().x, 20 / 0.2f * 0.02f, 1e-2);  // one step of the force
  EXPECT_EQ(fixed->rb->velocity().x, 0);
  // A force applied again in the second step would make the speed 4.
  Frames(1, 0.02);
  EXPECT_NEAR(lying->rb->velocity().x, 2, 1e-2);  // and no more
  // Not held, so there was no drag to end: it stays a free ball where the push takes it.
  EXPECT_EQ(lying->pointState, PS::None);
  EXPECT_GT(lying->transform()->position().x, lyingAt.x);
}

// A wall meets a ball let go inside it once more, as the free ball it has become: the bottom wall
// switches it off, the left wall lets go of it and pushes it once (a held ball's body does not move
// by force, so the push on the free one is the only one that acts).
TEST_F(HazardTest, ABallLetGoInsideAWallMeetsItOnceAsAFreeBall) {
  // The box is 4 high and centred at y 0, so it ends at y 2 and the balls created at y 5 begin
  // well outside.
  auto wall = [](const char* name, GooDisableTriggers::WallName kind, Vector2 at) {
    GameObject* o = engine::CreateGameObject(name);
    o->layer = 14;
    o->transform()->SetPosition({at.x, at.y, 0});
    auto* box = o->AddComponent<engine::BoxCollider2D>();
    box->SetSize({1, 4});
    box->SetIsTrigger(true);
    o->AddComponent<GooDisableTriggers>()->wallName = kind;
  };
  wall("bottom", GooDisableTriggers::WallName::Bottom, {0, 0});
  wall("left", GooDisableTriggers::WallName::Left, {10, 0});
  Frames(1, 0.02);  // the manager's own start runs
  gameManager_->gameState = GameManager::GameState::Started;
  gameData_->totalBlackGoo = 3;
  Point* low = FreeBall("low", {0, 5});
  Point* side = FreeBall("side", {10, 5});
  // Picks the balls up through the movement component, as a drag does, so that canMove is set and
  // the left wall has a drag to end.
  for (Point* p : {low, side}) p->pointMovement->GetObjectIfMoveAble();
  Frames(1, 0.02);
  low->transform()->SetPosition({0, 0, 0});  // dragged into the walls
  side->transform()->SetPosition({10, 0, 0});
  Frames(2, 0.02);
  EXPECT_TRUE(low->gameObject()->activeSelf()) << "a held ball is not switched off";
  EXPECT_EQ(low->pointState, PS::Hold);
  EXPECT_EQ(side->pointState, PS::None) << "the left wall lets go of a held ball";
  EXPECT_FALSE(side->pointMovement->canMove);

  low->pointState = PS::Released;
  Frames(3, 0.02);
  EXPECT_FALSE(low->gameObject()->activeSelf());
  EXPECT_EQ(gameData_->totalBlackGoo, 2);
  EXPECT_NEAR(side->rb->velocity().x, 20 / 0.2f * 0.02f, 1e-2);
  // A repeated push would add 2 per step. At speed 2 the ball drifts 0.04 a frame, at most 0.4
  // over the ten frames since it was moved in, so it is still within the wall's half width of 0.5
  // when this is checked.
  Frames(5, 0.02);
  EXPECT_NEAR(side->rb->velocity().x, 2, 1e-2) << "pushed once";
}

TEST_F(HazardTest, OtherWallsAndBallsWithoutAPointAreLeftAlone) {
  Point* ball = MakeBall("ball", {0, 0}, PS::None, 9, engine::RigidbodyType2D::Dynamic);
  gameData_->totalBlackGoo = 2;
  for (auto name : {GooDisableTriggers::WallName::Right, GooDisableTriggers::WallName::Top,
                    GooDisableTriggers::WallName::None}) {
    GameObject* o = engine::CreateGameObject("wall");
    auto* wall = o->AddComponent<GooDisableTriggers>();
    wall->wallName = name;
    wall->OnTriggerEnter2D(ball->collider_);
  }
  // An object with a collider but no Point: the bottom wall must look for the component before it
  // uses it.
  GameObject* rock = engine::CreateGameObject("rock");
  auto* rockCollider = rock->AddComponent<engine::CircleCollider2D>();
  GameObject* o = engine::CreateGameObject("bottom");
  auto* bottom = o->AddComponent<GooDisableTriggers>();
  bottom->wallName = GooDisableTriggers::WallName::Bottom;
  bottom->OnTriggerEnter2D(rockCollider);
  // A push shows up as velocity only after a physics step.
  Frames(1, 0.02);
  EXPECT_TRUE(ball->gameObject()->activeSelf());
  EXPECT_EQ(ball->rb->velocity(), (Vector2{0, 0}));
  EXPECT_TRUE(rock->activeSelf());
  EXPECT_EQ(gameData_->totalBlackGoo, 2);
}

}  // namespace
