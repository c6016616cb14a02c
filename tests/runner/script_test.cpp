#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/runner.h"
#include "platform/services/application.h"
#include "platform/services/date_time.h"
#include "support/engine_fixture.h"

namespace {

using engine::FrameRunner;
using engine::Json;
using engine::Script;

// Counts its Updates and the clicks it receives, so waits and clicks can be seen from outside.
class ScriptCounter : public engine::Component, public engine::Clickable {
 public:
  int updates = 0;
  int clicks = 0;
  float level = 0;
  static void Declare(engine::Declaration<ScriptCounter>& d) {
    d.Field("updates", &ScriptCounter::updates)
        .Field("clicks", &ScriptCounter::clicks)
        .Field("level", &ScriptCounter::level);
  }
  void Update() override {
    ++updates;
    level = updates * 0.1f;
  }
  void Click() override { ++clicks; }
};

// Has settings but cannot be clicked.
class ScriptPlain : public engine::Component {
 public:
  int value = 0;
  static void Declare(engine::Declaration<ScriptPlain>& d) { d.Field("value", &ScriptPlain::value); }
};

Script Parse(const char* text) {
  std::string error;
  auto script = engine::ParseScript(Json::parse(text), error);
  EXPECT_TRUE(script) << error;
  return script.value_or(Script{});
}

class RunnerScriptTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::ComponentRegistry::Register<ScriptCounter>();
    engine::ComponentRegistry::Register<ScriptPlain>();
    engine::Pointer::Instance().Reset();
    engine::Application::ResetQuit();
    engine_->SetInput(&engine::Pointer::Instance());
    counter_ = engine::CreateGameObject("Root")->AddComponent<ScriptCounter>();
    engine::CreateGameObject("Plain", counter_->transform())->AddComponent<ScriptPlain>();
  }
  void TearDown() override {
    engine::Application::ResetQuit();
    engine::DateTime::SetClockOffsetSeconds(0);
    engine::Pointer::Instance().Reset();
    EngineTest::TearDown();
  }
  FrameRunner::Outcome Run(const char* script, FrameRunner::Options options = {}) {
    runner_ = std::make_unique<FrameRunner>(*engine_, nullptr, options);
    error_.clear();
    return runner_->RunScript(Parse(script), error_);
  }
  void AddCamera(engine::Vector3 position, float size) {
    engine::GameObject* o = engine::CreateGameObject("Main Camera");
    o->tag = "MainCamera";
    o->transform()->SetPosition(position);
    o->AddComponent<engine::Camera>()->orthographicSize = size;
  }

  ScriptCounter* counter_ = nullptr;
  std::unique_ptr<FrameRunner> runner_;
  std::string error_;
};

TEST_F(RunnerScriptTest, MalformedStepsAreRefusedWithTheirIndex) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {R"({"frames": 1})", "a script must be a JSON list"},
      {R"([{"frames": 1}, 3])", "script step 1: a step must be a JSON object"},
      {R"([{"frames": 1}, {"jump": 2}])", "script step 1: no known step kind (found \"jump\")"},
      {R"([{}])", "script step 0: no known step kind (found nothing)"},
      {R"([{"frames": 1, "dump": "x.json"}])", "script step 0: one step has two kinds"},
      {R"([{"frames": -1}])", "script step 0 (frames): the frame count must not be negative"},
      {R"([{"frames": 1.5}])", "script step 0 (frames): the frame count must be a whole number"},
      {R"([{"frames": 2, "space": "world"}])", "script step 0 (frames): unknown member \"space\""},
      {R"([{"pointer_down": [1]}])", "script step 0 (pointer_down): the point must be a list of two numbers"},
      {R"([{"pointer_move": [1, 2], "space": "page"}])", "script step 0 (pointer_move): \"space\" must be"},
      {R"([{"pointer_up": false}])", "script step 0 (pointer_up): must be true or a point"},
      {R"([{"click": ""}])", "script step 0 (click): the object path must be a non-empty text"},
      {R"([{"quit": 1}])", "script step 0 (quit): must be true"},
      {R"([{"dump": 7}])", "script step 0 (dump): the dump file must be a non-empty text"},
      {R"([{"clock_offset_seconds": "1h"}])",
       "script step 0 (clock_offset_seconds): the offset must be a number"},
      {R"([{"until": {"path": "Root", "component": "ScriptCounter", "field": "updates"}}])",
       "script step 0 (until): the condition needs \"equals\""},
      {R"([{"until": {"path": "Root", "component": "Nope", "field": "x", "equals": 1}}])",
       "script step 0 (until): unknown component type \"Nope\""},
      {R"([{"until": {"path": "Root", "component": "ScriptCounter", "field": "updatez", "equals": 1}}])",
       "script step 0 (until): ScriptCounter has no setting \"updatez\""},
      {R"([{"until": {"path": "Root", "component": "ScriptCounter", "field": "updates", "equals": 1, "x": 0}}])",
       "script step 0 (until): unknown member \"x\" of the condition"},
      {R"([{"until": {"path": "Root", "component": "ScriptCounter", "field": "updates", "equals": 1},
            "max_frames": "many"}])",
       "script step 0 (until): \"max_frames\" must be a whole number"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::ParseScript(Json::parse(c.script), error)) << c.script;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.script << "\n  gave: " << error;
  }
}

