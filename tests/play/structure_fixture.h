#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/game_types.h"
#include "play/play_fixture.h"

namespace structure_testing {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using goo::Line;
using goo::LineManager;
using goo::Point;
using PS = goo::Point::PointState;

// A level in miniature: managers, a line template and helpers to build balls. Gravity is off so
// structures stay where a test puts them.
class StructureTest : public play_testing::PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    auto& project = engine_->mutableProject();
    project.AddLayer(10, "EndPoint");
    project.AddLayer(12, "EndingPoint");
    project.AddLayer(13, "Hazard");
    project.AddLayer(14, "Wall");
    project.SetLayersCollide(9, 11, false);
    project.SetLayersCollide(11, 9, false);

    GameObject* manager = engine::CreateGameObject("GameManager");
    gameManager_ = manager->AddComponent<goo::GameManager>();
    levelManager_ = manager->AddComponent<goo::LevelManager>();
    spawner_ = manager->AddComponent<goo::CreatePoint>();
    levelManager_->createPoint = spawner_;
    gameManager_->levelManager = levelManager_;
    gameManager_->gameState = goo::GameManager::GameState::Started;
    goo::GameManager::GM = gameManager_;

    lineTemplate_ = MakeLineObject("line", nullptr);
    lineTemplate_->transform()->SetPosition({100, 100, 0});
  }

  // A connection line as the ball template holds it: scale 0.2, a trigger edge on the line layer,
  // a two-point renderer. Made hidden (DeActivate), as a template should be.
  GameObject* MakeLineObject(const std::string& name, engine::Transform* parent) {
    GameObject* o = engine::CreateGameObject(name, parent);
    o->layer = 11;
    o->transform()->SetLocalScale({0.2f, 0.2f, 0.2f});
    auto* edge = o->AddComponent<engine::EdgeCollider2D>();
    edge->SetIsTrigger(true);
    edge->SetPoints({{0, 0}, {5, 0}});
    auto* renderer = o->AddComponent<engine::LineRenderer>();
    auto* line = o->AddComponent<Line>();
    line->edgeCollider2D = edge;
    line->lineRenderer = renderer;
    line->LineManager(Line::LineState::DeActivate);
    return o;
  }

  // A goo ball with all four components wired, built inactive and then shown so that the ball's
  // own set-up sees complete settings.
  Point* MakeBall(const std::string& name, Vector2 at, PS state, int layer,
                  engine::RigidbodyType2D type = engine::RigidbodyType2D::Kinematic) {
    GameObject* o = engine::CreateGameObject(name);
    o->SetActive(false);
    o->layer = layer;
    o->transform()->SetPosition({at.x, at.y, 0});
    auto* rb = o->AddComponent<engine::Rigidbody2D>();
    rb->SetBodyType(type);
    auto* col = o->AddComponent<engine::CircleCollider2D>();
    col->SetRadius(0.25f);
    col->SetIsTrigger(layer != 8);
    auto* p = o->AddComponent<Point>();
    auto* movement = o->AddComponent<goo::PointMovement>();
    auto* lm = o->AddComponent<LineManager>();
    auto* fp = o->AddComponent<goo::FollowPath>();
    const auto& project = engine_->project();
    p->pointMovement = movement;
    p->lineManager = lm;
    p->followPath = fp;
    p->pointState = state;
    p->layerMask_forRaycast = project.GetMask({"Point"});
    p->layerMask_Endingpoints = project.GetMask({"EndingPoint"});
    p->layerMask_LineCollider = project.GetMask({"ConnectionLine"});
    p->rb = rb;
    p->collider_ = col;
    movement->point = p;
    lm->point = p;
    lm->followPath = fp;
    lm->newLine = lineTemplate_;
    fp->point = p;
    fp->layerMask = project.GetMask({"Point"});
    o->SetActive(true);
    return p;
  }
  Point* StructureBall(const std::string& name, Vector2 at) { return MakeBall(name, at, PS::FixedJoint, 8); }
  Point* FreeBall(const std::string& name, Vector2 at) { return MakeBall(name, at, PS::None, 9); }

  // An ending point (an anchor, or the level's end point when `isEnd`), optionally in a group.
  Point* EndingPoint(const std::string& name, Vector2 at, bool isEnd, engine::Transform* group = nullptr) {
    GameObject* o = engine::CreateGameObject(name, group);
    o->SetActive(false);
    o->layer = 12;
    o->transform()->SetPosition({at.x, at.y, 0});
    o->AddComponent<engine::Rigidbody2D>()->SetBodyType(engine::RigidbodyType2D::Static);
    o->AddComponent<engine::CircleCollider2D>()->SetRadius(0.25f);
    auto* p = o->AddComponent<Point>();
    p->isEndPoint = isEnd;
    p->pointState = PS::Fixed;  // a state without a configuration: the point stays as placed
    o->SetActive(true);
    return p;
  }

  // Holds `ball`, runs the release watch for one held frame, lets go, and ends the frame in which
  // the watch decides.
  void HoldAndDrop(Point* ball, int heldFrames = 1) {
    ball->pointState = PS::Hold;
    LineManager* lm = ball->lineManager;
    lm->StartCoroutine(lm->DrawNewLine());
    Frames(heldFrames, 0.02);
    ball->pointState = PS::Released;
    Frames(1, 0.02);
  }

  // What the fixed configuration gives a ball that the structure tests build on: the structure
  // layer and the fixed state. Written out so a test's set-up does not hang on that configuration.
  static void Fix(Point* ball) {
    ball->gameObject()->layer = 8;
    ball->pointState = PS::FixedJoint;
  }

  // The canvas with a hidden level counter, for levels that reach their end point.
  goo::LevelCounter* MakeCanvasWithCounter() {
    GameObject* canvas = engine::CreateGameObject("Canvas");
    auto* cm = canvas->AddComponent<goo::CanvasManager>();
    goo::CanvasManager::CM = cm;
    GameObject* counterObject = engine::CreateGameObject("LevelCounter", canvas->transform());
    counterObject->SetActive(false);
    auto* counter = counterObject->AddComponent<goo::LevelCounter>();
    cm->levelCounter = counter;
    return counter;
  }

  // Joins `from` to `to` the way a drop records it, without the physics of a drop.
  static void Link(Point* from, Point* to) {
    from->lineManager->allPath.push_back(to);
    to->lineManager->allPath.push_back(from);
  }

  static bool LineShown(const Line* line) {
    return line->lineState == Line::LineState::Activate && line->lineRenderer->enabled() &&
           line->edgeCollider2D->enabled();
  }
  static bool LineHidden(const Line* line) {
    return line->lineState == Line::LineState::DeActivate && !line->lineRenderer->enabled() &&
           !line->edgeCollider2D->enabled();
  }

  goo::GameManager* gameManager_ = nullptr;
  goo::LevelManager* levelManager_ = nullptr;
  goo::CreatePoint* spawner_ = nullptr;
  GameObject* lineTemplate_ = nullptr;
};

}  // namespace structure_testing
