/*
 * Checks how scene and template files in JSON become live objects, and how faulty ones are
 * refused. Two parameterized suites feed in one broken text per case and look for fragments of the
 * error message in order, so that both the place and the problem are named. The remaining tests
 * load good files and check the settings, the references between objects, the click bindings and
 * the prototypes made from templates. Probe::Calls() shows which hooks ran, and for a refused file
 * it must stay empty. Where a test goes on to use loaded objects, it asserts that the load
 * succeeded first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sample_components.h"

using engine::GameObject;
using testing_support::ContentTest;
using testing_support::Mood;
using testing_support::Probe;
using testing_support::SampleSettings;

namespace {

// Adds nothing to ContentTest; it gives these tests a suite name of their own and is the shared
// base of both parameterized suites.
class SceneFileTest : public ContentTest {};

// One faulty scene text with the message it must cause. The label becomes part of the test name,
// so it has to be unique within the suite and made of letters and digits.
struct BrokenFile {
  const char* label;
  const char* text;
  std::vector<std::string> expected;  // fragments of the message: the place, then the problem
};

// TEST_P needs both the engine fixture and the parameter interface in one class, which is why this
// inherits from two bases.
class BrokenSceneFileTest : public SceneFileTest, public ::testing::WithParamInterface<BrokenFile> {};

// One good object, so that a refusal is seen to keep none of what came before the fault.
#define GOOD_OBJECT R"({"name": "Fine", "id": "fine", "components": [{"type": "Probe", "id": "fineProbe"}]})"

TEST_P(BrokenSceneFileTest, IsRefusedWithFileAndPlace) {
  const BrokenFile& c = GetParam();
  // Taken before the load, because only the difference counts: objects that were already alive
  // must not be mistaken for remains of the refused file.
  size_t liveBefore = engine::Object::LiveCount();
  std::string error;
  EXPECT_FALSE(LoadScene(c.text, &error));
  // The message has to carry the full path of the scene file, written with forward slashes and
  // followed by a colon, ahead of any place inside the file.
  EXPECT_NE(error.find((root_ / "scenes/test.json").generic_string() + ": "), std::string::npos) << error;
  size_t at = 0;
  for (const auto& fragment : c.expected) {
    // Searching from the end of the previous match enforces the order. If one fragment of 8
    // characters is found at position 20, the next is looked for from position 28 on.
    size_t found = error.find(fragment, at);
    EXPECT_NE(found, std::string::npos) << "missing \"" << fragment << "\" (in order) in: " << error;
    // After a miss the position stays where it was, so the later fragments are still checked and
    // one run reports each of the missing ones.
    if (found != std::string::npos) at = found + fragment.size();
  }
  EXPECT_EQ(engine::Object::LiveCount(), liveBefore) << "a refused file keeps nothing";
  // No component of the refused file may be left queued to run, not even one from the good object
  // that came before the fault.
  EXPECT_EQ(engine_->RunListSize(), 0u);
  EXPECT_TRUE(Probe::Calls().empty()) << "nothing of a refused file runs";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenSceneFileTest,
    ::testing::Values(
        BrokenFile{"UnknownComponent",
                   R"({"objects": [)" GOOD_OBJECT R"(, {"name": "A", "components": [{"type": "Nope"}]}]})",
                   {"objects[1] \"A\" > components[0]", "unknown component \"Nope\""}},
        BrokenFile{"UnknownSetting",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "settings": {"cnt": 1}}]}]})",
                   {"objects[0] \"A\" > components[0] SampleSettings", "unknown setting \"cnt\""}},
        BrokenFile{"TextForWholeNumber",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"count": "three"}}]}]})",
                   {"components[0] SampleSettings > setting \"count\"", "whole number", "text"}},
        BrokenFile{"FractionForWholeNumber",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"count": 1.5}}]}]})",
                   {"setting \"count\"", "whole number"}},
        BrokenFile{"NumberForFlag",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"flag": 1}}]}]})",
                   {"setting \"flag\"", "true or false"}},
        BrokenFile{"ShortVector",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"offset": [1]}}]}]})",
                   {"setting \"offset\"", "2 or 3 numbers"}},
        BrokenFile{"DanglingReference",
                   R"({"objects": [)" GOOD_OBJECT R"(, {"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"target": {"ref": "nope"}}}]}]})",
                   {"objects[1] \"A\" > components[0] SampleSettings > setting \"target\"", "dangling", "\"nope\""}},
        BrokenFile{"ReferenceToComponentOfOtherType",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "id": "s", "settings": {"probe": {"ref": "s"}}}]}]})",
                   {"setting \"probe\"", "\"s\" is not a component of the right type"}},
        BrokenFile{"ObjectWithoutTheComponent",
                   R"({"objects": [{"name": "A", "id": "a", "components": [
                       {"type": "SampleSettings", "settings": {"peer": {"ref": "fine"}}}]}, )" GOOD_OBJECT R"(]})",
                   {"setting \"peer\"", "\"fine\" is not a component of the right type"}},
        BrokenFile{"MalformedReference",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"target": "fine"}}]}, )" GOOD_OBJECT R"(]})",
                   {"setting \"target\"", "expected a reference"}},
        BrokenFile{"UnknownObjectLayer", R"({"objects": [{"name": "A", "layer": "Nowhere"}]})",
                   {"objects[0] \"A\"", "unknown layer \"Nowhere\""}},
        BrokenFile{"LayerByNumber", R"({"objects": [{"name": "A", "layer": 8}]})",
                   {"objects[0] \"A\"", "unknown layer 8"}},
        BrokenFile{"UnknownLayerInMask",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"mask": ["Point", "Nowhere"]}}]}]})",
                   {"setting \"mask\"", "unknown layer \"Nowhere\""}},
        BrokenFile{"UnknownLayerSetting",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"moveTo": "Nowhere"}}]}]})",
                   {"setting \"moveTo\"", "unknown layer \"Nowhere\""}},
        BrokenFile{"UnknownTag", R"({"objects": [{"name": "A", "tag": "Boss"}]})",
                   {"objects[0] \"A\"", "unknown tag \"Boss\""}},
        BrokenFile{"DuplicateObjectId", R"({"objects": [)" GOOD_OBJECT R"(, {"name": "B", "id": "fine"}]})",
                   {"objects[1] \"B\"", "duplicate id \"fine\""}},
        BrokenFile{"DuplicateIdOfObjectAndComponent",
                   R"({"objects": [)" GOOD_OBJECT R"(, {"name": "B", "components": [{"type": "Probe", "id": "fine"}]}]})",
                   {"objects[1] \"B\" > components[0] Probe", "duplicate id \"fine\""}},
        BrokenFile{"SyntaxError", "{\"objects\": [\n  {\"name\": \"A\"},\n  {\"name\": \"B\",}\n]}",
                   {"line 3, column 16", "not valid JSON"}},
        BrokenFile{"TruncatedFile", "{\"objects\": [\n  {\"name\": \"A\"", {"line 2", "not valid JSON"}},
        BrokenFile{"TopLevelNotAnObject", R"([{"name": "A"}])", {"top level", "must be a JSON object"}},
        BrokenFile{"NoObjectsList", R"({"things": []})", {"top level", "unknown member \"things\""}},
        BrokenFile{"ObjectNotAnObject", R"({"objects": [)" GOOD_OBJECT R"(, 42]})",
                   {"objects[1]", "must be a JSON object", "whole number"}},
        BrokenFile{"UnknownObjectMember", R"({"objects": [{"name": "A", "colour": "red"}]})",
                   {"objects[0]", "unknown member \"colour\""}},
        BrokenFile{"FaultInAChild",
                   R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [
                       {"name": "C", "components": [{"type": "Nope"}]}]}]}]})",
                   {"objects[0] \"A\" > children[0] \"B\" > children[0] \"C\" > components[0]", "unknown component"}},
        BrokenFile{"FaultInARecord",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"limits": {"low": "x"}}}]}]})",
                   {"setting \"limits\"", "low: ", "whole number"}},
        BrokenFile{"UnknownSettingOfARecord",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"limits": {"lo": 1}}}]}]})",
                   {"setting \"limits\"", "unknown setting \"lo\""}},
        BrokenFile{"FaultInAListOfRecords",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"stages": [{"low": 1}, {"high": true}]}}]}]})",
                   {"setting \"stages\"", "[1]: high: ", "a number"}},
        BrokenFile{"UnknownEnumName",
                   R"({"objects": [{"name": "A", "components": [
                       {"type": "SampleSettings", "settings": {"mood": "Sad"}}]}]})",
                   {"setting \"mood\"", "unknown value \"Sad\""}},
        BrokenFile{"BindingToUndeclaredMethod",
                   R"({"objects": [)" GOOD_OBJECT R"(, {"name": "A", "components": [{"type": "SampleSettings", "settings":
                       {"onClick": [{"target": {"ref": "fineProbe"}, "method": "Kick"}]}}]}]})",
                   {"setting \"onClick\"", "[0]: Probe has no method \"Kick\""}},
        BrokenFile{"BindingArgumentToMethodWithout",
                   R"({"objects": [)" GOOD_OBJECT R"(, {"name": "A", "components": [{"type": "SampleSettings", "settings":
                       {"onClick": [{"target": {"ref": "fineProbe"}, "method": "Poke", "arg": 1}]}}]}]})",
                   {"setting \"onClick\"", "Probe.Poke takes no argument"}},
        BrokenFile{"BindingWithoutNeededArgument",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "id": "s", "settings":
                       {"onClick": [{"target": {"ref": "s"}, "method": "SetCount"}]}}]}]})",
                   {"setting \"onClick\"", "SampleSettings.SetCount needs an argument"}},
        BrokenFile{"BindingTextForWholeNumber",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "id": "s", "settings":
                       {"onClick": [{"target": {"ref": "s"}, "method": "Hit"},
                                    {"target": {"ref": "s"}, "method": "SetCount", "arg": "5"}]}}]}]})",
                   {"setting \"onClick\"", "[1]: argument of SampleSettings.SetCount has the wrong type"}},
        BrokenFile{"BindingFractionForWholeNumber",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "id": "s", "settings":
                       {"onClick": [{"target": {"ref": "s"}, "method": "SetCount", "arg": 2.5}]}}]}]})",
                   {"setting \"onClick\"", "wrong type"}},
        BrokenFile{"BindingRepeatCountAboveItsBound",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "id": "s", "settings":
                       {"onClick": [{"target": {"ref": "s"}, "method": "Repeat", "arg": 2000000000}]}}]}]})",
                   {"setting \"onClick\"", "SampleSettings.Repeat must be from 0 to 100, got 2000000000"}},
        BrokenFile{"BindingRepeatCountBelowItsBound",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "id": "s", "settings":
                       {"onClick": [{"target": {"ref": "s"}, "method": "Repeat", "arg": -1}]}}]}]})",
                   {"SampleSettings.Repeat must be from 0 to 100, got -1"}},
        BrokenFile{"BindingWholeNumberBeyondInt",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "id": "s", "settings":
                       {"onClick": [{"target": {"ref": "s"}, "method": "SetCount", "arg": 4294967297}]}}]}]})",
                   {"[0]: argument of SampleSettings.SetCount must be from -2147483648 to 2147483647, got 4294967297"}},
        BrokenFile{"BindingWholeNumberBeyondInt64",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "id": "s", "settings":
                       {"onClick": [{"target": {"ref": "s"}, "method": "SetCount", "arg": 18446744073709551615}]}}]}]})",
                   {"got 18446744073709551615"}},
        BrokenFile{"BindingNumberForFlag",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "id": "s", "settings":
                       {"onClick": [{"target": {"ref": "s"}, "method": "SetFlag", "arg": 0}]}}]}]})",
                   {"setting \"onClick\"", "wrong type"}},
        BrokenFile{"BindingToObjectWithoutComponentName",
                   R"({"objects": [)" GOOD_OBJECT R"(, {"name": "A", "components": [{"type": "SampleSettings", "settings":
                       {"onClick": [{"target": {"ref": "fine"}, "method": "Poke"}]}}]}]})",
                   {"setting \"onClick\"", "needs \"component\""}},
        BrokenFile{"BindingToDanglingTarget",
                   R"({"objects": [{"name": "A", "components": [{"type": "SampleSettings", "settings":
                       {"onClick": [{"target": {"ref": "gone"}, "method": "Poke"}]}}]}]})",
                   {"setting \"onClick\"", "[0]: dangling reference"}}),
    [](const auto& info) { return std::string(info.param.label); });

#undef GOOD_OBJECT

// Calls the loader with a path at which this test writes nothing. The message must give both the
// file and the reason, in either order, since the two searches are independent.
TEST_F(SceneFileTest, MissingFileIsRefusedByName) {
  std::string error;
  EXPECT_FALSE(engine_->LoadSceneFileNow(root_ / "scenes/none.json", &error));
  EXPECT_NE(error.find("scenes/none.json"), std::string::npos) << error;
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

// Loads one file that uses the value kinds together, then clicks once. First refers to ids that
// are declared only later, in Second, so a reference cannot be settled while its own object is
// being read; it has to wait until the other objects exist. Second points back to First, which
// also makes the references circular.
TEST_F(SceneFileTest, GoodFileWithForwardReferencesRecordsEnumsAndBindings) {
  std::string error;
  ASSERT_TRUE(LoadScene(R"({"objects": [
    {"name": "First", "components": [{"type": "SampleSettings", "id": "firstSettings", "settings": {
      "count": 7, "speed": 2, "title": "hi", "flag": true, "offset": [1, 2], "tint": "#ff000080",
      "mood": "Angry", "mask": ["Default", "Point"], "moveTo": "FreePoint",
      "limits": {"low": 1, "high": 2.5, "steps": [1, 2, 3]},
      "stages": [{"low": 4}, {"high": 9}],
      "target": {"ref": "secondProbe"},
      "probe": {"ref": "second"},
      "peer": {"ref": "secondSettings"},
      "onClick": [
        {"target": {"ref": "secondProbe"}, "method": "Poke"},
        {"target": {"ref": "second"}, "component": "SampleSettings", "method": "SetCount", "arg": 5},
        {"target": {"ref": "firstSettings"}, "method": "SetTitle", "arg": "clicked"},
        {"target": {"ref": "firstSettings"}, "method": "SetSpeed", "arg": 3},
        {"target": {"ref": "firstSettings"}, "method": "SetFlag", "arg": false},
        {"target": {"ref": "firstSettings"}, "method": "Hit"}]}}]},
    {"name": "Second", "id": "second", "layer": "Point", "tag": "Ball",
     "transform": {"position": [1, 2], "rotation": 90, "scale": 2},
     "components": [
      {"type": "Probe", "id": "secondProbe", "settings": {"label": "second"}},
      {"type": "SampleSettings", "id": "secondSettings", "settings": {"mood": 3, "peer": {"ref": "firstSettings"}}}],
     "children": [{"name": "Kid", "active": false,
                   "components": [{"type": "Probe", "settings": {"label": "kid"}}]},
                  {"name": "Off", "components": [{"type": "Probe", "enabled": false, "settings": {"label": "off"}}]}]}
  ]})",
                        &error))
      << error;

  GameObject* first = engine_->FindByPath("First");
  GameObject* second = engine_->FindByPath("Second");
  // Stops here if either object is missing, since the lines below dereference both pointers.
  ASSERT_TRUE(first && second);
  auto* s1 = first->GetComponent<SampleSettings>();
  auto* s2 = second->GetComponent<SampleSettings>();
  auto* p2 = second->GetComponent<Probe>();
  // The same guard for the three components: a null one would crash the checks instead of failing
  // them.
  ASSERT_TRUE(s1 && s2 && p2);
  EXPECT_EQ(s1->count, 7);
  EXPECT_FLOAT_EQ(s1->speed, 2);
  EXPECT_EQ(s1->title, "hi");
  EXPECT_TRUE(s1->flag);
  // A vector setting given as two numbers gets 0 for z, so [1, 2] becomes (1, 2, 0).
  EXPECT_EQ(s1->offset, (engine::Vector3{1, 2, 0}));
  EXPECT_FLOAT_EQ(s1->tint.r, 1);
  EXPECT_FLOAT_EQ(s1->tint.g, 0);
  // The last two hex digits of "#ff000080" are the alpha: 80 in hex is 128, and 128 / 255 is about
  // 0.502.
  EXPECT_NEAR(s1->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(s1->mood, Mood::Angry);
  // Second gives its mood as the number 3 where First uses the name "Angry"; both forms must lead
  // to the same enumerator.
  EXPECT_EQ(s2->mood, Mood::Angry) << "by number";
  // A mask sets one bit for each named layer. "Default" is layer 0 and "Point" is layer 8, so the
  // value is 1 + 256 = 257.
  EXPECT_EQ(s1->mask.value, (1u << 0) | (1u << 8));
  // A single layer setting holds the layer's index itself, here 9, and not a bit as in a mask.
  EXPECT_EQ(s1->moveTo.value, 9);
  EXPECT_EQ(s1->limits.low, 1);
  EXPECT_FLOAT_EQ(s1->limits.high, 2.5f);
  EXPECT_EQ(s1->limits.steps, (std::vector<int>{1, 2, 3}));
  // The size must be right before the elements are indexed below.
  ASSERT_EQ(s1->stages.size(), 2u);
  EXPECT_EQ(s1->stages[0].low, 4);
  EXPECT_FLOAT_EQ(s1->stages[0].high, 1) << "an unset member of a record keeps its default";
  // The other record sets only "high", so each entry of the list is filled from its own members
  // and takes nothing from its neighbour.
  EXPECT_FLOAT_EQ(s1->stages[1].high, 9);

  // References: forward, a component id for an object reference, an object id for a component one.
  EXPECT_EQ(s1->target.Get(), second);
  // The setting names the object "second", and the loader picks the component on it that has the
  // type of the field. The target above goes the other way: it names a component and gets that
  // component's object.
  EXPECT_EQ(s1->probe.Get(), p2);
  EXPECT_EQ(s1->peer.Get(), s2);
  // Closes the circle: First's peer is Second's component, and Second's peer is First's.
  EXPECT_EQ(s2->peer.Get(), s1);
  // This zero also matters further down, where the click must raise the same field to 5.
  EXPECT_EQ(s2->count, 0) << "an unset setting keeps the declared default";

  // "Point" is layer 8 here as well, the same index that gave bit 8 in the mask above.
  EXPECT_EQ(second->layer, 8);
  EXPECT_EQ(second->tag, "Ball");
  EXPECT_EQ(second->transform()->localPosition(), (engine::Vector3{1, 2, 0}));
  // A single number for the rotation is an angle in degrees about z. The comparison allows a small
  // tolerance, unlike the exact ones for position and scale.
  EXPECT_NEAR(second->transform()->eulerAngles().z, 90, 1e-3);
  // A single number for the scale applies to all three axes, z included.
  EXPECT_EQ(second->transform()->localScale(), (engine::Vector3{2, 2, 2}));

  // Only the active child woke; the disabled component woke without OnEnable.
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"second.Awake", "second.OnEnable", "off.Awake"}));
  // A lookup by path also finds inactive objects, which is what lets the test inspect Kid although
  // it never woke.
  GameObject* kid = engine_->FindByPath("Second/Kid");
  ASSERT_TRUE(kid);
  EXPECT_FALSE(kid->activeSelf());
  // Off differs from Kid: its object is active and only its component is disabled, so it has an
  // Awake record but no OnEnable.
  EXPECT_FALSE(engine_->FindByPath("Second/Off")->GetComponent<Probe>()->enabled());

  // Drops the wake records, so that what follows in the list comes from the click alone.
  Probe::Calls().clear();
  // Runs the six bindings of the file. Each of them changes something that had another value
  // before, so a binding that did nothing would show: the title goes from "hi" to "clicked", the
  // speed from 2 to 3 and the flag from true to false.
  s1->onClick.Invoke();
  EXPECT_EQ(Probe::Calls(), std::vector<std::string>{"second.Poke"});
  // The binding names the object "second" together with a component name, so the call lands on
  // Second's settings and not on those of the clicked object.
  EXPECT_EQ(s2->count, 5);
  EXPECT_EQ(s1->title, "clicked");
  EXPECT_FLOAT_EQ(s1->speed, 3) << "a whole number is a number";
  EXPECT_FALSE(s1->flag);
  // Exactly one hit shows that a binding without an argument runs, and that it runs once per
  // click.
  EXPECT_EQ(s1->hits, 1);
}

// The binding is resolved while its target exists and is used after the target is gone. A click
// must then pass over it without reaching the dead Probe.
TEST_F(SceneFileTest, BindingToAnObjectGoneWithItsSceneIsSkipped) {
  std::string error;
  ASSERT_TRUE(LoadScene(R"({"objects": [
    {"name": "Button", "components": [{"type": "SampleSettings", "settings": {
      "onClick": [{"target": {"ref": "victim"}, "method": "Poke"}]}}]},
    {"name": "Victim", "components": [{"type": "Probe", "id": "victim"}]}]})",
                        &error))
      << error;
  auto* button = engine_->FindByPath("Button")->GetComponent<SampleSettings>();
  engine::Destroy(engine_->FindByPath("Victim"));
  // A full frame lets the destruction finish. Its records are cleared afterwards, so anything in
  // the list later could only come from the click.
  engine_->Frame(1.0 / 60);
  Probe::Calls().clear();
  button->onClick.Invoke();
  EXPECT_TRUE(Probe::Calls().empty());
}

TEST_F(SceneFileTest, TemplateReferenceLoadsAPrototypeThatNeverRuns) {
  // A template file holds one root under "object", where a scene has a list under "objects". It is
  // referred to by its file name without the folder or the extension.
  Write("templates/ball.json", R"({"object": {"name": "Ball", "tag": "Ball", "components": [
      {"type": "Probe", "settings": {"label": "ball"}}]}})");
  std::string error;
  // Both settings name the same template, which allows the test to compare the two pointers.
  ASSERT_TRUE(LoadScene(R"({"objects": [{"name": "Spawner", "components": [
      {"type": "SampleSettings", "settings": {"prefab": {"template": "ball"}, "target": {"template": "ball"}}}]}]})",
                        &error))
      << error;
  auto* s = engine_->FindByPath("Spawner")->GetComponent<SampleSettings>();
  // The checks below dereference the prototype, so a null one has to stop the test here.
  ASSERT_TRUE(s->prefab);
  EXPECT_EQ(s->prefab.Get(), s->target.Get()) << "a template is loaded once";
  EXPECT_TRUE(s->prefab->isPrototype());
  EXPECT_EQ(s->prefab->templateName(), "ball");
  EXPECT_EQ(s->prefab->tag, "Ball");
  EXPECT_EQ(engine::GameObject::Find("Ball"), nullptr) << "a prototype is not part of the scene";
  // Two frames give Start and Update a chance to run. The list was not cleared after the load, so
  // an Awake during the load would show up as well.
  Frames(2);
  EXPECT_TRUE(Probe::Calls().empty()) << "a prototype gets no hooks";
  engine::Destroy(s->prefab.Get());
  // The frame is needed before judging: a destruction that had been accepted might not be visible
  // right after the call.
  engine_->Frame(1.0 / 60);
  EXPECT_TRUE(s->prefab) << "destroying a template is refused";
  EXPECT_TRUE(LogContains("template"));
}

// One faulty template with the message it must cause. The label names the test, under the same
// rules as for BrokenFile.
struct BrokenTemplate {
  const char* label;
  const char* templateText;  // null: no file
  // Only the part that is special to the case; the test puts the fragments common to all cases in
  // front.
  std::vector<std::string> expected;
};

class BrokenTemplateTest : public SceneFileTest, public ::testing::WithParamInterface<BrokenTemplate> {};

TEST_P(BrokenTemplateTest, SceneThatUsesItIsRefusedNamingBothFiles) {
  const BrokenTemplate& c = GetParam();
  // With a null text nothing is written, which makes the case of a missing file. The other cases
  // write their text under the name that the scene below asks for.
  if (c.templateText) Write("templates/bad.json", c.templateText);
  std::string error;
  EXPECT_FALSE(LoadScene(R"({"objects": [{"name": "Spawner", "components": [
      {"type": "SampleSettings", "settings": {"prefab": {"template": "bad"}}}]}]})",
                         &error));
  // The message leads from the outside in: first the scene file with the object, component and
  // setting that ask for the template, then the template's name, and last the fault inside the
  // template.
  std::vector<std::string> expected{"scenes/test.json: objects[0] \"Spawner\" > components[0] SampleSettings > "
                                    "setting \"prefab\"",
                                    "template \"bad\""};
  expected.insert(expected.end(), c.expected.begin(), c.expected.end());
  size_t at = 0;
  // The same ordered search as for broken scene files: each match moves the starting point
  // forward, and a miss leaves it in place.
  for (const auto& fragment : expected) {
    size_t found = error.find(fragment, at);
    EXPECT_NE(found, std::string::npos) << "missing \"" << fragment << "\" (in order) in: " << error;
    if (found != std::string::npos) at = found + fragment.size();
  }
}

// Places inside a template start with object "Bad" and not with objects[0], because a template has
// a single root. NoObject is valid JSON, but it has the list of a scene and is therefore refused
// at the top level. In ContainsItself the template "bad" asks for "bad" again while it is still
// being loaded; the loader has to notice this, since following the reference would never end.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenTemplateTest,
    ::testing::Values(
        BrokenTemplate{"Missing", nullptr, {"templates/bad.json: cannot be read"}},
        BrokenTemplate{"NoObject", R"({"objects": []})", {"templates/bad.json: top level"}},
        BrokenTemplate{"UnknownSettingInside",
                       R"({"object": {"name": "Bad", "children": [{"name": "Kid", "components": [
                           {"type": "SampleSettings", "settings": {"nope": 1}}]}]}})",
                       {"templates/bad.json: object \"Bad\" > children[0] \"Kid\" > components[0] SampleSettings",
                        "unknown setting \"nope\""}},
        BrokenTemplate{"ContainsItself",
                       R"({"object": {"name": "Bad", "components": [
                           {"type": "SampleSettings", "settings": {"prefab": {"template": "bad"}}}]}})",
                       {"contains itself"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SceneFileTest, TemplateNamesOutsideTheTemplatesFolderAreRefused) {
  // The file really exists one level above the templates folder, where "../secret" would lead. The
  // refusal must therefore come from the check of the name and not from a missing file.
  Write("secret.json", R"({"object": {"name": "Secret"}})");
  std::string error;
  EXPECT_FALSE(LoadScene(R"({"objects": [{"name": "S", "components": [
      {"type": "SampleSettings", "settings": {"prefab": {"template": "../secret"}}}]}]})",
                         &error));
  // Looks for the wording about the name, which tells this refusal apart from "cannot be read".
  EXPECT_NE(error.find("not a name inside the templates folder"), std::string::npos) << error;
}

}  // namespace
