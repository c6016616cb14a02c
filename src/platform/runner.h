#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/component_type.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/services/application.h"
#include "platform/validator.h"

namespace engine {

class Engine;
class KeyValueStore;

// What a script's "click" step presses: UI buttons implement it next to Component.
class Clickable {
 public:
  virtual void Click() = 0;
  // Whether a click would be taken now; `reason` says why not (a script step then fails with it).
  virtual bool CanClick(std::string& reason) const {
    (void)reason;
    return true;
  }

 protected:
  ~Clickable() = default;
};

// One step of a run script, checked in full before the run starts.
struct ScriptStep {
  enum class Kind {
    Frames,
    PointerDown,
    PointerMove,
    PointerUp,
    Click,
    Key,
    LoadScene,
    Until,
    ClockOffset,
    Seed,
    StoreSet,
    Dump,
    Screenshot,
    Quit
  };
  // What an "until" waits for: a component's setting, a stored value, an object's activity, or
  // the active scene.
  enum class Condition { Field, Store, Active, Scene };

  Kind kind = Kind::Frames;
  int64_t frames = 0;  // "frames", and "max_frames" of "until"
  Vector2 point{};
  bool hasPoint = false;  // a pointer_up may omit it and release where the pointer is
  bool worldSpace = true;
  Condition condition = Condition::Field;
  std::string path;  // "click" and "until"; the store key of a Store condition
  std::string component;
  std::string field;
  Json equals;
  bool active = false;
  int scene = 0;  // a Scene condition's build index, and "load_scene"
  KeyCode key = KeyCode::Escape;
  double seconds = 0;
  uint32_t seed = 0;
  std::filesystem::path file;
};

using Script = std::vector<ScriptStep>;

// The step's kind as scripts write it ("pointer_down").
const char* StepKindName(ScriptStep::Kind kind);

// Reads a script: a JSON list of one-kind objects. Component types and fields are checked against
// the registry, so register every type first. On a fault `error` names the step by its list index.
std::optional<Script> ParseScript(const Json& steps, std::string& error);
std::optional<Script> LoadScriptFile(const std::filesystem::path& file, std::string& error);

// Whether a dumped setting matches a wanted value: JSON equality, except that numbers (also inside
// lists and objects) match when they differ by less than 1e-6, since float settings dump as doubles.
bool DumpedValuesMatch(const Json& actual, const Json& wanted);

// What a live input step waits for: a press, move or release of the primary pointer at a point of
// the drawing surface (pixels, origin bottom left), for a script step by its index.
struct LiveInputRequest {
  enum class Kind { Down, Move, Up };
  Kind kind = Kind::Down;
  Vector2 point{};
  size_t step = 0;
  std::string path;  // the object a click step taps, else empty
};

// Drives an engine frame by frame, alone or along a script.
class FrameRunner {
 public:
  struct Options {
    // Frame time fed to every frame; without it real frames use the measured time between them.
    std::optional<double> frameDt = 1.0 / 60;
    // Paces frames to 60 a second instead of running them back to back.
    bool realTime = false;
    std::optional<int64_t> maxFrames;
    // Runs before each frame (the window's events); false stops the run as if quit was asked.
    std::function<bool()> beforeFrame;
    // What asked to quit when it was not the game or the window (a signal); empty when unknown.
    std::function<std::string()> quitReason;
    // Writes a PNG of the current frame; without it "screenshot" steps fail.
    std::function<bool(const std::filesystem::path&)> screenshot;
    // Sleeps until the next frame is due (60 a second) when realTime is set. A host that calls
    // frames from its own display clock (a browser's animation frames) already paces them.
    bool pace = true;
    // Pointer and click steps wait for a real press, move or release there instead of feeding the
    // pointer themselves (a person, or a browser test, performs the script's input).
    bool liveInput = false;
    // With liveInput: called once when a step starts waiting, with what it waits for.
    std::function<void(const LiveInputRequest&)> askForInput;
  };

  enum class Outcome {
    Finished,  // the script ran its last step (or its quit step)
    Stopped,   // the frame limit was reached or a quit was asked for before the script's end
    Failed,
  };

  FrameRunner(Engine& engine, KeyValueStore* store, Options options);

  // False once the frame limit is reached or a quit was requested.
  bool CanRunFrame() const;
  // Runs one frame unless the frame limit is reached or a quit was requested.
  bool Frame();
  // Frames until the limit or a quit request (forever without either).
  void RunFree();
  Outcome RunScript(const Script& script, std::string& error);

  // The same run one frame at a time, for a host whose loop must not block (a browser's frames):
  // StartScript, then Advance until it says Done. Running: one frame ran and more follow. Waiting:
  // no frame ran; a live input step waits for its event (call again after the next events).
  enum class Progress { Running, Waiting, Done };
  void StartScript(const Script& script);
  Progress Advance();
  // Once Advance said Done: how the script ended, and why when it did not finish.
  Outcome outcome() const { return outcome_; }
  const std::string& scriptError() const { return scriptError_; }

  int64_t framesRun() const { return framesRun_; }
  // With --trace-timing: "timing: frames N (play), median ... ms, p99 ... ms, worst ... ms at frame F"
  // over the frames of play, the frame that swaps scenes and the new scene's first frame (its
  // starts) left out, as they are load time. Nothing when no such frame ran or timing is off.
  void ReportFrameTimes() const;
  // Why the last frame was refused ("the frame limit of 10 frames was reached"); empty before that.
  const std::string& stopReason() const { return stopReason_; }