TEST_F(RunnerScriptTest, UntilChecksBeforeEachFrameAndStopsAsSoonAsMet) {
  // Already true: no frame is spent on it.
  EXPECT_EQ(
      Run(R"([{"until": {"path": "Root", "component": "ScriptCounter", "field": "updates", "equals": 0}}])"),
      FrameRunner::Outcome::Finished);
  EXPECT_EQ(runner_->framesRun(), 0);

  // A float setting dumped as a double still matches the decimal the script wrote.
  EXPECT_EQ(
      Run(R"([{"until": {"path": "Root", "component": "ScriptCounter", "field": "level", "equals": 0.3}},
                   {"until": {"path": "Root/Plain", "component": "ScriptPlain", "field": "value", "equals": 0}}])"),
      FrameRunner::Outcome::Finished)
      << error_;
  EXPECT_EQ(runner_->framesRun(), 3);
  EXPECT_EQ(counter_->updates, 3);
}

TEST_F(RunnerScriptTest, UntilFailureTellsTheLastValueOrWhatWasMissing) {
  EXPECT_EQ(Run(R"([{"frames": 1},
                   {"until": {"path": "Root", "component": "ScriptCounter", "field": "updates", "equals": 50},
                    "max_frames": 4}])"),
            FrameRunner::Outcome::Failed);
  EXPECT_EQ(error_, "script step 1 (until): ScriptCounter.updates on 'Root' was 5, wanted 50 after 4 frames");
  EXPECT_EQ(runner_->framesRun(), 5);

  EXPECT_EQ(Run(R"([{"until": {"path": "Gone", "component": "ScriptCounter", "field": "updates", "equals": 1},
                    "max_frames": 2}])"),
            FrameRunner::Outcome::Failed);
  EXPECT_EQ(
      error_,
      "script step 0 (until): ScriptCounter.updates on 'Gone': no such object, wanted 1 after 2 frames");

  EXPECT_EQ(
      Run(R"([{"until": {"path": "Root/Plain", "component": "ScriptCounter", "field": "updates", "equals": 1},
                    "max_frames": 0}])"),
      FrameRunner::Outcome::Failed);
  EXPECT_NE(error_.find("'Root/Plain': the object has no ScriptCounter component"), std::string::npos)
      << error_;
}

