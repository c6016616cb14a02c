#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "gtest/gtest.h"
#include "platform/engine.h"
#include "platform/player_prefs.h"
#include "platform/project.h"
#include "platform/services/key_value_store.h"
#include "support/engine_fixture.h"

namespace testing_support {

// An engine plus a store of its own in a fresh temporary folder, installed as the game's store.
class StoreTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::random_device rd;
    dir_ =
        std::filesystem::temp_directory_path() / ("goo-test-" + std::to_string(rd()) + std::to_string(rd()));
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

// A store test with a content folder of its own and a build list: the scene flows (splash, menu,
// levels, loading scene) need real build indexes.
class BuildTest : public StoreTest {
 protected:
  void Write(const std::string& relative, const std::string& text) {
    auto p = content_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // Writes scenes/<name>.json for each name (an empty scene unless `texts` has one), the project file
  // with them as the build list in that order (plus `projectMembers`, e.g. "\"tags\": [\"Ball\"]"),
  // and replaces the engine with one on that build.
  void UseBuild(const std::vector<std::string>& scenes, const std::map<std::string, std::string>& texts = {},
                const std::string& projectMembers = "") {
    std::string list;
    for (const auto& s : scenes) {
      auto text = texts.find(s);
      Write("scenes/" + s + ".json", text != texts.end() ? text->second : R"({"objects": []})");
      list += (list.empty() ? "" : ", ") + ("\"scenes/" + s + ".json\"");
    }
    Write("project.json",
          "{\"scenes\": [" + list + "]" + (projectMembers.empty() ? "" : ", " + projectMembers) + "}");
    std::string error;
    auto project = engine::Project::Load(content_, error);
    ASSERT_TRUE(project) << error;
    engine_.reset();  // one engine at a time: the new one becomes the current engine
    engine_ = std::make_unique<engine::Engine>(std::move(*project));
  }
  void SetUp() override {
    StoreTest::SetUp();
    content_ = dir_ / "content";
  }
  std::filesystem::path content_;
};

}  // namespace testing_support
