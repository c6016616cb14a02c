#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "support/engine_fixture.h"

// Components and records with one setting of every kind a file can hold, for the scene file,
// template and Instantiate tests.
namespace testing_support {

enum class Mood { Calm = 0, Glad = 1, Angry = 3 };

struct Limits {
  int low = 0;
  float high = 1;
  std::vector<int> steps;
  static void Declare(engine::Declaration<Limits>& d) {
    d.Field("low", &Limits::low).Field("high", &Limits::high).Field("steps", &Limits::steps);
  }
};

}  // namespace testing_support

template <>
inline std::span<const engine::EnumName<testing_support::Mood>> engine::EnumNamesOf<testing_support::Mood>() {
  static constexpr engine::EnumName<testing_support::Mood> names[] = {{"Calm", testing_support::Mood::Calm},
                                                                      {"Glad", testing_support::Mood::Glad},
                                                                      {"Angry", testing_support::Mood::Angry}};
  return names;
}

namespace testing_support {

class SampleSettings : public engine::Component {
 public:
  int count = 0;
  float speed = 0;
  std::string title;
  bool flag = false;
  engine::Vector3 offset;
  engine::Color tint;
  Mood mood = Mood::Calm;
  engine::LayerMask mask;
  engine::Layer moveTo;
  Limits limits;
  std::vector<Limits> stages;
  engine::Ref<engine::GameObject> target;
  engine::Ref<engine::GameObject> prefab;
  engine::Ref<Probe> probe;
  engine::Ref<SampleSettings> peer;
  engine::Event onClick;

  static void Declare(engine::Declaration<SampleSettings>& d) {
    d.Field("count", &SampleSettings::count)
        .Field("speed", &SampleSettings::speed)
        .Field("title", &SampleSettings::title)
        .Field("flag", &SampleSettings::flag)
        .Field("offset", &SampleSettings::offset)
        .Field("tint", &SampleSettings::tint)
        .Field("mood", &SampleSettings::mood)
        .Field("mask", &SampleSettings::mask)
        .Field("moveTo", &SampleSettings::moveTo)
        .Field("limits", &SampleSettings::limits)
        .Field("stages", &SampleSettings::stages)
        .Field("target", &SampleSettings::target)
        .Field("prefab", &SampleSettings::prefab)
        .Field("probe", &SampleSettings::probe)
        .Field("peer", &SampleSettings::peer)
        .Field("onClick", &SampleSettings::onClick)
        .Method("Hit", &SampleSettings::Hit)
        .Method("SetCount", &SampleSettings::SetCount)
        .Method("Repeat", &SampleSettings::SetCount, 0, 100)
        .Method("SetSpeed", &SampleSettings::SetSpeed)
        .Method("SetTitle", &SampleSettings::SetTitle)
        .Method("SetFlag", &SampleSettings::SetFlag);
  }

  // What Awake saw, so a test can tell that settings and remapped references were in place by then.
  static std::vector<std::string>& Awakes() {
    static std::vector<std::string> awakes;
    return awakes;
  }
  void Awake() override {
    Awakes().push_back(gameObject()->Path() + " count=" + std::to_string(count) +
                       " target=" + (target ? target->Path() : std::string("null")));
  }

  void Hit() { ++hits; }
  void SetCount(int v) { count = v; }
  void SetSpeed(float v) { speed = v; }
  void SetTitle(std::string v) { title = std::move(v); }
  void SetFlag(bool v) { flag = v; }
  int hits = 0;
};

inline void RegisterSampleComponents() {
  engine::ComponentRegistry::Register<Probe>();
  engine::ComponentRegistry::Register<SampleSettings>();
}

// A content folder of its own in the temp directory, removed after the test, with a project table
// that has a few layers and tags of its own.
class ContentTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_.reset();  // the default engine has no content folder; this one gets a fresh one
    RegisterSampleComponents();
    Probe::Calls().clear();
    SampleSettings::Awakes().clear();
    std::string pattern = (std::filesystem::temp_directory_path() / "goo_content_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    Write("project.json", R"({"scenes": ["scenes/first.json"], "layers": {"8": "Point", "9": "FreePoint"},
                             "tags": ["Ball"]})");
    LoadProject();
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path Write(const std::string& relative, const std::string& text) {
    std::filesystem::path p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // A fresh engine on the folder's project.json, for fixtures that write a project of their own.
  void LoadProject() {
    engine_.reset();
    std::string error;
    auto project = engine::Project::Load(root_, error);
    ASSERT_TRUE(project) << error;
    engine_ = std::make_unique<engine::Engine>(std::move(*project));
  }
  // Writes a scene file and loads it at once; false with the message when it is refused.
  bool LoadScene(const std::string& text, std::string* error, const std::string& name = "scenes/test.json") {
    return engine_->LoadSceneFileNow(Write(name, text), error);
  }
  std::filesystem::path root_;
};

}  // namespace testing_support
