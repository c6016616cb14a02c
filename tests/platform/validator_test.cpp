// The content validator without the game's rules: each file's refusal as the loader gives it, the
// names its settings give of pictures, sounds and layers, the build list, and which files it reads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/content_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The cases lean on what is absent here as much as on what is present: "Boss" is no tag and
// "Pointy" and "Water2" are no layers, so using them must be refused.
constexpr const char* kProject = R"({"scenes": ["scenes/a.json"], "layers": {"8": "Point", "9": "FreePoint"},
                                     "tags": ["Ball"]})";

// Writes a small content folder without faults before each test: a project, its one listed scene,
// a picture, a sound and a template using the picture. A test then overwrites or adds files, so
// the problems it finds come from its own change. Tests that compare the whole problem list depend
// on this starting state staying free of faults.
class ValidatorTest : public testing_support::ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    Write("project.json", kProject);
    Write("scenes/a.json", R"({"objects": [{"name": "Fine"}]})");
    // Only whether a picture or a sound exists is checked, not what it holds.
    Write("art/pic.png", "");
    Write("sounds/beep.wav", "");
    Write("templates/ball.json", R"({"object": {"name": "Ball", "components": [
                                      {"type": "SpriteRenderer", "settings": {"sprite": "pic"}}]}})");
  }
};

// Guards the starting state the other tests build on. The picture and the sound are not part of
// the count of three.
TEST_F(ValidatorTest, CleanContentHasNoProblems) {
  engine::ValidationResult r = Validate();
  EXPECT_EQ(r.problems, std::vector<std::string>{});
  EXPECT_EQ(r.filesChecked, 3);  // project.json, the scene, the template
  EXPECT_EQ(r.usageError, "");
}

// One faulty file and what its report must contain. `file` is relative to the content folder and
// replaces the good file of that name, so the folder still holds just one of each.
struct BrokenScene {
  const char* name;
  const char* file;  // the scene or template written over the good one
  const char* text;
  std::vector<std::string> expected;  // parts of the one problem line
};

// GoogleTest finds this overload through the parameter's type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const BrokenScene& c, std::ostream* os) {
  *os << c.name;
}

class ValidatorBrokenFileTest : public ValidatorTest, public testing::WithParamInterface<BrokenScene> {};

// Exactly one problem is required, so a fault that sets off follow-up reports fails too. The size
// is asserted rather than expected because the loop reads `problems[0]`, which does not exist in
// an empty list. The parts may appear in any order within the line.
TEST_P(ValidatorBrokenFileTest, ReportsOneLineNamingFileAndPlace) {
  const BrokenScene& c = GetParam();
  Write(c.file, c.text);
  engine::ValidationResult r = Validate();
  ASSERT_EQ(r.problems.size(), 1u) << testing::PrintToString(r.problems);
  for (const std::string& part : c.expected) EXPECT_THAT(r.problems[0], HasSubstr(part));
}

// Joins neighbouring string literals, so the argument must itself be a literal, not a variable. It
// may hold several components separated by commas, since a raw string is a single macro argument.
// The object is always objects[0] "A", and the first component given is components[0], which the
// expected places rely on.
#define SCENE_WITH(components) R"({"objects": [{"name": "A", "components": [)" components "]}]}"

