/*
 * Gives each test its own engine and a way to observe it. The fixture builds the engine in SetUp,
 * tests step it with Frames, and they check the outcome through the log or the hook calls that
 * Probe components append to one static list.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/services/log.h"

namespace testing_support {

// A fresh engine per test with the built-in layers and a few extra names.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    // Cleared before the engine is built, so LogContains also sees lines logged during
    // construction.
    engine::Log::ClearMemory();
    engine::Project p = engine::Project::Default();
    p.AddLayer(8, "Point");
    p.AddLayer(9, "FreePoint");
    p.AddTag("Ball");
    engine_ = std::make_unique<engine::Engine>(std::move(p));
  }
  void TearDown() override {
    // Destroyed while echo is still off, so shutdown messages stay out of the test output.
    engine_.reset();
    engine::Log::SetEcho(true);
  }
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine_->Frame(dt);
  }
  bool LogContains(const std::string& text) const {
    for (const auto& l : engine::Log::Lines())
      if (l.text.find(text) != std::string::npos) return true;
    return false;
  }
  std::unique_ptr<engine::Engine> engine_;
};

// Records lifecycle calls into a shared list, as "<name>.<Hook>".
class Probe : public engine::Component {
 public:
  // Outlives each test and EngineTest never empties it, so clear it before checking exact
  // sequences.
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  std::string label = "probe";
  static void Declare(engine::Declaration<Probe>& d) { d.Field("label", &Probe::label).Method("Poke", &Probe::Poke); }

  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void FixedUpdate() override { Record("FixedUpdate"); }
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }
  void Poke() { Record("Poke"); }

  // Reads label at call time: the default gives "probe.Awake".
  void Record(const std::string& hook) { Calls().push_back(label + "." + hook); }
};

}  // namespace testing_support