TEST_F(RunnerScriptTest, ClickPressesTheClickableAndRunsOneFrame) {
  EXPECT_EQ(Run(R"([{"click": "Root"}, {"click": "Root"}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_EQ(counter_->clicks, 2);
  EXPECT_EQ(runner_->framesRun(), 2);

  const std::pair<const char*, const char*> failures[] = {
      {R"([{"click": "Root/Missing"}])", "script step 0 (click): no object 'Root/Missing' to click"},
      {R"([{"click": "Root/Plain"}])", "script step 0 (click): 'Root/Plain' has no clickable component"},
  };
  for (const auto& [script, message] : failures) {
    EXPECT_EQ(Run(script), FrameRunner::Outcome::Failed);
    EXPECT_EQ(error_, message);
  }
  counter_->gameObject()->SetActive(false);
  EXPECT_EQ(Run(R"([{"click": "Root"}])"), FrameRunner::Outcome::Failed);
  EXPECT_EQ(counter_->clicks, 2);
}

TEST_F(RunnerScriptTest, WorldPointsGoThroughTheMainCameraScreenPointsDoNot) {
  AddCamera({2, 1, -10}, 5);  // 720×1280 pixels show 5.625 × 10 world units around (2, 1)
  engine::Pointer& p = engine::Pointer::Instance();
  ASSERT_EQ(Run(R"([{"pointer_down": [2, 1]}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_TRUE(p.down(0));
  EXPECT_FLOAT_EQ(p.position().x, 360);
  EXPECT_FLOAT_EQ(p.position().y, 640);

  ASSERT_EQ(Run(R"([{"pointer_move": [2, 6]}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_TRUE(p.held(0));
  EXPECT_FLOAT_EQ(p.position().y, 1280);

  // The release happens where the pointer was left.
  ASSERT_EQ(Run(R"([{"pointer_up": true}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_TRUE(p.up(0));
  EXPECT_FALSE(p.held(0));
  EXPECT_FLOAT_EQ(p.position().y, 1280);

  ASSERT_EQ(Run(R"([{"pointer_move": [10, 20], "space": "screen"}])"), FrameRunner::Outcome::Finished)
      << error_;
  EXPECT_FLOAT_EQ(p.position().x, 10);
  EXPECT_FLOAT_EQ(p.position().y, 20);
}

TEST_F(RunnerScriptTest, WorldPointWithoutMainCameraFailsButScreenPointWorks) {
  EXPECT_EQ(Run(R"([{"pointer_down": [0, 0]}])"), FrameRunner::Outcome::Failed);
  EXPECT_NE(error_.find("script step 0 (pointer_down): no main camera"), std::string::npos) << error_;
  EXPECT_EQ(runner_->framesRun(), 0);
  EXPECT_EQ(Run(R"([{"pointer_down": [5, 5], "space": "screen"}])"), FrameRunner::Outcome::Finished)
      << error_;
}

TEST_F(RunnerScriptTest, FrameLimitQuitStepAndQuitRequestEndTheRun) {
  FrameRunner::Options limited;
  limited.maxFrames = 4;
  EXPECT_EQ(Run(R"([{"frames": 3}, {"click": "Root"}, {"click": "Root"}])", limited),
            FrameRunner::Outcome::Stopped);
  EXPECT_EQ(runner_->framesRun(), 4);
  EXPECT_EQ(counter_->clicks, 1);  // a click with no frame left to follow it is not made

  EXPECT_EQ(Run(R"([{"frames": 2}, {"quit": true}, {"frames": 5}])"), FrameRunner::Outcome::Finished);
  EXPECT_EQ(runner_->framesRun(), 2);

  engine::Application::Quit();
  EXPECT_EQ(Run(R"([{"frames": 5}])"), FrameRunner::Outcome::Stopped);
  EXPECT_EQ(runner_->framesRun(), 0);
}

TEST_F(RunnerScriptTest, ClockOffsetStepMovesNow) {
  double before = engine::DateTime::Now().UtcTicks() / 1e7;
  ASSERT_EQ(Run(R"([{"clock_offset_seconds": 86400}])"), FrameRunner::Outcome::Finished);
  EXPECT_NEAR(engine::DateTime::Now().UtcTicks() / 1e7 - before, 86400, 60);
}

TEST(RunnerValues, NumbersMatchWithinToleranceEverythingElseExactly) {
  struct Case {
    const char* actual;
    const char* wanted;
    bool match;
  };
  const Case cases[] = {
      {"0.30000001192092896", "0.3", true},
      {"1", "1.0000000001", true},
      {"1", "1.00001", false},
      {"[0.1, 2]", "[0.1000000001, 2]", true},
      {"[1, 2]", "[1, 2, 3]", false},
      {"{\"a\": 1}", "{\"a\": 1.0}", true},
      {"{\"a\": 1}", "{\"b\": 1}", false},
      {"\"1\"", "1", false},
      {"true", "1", false},
      {"null", "null", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine::DumpedValuesMatch(Json::parse(c.actual), Json::parse(c.wanted)), c.match)
        << c.actual << " vs " << c.wanted;
}

TEST(RunnerCommandLine, ReadsEveryFlag) {
  engine::CommandLine cl;
  std::string error;
  ASSERT_TRUE(engine::ParseCommandLine(
      {"--headless", "--content", "c",       "--data-dir", "d",          "--seed", "4294967295",
       "--frame-dt", "0.5",       "--scene", "1",          "--frames",   "0",      "--script",
       "s.json",     "--dump",    "o.json",  "--dev",      "--platform", "ios"},
      cl, error))
      << error;
  EXPECT_TRUE(cl.headless);
  EXPECT_TRUE(cl.dev);
  EXPECT_EQ(cl.contentDir, std::filesystem::path("c"));
  EXPECT_EQ(cl.dataDir, std::filesystem::path("d"));
  EXPECT_EQ(cl.seed, 4294967295u);
  EXPECT_EQ(cl.frameDt, 0.5);
  EXPECT_EQ(cl.scene, 1);
  EXPECT_EQ(cl.frames, 0);
  EXPECT_EQ(cl.script, std::filesystem::path("s.json"));
  EXPECT_EQ(cl.dump, std::filesystem::path("o.json"));
  EXPECT_EQ(cl.platform, engine::RuntimePlatform::IPhonePlayer);
}

}  // namespace