// Places count from zero at each level, as in MissingSprite: the renderer is the second component
// of B, hence components[1] under children[0]. MissingSoundOfADefault names the existing "beep"
// for four settings and leaves out `releaseSound`, so the one report must come from that setting's
// default, "release". In MissingSoundOfABinding the first binding, "Stop", has no argument, and
// the fault sits in the second, [1]. The last two cases replace the template and leave the scene
// good.
INSTANTIATE_TEST_SUITE_P(
    Files, ValidatorBrokenFileTest,
    testing::Values(
        // What the loader refuses comes through with its own words.
        BrokenScene{"JsonError",
                    "scenes/a.json",
                    "{\"objects\": [\n  {\"name\": \"A\",}\n]}",
                    {"scenes/a.json: line 2", "not valid JSON"}},
        BrokenScene{"UnknownComponent",
                    "scenes/a.json",
                    SCENE_WITH(R"({"type": "Nope"})"),
                    {"scenes/a.json: objects[0] \"A\" > components[0]: unknown component \"Nope\""}},
        BrokenScene{
            "UnknownSetting",
            "scenes/a.json",
            SCENE_WITH(R"({"type": "SpriteRenderer", "settings": {"sprit": "pic"}})"),
            {"scenes/a.json: objects[0] \"A\" > components[0] SpriteRenderer: unknown setting \"sprit\""}},
        BrokenScene{
            "OutOfRangeNumber",
            "scenes/a.json",
            R"({"objects": [{"name": "A", "transform": {"position": [1e30, 0]}}]})",
            {"scenes/a.json: objects[0] \"A\" > transform: \"position\": must be from -100000 to 100000"}},
        BrokenScene{"DanglingReference",
                    "scenes/a.json",
                    SCENE_WITH(R"({"type": "LevelManager", "settings": {"createPoint": {"ref": "sp"}}})"),
                    {"setting \"createPoint\"", "no object or component has the id \"sp\""}},
        BrokenScene{"MissingTemplate",
                    "scenes/a.json",
                    SCENE_WITH(R"({"type": "CreatePoint", "settings": {"blackGoo": {"template": "nope"}}})"),
                    {"setting \"blackGoo\"", "template \"nope\" could not be loaded", "templates/nope.json"}},
        BrokenScene{"UnknownObjectTag",
                    "scenes/a.json",
                    R"({"objects": [{"name": "A", "tag": "Boss"}]})",
                    {"scenes/a.json: objects[0] \"A\": unknown tag \"Boss\""}},
        BrokenScene{"UnknownObjectLayer",
                    "scenes/a.json",
                    R"({"objects": [{"name": "A", "layer": "Water2"}]})",
                    {"scenes/a.json: objects[0] \"A\": unknown layer \"Water2\""}},
        // Names the loader takes as they are, checked here.
        BrokenScene{
            "MissingSprite",
            "scenes/a.json",
            R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Rigidbody2D"},
                        {"type": "SpriteRenderer", "settings": {"sprite": "pik"}}]}]}]})",
            {"scenes/a.json: objects[0] \"A\" > children[0] \"B\" > components[1] SpriteRenderer > setting "
             "\"sprite\": sprite \"pik\": no file art/pik.png in the content folder"}},
        BrokenScene{"SpriteOutsideTheArtFolder",
                    "scenes/a.json",
                    SCENE_WITH(R"({"type": "SpriteRenderer", "settings": {"sprite": "../scenes/a"}})"),
                    {"setting \"sprite\"", "sprite \"../scenes/a\" is not a name inside the art folder"}},
        BrokenScene{
            "MissingSound",
            "scenes/a.json",
            SCENE_WITH(R"({"type": "AudioSource", "settings": {"clip": "boop"}})"),
            {"components[0] AudioSource > setting \"clip\": sound \"boop\": no file sounds/boop.wav"}},
        BrokenScene{"MissingSoundOfADefault",
                    "scenes/a.json",
                    SCENE_WITH(R"({"type": "SoundManager", "settings": {"click": "beep",
                        "attachSound": "beep", "destoryStructure": "beep", "levelCompleteSound": "beep"}})"),
                    {"setting \"releaseSound\": sound \"release\": no file sounds/release.wav"}},
        BrokenScene{
            "MissingSoundOfABinding",
            "scenes/a.json",
            SCENE_WITH(R"({"type": "AudioSource", "id": "src"}, {"type": "Button", "settings": {"onClick": [
                        {"target": {"ref": "src"}, "method": "Stop"},
                        {"target": {"ref": "src"}, "method": "PlayOneShot", "arg": "boop"}]}})"),
            {"components[1] Button > setting \"onClick\": [1]: \"arg\": sound \"boop\""}},
        BrokenScene{"LayerNamedByASetting",
                    "scenes/a.json",
                    SCENE_WITH(R"({"type": "Point", "settings": {"layerMask_": "Pointy"}})"),
                    {"components[0] Point > setting \"layerMask_\": unknown layer \"Pointy\""}},
        BrokenScene{
            "FaultInATemplate",
            "templates/ball.json",
            R"({"object": {"name": "Ball", "components": [{"type": "SpriteRenderer", "settings": {"sprite": "nope"}}]}})",
            {"templates/ball.json: object \"Ball\" > components[0] SpriteRenderer > setting \"sprite\""}},
        BrokenScene{"TemplateRefusal",
                    "templates/ball.json",
                    R"({"object": {"name": "Ball", "tag": "Boss"}})",
                    {"templates/ball.json: object \"Ball\": unknown tag \"Boss\""}}),
    [](const testing::TestParamInfo<BrokenScene>& info) { return std::string(info.param.name); });

#undef SCENE_WITH

// `scenes` is JSON text for the list alone, brackets included; the test wraps it into a whole
// project. `expected` is the complete problem line, not a part of it.
struct BrokenList {
  const char* name;
  const char* scenes;  // the build list
  std::string expected;
};

void PrintTo(const BrokenList& c, std::ostream* os) {
  *os << c.name;
}

class ValidatorBuildListTest : public ValidatorTest, public testing::WithParamInterface<BrokenList> {};

