#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "play/game_types.h"
#include "support/engine_fixture.h"

namespace play_testing {

// What the play fixtures on the default project share: the line layer, a physics world without
// gravity so balls stay where a test puts them, the run's GameData, and the managers' static
// references cleared after each test.
class PlayTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_->mutableProject().AddLayer(11, "ConnectionLine");
    engine::PhysicsSettings settings;
    settings.gravity = {0, 0};
    world_ = std::make_unique<engine::PhysicsWorld>(settings);
    engine_->SetPhysics(world_.get());

    engine::GameObject* data = engine::CreateGameObject("GameData");
    gameData_ = data->AddComponent<goo::GameData>();
    goo::GameData::GD = gameData_;
  }

  void TearDown() override {
    goo::GameManager::GM = nullptr;
    goo::GameData::GD = nullptr;
    goo::CanvasManager::CM = nullptr;
    // The world goes before the engine whose components it holds.
    engine_->SetPhysics(nullptr);
    world_.reset();
    EngineTest::TearDown();
  }

  std::unique_ptr<engine::PhysicsWorld> world_;
  goo::GameData* gameData_ = nullptr;
};

}  // namespace play_testing
