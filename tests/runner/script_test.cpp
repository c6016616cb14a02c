/*
 * Feeds JSON scripts to the script parser and to FrameRunner, then checks the outcome, the exact
 * error text, the number of frames run and what the scene's objects saw. A script goes through
 * Parse into a Script, a fixture's Run hands that to a fresh FrameRunner, and small probe
 * components record the effects from inside the engine. One fixture builds a tiny scene by hand on
 * top of a store, the other loads scenes from a written content folder. Engine, scene and probes
 * last for a whole test while the runner is replaced on each Run, so later scripts in a test
 * continue from the state earlier ones left. The closing tests check value matching and command
 * line parsing without a runner.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/player_prefs.h"
#include "platform/runner.h"
#include "platform/services/application.h"
#include "platform/services/date_time.h"
#include "platform/services/random.h"
#include "platform/timing_trace.h"
#include "support/sample_components.h"
#include "support/store_fixture.h"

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
  // Frames in which Update saw the back button.
  std::vector<int64_t> escapes;
  // At this Update the object's first child is hidden, and from it each Update stores its count.
  int hideChildAt = -1;
  // While set, each Update writes the current count to PlayerPrefs under "progress", which gives a
  // store wait something that changes from frame to frame.
  bool storeProgress = false;
  // The names given here are what a script's "field" can refer to. The other members are left
  // undeclared and are set or read directly by the tests.
  static void Declare(engine::Declaration<ScriptCounter>& d) {
    d.Field("updates", &ScriptCounter::updates)
        .Field("clicks", &ScriptCounter::clicks)
        .Field("level", &ScriptCounter::level);
  }
  void Update() override {
    // Counting comes first, so the rest of this Update sees a count starting at 1. That is also
    // why the default hideChildAt of -1 never matches.
    ++updates;
    // Computed from the count instead of being added up, so rounding does not pile up: the third
    // Update gives 3 * 0.1f, the float nearest 0.3, which reads as 0.30000001192092896 when
    // widened to a double.
    level = updates * 0.1f;
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) escapes.push_back(engine::Time::frameCount());
    if (updates == hideChildAt) transform()->GetChild(0)->gameObject()->SetActive(false);
    if (storeProgress) engine::PlayerPrefs::SetInt("progress", updates);
  }
  void Click() override { ++clicks; }
};

// Asks for build index 1 the way game code does, at its `at`-th Update.
class ScriptSceneHop : public engine::Component {
 public:
  int at = 3;
  int updates = 0;
  static void Declare(engine::Declaration<ScriptSceneHop>& d) { d.Field("at", &ScriptSceneHop::at); }
  void Update() override {
    // The equality makes the request once, at the Update numbered `at`; later Updates count on
    // without asking again.
    if (++updates == at) engine::SceneManager::LoadScene(1);
  }
};

// Has settings but cannot be clicked.
class ScriptPlain : public engine::Component {
 public:
  // Stays 0 throughout these tests, so a wait for 0 is met at once and a wait for 1 is not met by
  // play.
  int value = 0;
  static void Declare(engine::Declaration<ScriptPlain>& d) { d.Field("value", &ScriptPlain::value); }
};

// For scripts that are meant to be valid. A refusal is recorded as a test failure with the
// parser's message, and an empty Script is returned so the calling test can go on instead of
// reading an empty optional. Tests of refused scripts call ParseScript themselves.
Script Parse(const char* text) {
  std::string error;
  auto script = engine::ParseScript(Json::parse(text), error);
  EXPECT_TRUE(script) << error;
  return script.value_or(Script{});
}

// The scene is one object "Root" with a ScriptCounter and a child "Plain" with a ScriptPlain, so
// scripts can address "Root" and "Root/Plain".
class RunnerScriptTest : public testing_support::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Conditions name their component type as text, and an unregistered type is refused while
    // parsing, so both probes must be registered before a script mentions them.
    engine::ComponentRegistry::Register<ScriptCounter>();
    engine::ComponentRegistry::Register<ScriptPlain>();
    // The pointer and the quit request are shared by the whole process, not owned by this fixture.
    // They are cleared before each test so that a held button or an earlier Quit cannot leak in.
    engine::Pointer::Instance().Reset();
    engine::Application::ResetQuit();
    engine_->SetInput(&engine::Pointer::Instance());
    counter_ = engine::CreateGameObject("Root")->AddComponent<ScriptCounter>();
    engine::CreateGameObject("Plain", counter_->transform())->AddComponent<ScriptPlain>();
  }
  // Undoes the process-wide state a script can leave behind (quit request, clock offset, pointer)
  // before the base fixture takes down its own part.
  void TearDown() override {
    engine::Application::ResetQuit();
    engine::DateTime::SetClockOffsetSeconds(0);
    engine::Pointer::Instance().Reset();
    StoreTest::TearDown();
  }
  // Builds a new runner for each call, so framesRun() counts the frames of the latest script
  // alone. The engine, the counter and the pointer carry over: after a run of 3 frames the next
  // one starts with counter_->updates at 3.
  FrameRunner::Outcome Run(const char* script, FrameRunner::Options options = {}) {
    runner_ = std::make_unique<FrameRunner>(*engine_, store_.get(), options);
    // RunScript reports through this string; clearing it keeps the message of an earlier failed
    // run out of later checks.
    error_.clear();
    return runner_->RunScript(Parse(script), error_);
  }
  // The tag is what makes this the main camera that world points are converted with. `size` is
  // half the visible height in world units, so 5 shows 10 units from bottom to top.
  void AddCamera(engine::Vector3 position, float size) {
    engine::GameObject* o = engine::CreateGameObject("Main Camera");
    o->tag = "MainCamera";
    o->transform()->SetPosition(position);
    o->AddComponent<engine::Camera>()->orthographicSize = size;
  }

  // Points at the component on "Root" and does not own it; it is good for as long as that object
  // lives.
  ScriptCounter* counter_ = nullptr;
  std::unique_ptr<FrameRunner> runner_;
  std::string error_;
};

// Parsing is all that happens here: no runner is made, so these mistakes come to light before any
// frame is run. Step indexes count from 0, and the step's kind is added in parentheses once it is
// known. The number cases sit past a type's limit: 3000000000 is above the largest 32-bit int
// (2147483647), 1e39 above the largest float (about 3.4e38), and 4294967296 is 2^32, one more than
// the largest 32-bit seed.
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
      {R"([{"store_set": "coins"}])", "script step 0 (store_set): needs a \"value\""},
      {R"([{"store_set": "coins", "value": true}])",
       "script step 0 (store_set): the value must be a number or"},
      {R"([{"store_set": "coins", "value": 3000000000}])",
       "script step 0 (store_set): the value does not fit"},
      {R"([{"store_set": "coins", "value": 1e39}])",
       "script step 0 (store_set): the value is out of a float"},
      {R"([{"frames": 1, "value": 2}])", "script step 0 (frames): unknown member \"value\""},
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
      {R"([{"until": 5}])", "script step 0 (until): must be an object"},
      {R"([{"seed": -1}])", "script step 0 (seed): the seed must not be negative"},
      {R"([{"seed": 4294967296}])", "script step 0 (seed): the seed must fit in 32 bits"},
      {R"([{"until": {"store": "", "equals": 1}}])",
       "script step 0 (until): \"store\" must be a non-empty text"},
      {R"([{"until": {"store": "coins"}}])", "script step 0 (until): the condition needs \"equals\""},
      {R"([{"until": {"store": "coins", "equals": 1, "path": "Root"}}])",
       "script step 0 (until): unknown member \"path\" of the condition"},
      {R"([{"until": {"path": "Root", "active": 1}}])",
       "script step 0 (until): \"active\" must be true or false, got 1"},
      {R"([{"until": {"active": true}}])", "script step 0 (until): the condition needs \"path\""},
      {R"([{"until": {"path": "Root", "active": true, "equals": true}}])",
       "script step 0 (until): unknown member \"equals\" of the condition"},
      {R"([{"until": {"scene": -1}}])", "script step 0 (until): \"scene\" must not be negative"},
      {R"([{"until": {"scene": 1, "path": "Root"}}])", "script step 0 (until): unknown member \"path\""},
      {R"([{"until": {"scene": 99999999999}}])", "script step 0 (until): \"scene\" is too large"},
      {R"([{"key": "enter"}])", "script step 0 (key): the key must be \"escape\", got \"enter\""},
      {R"([{"key": "escape", "max_frames": 2}])", "script step 0 (key): unknown member \"max_frames\""},
      {R"([{"load_scene": "menu"}])", "script step 0 (load_scene): the build index must be a whole number"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::ParseScript(Json::parse(c.script), error)) << c.script;
    // A search, not an equality, since many of the expected texts are just the start of a longer
    // message.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.script << "\n  gave: " << error;
  }
}

// Because the condition is tested before a frame is spent, a wait costs exactly the frames needed
// to make it true, and 0 if it holds already.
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
  // The first wait takes three frames, until level is 3 * 0.1f. The second finds its value 0 in
  // place and adds none, so the total stays 3.
  EXPECT_EQ(runner_->framesRun(), 3);
  EXPECT_EQ(counter_->updates, 3);
}

// On running out of frames the message carries the value last seen, or the part of the path that
// could not be resolved, so a failed script can be understood from its text alone.
TEST_F(RunnerScriptTest, UntilFailureTellsTheLastValueOrWhatWasMissing) {
  EXPECT_EQ(Run(R"([{"frames": 1},
                   {"until": {"path": "Root", "component": "ScriptCounter", "field": "updates", "equals": 50},
                    "max_frames": 4}])"),
            FrameRunner::Outcome::Failed);
  // One frame from the first step plus the 4 allowed to the wait make 5 updates. The message
  // counts just the wait's own 4 frames, while framesRun() below covers the whole script.
  EXPECT_EQ(error_, "script step 1 (until): ScriptCounter.updates on 'Root' was 5, wanted 50 after 4 frames");
  EXPECT_EQ(runner_->framesRun(), 5);

  // An object that is absent at run time is not an immediate error: the wait uses up its 2 frames,
  // as the object might still appear, and then says it was missing.
  EXPECT_EQ(Run(R"([{"until": {"path": "Gone", "component": "ScriptCounter", "field": "updates", "equals": 1},
                    "max_frames": 2}])"),
            FrameRunner::Outcome::Failed);
  EXPECT_EQ(
      error_,
      "script step 0 (until): ScriptCounter.updates on 'Gone': no such object, wanted 1 after 2 frames");

  // With "max_frames" at 0 the condition is tested once and no frame is run.
  EXPECT_EQ(
      Run(R"([{"until": {"path": "Root/Plain", "component": "ScriptCounter", "field": "updates", "equals": 1},
                    "max_frames": 0}])"),
      FrameRunner::Outcome::Failed);
  EXPECT_NE(error_.find("'Root/Plain': the object has no ScriptCounter component"), std::string::npos)
      << error_;
}

// Conditions compare with the stored value in its JSON form. The type counts, so a stored 5 equals
// 5.0 but not the text "5", and a key that is not stored equals null but not 0.
TEST_F(RunnerScriptTest, UntilStoreReadsTheLiveStoreAsTheDumpWritesIt) {
  store_->SetInt("coins", 5);
  store_->SetFloat("volume", 0.3f);
  store_->SetString("name", "goo");
  const struct {
    const char* condition;
    const char* failure;  // null when met at once
  } cases[] = {
      {R"({"store": "coins", "equals": 5})", nullptr},
      {R"({"store": "coins", "equals": 5.0})", nullptr},
      {R"({"store": "volume", "equals": 0.3})", nullptr},  // a float read back as a double
      {R"({"store": "name", "equals": "goo"})", nullptr},
      {R"({"store": "absent", "equals": null})", nullptr},
      {R"({"store": "coins", "equals": "5"})", "store key \"coins\" was 5, wanted \"5\" after 0 frames"},
      {R"({"store": "coins", "equals": null})", "store key \"coins\" was 5, wanted null after 0 frames"},
      {R"({"store": "absent", "equals": 0})", "store key \"absent\" is not stored, wanted 0 after 0 frames"},
  };
  for (const auto& c : cases) {
    // A limit of 0 frames turns the wait into a plain test of the store as it is now. It also
    // keeps the counter at 0 updates for the last part of this test.
    std::string script = std::string(R"([{"until": )") + c.condition + R"(, "max_frames": 0}])";
    EXPECT_EQ(Run(script.c_str()), c.failure ? FrameRunner::Outcome::Failed : FrameRunner::Outcome::Finished)
        << c.condition << ": " << error_;
    if (c.failure) {
      EXPECT_EQ(error_, std::string("script step 0 (until): ") + c.failure);
    }
  }

  // A value written during the run is seen in the frame it was written.
  counter_->storeProgress = true;
  // The Updates write 1, 2 and 3, and the wait is met before a fourth frame, which shows that it
  // reads current values and not a copy taken when the script started.
  EXPECT_EQ(Run(R"([{"until": {"store": "progress", "equals": 3}, "max_frames": 10}])"),
            FrameRunner::Outcome::Finished)
      << error_;
  EXPECT_EQ(runner_->framesRun(), 3);
}

// The JSON form picks the stored type: 19 becomes an int, 0.5 a float and "goo" a text. The waits
// with no frames to spend prove that each value can be read back at once, within the same script.
TEST_F(RunnerScriptTest, StoreSetWritesTheValueWithTheTypeItsJsonHasAndRunsNoFrame) {
  ASSERT_EQ(Run(R"([{"store_set": "coins", "value": 19}, {"store_set": "volume", "value": 0.5},
                    {"store_set": "name", "value": "goo"},
                    {"until": {"store": "coins", "equals": 19}, "max_frames": 0},
                    {"until": {"store": "volume", "equals": 0.5}, "max_frames": 0},
                    {"until": {"store": "name", "equals": "goo"}, "max_frames": 0}])"),
            FrameRunner::Outcome::Finished)
      << error_;
  EXPECT_EQ(runner_->framesRun(), 0);
  // Reads past the script's own comparison to show the key really is held as an int; the fallback
  // 0 would come back if it were not there.
  EXPECT_EQ(store_->GetInt("coins", 0), 19);
}

// "active" means active in the hierarchy, so a hidden parent makes its children inactive too. A
// missing object counts as inactive: waiting for false succeeds and waiting for true fails.
TEST_F(RunnerScriptTest, UntilActiveFollowsTheHierarchyAndAMissingObjectIsInactive) {
  const struct {
    const char* condition;
    bool met;
  } cases[] = {
      {R"({"path": "Root", "active": true})", true},
      {R"({"path": "Root/Plain", "active": false})", false},
      {R"({"path": "Missing", "active": false})", true},
      {R"({"path": "Missing", "active": true})", false},
  };
  for (const auto& c : cases) {
    std::string script = std::string(R"([{"until": )") + c.condition + R"(, "max_frames": 0}])";
    EXPECT_EQ(Run(script.c_str()), c.met ? FrameRunner::Outcome::Finished : FrameRunner::Outcome::Failed)
        << c.condition << ": " << error_;
  }
  // Checks the message left by the last row of the table, so the row for a missing object wanted
  // active has to stay last.
  EXPECT_EQ(error_, "script step 0 (until): 'Missing' does not exist, wanted active after 0 frames");

  // Hidden by game code at its third Update: the wait ends right after that frame.
  counter_->hideChildAt = 3;
  // The table above ran no frames, so the counter's third Update falls in this script's third
  // frame.
  EXPECT_EQ(Run(R"([{"until": {"path": "Root/Plain", "active": false}, "max_frames": 10}])"),
            FrameRunner::Outcome::Finished)
      << error_;
  EXPECT_EQ(runner_->framesRun(), 3);

  // An object shown itself but under a hidden parent is not active.
  counter_->gameObject()->transform()->GetChild(0)->gameObject()->SetActive(true);
  // The child was shown again on the line before, so from here on the hidden parent is the sole
  // reason for it being inactive.
  counter_->gameObject()->SetActive(false);
  EXPECT_EQ(Run(R"([{"until": {"path": "Root/Plain", "active": false}, "max_frames": 0}])"),
            FrameRunner::Outcome::Finished)
      << error_;
  EXPECT_EQ(Run(R"([{"until": {"path": "Root/Plain", "active": true}, "max_frames": 1}])"),
            FrameRunner::Outcome::Failed);
  // The path is still resolved under a hidden parent: the message says "was inactive", not "does
  // not exist".
  EXPECT_EQ(error_, "script step 0 (until): 'Root/Plain' was inactive, wanted active after 1 frames");
}

// A key step runs one frame of its own, with the key down in that frame and no longer in the next.
TEST_F(RunnerScriptTest, KeyStepPressesEscapeForTheOneFrameItRuns) {
  ASSERT_EQ(Run(R"([{"frames": 2}, {"key": "escape"}, {"frames": 2}, {"key": "escape"}])"),
            FrameRunner::Outcome::Finished)
      << error_;
  EXPECT_EQ(runner_->framesRun(), 6);
  // These are frame numbers as Update saw them, counted from 1: frames 1 and 2 are plain, 3 has
  // the key, 4 and 5 are plain, 6 has it again. A key held too long would add a 4 here.
  EXPECT_EQ(counter_->escapes, (std::vector<int64_t>{3, 6}));

  // With no frame left the press is not made, so it cannot surface in a later run.
  FrameRunner::Options limited;
  limited.maxFrames = 1;
  EXPECT_EQ(Run(R"([{"frames": 1}, {"key": "escape"}])", limited), FrameRunner::Outcome::Stopped);
  // Runs a frame outside the script. A press left pending by the stopped run would show up now as
  // a third entry.
  Frames(1);
  EXPECT_EQ(counter_->escapes.size(), 2u);
}

// A content folder with a build list, for the steps and waits that concern scenes.
class RunnerSceneTest : public testing_support::ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    engine::ComponentRegistry::Register<ScriptSceneHop>();
    engine::Application::ResetQuit();
    // An entry's place in this list is its build index: 0 start, 1 next, 2 broken. The last is
    // valid JSON with a number where the object's name belongs, so loading it is refused.
    Write("project.json", R"({"scenes": ["scenes/start.json", "scenes/next.json", "scenes/broken.json"]})");
    Write("scenes/start.json",
          R"({"objects": [{"name": "Hop", "components": [{"type": "ScriptSceneHop"}]}]})");
    Write("scenes/next.json", R"({"objects": [{"name": "Next"}]})");
    Write("scenes/broken.json", R"({"objects": [{"name": 3}]})");
    // Comes after the files are written, since the project is read from them.
    LoadProject();
    std::string error;
    ASSERT_TRUE(engine_->LoadSceneNow(0, &error)) << error;
  }
  FrameRunner::Outcome Run(const char* script) {
    // Scene steps and waits do not touch the store, so the runner is given none.
    runner_ = std::make_unique<FrameRunner>(*engine_, nullptr, FrameRunner::Options{});
    error_.clear();
    return runner_->RunScript(Parse(script), error_);
  }
  std::unique_ptr<FrameRunner> runner_;
  std::string error_;
};

TEST_F(RunnerSceneTest, UntilSceneWaitsForTheGamesOwnLoad) {
  // This run spends the hop's first Update. The scene stays loaded between runs, so the next
  // script has two more frames to go until the third Update asks for the swap.
  EXPECT_EQ(Run(R"([{"until": {"scene": 1}, "max_frames": 1}])"), FrameRunner::Outcome::Failed);
  EXPECT_EQ(error_, "script step 0 (until): the active scene was 0 \"start\", wanted 1 after 1 frames");
  // The hop asks at its third Update; the swap ends that frame.
  EXPECT_EQ(Run(R"([{"until": {"scene": 1}, "max_frames": 10}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_EQ(runner_->framesRun(), 2);
  EXPECT_NE(engine::GameObject::Find("Next"), nullptr);
}

TEST_F(RunnerSceneTest, FrameTimesLeaveOutTheSwapFrameAndTheNewScenesFirstFrame) {
  // Clears earlier log lines so that the search below can match just the report made by this run.
  engine::Log::ClearMemory();
  engine::TimingTrace::Enable(true);
  // The hop swaps in its third frame. Frames 0 (the first scene's starts), 2 (the swap) and 3 (the
  // next scene's starts) are load time; 1, 4, 5 and 6 are play.
  EXPECT_EQ(Run(R"([{"until": {"scene": 1}, "max_frames": 10}, {"frames": 4}])"),
            FrameRunner::Outcome::Finished)
      << error_;
  runner_->ReportFrameTimes();
  engine::TimingTrace::Enable(false);
  bool found = false;
  // The wait takes 3 frames and the next step 4, numbered 0 to 6. Taking out 0, 2 and 3 leaves the
  // 4 play frames that the text must name.
  for (const auto& l : engine::Log::Lines())
    found = found || l.text.find("timing: frames 4 (play), median ") != std::string::npos;
  EXPECT_TRUE(found) << (engine::Log::Lines().empty() ? std::string() : engine::Log::Lines().back().text);
}

// The step spends one frame and the new scene is active when it ends, so the wait that follows
// needs no frame. A failed load fails the step instead of letting the script go on in the old
// scene.
TEST_F(RunnerSceneTest, LoadSceneSwapsAtTheEndOfItsFrameOrFailsWithTheReason) {
  EXPECT_EQ(Run(R"([{"load_scene": 1}, {"until": {"scene": 1}, "max_frames": 0}])"),
            FrameRunner::Outcome::Finished)
      << error_;
  EXPECT_EQ(runner_->framesRun(), 1);

  // Three scenes have indexes 0 to 2, so 3 is just past the end; that is known without trying to
  // load, and no frame is run.
  EXPECT_EQ(Run(R"([{"load_scene": 3}])"), FrameRunner::Outcome::Failed);
  EXPECT_EQ(error_, "script step 0 (load_scene): no scene with build index 3 (the build list has 3)");
  EXPECT_EQ(runner_->framesRun(), 0);

  // A refused file leaves the running scene, and the step says why.
  EXPECT_EQ(Run(R"([{"load_scene": 2}])"), FrameRunner::Outcome::Failed);
  EXPECT_NE(error_.find("script step 0 (load_scene): scene 2 was not loaded: "), std::string::npos) << error_;
  EXPECT_NE(error_.find("broken.json"), std::string::npos) << error_;
  // Still scene 1, loaded by the first script of this test: the refused load did not unload it.
  EXPECT_EQ(engine_->activeScene().buildIndex, 1);
}

// Each click is followed by a frame of its own, so two clicks make two frames and the game gets to
// react to one before the next is made.
TEST_F(RunnerScriptTest, ClickPressesTheClickableAndRunsOneFrame) {
  EXPECT_EQ(Run(R"([{"click": "Root"}, {"click": "Root"}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_EQ(counter_->clicks, 2);
  EXPECT_EQ(runner_->framesRun(), 2);

  // A path that leads nowhere and an object without a clickable component are told apart in the
  // message, as the remedy differs.
  const std::pair<const char*, const char*> failures[] = {
      {R"([{"click": "Root/Missing"}])", "script step 0 (click): no object 'Root/Missing' to click"},
      {R"([{"click": "Root/Plain"}])", "script step 0 (click): 'Root/Plain' has no clickable component"},
  };
  for (const auto& [script, message] : failures) {
    EXPECT_EQ(Run(script), FrameRunner::Outcome::Failed);
    EXPECT_EQ(error_, message);
  }
  // An inactive object cannot be clicked even though it exists and has a clickable component. The
  // count staying at 2 shows that Click was not called before the step failed.
  counter_->gameObject()->SetActive(false);
  EXPECT_EQ(Run(R"([{"click": "Root"}])"), FrameRunner::Outcome::Failed);
  EXPECT_EQ(counter_->clicks, 2);
}

// Points are in world units unless "space" says "screen". The scripts run one after another on the
// same shared pointer, so together they make one press, drag and release.
TEST_F(RunnerScriptTest, WorldPointsGoThroughTheMainCameraScreenPointsDoNot) {
  AddCamera({2, 1, -10}, 5);  // 720×1280 pixels show 5.625 × 10 world units around (2, 1)
  engine::Pointer& p = engine::Pointer::Instance();
  ASSERT_EQ(Run(R"([{"pointer_down": [2, 1]}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_TRUE(p.down(0));
  // The camera's centre (2, 1) lands in the middle of the screen, at 720 / 2 and 1280 / 2.
  EXPECT_FLOAT_EQ(p.position().x, 360);
  EXPECT_FLOAT_EQ(p.position().y, 640);

  ASSERT_EQ(Run(R"([{"pointer_move": [2, 6]}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_TRUE(p.held(0));
  // 1280 pixels for 10 units is 128 pixels per unit. The point is 5 units above the centre, so y
  // is 640 + 5 * 128 = 1280, the top edge.
  EXPECT_FLOAT_EQ(p.position().y, 1280);

  // The release happens where the pointer was left.
  ASSERT_EQ(Run(R"([{"pointer_up": true}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_TRUE(p.up(0));
  EXPECT_FALSE(p.held(0));
  EXPECT_FLOAT_EQ(p.position().y, 1280);

  ASSERT_EQ(Run(R"([{"pointer_move": [10, 20], "space": "screen"}])"), FrameRunner::Outcome::Finished)
      << error_;
  // Taken as pixels unchanged; through the camera, (10, 20) would have ended up far outside the
  // screen.
  EXPECT_FLOAT_EQ(p.position().x, 10);
  EXPECT_FLOAT_EQ(p.position().y, 20);
}

// A world point has no meaning without a camera to convert it, so the step fails before a frame is
// run, while a pixel position needs no camera.
TEST_F(RunnerScriptTest, WorldPointWithoutMainCameraFailsButScreenPointWorks) {
  EXPECT_EQ(Run(R"([{"pointer_down": [0, 0]}])"), FrameRunner::Outcome::Failed);
  EXPECT_NE(error_.find("script step 0 (pointer_down): no main camera"), std::string::npos) << error_;
  EXPECT_EQ(runner_->framesRun(), 0);
  EXPECT_EQ(Run(R"([{"pointer_down": [5, 5], "space": "screen"}])"), FrameRunner::Outcome::Finished)
      << error_;
}

// Two ways of ending early are kept apart. A "quit" step is the script's own end and counts as
// Finished; a frame limit, a quit request, a closed window or a signal cuts the script short and
// gives Stopped with the reason.
TEST_F(RunnerScriptTest, FrameLimitQuitStepAndQuitRequestEndTheRun) {
  FrameRunner::Options limited;
  limited.maxFrames = 4;
  // Three frames and the first click's frame use up the limit of 4, so the second click is
  // refused. The message gives its index counted from 0, hence step 2 of 3.
  EXPECT_EQ(Run(R"([{"frames": 3}, {"click": "Root"}, {"click": "Root"}])", limited),
            FrameRunner::Outcome::Stopped);
  EXPECT_EQ(runner_->framesRun(), 4);
  EXPECT_EQ(counter_->clicks, 1);  // a click with no frame left to follow it is not made
  EXPECT_EQ(error_,
            "script stopped at step 2 (click) of 3 after 4 frames: the frame limit of 4 frames was reached");

  EXPECT_EQ(Run(R"([{"frames": 2}, {"quit": true}, {"frames": 5}])"), FrameRunner::Outcome::Finished);
  EXPECT_EQ(runner_->framesRun(), 2);

  engine::Application::Quit();
  // A request made before the run starts counts as well: it is seen before the first frame, so
  // framesRun() stays 0.
  EXPECT_EQ(Run(R"([{"frames": 5}])"), FrameRunner::Outcome::Stopped);
  EXPECT_EQ(runner_->framesRun(), 0);
  EXPECT_NE(error_.find("the game asked to quit"), std::string::npos) << error_;

  // The window's close box, and a signal, each name themselves.
  engine::Application::ResetQuit();
  FrameRunner::Options window;
  int pumped = 0;
  // Called before each frame, and false means the window is gone. It returns true for the first
  // two frames and false on the third call, which leaves 2 frames run.
  window.beforeFrame = [&pumped] { return ++pumped < 3; };
  EXPECT_EQ(Run(R"([{"frames": 5}])", window), FrameRunner::Outcome::Stopped);
  EXPECT_EQ(runner_->framesRun(), 2);
  EXPECT_NE(error_.find("after 2 frames: the window was closed"), std::string::npos) << error_;

  engine::Application::Quit();
  FrameRunner::Options signalled;
  // With a quit requested, the text from this callback takes the place of the general "the game
  // asked to quit".
  signalled.quitReason = [] { return std::string("SIGTERM was received"); };
  // The wanted value 1 does not come about by itself, so the wait cannot finish first and hide the
  // quit.
  EXPECT_EQ(
      Run(R"([{"until": {"path": "Plain", "component": "ScriptPlain", "field": "value", "equals": 1}}])",
          signalled),
      FrameRunner::Outcome::Stopped);
  EXPECT_NE(error_.find("step 0 (until) of 1 after 0 frames: SIGTERM was received"), std::string::npos)
      << error_;
}

// A pause reaches the engine between frames and no frame runs until the resume, however it comes.
TEST_F(RunnerScriptTest, NoFrameRunsWhilePaused) {
  struct Listener : engine::Component {
    std::vector<bool> told;
    void OnApplicationPause(bool paused) override { told.push_back(paused); }
  };
  auto* listener = engine::CreateGameObject("Listener")->AddComponent<Listener>();

  // From the window's events: the runner waits in the frame, looking at them, for the resume.
  FrameRunner::Options window;
  window.realTime = true;
  // Leaves no set frame time, so the 1/60 checked further down is not just a configured value read
  // back.
  window.frameDt.reset();
  int looks = 0;
  int64_t framesAtPause = -1, framesAtResume = -1;
  float deltaAfterResume = 0;
  // Look 1 lets frame 1 run. Look 2 pauses, and looks 3, 4 and 5 happen while the runner waits,
  // the last of them resuming so that frame 2 runs. Look 6 comes before frame 3 and reads the time
  // frame 2 was given. That makes 6 looks for 3 frames.
  window.beforeFrame = [&] {
    ++looks;
    if (looks == 2) {
      framesAtPause = engine_->frameCount();
      runner_->Pause(true);
    } else if (looks == 5) {
      framesAtResume = engine_->frameCount();
      runner_->Pause(false);
    } else if (looks == 6) {
      deltaAfterResume = engine_->unscaledDeltaTime();
    }
    return true;
  };
  EXPECT_EQ(Run(R"([{"frames": 3}])", window), FrameRunner::Outcome::Finished) << error_;
  EXPECT_EQ(looks, 6);
  // The engine's own counter did not move between the pause and the resume, so no frame slipped in
  // while the runner was waiting.
  EXPECT_EQ(framesAtResume, framesAtPause);
  EXPECT_EQ(runner_->framesRun(), 3);
  // The component is told once for the pause and once for the resume, not again for each look in
  // between.
  EXPECT_EQ(listener->told, (std::vector<bool>{true, false}));
  EXPECT_FLOAT_EQ(deltaAfterResume, 1.0f / 60) << "the time away is no frame's time";

  // From a host that paces frames itself (a page): it is never held, and its calls run nothing.
  FrameRunner::Options page;
  // With pacing off the runner must hand control back instead of waiting inside a call, because
  // the host could not deliver the resume otherwise.
  page.pace = false;
  runner_ = std::make_unique<FrameRunner>(*engine_, store_.get(), page);
  // Kept in a named local so that it outlives the Advance calls that work through it.
  const Script script = Parse(R"([{"frames": 1}])");
  runner_->StartScript(script);
  runner_->Pause(true);
  // Both ways of asking for a frame return at once during a pause. Frame() still says true, as a
  // pause is not the end of the run, yet the count stays at 0.
  EXPECT_EQ(runner_->Advance(), FrameRunner::Progress::Waiting);
  EXPECT_TRUE(runner_->Frame());
  EXPECT_EQ(runner_->framesRun(), 0);
  runner_->Pause(false);
  EXPECT_EQ(runner_->Advance(), FrameRunner::Progress::Running);
  EXPECT_EQ(runner_->framesRun(), 1);
}

TEST_F(RunnerScriptTest, ClockOffsetStepMovesNow) {
  // Ticks are 100 nanoseconds, so dividing by 1e7 gives seconds.
  double before = engine::DateTime::Now().UtcTicks() / 1e7;
  ASSERT_EQ(Run(R"([{"clock_offset_seconds": 86400}])"), FrameRunner::Outcome::Finished);
  // 86400 seconds is one day. The margin of 60 allows for the real time that passes between the
  // two readings.
  EXPECT_NEAR(engine::DateTime::Now().UtcTicks() / 1e7 - before, 86400, 60);
}

TEST_F(RunnerScriptTest, SeedStepReplaysTheRandomSequenceWithoutAFrame) {
  engine::Random::InitState(7);
  const float first = engine::Random::Value();
  // Draws once more so that the generator has moved on from the seed; getting `first` again can
  // then come just from the script's seed step.
  engine::Random::Value();
  const int64_t frames = engine::Time::frameCount();
  ASSERT_EQ(Run(R"([{"seed": 7}])"), FrameRunner::Outcome::Finished) << error_;
  EXPECT_EQ(engine::Random::Value(), first);
  EXPECT_EQ(engine::Time::frameCount(), frames);
}

// The tolerance covers a float widened to a double (0.30000001192092896 against 0.3, about 1.2e-8
// apart) but not a real difference such as 1e-5. It applies inside lists too, while list lengths,
// member names and types must agree.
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

// Flags with and without a value are mixed to show that each takes up just its own arguments.
// 4294967295 is the largest 32-bit seed, and 0.5 has an exact binary form, so the equality check
// on it is sound.
TEST(RunnerCommandLine, ReadsEveryFlag) {
  engine::CommandLine cl;
  std::string error;
  ASSERT_TRUE(engine::ParseCommandLine(
      {"--headless", "--content", "c",       "--data-dir", "d",          "--seed", "4294967295",
       "--frame-dt", "0.5",       "--scene", "1",          "--frames",   "0",      "--script",
       "s.json",     "--dump",    "o.json",  "--dev",      "--platform", "ios",    "--trace-timing"},
      cl, error))
      << error;
  EXPECT_TRUE(cl.headless);
  EXPECT_TRUE(cl.dev);
  EXPECT_TRUE(cl.traceTiming);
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

// A window replays a headless run only with the headless frame time to the last bit, which a
// fraction gives and no short decimal does.
TEST(RunnerCommandLine, FrameTimeTakesAFractionExactly) {
  engine::CommandLine cl;
  std::string error;
  ASSERT_TRUE(engine::ParseCommandLine({"--frame-dt", "1/60"}, cl, error)) << error;
  // Compares against the same division done on doubles, with no tolerance, so a value rounded on
  // the way in would fail.
  EXPECT_EQ(cl.frameDt, 1.0 / 60);
}

}  // namespace