TEST_P(ValidatorBuildListTest, NamesTheEntry) {
  // The new project declares no tags or layers. The scene and the template from the set-up use
  // neither, so the entry under test stays the only source of problems.
  Write("project.json", std::string(R"({"scenes": )") + GetParam().scenes + "}");
  // The text is deliberately not JSON: if the validator went on to parse this file, a second line
  // would appear and the exact comparison below would fail.
  Write("secret.json", "not JSON", /*outside=*/true);
  engine::ValidationResult r = Validate();
  EXPECT_EQ(r.problems, std::vector<std::string>{GetParam().expected});
}

// Each list has one bad entry, reported by its index from zero. Twice spells the same file in two
// ways, so entries must be compared by the file they lead to and not by their text; the report
// keeps the spelling of the second entry and points back to the first.
INSTANTIATE_TEST_SUITE_P(
    Entries, ValidatorBuildListTest,
    testing::Values(
        BrokenList{"Missing", R"(["scenes/a.json", "scenes/b.json"])",
                   "project.json: scenes[1]: no scene file \"scenes/b.json\""},
        BrokenList{"OutsideTheFolder", R"(["scenes/a.json", "../secret.json"])",
                   "project.json: scenes[1]: \"../secret.json\" is not a file of the content folder"},
        BrokenList{"Absolute", R"(["/etc/hostname"])",
                   "project.json: scenes[0]: \"/etc/hostname\" is not a file of the content folder"},
        BrokenList{"Twice", R"(["scenes/a.json", "scenes/./a.json"])",
                   "project.json: scenes[1]: \"scenes/./a.json\" is listed twice (first at scenes[0])"}),
    [](const testing::TestParamInfo<BrokenList>& info) { return std::string(info.param.name); });

// `tags` is a text where a list is required. The refusal of the project must be the only line in
// the result.
TEST_F(ValidatorTest, ProjectRefusalStopsTheCheck) {
  Write("project.json", R"({"scenes": ["scenes/a.json"], "tags": "Ball"})");
  engine::ValidationResult r = Validate();
  EXPECT_EQ(r.problems, std::vector<std::string>{"project.json: tags: must be a list of texts"});
}

// The file lies in neither `scenes` nor `templates`, so the build list is what leads to it. This
// project has no tags at all, which makes "Boss" unknown.
TEST_F(ValidatorTest, ListedSceneOutsideTheScenesFolderIsChecked) {
  Write("project.json", R"({"scenes": ["scenes/a.json", "extra/b.json"]})");
  Write("extra/b.json", R"({"objects": [{"name": "B", "tag": "Boss"}]})");
  engine::ValidationResult r = Validate();
  EXPECT_EQ(r.problems, std::vector<std::string>{"extra/b.json: objects[0] \"B\": unknown tag \"Boss\""});
}

// The link sits among the scenes but its target is outside the folder. As the target is not JSON,
// parsing it would give a different or additional line, so the exact match shows that only the
// link was reported.
TEST_F(ValidatorTest, LinkLeadingOutOfTheFolderIsNamedNotRead) {
  fs::path outside = Write("elsewhere.json", "not JSON at all", /*outside=*/true);
  fs::create_symlink(outside, content_ / "scenes" / "link.json");
  engine::ValidationResult r = Validate();
  EXPECT_EQ(r.problems,
            std::vector<std::string>{"scenes/link.json: leads outside the content folder; not read"});
}

// Two faults are planted, an unknown tag in b.json and a missing entry in the build list, and each
// call must report only those that its arguments reach.
TEST_F(ValidatorTest, GivenFilesAloneAreChecked) {
  Write("scenes/b.json", R"({"objects": [{"name": "B", "tag": "Boss"}]})");
  Write("project.json", R"({"scenes": ["scenes/a.json", "scenes/missing.json"]})");
  // Relative to the content folder when not found from the working folder; the build list is not
  // checked unless project.json is named.
  engine::ValidationResult r = Validate({"scenes/a.json"});
  // Neither planted fault shows up, and the count of one leaves out the template as well.
  EXPECT_EQ(r.problems, std::vector<std::string>{});
  EXPECT_EQ(r.filesChecked, 1);
  // Both arguments lead to the same file, so it must be checked once: one problem line and a count
  // of one, shown with the path relative to the content folder.
  r = Validate({content_ / "scenes" / "b.json", "scenes/b.json"});
  EXPECT_EQ(r.problems, std::vector<std::string>{"scenes/b.json: objects[0] \"B\": unknown tag \"Boss\""});
  EXPECT_EQ(r.filesChecked, 1);
  // Naming the project brings in its build list. The missing entry is reported but not counted,
  // and the bad b.json stays unmentioned because the list does not name it.
  r = Validate({"project.json"});
  EXPECT_EQ(r.problems,
            std::vector<std::string>{"project.json: scenes[1]: no scene file \"scenes/missing.json\""});
  EXPECT_EQ(r.filesChecked, 2);  // project.json and the listed scene
}

