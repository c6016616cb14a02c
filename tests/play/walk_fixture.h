#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/game_components.h"
#include "play/game_types.h"
#include "support/sample_components.h"

namespace walk_testing {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using goo::FollowPath;
using goo::GameManager;
using goo::LineManager;
using goo::Point;

// Frames of 1/8 s: elapsed times add up exactly, so leg shares and waits land on known frames.
inline constexpr double kFrame = 0.125;

// An engine over a scratch content folder with the game's layers and a three-scene build list
// (splash, menu, level), a physics world, and builders for structure balls and walkers.
class WalkTest : public testing_support::ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    goo::RegisterGameComponents();
    Write("project.json", R"({"scenes": ["scenes/splash.json", "scenes/menu.json", "scenes/level1.json"],
      "layers": {"8": "Point", "9": "FreePoint", "10": "EndPoint", "11": "ConnectionLine",
                 "12": "EndingPoint", "13": "Hazard", "14": "Wall"},
      "noCollision": [["FreePoint", "ConnectionLine"]]})");
    for (const char* scene : {"scenes/splash.json", "scenes/menu.json", "scenes/level1.json"})
      Write(scene, R"({"objects": []})");
    ASSERT_NO_FATAL_FAILURE(LoadProject());
    world_ = std::make_unique<engine::PhysicsWorld>();
    engine_->SetPhysics(world_.get());
  }
  void TearDown() override {
    engine_->SetPhysics(nullptr);
    world_.reset();
    ContentTest::TearDown();
  }

  void Frames(int n, double dt = kFrame) { ContentTest::Frames(n, dt); }

  static int LayerOf(const char* name) { return engine::LayerMaskUtil::NameToLayer(name); }
  static engine::LayerMask Mask(const char* name) { return engine::LayerMask{1u << LayerOf(name)}; }

  // An object built while inactive, so its components wake with their references already set, as
  // a scene or template would give them.
  static GameObject* Inactive(const std::string& name, Vector2 at) {
    GameObject* o = engine::CreateGameObject(name);
    o->SetActive(false);
    o->transform()->SetPosition(at);
    return o;
  }

  // A structure ball: a static collider on "Point" with a Point that carries no configuration.
  static LineManager* Node(const std::string& name, Vector2 at) {
    GameObject* o = Inactive(name, at);
    o->layer = LayerOf("Point");
    o->AddComponent<engine::CircleCollider2D>()->SetRadius(0.2f);
    auto* p = o->AddComponent<Point>();
    p->pointState = Point::PointState::Fixed;
    auto* lm = o->AddComponent<LineManager>();
    p->lineManager = lm;
    lm->point = p;
    o->SetActive(true);
    return lm;
  }
  static void Link(LineManager* a, LineManager* b) {
    a->allPath.push_back(b->point);
    b->allPath.push_back(a->point);
  }

  // A free ball that walks: kinematic body, trigger collider, eyes, looking for nodes on "Point".
  static FollowPath* Walker(const std::string& name, Vector2 at, float completeTime, bool queen = false) {
    GameObject* o = Inactive(name, at);
    o->layer = LayerOf("FreePoint");
    auto* rb = o->AddComponent<engine::Rigidbody2D>();
    rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
    rb->SetGravityScale(0);
    auto* col = o->AddComponent<engine::CircleCollider2D>();
    col->SetRadius(0.2f);
    col->SetIsTrigger(true);
    GameObject* eyes = engine::CreateGameObject("Eyes", o->transform());
    eyes->SetActive(false);
    auto* p = o->AddComponent<Point>();
    auto* fp = o->AddComponent<FollowPath>();
    p->followPath = fp;
    p->rb = rb;
    p->collider_ = col;
    p->eyes = eyes;
    p->layerMask_LineCollider = Mask("ConnectionLine");
    fp->point = p;
    fp->completeTime = completeTime;
    fp->layerMask = Mask("Point");
    fp->moveStartOnAwake = queen;
    o->SetActive(true);
    return fp;
  }

  // A line from a to b with an edge collider along it on "ConnectionLine"; its state is left alone.
  static goo::Line* LineBetween(LineManager* a, LineManager* b) {
    GameObject* o = Inactive("Line", {0, 0});
    o->layer = LayerOf("ConnectionLine");
    auto* edge = o->AddComponent<engine::EdgeCollider2D>();
    Vector2 pa = a->transform()->position(), pb = b->transform()->position();
    edge->SetPoints({pa, pb});
    auto* line = o->AddComponent<goo::Line>();
    line->lineState = goo::Line::LineState::None;
    line->startPos = a->transform();
    line->endPos = b->transform();
    line->edgeCollider2D = edge;
    o->SetActive(true);
    return line;
  }

  // A game manager that only holds the state: its object stays inactive so no level start runs.
  static GameManager* Manager(GameManager::GameState state) {
    GameObject* o = Inactive("GameManager", {0, 0});
    auto* gm = o->AddComponent<GameManager>();
    gm->gameState = state;
    GameManager::GM = gm;
    return gm;
  }
  static goo::GameData* Data() {
    GameObject* o = engine::CreateGameObject("GameData");
    return o->AddComponent<goo::GameData>();
  }
  // The gameplay canvas with its hidden counter, whose label is a plain text.
  static goo::LevelCounter* Counter() {
    GameObject* canvas = Inactive("Canvas", {0, 0});
    auto* cm = canvas->AddComponent<goo::CanvasManager>();
    goo::CanvasManager::CM = cm;
    GameObject* o = Inactive("LevelCounter", {0, 0});
    auto* counter = o->AddComponent<goo::LevelCounter>();
    counter->reachedGoo = o->AddComponent<engine::Text>();
    cm->levelCounter = counter;
    return counter;
  }

  static Vector2 Pos(const engine::Component* c) { return c->transform()->position(); }

  std::unique_ptr<engine::PhysicsWorld> world_;
};

}  // namespace walk_testing
