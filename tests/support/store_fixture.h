#pragma once

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/player_prefs.h"
#include "platform/services/key_value_store.h"
#include "support/engine_fixture.h"

namespace testing_support {

// An engine plus a store of its own in a fresh temporary folder, installed as the game's store.
class StoreTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("goo-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    store_ = engine::KeyValueStore::Open(dir_ / "prefs.sqlite");
    engine::PlayerPrefs::SetStore(store_.get());
  }
  void TearDown() override {
    EngineTest::TearDown();
    engine::PlayerPrefs::SetStore(nullptr);
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
  std::unique_ptr<engine::KeyValueStore> store_;
};

}  // namespace testing_support
