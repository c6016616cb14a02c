/*
 * Runs the game's executable as a child process and judges it from outside, by its exit code, its
 * standard error and the files it leaves. Each test has a scratch folder whose data subfolder is
 * handed to the child, so a test can seed the store before a run and read the log, analytics and
 * dumps after it. A run passes through a helper that forks, executes and waits, except where a
 * test must signal a child that is still running. The expected codes are 0 for a completed run, 1
 * for a failure while loading or running, including a script cut short, and 2 for a command line
 * refused up front.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/component_type.h"
#include "platform/render/png.h"
#include "platform/services/date_time.h"
#include "platform/services/key_value_store.h"

namespace {

using engine::Json;
namespace fs = std::filesystem;

const fs::path kContent = fs::path(GOO_TEST_DATA_DIR) / "runner" / "basic";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Result {
  // A child ended by a signal is reported as -1, which no normal exit can give, since exit
  // statuses run from 0 to 255.
  int code = -1;
  std::string err;
};

// The game's executable as a child process, with its own data folder so runs never share a store.
class RunnerExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel apart. An id can be reused, so
    // a folder left by an earlier run is cleared before the new one is made.
    dir_ = fs::temp_directory_path() / ("goo_runner_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Blocks until the child ends and has no time limit, so a run needs a script, a frame limit or a
  // bad argument to finish. The output files are truncated on each call: a second run in the same
  // test replaces the first one's text.
  Result Goo(std::vector<std::string> args) {
    args.insert(args.begin(), GOO_EXECUTABLE);
    // These pointers go into the strings of args, so args must not grow or change from here until
    // the exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Built before the fork because making a string may allocate, which is not allowed in the
    // child before exec.
    std::string errFile = (dir_ / "stderr.txt").string(), outFile = (dir_ / "stdout.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      dup2(out, 1);
      execv(argv[0], argv.data());
      // Reached when exec fails. _exit skips the exit handlers and stream flushes copied from the
      // test process; the parent then sees code 127.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errFile)};
  }
  // The extra arguments go last. A test can therefore repeat an option, as the nonexistent
  // --content case does to replace the default, or end the line with an option that lacks its
  // value.
  std::vector<std::string> Headless(std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--content", kContent.string(), "--data-dir",
                                     (dir_ / "data").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  fs::path WriteScript(const std::string& text) {
    // The same file is used each time, so a new script replaces the previous one; that works
    // because Goo returns after its child has ended.
    fs::path p = dir_ / "script.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // child reads it.
    std::ofstream(p) << text;
    return p;
  }
  // Returns a pointer into the dump, which must outlive it, or null when no object has that path.
  static const Json* Object(const Json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
      if (o["path"] == path) return &o;
    return nullptr;
  }

  fs::path dir_;
};

TEST_F(RunnerExecutableTest, ScriptRunsAndDumpsStoreAndObjects) {
  {
    // The inner block drops this handle before the child opens the same database.
    auto store = engine::KeyValueStore::Open(dir_ / "data" / "prefs.sqlite");
    store->SetInt("CompleteLevels", 3);
    store->SetString("RateURL", "https://example.org/rate");
  }
  fs::path mid = dir_ / "mid.json", end = dir_ / "end.json";
  // The raw literal is closed and reopened around the path, because nothing is substituted inside
  // a raw string.
  fs::path script = WriteScript(R"([
    {"frames": 2},
    {"pointer_down": [0, 0]},
    {"pointer_move": [1, 2]},
    {"pointer_up": true},
    {"until": {"path": "GameData", "component": "GameData", "field": "completeLevels", "equals": 3}, "max_frames": 5},
    {"clock_offset_seconds": 3600},
    {"dump": ")" + mid.string() +
                                R"("},
    {"frames": 1}
  ])");
  Result r = Goo(Headless({"--script", script.string(), "--dump", end.string()}));
  ASSERT_EQ(r.code, 0) << r.err;

  Json m = Json::parse(ReadText(mid));
  // Two frames from the first step and three more over the steps up to the dump make 5. The last
  // one-frame step brings the final dump to 6, so the dump step costs no frame.
  EXPECT_EQ(m["frame"], 5);
  EXPECT_EQ(Json::parse(ReadText(end))["frame"], 6);
  EXPECT_EQ(m["scene"], Json::parse(R"({"buildIndex": 0, "name": "a"})"));
  // Compares the whole list, so a further key written by the game before this dump would fail the
  // test too.
  EXPECT_EQ(m["store"], Json::parse(R"([{"key": "CompleteLevels", "type": "int", "value": 3},
                                        {"key": "RateURL", "type": "string", "value": "https://example.org/rate"}])"));
  const Json* gameData = Object(m, "GameData");
  ASSERT_TRUE(gameData);
  // Takes the first component by position, so GameData has to stay first on its object in the test
  // content.
  const Json& settings = (*gameData)["components"][0]["settings"];
  EXPECT_EQ(settings["completeLevels"], 3);
  EXPECT_EQ(settings["gooInLevel"], Json::parse("[5, 6]"));
  EXPECT_EQ(settings["currEnergy"], 12);  // no stored energy: the menu's energy panel gives the full range
  const Json* ball = Object(m, "Menu/Ball");
  ASSERT_TRUE(ball);
  EXPECT_EQ((*ball)["layer"], "Point");
  // The ball is inactive and still listed: a dump covers hidden objects as well.
  EXPECT_EQ((*ball)["activeInHierarchy"], false);
  EXPECT_EQ((*ball)["position"], Json::parse("[1, 2, 0]"));

  // No --seed was passed, so this is the seed a run uses and logs by default.
  EXPECT_NE(ReadText(dir_ / "data" / "goo.log").find("seed 5489"), std::string::npos);
}

// The store starts empty, so completeLevels stays 0 and the wait runs out. Steps are numbered from
// 0, which makes the until step 1, and its 10 frames after the first step's 1 give frame 11 in the
// dump.
TEST_F(RunnerExecutableTest, FailedUntilExitsOneWithTheReasonAndStillDumps) {
  fs::path script = WriteScript(R"([
    {"frames": 1},
    {"until": {"path": "GameData", "component": "GameData", "field": "completeLevels", "equals": 1}, "max_frames": 10}
  ])");
  Result r = Goo(Headless({"--script", script.string(), "--dump", (dir_ / "end.json").string()}));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(
      r.err.find(
          "script step 1 (until): GameData.completeLevels on 'GameData' was 0, wanted 1 after 10 frames"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(Json::parse(ReadText(dir_ / "end.json"))["frame"], 11);
}

TEST_F(RunnerExecutableTest, FailuresBeforeAndDuringTheRunExitOne) {
  struct Case {
    std::vector<std::string> args;
    const char* script;
    const char* message;
  };
  // The last two rows use an empty script, so the expected message has to come from loading and
  // not from a step.
  const Case cases[] = {
      {{},
       R"([{"frames": 1}, {"click": 3}])",
       "script step 1 (click): the object path must be a non-empty text"},
      {{}, "[{\"frames\": 1},", "not valid JSON"},
      {{"--scene", "1"}, R"([{"pointer_down": [0, 0]}])", "script step 0 (pointer_down): no main camera"},
      {{"--scene", "2"}, "[]", "cannot load the first scene"},
      {{"--content", "/nonexistent"}, "[]", "cannot load the project"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = Headless(c.args);
    args.push_back("--script");
    args.push_back(WriteScript(c.script).string());
    Result r = Goo(args);
    EXPECT_EQ(r.code, 1) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << "\n  gave: " << r.err;
  }
}

TEST_F(RunnerExecutableTest, FrameLimitEndsARunWithoutScript) {
  // Without a script the frame limit is a normal end and gives 0; with an unfinished script the
  // same limit gives 1.
  Result r = Goo(Headless({"--frames", "7", "--dump", (dir_ / "end.json").string()}));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Json::parse(ReadText(dir_ / "end.json"))["frame"], 7);
}

// Only a script that ran to its end (or to its own quit step) passes: a cut-short one proved nothing.
TEST_F(RunnerExecutableTest, ScriptCutShortExitsOneWithTheReason) {
  // The first step wants 5 frames and the limit is 3, so the run stops inside step 0 and the until
  // step is not reached.
  fs::path script = WriteScript(R"([{"frames": 5}, {"until": {"path": "GameData", "component": "GameData",
      "field": "completeLevels", "equals": 1}, "max_frames": 100}])");
  Result r = Goo(Headless({"--script", script.string(), "--frames", "3"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(
      r.err.find("script stopped at step 0 (frames) of 2 after 3 frames: the frame limit of 3 frames was "
                 "reached"),
      std::string::npos)
      << r.err;

  // The quit step comes after 2 frames, under the limit of 10, so the 100 frames behind it do not
  // count as cut short.
  r = Goo(Headless({"--script", WriteScript(R"([{"frames": 2}, {"quit": true}, {"frames": 100}])").string(),
                    "--frames", "10"}));
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(RunnerExecutableTest, TerminatedScriptExitsOne) {
  // Far more frames than can run before the signal arrives, so the script cannot finish by itself.
  std::vector<std::string> args = Headless({"--script", WriteScript(R"([{"frames": 100000000}])").string()});
  args.insert(args.begin(), GOO_EXECUTABLE);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string errFile = (dir_ / "stderr.txt").string();
  // Forked here and not through Goo, which would wait for the child's end before the signal could
  // be sent.
  pid_t pid = fork();
  if (pid == 0) {
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Sent once the run has begun, so the runner's own handler takes it.
  for (int i = 0; i < 1000 && ReadText(dir_ / "data" / "goo.log").find("seed") == std::string::npos; ++i)
    usleep(10000);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // With SIGTERM's default action the child would be killed and this would be false. A normal exit
  // shows that the signal was handled.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadText(errFile).find("SIGTERM was received"), std::string::npos) << ReadText(errFile);
}

// Neither a dump nor a screenshot may land on the store, its journals, the log or analytics, by
// any name; refused before the store opens, so the player's progress stays byte for byte.
TEST_F(RunnerExecutableTest, OutputsNeverReplaceTheDataFolderFiles) {
  fs::path data = dir_ / "data";
  {
    auto store = engine::KeyValueStore::Open(data / "prefs.sqlite");
    store->SetInt("CompleteLevels", 3);
  }
  // Read after the handle above is gone, so the bytes are those of a store at rest.
  std::string before = ReadText(data / "prefs.sqlite");
  // Three kinds of alias: a path through a linked folder, a second name for the same file, and a
  // link whose target does not exist yet. Comparing path texts would miss them.
  fs::create_directory_symlink(data, dir_ / "alias");
  fs::create_hard_link(data / "prefs.sqlite", dir_ / "hard.sqlite");
  fs::create_symlink(data / "prefs.sqlite-wal", dir_ / "dangling");
  // Several of these files do not exist at this point, so a refusal cannot depend on finding an
  // existing file at the target.
  const fs::path targets[] = {data / "prefs.sqlite",
                              data / "prefs.sqlite-wal",
                              data / "prefs.sqlite-journal",
                              data / "goo.log",
                              data / "analytics.jsonl",
                              data / "goo.log.1",
                              dir_ / "alias" / "prefs.sqlite-shm",
                              data / "sub" / ".." / "prefs.sqlite",
                              dir_ / "hard.sqlite",
                              dir_ / "dangling"};
  for (const fs::path& target : targets) {
    for (const char* flag : {"--dump", "--screenshot"}) {
      Result r = Goo(Headless({"--frames", "1", flag, target.string()}));
      EXPECT_EQ(r.code, 2) << flag << " " << target;
      EXPECT_NE(r.err.find("refusing to write"), std::string::npos) << target << "\n  gave: " << r.err;
    }
    std::string step = R"([{"frames": 1}, {"dump": ")" + target.string() + R"("}])";
    Result r = Goo(Headless({"--script", WriteScript(step).string()}));
    // The same refusal gives 1 here, not 2, because it comes as a failed script step and not as a
    // bad command line.
    EXPECT_EQ(r.code, 1) << target;
    EXPECT_NE(r.err.find("script step 1 (dump): refusing to write"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadText(data / "prefs.sqlite"), before);
  // A write-ahead file here would mean that a run had followed the dangling link or had left the
  // store open.
  EXPECT_FALSE(fs::exists(data / "prefs.sqlite-wal"));

  // A missing folder is refused, not made; a file beside the store is fine.
  Result r = Goo(Headless({"--frames", "1", "--screenshot", (dir_ / "no" / "such" / "shot.png").string()}));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "no"));
  r = Goo(Headless({"--frames", "1", "--dump", (data / "end.json").string()}));
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(RunnerExecutableTest, BadCommandLinesExitTwo) {
  // A value with one dash, such as -1, is read as a value and rejected for its range, while
  // --headless after --content counts as a missing value. The seed 4294967296 is 2 to the power
  // 32, one more than 32 unsigned bits can hold.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"positional"}, "unknown option \"positional\""},
      {{"--frames"}, "--frames needs a value"},
      {{"--content", "--headless"}, "--content needs a value"},
      {{"--frames", "-1"}, "--frames must be a frame count"},
      {{"--frames", "10x"}, "--frames must be a frame count"},
      {{"--scene", "-2"}, "--scene must be a build index"},
      {{"--seed", "4294967296"}, "--seed must be a whole number"},
      {{"--frame-dt", "0"}, "--frame-dt must be a positive number"},
      {{"--frame-dt", "nan"}, "--frame-dt must be a positive number"},
      {{"--frame-dt", "1/0"}, "--frame-dt must be a positive number"},
      {{"--frame-dt", "-1/60"}, "--frame-dt must be a positive number"},
      {{"--frame-dt", "1/60/2"}, "--frame-dt must be a positive number"},
      {{"--platform", "windows"}, "--platform must be android, ios or other"},
  };
  for (const auto& [args, message] : cases) {
    Result r = Goo(Headless(args));
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_NE(r.err.find(message), std::string::npos) << args[0] << "\n  gave: " << r.err;
  }
  // Refused before anything starts: no data folder files appear.
  EXPECT_TRUE(fs::is_empty(dir_ / "data"));
}

TEST_F(RunnerExecutableTest, RunsTheShippedContentByDefault) {
  if (!fs::exists(fs::path(GOO_TEST_CONTENT_DIR) / "project.json"))
    GTEST_SKIP() << "no content/project.json yet";
  // Calls Goo directly because Headless would add --content, and the default content is what is
  // being tested.
  Result r = Goo({"--headless", "--frames", "10", "--data-dir", (dir_ / "data").string()});
  EXPECT_EQ(r.code, 0) << r.err;
}

// A level's start event says in its file line when it fired, on the run's replayable clock and the
// game's own; the dump shows the same event without the wall clock, so replays dump alike.
TEST_F(RunnerExecutableTest, AnalyticsLinesAreStampedWithTheFrameLoopsClock) {
  if (!fs::exists(fs::path(GOO_TEST_CONTENT_DIR) / "project.json"))
    GTEST_SKIP() << "no content/project.json yet";
  const fs::path dump = dir_ / "end.json";
  Result r = Goo({"--headless", "--scene", "2", "--frames", "10", "--data-dir", (dir_ / "data").string(),
                  "--dump", dump.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = ReadText(dir_ / "data" / "analytics.jsonl");
  // Parses the first line alone, as the file holds one JSON object per line and is not one
  // document as a whole.
  Json line = Json::parse(text.substr(0, text.find('\n')));
  EXPECT_EQ(line["name"], "LevelStarted");
  EXPECT_EQ(line["seq"], 1);
  EXPECT_EQ(line["frame"], 2);  // the level's first Update
  // No --frame-dt is given, so a frame lasts the default 1/60 s and frame 2 falls at about 0.0333
  // s.
  EXPECT_DOUBLE_EQ(line["runSeconds"].get<double>(), 2.0 / 60);
  EXPECT_TRUE(engine::DateTime::Parse(line.value("timestamp", ""))) << line;
  // Removed once checked, so that the rest of the line can be compared whole with the dumped
  // event.
  line.erase("timestamp");
  const Json dumped = Json::parse(ReadText(dump))["analytics"];
  ASSERT_FALSE(dumped.empty());
  EXPECT_EQ(dumped[0], line);
}

}  // namespace

namespace {

// The engine demo shows every backend at work: a click on its button drops a ball (and plays a
// click); the headless picture shows the scene, not an empty frame.
TEST_F(RunnerExecutableTest, DemoSceneClicksAndDrawsHeadless) {
  fs::path shot = dir_ / "demo.png";
  fs::path script = WriteScript(R"([
    {"frames": 30},
    {"click": "Canvas/Drop button"},
    {"until": {"path": "Demo", "component": "DemoController", "field": "dropped", "equals": 1}, "max_frames": 5},
    {"frames": 120},
    {"screenshot": ")" + shot.string() +
                                R"("}
  ])");
  // Here --scene takes a scene file's path; other tests pass a build index.
  Result r = Goo({"--headless", "--content", GOO_TEST_CONTENT_DIR, "--data-dir", (dir_ / "data").string(),
                  "--scene", "scenes/demo.json", "--script", script.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  engine::RgbaImage image;
  std::string error;
  ASSERT_TRUE(engine::ReadPng(shot, image, error)) << error;
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 1280);
  // Sky at the middle of the top third, the green button near the bottom, and many distinct colours.
  const uint8_t* sky = image.At(600, 500);
  EXPECT_GT(sky[2], sky[0]) << "the background is the camera's blue";
  const uint8_t* button = image.At(300, 1150);
  EXPECT_GT(button[1], button[0] + 40) << "the button is green";
  std::set<uint32_t> colours;
  // One pixel in 16 each way gives 45 by 80, or 3600 samples, from the 720 by 1280 picture.
  for (int y = 0; y < image.height; y += 16)
    for (int x = 0; x < image.width; x += 16) {
      const uint8_t* p = image.At(x, y);
      // Keeps the top four bits of each channel, so slight differences in shade do not count as
      // new colours. A pixel of 0x4A, 0x90, 0xE2 becomes 0x49E.
      colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
    }
  EXPECT_GT(colours.size(), 20u) << "a blank or single-colour frame";
}

}  // namespace