  // The application goes to the background (true) or comes back (false), between frames: the
  // engine's components are told (Engine::ApplicationPause) and no frame runs until the resume.
  // Frame waits for it where the runner may sleep, looking at the window's events, which bring it;
  // with a host that paces frames itself, frames asked for meanwhile run nothing. The time away is
  // no frame's time: the first frame after the resume takes the frame time a first frame takes.
  void Pause(bool paused);
  bool paused() const;

 private:
  // What one call of a step did: moved on to the next step without a frame, ran a frame and stays
  // (Frame), or ended the script.
  enum class StepResult { Next, Frame, Wait, Quit, Stopped, Failed };
  // CanRunFrame, noting the reason when it is false.
  bool MayRunFrame();
  // The window's events (beforeFrame); false once the window was closed, which asks to quit.
  bool LookAtWindow();
  // Runs the current step as far as its next frame; `stepFrames_` counts the frames it has run.
  StepResult AdvanceStep(const ScriptStep& step, std::string& error);
  StepResult AdvanceUntil(const ScriptStep& step, std::string& error);
  // Whether an "until" holds now; `seen` tells what was found, for the failure message.
  bool ConditionMet(const ScriptStep& step, std::string& seen) const;
  // The screen point a pointer step acts at; false with `error` when a world point has no camera.
  bool StepPoint(const ScriptStep& step, Vector2& screen, std::string& error) const;
  bool FeedPointer(const ScriptStep& step, std::string& error);
  // A live step: asks for its input once, then whether it has come (Next once it has and its frame
  // ran, Wait before). `error` when it came somewhere else than asked.
  StepResult AwaitLiveInput(const ScriptStep& step, std::string& error);
  StepResult EndScript(Outcome outcome, std::string error);

  Engine& engine_;
  KeyValueStore* store_;
  Options options_;
  int64_t framesRun_ = 0;
  std::string stopReason_;
  bool windowClosed_ = false;
  std::chrono::steady_clock::time_point lastFrame_{};
  // Each play frame's cost in ms (engine frame only, pacing excluded) and its frame number.
  std::vector<std::pair<float, int64_t>> frameMs_;
  bool skipNextFrame_ = true;  // the first scene's first frame runs its starts

  // The script being run by Advance, and where it stands.
  const Script* script_ = nullptr;
  size_t stepIndex_ = 0;
  int64_t stepFrames_ = 0;
  Outcome outcome_ = Outcome::Finished;
  std::string scriptError_;
  // A live step's request, once asked: its sub-step (a tap is a press, then a release), what it
  // waits for and the raw event count when it asked.
  struct Live {
    bool asked = false;
    int phase = 0;
    ScriptStep::Kind kind = ScriptStep::Kind::PointerDown;
    Vector2 point{};
    uint64_t eventsBefore = 0;
    // When a move first came in away from the point: a hand glides there through other points.
    std::optional<std::chrono::steady_clock::time_point> offSince;
  } live_;
};

// Whether the runner may write a dump or a screenshot to `target`: its folder must exist, and it must
// not be, by any name or link, one of the files the game keeps in `dataDir` (the store and its
// journal files, the log, analytics, and their rotated or set-aside copies). False with `error` set.
bool CheckOutputFile(const std::filesystem::path& target, const std::filesystem::path& dataDir,
                     std::string& error);

// The parsed command line of the game executable.
struct CommandLine {
  bool headless = false;
  bool help = false;
  std::optional<std::filesystem::path> contentDir;
  std::optional<std::filesystem::path> dataDir;
  std::optional<uint32_t> seed;
  std::optional<double> frameDt;
  int scene = 0;
  std::optional<std::filesystem::path> sceneFile;  // a scene file instead of a build index
  std::optional<int64_t> frames;
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> dump;
  std::optional<std::filesystem::path> screenshot;
  std::optional<std::filesystem::path> adsStandIn;
  bool dev = false;
  bool traceTiming = false;
  // The script's pointer and click steps wait for a person (or a browser test) to perform them.
  bool liveInput = false;
  RuntimePlatform platform = RuntimePlatform::Other;
  // --validate: check content files instead of running (all of the content folder when none named).
  bool validate = false;
  std::vector<std::filesystem::path> validateFiles;
};

// False with `error` set for an unknown flag, a missing value or a value out of range.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
std::string UsageText();

// The content folder a run uses when none is given: beside the executable, one or two folders up
// from it, else the source tree's.
std::filesystem::path DefaultContentDir();

// The running game's application pause, for a host that learns it outside the window's events (a
// page that is hidden and shown again): true when the game goes out of sight, false when it is
// back, called between frames (FrameRunner::Pause). Nothing happens while no game runs.
void PauseRun(bool paused);

// The whole program: parse, start the services and the engine, run, dump. Returns the exit code
// (0 success, 1 a failed start or script, 2 a bad command line). Register component types first.
// `rules` are the game's own checks for --validate (exit code 0 clean, 1 problems, 2 bad usage).
int RunGame(int argc, char** argv, const ContentRules& rules = {});

}  // namespace engine
