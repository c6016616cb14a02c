/*
 * Builds a small scene by hand and checks the JSON that BuildStateDump makes of it: objects,
 * component settings, store, log and analytics events. The objects are set up so that local and
 * inherited state differ, which shows which of the two a dump member reports. A second test checks
 * that WriteStateDump reports a failed write.
 */
#include "platform/state_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/services/analytics.h"
#include "platform/services/key_value_store.h"
#include "platform/services/log.h"
#include "support/engine_fixture.h"

namespace {

using engine::Json;
namespace fs = std::filesystem;

// One field of each kind that the dump has to write differently: a number, a list and a reference
// to another object.
class DumpProbe : public engine::Component {
 public:
  int count = 3;
  // 0.5 has an exact binary form, so the dump can be compared exactly.
  std::vector<float> weights{0.5f};
  engine::Ref<engine::GameObject> target;
  static void Declare(engine::Declaration<DumpProbe>& d) {
    d.Field("count", &DumpProbe::count)
        .Field("weights", &DumpProbe::weights)
        .Field("target", &DumpProbe::target);
  }
};

class RunnerStateDumpTest : public testing_support::EngineTest {
 protected:
  // Events from earlier tests are cleared because the test expects exactly one.
  void SetUp() override {
    EngineTest::SetUp();
    engine::Analytics::ResetForTests();
    // The process id keeps test processes that run at the same time from sharing a file.
    file_ = fs::temp_directory_path() / ("goo_dump_test_" + std::to_string(getpid()) + ".sqlite");
    fs::remove(file_);
  }
  void TearDown() override {
    engine::Analytics::ResetForTests();
    EngineTest::TearDown();
    // The store is a local of the test body, so it is already gone when its file is removed.
    fs::remove(file_);
  }
  fs::path file_;
};

TEST_F(RunnerStateDumpTest, ListsObjectsDepthFirstWithSettingsStoreLogAndEvents) {
  engine::GameObject* menu = engine::CreateGameObject("Menu");
  engine::GameObject* ball = engine::CreateGameObject("Ball", menu->transform());
  engine::GameObject* odd = engine::CreateGameObject("Odd");
  // Ball's world position is 1 + 2 × 0.5 = 2 in x and 2 + 3 × 0 = 2 in y.
  menu->transform()->SetPosition({1, 2, 0});
  ball->transform()->SetLocalPosition({0.5f, 0, 0});
  // The parent's scale reaches both the child's world position and its world scale.
  menu->transform()->SetLocalScale({2, 3, 1});
  // Multiplied by the parent's scale, this gives 2 × 0.25 = 0.5 and 3 × 1 = 3.
  ball->transform()->SetLocalScale({0.25f, 1, 1});
  ball->layer = 8;
  ball->tag = "Ball";
  odd->layer = 3;  // no name in the project
  auto* probe = ball->AddComponent<DumpProbe>();
  probe->target = odd;
  probe->SetEnabled(false);
  // Ball's own flag stays true, so "active" and "activeInHierarchy" differ for it.
  menu->SetActive(false);

  auto store = engine::KeyValueStore::Open(file_);
  // Written as b, a, c, while the dump is expected in key order.
  store->SetInt("b", 7);
  store->SetFloat("a", 0.25f);
  store->SetString("c", "text");
  engine::Log::Error("something broke");
  engine::CustomEvents::CustomEvent("opened", {});
  Frames(2);

  Json d = engine::BuildStateDump(*engine_, store.get());
  EXPECT_EQ(d["frame"], 2);
  // No scene from a build list was loaded, which shows as -1.
  EXPECT_EQ(d["scene"]["buildIndex"], -1);
  EXPECT_EQ(d["store"], Json::parse(R"([{"key": "a", "type": "float", "value": 0.25},
                                        {"key": "b", "type": "int", "value": 7},
                                        {"key": "c", "type": "string", "value": "text"}])"));
  ASSERT_EQ(d["objects"].size(), 3u);
  const Json& b = d["objects"][1];
  EXPECT_EQ(b["path"], "Menu/Ball");
  EXPECT_EQ(b["active"], true);
  EXPECT_EQ(b["activeInHierarchy"], false);
  EXPECT_EQ(b["layer"], "Point");
  EXPECT_EQ(b["tag"], "Ball");
  EXPECT_EQ(b["position"], Json::parse("[2, 2, 0]"));
  EXPECT_EQ(b["scale"], Json::parse("[0.5, 3, 1]"));
  EXPECT_EQ(d["objects"][2]["scale"], Json::parse("[1, 1, 1]"));
  // The disabled component is still listed, and the reference is written as the text "Odd".
  EXPECT_EQ(b["components"], Json::parse(R"([{"type": "DumpProbe", "enabled": false,
                                             "settings": {"count": 3, "weights": [0.5], "target": "Odd"}}])"));
  EXPECT_EQ(d["objects"][2]["layer"], 3);
  EXPECT_EQ(d["objects"][0]["active"], false);
  EXPECT_EQ(d["log"].back(), Json::parse(R"({"level": "error", "text": "something broke"})"));
  ASSERT_EQ(d["analytics"].size(), 1u);
  EXPECT_EQ(d["analytics"][0]["name"], "opened");

  // Without a store the member is an empty list, not missing or null.
  EXPECT_EQ(engine::BuildStateDump(*engine_, nullptr)["store"], Json::array());
}

TEST_F(RunnerStateDumpTest, UnwritableFileIsReported) {
  std::string error;
  // The folder does not exist, so the file cannot be created.
  EXPECT_FALSE(engine::WriteStateDump("/nonexistent-folder/dump.json", Json::object(), error));
  EXPECT_NE(error.find("/nonexistent-folder/dump.json"), std::string::npos) << error;
}

}  // namespace
