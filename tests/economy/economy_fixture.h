/*
 * Gives the economy tests a small menu scene, a store they can fill beforehand and helpers to read
 * the result. A test writes the keys a previous run would have left, calls Load, may still change
 * component settings, and then runs frames, the first of which starts the components. Store,
 * engine and temporary directory come from StoreTest, while run state, clock offset and app config
 * are set through static calls and have to be put back by hand. NewRun followed by another Load
 * plays a restart over the same store.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/game_components.h"
#include "core/storage_keys.h"
#include "platform/input.h"
#include "platform/services/application.h"
#include "platform/services/date_time.h"
#include "platform/services/random.h"
#include "play/game_types.h"
#include "support/store_fixture.h"

namespace goo::economy_testing {

// The menu as a scene file wires it: game data, the away clock, the router, and a canvas with the
// energy panel, the goo store, the collector, the popups and the markers the icons fly between.
// The refill clocks tick once a second (every store write is a committed transaction, so tests that
// need many ticks set timeSpeed 1000: each frame of 1/60 s is then exactly one tick).
inline constexpr const char* kMenuScene = R"({"objects": [
  {"name": "GameData", "id": "gameData", "components": [{"type": "GameData"}]},
  {"name": "Clock", "components": [{"type": "TimeManager", "settings": {"timeSpeed": 1}}]},
  {"name": "Router", "components": [{"type": "AdRewardManager", "id": "router"}]},
  {"name": "Canvas", "id": "canvas", "components": [
     {"type": "Canvas"},
     {"type": "MenuCanvasManager", "settings": {
        "gameData": {"ref": "gameData"},
        "energySystem": {"ref": "energy"}, "gooTimeReward": {"ref": "goo"}, "collector": {"ref": "collector"},
        "ratePopUp": {"ref": "rate"}, "buyGooPopUp": {"ref": "buyGooPopUp"},
        "buyEnergyPopUp": {"ref": "buyEnergyPopUp"}, "AwayGORewardPopUp": {"ref": "awayPopUp"}}},
     {"type": "Collector", "id": "collector", "settings": {
        "energy": {"ref": "energyIcon"}, "goo": {"ref": "gooIcon"},
        "energyEndPos": {"ref": "energyEnd"}, "gooEndPos": {"ref": "gooEnd"}, "canvas": {"ref": "canvas"},
        "completeTime": 0.5, "scaleUpTime": 0.2, "delayInMovementStart": 0.3, "delayInCreateItems": 0.1,
        "curveInMovement": 4}}],
   "children": [
    {"name": "EnergyIcon", "id": "energyIcon", "active": false, "components": [
       {"type": "RectTransform", "settings": {"sizeDelta": [40, 40]}}, {"type": "Image"}]},
    {"name": "GooIcon", "id": "gooIcon", "active": false, "components": [
       {"type": "RectTransform", "settings": {"sizeDelta": [40, 40]}}, {"type": "Image"}]},
    {"name": "EnergyEnd", "id": "energyEnd", "components": [
       {"type": "RectTransform", "settings": {"anchoredPosition": [-250, 560]}}]},
    {"name": "GooEnd", "id": "gooEnd", "components": [
       {"type": "RectTransform", "settings": {"anchoredPosition": [250, 560]}}]},
    {"name": "EnergyPanel", "components": [
       {"type": "RectTransform"},
       {"type": "EnergySystem", "id": "energy", "settings": {
          "currEnergyUI": {"ref": "energyText"}, "energyTimmerUI": {"ref": "energyTimer"},
          "deductEnergyUI": {"ref": "deductText"}, "energyBarUI": {"ref": "energyBar"},
          "buyEnergyPopUpButton": {"ref": "energyOpen"}, "buyEnergyButton": {"ref": "energyWatch"},
          "deductEnergy": {"ref": "deductAnimation"}, "buyEnergyStartPos": {"ref": "energyWatch"},
          "timeSpeed": 1, "buyEnergyAmount": 4, "energyAvailTime": 300, "totalEnergyRange": 20,
          "energyAmountOnTime": 1, "deductEnergyAmount": 4}}],
     "children": [
       {"name": "EnergyText", "id": "energyText", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "EnergyTimer", "id": "energyTimer", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "DeductText", "id": "deductText", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "EnergyBar", "id": "energyBar", "components": [
          {"type": "RectTransform"}, {"type": "Image", "settings": {"type": "Filled"}}]},
       {"name": "EnergyOpen", "id": "energyOpen", "components": [
          {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "DeductAnimation", "id": "deductAnimation", "active": false, "components": [{"type": "RectTransform"}]}]},
    {"name": "BuyEnergyPopUp", "id": "buyEnergyPopUp", "active": false, "components": [{"type": "RectTransform"}],
     "children": [
       {"name": "EnergyWatch", "id": "energyWatch", "components": [
          {"type": "RectTransform", "settings": {"anchoredPosition": [0, -200]}}, {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "GooPanel", "components": [
       {"type": "RectTransform"},
       {"type": "GooTimeReward", "id": "goo", "settings": {
          "totalGooTextUI": {"ref": "gooText"}, "totalGooTimmer": {"ref": "gooTimer"},
          "awaryRewardText": {"ref": "awayText"}, "buyGooPopUpButton": {"ref": "gooOpen"},
          "buyGooButton": {"ref": "gooWatch"}, "clamRewardButton": {"ref": "claim"},
          "Reward2XButton": {"ref": "double"}, "buyGooStartPos": {"ref": "gooWatch"},
          "timeSpeed": 1, "gooAvailTime": 100, "totalTimeRewardRange": 10, "gooAmountOnTime": 1,
          "defaultBlackGoo": 20, "buyGooAmount": 5}}],
     "children": [
       {"name": "GooText", "id": "gooText", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "GooTimer", "id": "gooTimer", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "GooOpen", "id": "gooOpen", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "BuyGooPopUp", "id": "buyGooPopUp", "active": false, "components": [{"type": "RectTransform"}],
     "children": [
       {"name": "GooWatch", "id": "gooWatch", "components": [
          {"type": "RectTransform", "settings": {"anchoredPosition": [100, -200]}}, {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "AwayPopUp", "id": "awayPopUp", "active": false, "components": [{"type": "RectTransform"}],
     "children": [
       {"name": "AwayText", "id": "awayText", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "Claim", "id": "claim", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "Double", "id": "double", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "RatePopUp", "id": "rate", "components": [{"type": "RectTransform"}, {"type": "RatePopUp"}]}]}]})";

class EconomyTest : public testing_support::StoreTest {
 protected:
  // The component types must be registered before a scene that names them is loaded. The random
  // seed is fixed so that every run of a test draws the same sequence, and the clock offset is
  // zeroed because the away time is worked out from the clock.
  void SetUp() override {
    StoreTest::SetUp();
    RegisterGameComponents();
    ResetRun();
    engine::Screen::SetSize(720, 1280);
    engine::Random::InitState(20240611);
    engine::DateTime::SetClockOffsetSeconds(0);
  }
  // A test may have switched the editor mode on or moved the clock; neither goes away with the
  // fixture object, so both are undone here for whichever test runs next in this process.
  void TearDown() override {
    StoreTest::TearDown();
    SetEditor(false);
    engine::DateTime::SetClockOffsetSeconds(0);
    ResetRun();
  }
  // A new process, as far as the game can tell: a fresh engine over the same store.
  void NewRun() {
    // The old engine is destroyed before the statics are reset and before its successor is built;
    // assigning alone would construct the new one while the old still lived. Pointers into the old
    // scene dangle afterwards. The store is left alone, so keys can be changed between this call
    // and the next Load.
    engine_.reset();
    ResetRun();
    engine_ = std::make_unique<engine::Engine>(engine::Project::Default());
  }
  // Static members survive the engine. Without this reset, time away already credited in one run
  // would count as credited in the next, and a restart would pay nothing.
  static void ResetRun() {
    TimeManager::ResetRun();
    EnergySystem::ResetRun();
    GooTimeReward::ResetRun();
  }
  // Replaces the whole app config, so fields not set here return to their defaults. With the mode
  // on, the buy and 2X buttons grant their reward at once instead of waiting for a video.
  void SetEditor(bool on) {
    engine::AppConfig config;
    config.developmentMode = on;
    config.dataPath = dir_;
    engine::Application::Configure(config);
  }
  // Loads a scene file written from `json`; the components are awake, none has started.
  void Load(const std::string& json = kMenuScene, const std::string& name = "scene.json") {
    const auto path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // engine reads it. A file of the same name is overwritten.
    std::ofstream(path) << json;
    std::string error;
    // A failed ASSERT returns from Load only, not from the test that called it, so callers check
    // the pointers they fetch next.
    ASSERT_TRUE(engine_->LoadSceneFileNow(path, &error)) << error;
  }
  // By name, hidden objects too (popups start hidden). The first in scene order.
  static engine::GameObject* Object(const std::string& name) {
    // Matches the scene's "name", not its "id": the energy panel is found as "EnergyPanel",
    // although references call its component "energy". The walk visits all objects, so the check
    // on found is what keeps the first match.
    engine::GameObject* found = nullptr;
    engine::Engine::Current().ForEachObject([&](engine::GameObject& o) {
      if (!found && o.name == name) found = &o;
    });
    return found;
  }
  template <class T>
  static T* Get(const std::string& objectName) {
    // Null when the object or the component is missing; the two readers below dereference without
    // a check, so they need names that exist.
    engine::GameObject* o = Object(objectName);
    return o ? o->GetComponent<T>() : nullptr;
  }
  static std::string TextOf(const std::string& name) { return Get<engine::Text>(name)->text; }
  // Asks the named object itself, so to learn whether a popup is open, pass the popup and not one
  // of its children.
  static bool Shown(const std::string& name) { return Object(name)->activeSelf(); }
  // Needs a loaded scene with a GameData object, so call it after Load.
  static GameData& GD() { return *GameData::GD.Get(); }
  // The fallback of -1 tells a key that was never written from a stored 0.
  int Stored(std::string_view key, int fallback = -1) const { return store_->GetInt(key, fallback); }
  // The previous run's latest tick `seconds` whole seconds ago, as its away clock stored it; the
  // half second is cut off, so a few milliseconds of test time do not change the count.
  void LeftSecondsAgo(int seconds) {
    // For 250 the stored time is 250.5 s back; a start 20 ms later sees 250.52 s and still counts
    // 250. The "O" format keeps the fraction of a second that this relies on. Call it before Load,
    // which is when the away time is taken.
    store_->SetString(keys::LeavingTime, engine::DateTime::Now().AddSeconds(-seconds - 0.5).ToString("O"));
  }
  int ErrorLines(const std::string& text) const {
    int n = 0;
    // Each matching line adds 1, however often the text occurs in it; lines that are not errors
    // add 0.
    for (const auto& l : engine::Log::Lines()) n += l.isError && l.text.find(text) != std::string::npos;
    return n;
  }
};

}  // namespace goo::economy_testing