TEST_F(ValidatorTest, FilesOutsideTheFolderAreScenesOrTemplatesByWhatTheyHold) {
  fs::path scene = Write("draft/level.json", R"({"objects": [{"name": "A", "components": [
                                                  {"type": "CreatePoint", "settings": {"blackGoo": {"template": "ball"}}},
                                                  {"type": "SpriteRenderer", "settings": {"sprite": "nope"}}]}]})",
                         /*outside=*/true);
  fs::path tmpl =
      Write("draft/drop.json", R"({"object": {"name": "Drop", "tag": "Boss"}})", /*outside=*/true);
  fs::path other = Write("draft/notes.json", R"({"text": "hello"})", /*outside=*/true);
  // A lone brace fills column 1, so the parser fails at column 2, where the text ends.
  fs::path bad = Write("draft/bad.json", "{", /*outside=*/true);
  engine::ValidationResult r = Validate({scene, tmpl, other, bad});
  const std::string s = scene.generic_string(), t = tmpl.generic_string();
  // Problems come in the order of the arguments, and files outside the folder are shown by the
  // path they were given, with forward slashes.
  EXPECT_EQ(
      r.problems,
      (std::vector<std::string>{
          s + ": objects[0] \"A\" > components[1] SpriteRenderer > setting \"sprite\": sprite \"nope\": no "
              "file art/nope.png in the content folder",
          t + ": object \"Drop\": unknown tag \"Boss\"",
          other.generic_string() +
              ": top level: neither a scene (an \"objects\" list) nor a template (an \"object\")",
          bad.generic_string() + ": line 1, column 2: not valid JSON"}));
}

// These faults lie in the call and not in the content, so they are reported in `usageError`
// instead of `problems`. The Constant file shows the difference: inside the content folder, a file
// that is neither scene nor template is a usage error, while the notes file outside it in the test
// above gave a problem line.
TEST_F(ValidatorTest, ArgumentsThatCannotBeCheckedAreUsageErrors) {
  Write("resources/Constant.json", R"({"type": "Constant", "settings": {}})");
  EXPECT_THAT(Validate({"scenes/nope.json"}).usageError, HasSubstr("no file scenes/nope.json"));
  EXPECT_THAT(Validate({content_ / "scenes"}).usageError, HasSubstr("is a folder"));
  EXPECT_THAT(Validate({"resources/Constant.json"}).usageError,
              HasSubstr("is neither a scene nor a template"));
  // Calls the validator directly because here the content folder itself is the bad argument.
  EXPECT_THAT(engine::ValidateContent(root_ / "nowhere", {}, {}).usageError, HasSubstr("no content folder"));
}

// Passes a rule as a callback and checks what it is given: the listed scene by index, its loaded
// objects, and a way to turn a component back into its place in the file.
TEST_F(ValidatorTest, RulesSeeTheLoadedFilesAndReportWithTheirPlaces) {
  Write("scenes/a.json", R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Rigidbody2D"},
                                {"type": "SpriteRenderer", "settings": {"sprite": "pic"}}]}]})");
  std::vector<std::string> seen;
  engine::ValidationResult r = Validate({}, [&](engine::ContentCheck& check) {
    EXPECT_TRUE(check.buildListChecked());
    const engine::CheckedFile* a = check.Listed(0);
    // An ASSERT inside the lambda returns from the lambda only, so it protects the lines below it
    // but the test itself carries on. The lambda must return nothing for the ASSERT macros to
    // compile.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->display, "scenes/a.json");
    ASSERT_TRUE(a->loaded);
    ASSERT_EQ(a->roots.size(), 2u);
    // The last component of B is its SpriteRenderer. The Rigidbody2D before it takes index 0, so
    // the place must come out as components[1].
    const engine::Component* sprite = a->roots[1]->components().back().get();
    check.Add(a->display, a->PlaceOf(sprite), "seen");
    for (const engine::CheckedFile& f : check.files()) seen.push_back(f.display);
  });
  // The project is not among the files a rule sees, although it counts towards `filesChecked`. The
  // scene comes before the template.
  EXPECT_EQ(seen, (std::vector<std::string>{"scenes/a.json", "templates/ball.json"}));
  EXPECT_EQ(r.problems,
            std::vector<std::string>{"scenes/a.json: objects[1] \"B\" > components[1] SpriteRenderer: seen"});
}

// LevelManager's `createPoint` and CreatePoint's `blackGoo` are left out, so this also pins that
// an unset reference is no problem by itself.
TEST_F(ValidatorTest, RunsNoComponent) {
  // A scene whose components would log or fail on Awake or Start loads without a word.
  Write("scenes/a.json", R"({"objects": [{"name": "A", "components": [{"type": "LevelManager"},
                                {"type": "CameraController"}, {"type": "CreatePoint", "settings": {"createManual": true}}]}]})");
  engine::ValidationResult r = Validate();
  EXPECT_EQ(r.problems, std::vector<std::string>{});
}

}  // namespace
