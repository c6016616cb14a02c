#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/input.h"
#include "play/game_types.h"
#include "play/play_fixture.h"

namespace ball_testing {

using engine::GameObject;
using engine::Pointer;
using engine::RigidbodyType2D;
using engine::Vector2;
using engine::Vector3;
using goo::GameManager;
using goo::Point;
using goo::PointMovement;
using PS = goo::Point::PointState;
using GS = goo::GameManager::GameState;

// A level in miniature for holding and dropping balls: a main camera (orthographic size 5 on the
// 720×1280 surface, so 128 pixels per unit, centred on the origin), a game manager in `Started`
// with a drag anchor and a backdrop, the scripted pointer, and a physics world without gravity.
// Each frame is one physics step of 0.02 s.
class BallTest : public play_testing::PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    engine::Screen::SetSize(720, 1280);
    Pointer::Instance().Reset();
    engine_->SetInput(&Pointer::Instance());

    cameraObject_ = engine::CreateGameObject("Main Camera");
    cameraObject_->tag = "MainCamera";
    cameraObject_->transform()->SetPosition({0, 0, -10});
    camera_ = cameraObject_->AddComponent<engine::Camera>();

    // Kept inactive: the tests drive the state themselves, without the level start.
    GameObject* manager = engine::CreateGameObject("GameManager");
    manager->SetActive(false);
    gameManager_ = manager->AddComponent<GameManager>();
    gameManager_->gameState = GS::Started;
    gameManager_->mainCamera = camera_;
    goo::GameManager::GM = gameManager_;

    anchorObject_ = engine::CreateGameObject("Dragger");
    anchorBody_ = anchorObject_->AddComponent<engine::Rigidbody2D>();
    anchorBody_->SetBodyType(RigidbodyType2D::Kinematic);
    anchorObject_->AddComponent<engine::CircleCollider2D>()->SetRadius(0.1f);
    marker_ = anchorObject_->AddComponent<engine::SpriteRenderer>();
    dragger_ = anchorObject_->AddComponent<goo::Dragger>();
    dragger_->rb = anchorBody_;
    dragger_->spriteRenderer = marker_;
    anchorObject_->SetActive(false);
    gameManager_->dragger = dragger_;

    backdrop_ = engine::CreateGameObject("GooHolderBg");
    backdrop_->SetActive(false);
    gameManager_->gooHolderBg = backdrop_;
  }

  void TearDown() override {
    Pointer::Instance().Reset();
    engine_->SetInput(nullptr);
    PlayTest::TearDown();
  }

  // A goo ball as a template holds it: body, collider, sprite, eyes and the drag component. Built
  // inactive and then shown, so its state's configuration is applied with complete settings.
  Point* MakeBall(const std::string& name, Vector2 at, PS state = PS::None, bool withLineManager = false) {
    GameObject* o = engine::CreateGameObject(name);
    o->SetActive(false);
    o->transform()->SetPosition({at.x, at.y, 0});
    auto* rb = o->AddComponent<engine::Rigidbody2D>();
    auto* collider = o->AddComponent<engine::CircleCollider2D>();
    collider->SetRadius(0.25f);
    auto* sprite = o->AddComponent<engine::SpriteRenderer>();
    GameObject* eyes = engine::CreateGameObject("Eyes", o->transform());
    auto* p = o->AddComponent<Point>();
    auto* movement = o->AddComponent<PointMovement>();
    auto* walk = o->AddComponent<goo::FollowPath>();
    p->pointMovement = movement;
    p->followPath = walk;
    p->pointState = state;
    p->rb = rb;
    p->collider_ = collider;
    p->spriteRenderer = sprite;
    p->eyes = eyes;
    p->layerMask_forRaycast = engine_->project().GetMask({"Point"});
    p->layerMask_LineCollider = engine_->project().GetMask({"ConnectionLine"});
    movement->point = p;
    walk->point = p;
    if (withLineManager) {
      auto* lm = o->AddComponent<goo::LineManager>();
      lm->point = p;
      lm->followPath = walk;
      p->lineManager = lm;
    }
    o->SetActive(true);
    return p;
  }

  Vector2 ScreenOf(Vector2 world) const {
    const Vector3 s = camera_->WorldToScreenPoint({world.x, world.y, 0});
    return {s.x, s.y};
  }
  // Scripted pointer, in world units at the camera's current position; each takes effect in the
  // next frame's input sampling.
  void PressAt(Vector2 world) { Pointer::Instance().Press(0, ScreenOf(world)); }
  void MoveTo(Vector2 world) { Pointer::Instance().MoveTo(ScreenOf(world)); }
  void ReleaseAt(Vector2 world) { Pointer::Instance().Release(0, ScreenOf(world)); }
  void Step(int n = 1) { Frames(n, 0.02); }

  static Vector2 Planar(const engine::Transform* t) {
    const Vector3 p = t->position();
    return {p.x, p.y};
  }

  GameObject* cameraObject_ = nullptr;
  engine::Camera* camera_ = nullptr;
  GameManager* gameManager_ = nullptr;
  GameObject* anchorObject_ = nullptr;
  engine::Rigidbody2D* anchorBody_ = nullptr;
  engine::SpriteRenderer* marker_ = nullptr;
  goo::Dragger* dragger_ = nullptr;
  GameObject* backdrop_ = nullptr;
};

}  // namespace ball_testing
