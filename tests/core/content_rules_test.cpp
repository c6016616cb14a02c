// The game's own content checks: the build list's order and what a level scene needs, on a small
// build of four scenes with one level, broken one way at a time.

#include "core/content_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/json_file.h"
#include "support/content_fixture.h"

namespace {

using engine::Json;

// The object indices below are the ones the patches name.
constexpr const char* kLevel = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": [
    {"type": "Camera", "id": "cam", "settings": {"orthographicSize": 5}},
    {"type": "CameraController", "settings": {"cameraMinX": -1, "cameraMaxX": 1, "cameraMinY": -1, "cameraMaxY": 1}}]},
  {"name": "GameData", "components": [{"type": "GameData", "settings": {"gooInLevel": [8, 8, 8]}}]},
  {"name": "GameManager", "components": [{"type": "GameManager", "settings": {"levelManager": {"ref": "lm"}}}]},
  {"name": "LevelManager", "components": [
    {"type": "LevelManager", "id": "lm", "settings": {"createPoint": {"ref": "sp"}}},
    {"type": "CreatePoint", "id": "sp", "settings": {"blackGoo": {"template": "ball"}, "queen_": {"ref": "queen"},
                                                     "lineManagers": [{"ref": "anchor"}]}}]},
  {"name": "Canvas", "components": [{"type": "CanvasManager"}]},
  {"name": "Queen", "tag": "Queen", "components": [{"type": "FollowPath", "id": "queen", "settings": {"moveStartOnAwake": true}}]},
  {"name": "Anchor", "components": [{"type": "LineManager", "id": "anchor"}]},
  {"name": "EndPoint", "transform": {"position": [3, 0]}, "components": [{"type": "Point", "settings": {"isEndPoint": true}}]}
]})";

// The order of the list carries meaning: splash first, menu second, loading scene last and levels
// in between. Level 1 therefore stands at build index 2, and the number of gooInLevel entries it
// needs follows from that, so a scene added before it would change the texts expected below.
constexpr const char* kProject =
    R"({"scenes": ["scenes/splash.json", "scenes/menu.json", "scenes/level1.json",
                                     "scenes/loading.json"], "layers": {"8": "Point", "9": "FreePoint"}, "tags": ["Queen"]})";

// Writes a complete build that passes the checks before each test; a test then overwrites or adds
// one file and looks at what is reported. Because SetUp runs anew for every test and every
// parameter, no breakage carries over into the next case.
class ContentRulesTest : public testing_support::ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    Write("project.json", kProject);
    // The splash, menu and loading scenes hold just the one component that the order rules
    // recognise them by: Splash, MainMenu or LoadingScreen.
    Write("scenes/splash.json", R"({"objects": [{"name": "Splash", "components": [{"type": "Splash"}]}]})");
    Write("scenes/menu.json", R"({"objects": [{"name": "Menu", "components": [{"type": "MainMenu"}]}]})");
    Write("scenes/loading.json",
          R"({"objects": [{"name": "Loading", "components": [{"type": "LoadingScreen"}]}]})");
    Write("scenes/level1.json", kLevel);
    // The level's spawner names this template in its blackGoo setting, so the folder has to
    // contain it.
    Write("templates/ball.json", R"({"object": {"name": "Ball"}})");
  }

  // Validates with no file named, which covers the whole folder, including scenes that the build
  // list leaves out. The lines come back in the order they were reported, and callers compare the
  // full list, so an extra or reordered line fails a test just as a missing one does.
  std::vector<std::string> Problems() {
    engine::ValidationResult r = Validate({}, goo::CheckGameContent);
    // EXPECT is used because ASSERT can only stand in a function that returns void.
    EXPECT_EQ(r.usageError, "");
    return r.problems;
  }
};

// The baseline for the broken cases: since the unpatched build reports nothing, each line they get
// can be put down to their own patch.
TEST_F(ContentRulesTest, TheSmallBuildIsClean) {
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

// One way to break the level, with every line it must cause. An empty list marks a change that the
// rules have to accept.
struct BrokenLevel {
  const char* name;
  const char* patch;                  // a JSON patch of the level
  std::vector<std::string> expected;  // the whole lines, after "scenes/level1.json: "
};

// GoogleTest finds this overload through the namespace of its argument and prints the case name in
// place of the raw bytes of the struct, so it has to stay in the same namespace as BrokenLevel.
void PrintTo(const BrokenLevel& c, std::ostream* os) {
  *os << c.name;
}

class ContentRulesLevelTest : public ContentRulesTest, public testing::WithParamInterface<BrokenLevel> {};

TEST_P(ContentRulesLevelTest, NamesWhatIsMissing) {
  // The patch is applied to a freshly parsed copy, so cases do not build on one another. Patches
  // address objects by index, and replace and remove need a target that exists, so a new object in
  // kLevel belongs at the end; anywhere else it would shift these paths and the indices in the
  // expected lines.
  Json level = Json::parse(kLevel).patch(Json::parse(GetParam().patch));
  Write("scenes/level1.json", level.dump());
  std::vector<std::string> expected;
  for (const std::string& line : GetParam().expected) expected.push_back("scenes/level1.json: " + line);
  EXPECT_EQ(Problems(), expected);
}

// These are macros and not constants because the compiler joins only adjacent string literals, and
// each is followed by the rest of its line. The indices repeat the places of the spawner and the
// camera controller in kLevel and must move with them.
#define SPAWNER R"(objects[3] "LevelManager" > components[1] CreatePoint > setting )"
#define CONTROLLER R"(objects[0] "Main Camera" > components[1] CameraController > setting )"

// The half width 2.8125 is 5 * 720 / 1280, and adding the camera's limit of 1 gives 3.8125. An end
// point at 3.9 is out of view, while one exactly at 3.8125, -6 still counts as seen. "High" sits
// at 5 + 1.5 = 6.5 through its parent and is reported although the original end point remains in
// view, so one visible end point does not excuse another. Without clamping, even x 40 is accepted.
// ManualSpawner expects two lines, as the level then has both a wrong reference and no usable
// spawner.
INSTANTIATE_TEST_SUITE_P(
    Levels, ContentRulesLevelTest,
    testing::Values(
        BrokenLevel{
            "SpawnerWithoutAnchor",
            R"([{"op": "replace", "path": "/objects/3/components/1/settings/lineManagers", "value": [null]}])",
            {SPAWNER R"("lineManagers": no anchor: spawned goo has nowhere to start walking)"}},
        BrokenLevel{"SpawnerWithoutBall",
                    R"([{"op": "remove", "path": "/objects/3/components/1/settings/blackGoo"}])",
                    {SPAWNER R"("blackGoo": not set: the spawner has no ball to make)"}},
        BrokenLevel{
            "ManualSpawner",
            R"([{"op": "add", "path": "/objects/3/components/1/settings/createManual", "value": true}])",
            {R"(objects[3] "LevelManager" > components[0] LevelManager > setting "createPoint": "LevelManager" )"
             R"(is a manual spawner (createManual), which only places sleeping goo)",
             "top level: a level needs a spawner (a CreatePoint that is not createManual)"}},
        BrokenLevel{"NoQueen",
                    R"([{"op": "remove", "path": "/objects/3/components/1/settings/queen_"}])",
                    {SPAWNER R"("queen_": no queen: the level can never be won)"}},
        BrokenLevel{
            "QueenThatIsABall",
            R"([{"op": "replace", "path": "/objects/5/components/0/settings/moveStartOnAwake", "value": false}])",
            {SPAWNER R"("queen_": "Queen" is not a queen (its FollowPath has no moveStartOnAwake))"}},
        BrokenLevel{"NoEndPoint",
                    R"([{"op": "remove", "path": "/objects/7"}])",
                    {"top level: a level needs an end point (a Point with isEndPoint)"}},
        BrokenLevel{"NoCanvas",
                    R"([{"op": "remove", "path": "/objects/4"}])",
                    {"top level: a level needs its canvas (a CanvasManager)"}},
        BrokenLevel{"NoGameData",
                    R"([{"op": "remove", "path": "/objects/1"}])",
                    {"top level: a level needs a GameData"}},
        BrokenLevel{
            "GameManagerWithoutLevelManager",
            R"([{"op": "remove", "path": "/objects/2/components/0/settings/levelManager"}])",
            {R"(objects[2] "GameManager" > components[0] GameManager > setting "levelManager": not set: )"
             "the level's goo is never created"}},
        BrokenLevel{"NoGameManager",
                    R"([{"op": "remove", "path": "/objects/2"}])",
                    {"top level: a level needs a GameManager"}},
        // Level 1 reads gooInLevel[0] for its goo and [1], [2] for its sleeping goo.
        BrokenLevel{
            "TooFewGooCounts",
            R"([{"op": "replace", "path": "/objects/1/components/0/settings/gooInLevel", "value": [8, 8]}])",
            {R"(objects[1] "GameData" > components[0] GameData > setting "gooInLevel": has 2 entries; level 1 )"
             "(build index 2) needs 3: its goo at [0] and its sleeping goo's at [1] and [2]"}},
        // The camera's centre stays within -1..1 and a 720x1280 view of size 5 is 2.8125 wide each
        // side: x is seen from -3.8125 to 3.8125, y from -6 to 6.
        BrokenLevel{"EndPointRightOfEveryView",
                    R"([{"op": "replace", "path": "/objects/7/transform/position", "value": [3.9, 0]}])",
                    {CONTROLLER
                     R"("cameraMaxX": the end point "EndPoint" at x 3.9 is never in view: the camera goes )"
                     "no further than x 1, where a 720x1280 view of orthographicSize 5 reaches x 3.8125"}},
        BrokenLevel{"EndPointLeftOfEveryView",
                    R"([{"op": "replace", "path": "/objects/7/transform/position", "value": [-4, 0]}])",
                    {CONTROLLER
                     R"("cameraMinX": the end point "EndPoint" at x -4 is never in view: the camera goes )"
                     "no further than x -1, where a 720x1280 view of orthographicSize 5 reaches x -3.8125"}},
        BrokenLevel{
            "EndPointAboveEveryViewInAParent",
            R"([{"op": "add", "path": "/objects/4/children", "value": [{"name": "Holder",
                         "transform": {"position": [0, 5]}, "children": [{"name": "High", "transform":
                         {"position": [0, 1.5]}, "components": [{"type": "Point", "settings": {"isEndPoint": true}}]}]}]}])",
            {CONTROLLER R"("cameraMaxY": the end point "High" at y 6.5 is never in view: the camera goes )"
                        "no further than y 1, where a 720x1280 view of orthographicSize 5 reaches y 6"}},
        BrokenLevel{"EndPointAtTheEdgeOfTheView",
                    R"([{"op": "replace", "path": "/objects/7/transform/position", "value": [3.8125, -6]}])",
                    {}},
        BrokenLevel{"CameraNotClamped",
                    R"([{"op": "replace", "path": "/objects/7/transform/position", "value": [40, 0]},
                        {"op": "add", "path": "/objects/0/components/1/settings/clampCamera", "value": false}])",
                    {}},
        BrokenLevel{"NoCameraController",
                    R"([{"op": "remove", "path": "/objects/0/components/1"}])",
                    {"top level: a level needs a CameraController: without it no ball can be picked up"}}),
    [](const testing::TestParamInfo<BrokenLevel>& info) { return std::string(info.param.name); });

#undef SPAWNER
#undef CONTROLLER

// A build list in the wrong order. The scenes text is a JSON array that takes the place of the
// project's own list, while the scene files themselves stay unchanged.
struct BrokenOrder {
  const char* name;
  const char* scenes;
  std::vector<std::string> expected;  // after "project.json: "
};

// Does for the order cases what the overload above does for the level cases.
void PrintTo(const BrokenOrder& c, std::ostream* os) {
  *os << c.name;
}

class ContentRulesOrderTest : public ContentRulesTest, public testing::WithParamInterface<BrokenOrder> {};

TEST_P(ContentRulesOrderTest, NamesTheMisplacedScene) {
  Json project = Json::parse(kProject);
  // Only the list is swapped; layers and tags stay, so the level's Queen tag remains declared.
  project["scenes"] = Json::parse(GetParam().scenes);
  Write("project.json", project.dump());
  std::vector<std::string> expected;
  for (const std::string& line : GetParam().expected) expected.push_back("project.json: " + line);
  // A search with rfind at position 0 can match only at the very start, so the filter below tests
  // for the prefix. It drops the lines about scene files and keeps the rest in their order.
  std::vector<std::string> problems = Problems();
  // A level moved out of its place also loses its level number; only the list's lines matter here.
  problems.erase(std::remove_if(problems.begin(), problems.end(),
                                [](const std::string& l) { return l.rfind("project.json: ", 0) != 0; }),
                 problems.end());
  EXPECT_EQ(problems, expected);
}

// Each place in the list has its role: index 0 is the splash, index 1 the menu, the last the
// loading scene, and those between are levels. Swapping two scenes therefore gives two lines, one
// for each place. With the loading scene at index 2 of four, that place calls for a level and
// index 3 for the loading scene. A list of three is too short to hold all the roles and gets a
// single line about its length, with none about places.
INSTANTIATE_TEST_SUITE_P(
    Orders, ContentRulesOrderTest,
    testing::Values(
        BrokenOrder{
            "MenuFirst",
            R"(["scenes/menu.json", "scenes/splash.json", "scenes/level1.json", "scenes/loading.json"])",
            {R"(scenes[0]: "scenes/menu.json" must be the splash scene (one with a Splash))",
             R"(scenes[1]: "scenes/splash.json" must be the menu scene (one with a MainMenu))"}},
        BrokenOrder{
            "LoadingBeforeTheLevel",
            R"(["scenes/splash.json", "scenes/menu.json", "scenes/loading.json", "scenes/level1.json"])",
            {R"(scenes[2]: "scenes/loading.json" lies between the menu and the loading scene, so it must be )"
             "a level (one with a GameManager and a LevelManager)",
             R"(scenes[3]: "scenes/level1.json" must be the loading scene (one with a LoadingScreen), the last )"
             "of the list"}},
        BrokenOrder{"NoLevel",
                    R"(["scenes/splash.json", "scenes/menu.json", "scenes/loading.json"])",
                    {"scenes: the build list needs the splash, the menu, at least one level and the loading "
                     "scene; it "
                     "has 3 scenes"}}),
    [](const testing::TestParamInfo<BrokenOrder>& info) { return std::string(info.param.name); });

// The added scene is a copy of the sound level, so the one line expected is about its absence from
// the list. It has no build index, and no line about its gooInLevel count is expected.
TEST_F(ContentRulesTest, LevelOutsideTheBuildListIsNamed) {
  Write("scenes/level2.json", kLevel);
  EXPECT_EQ(Problems(),
            std::vector<std::string>{"scenes/level2.json: top level: a level scene that is not in the build "
                                     "list (project.json \"scenes\") cannot be reached"});
}

// Names one file instead of checking the whole folder. The level number still comes from the
// scene's place in project.json: index 2 makes it level 1, which needs three counts and here has
// one. The text also has to use the singular "1 entry", where the case with two counts reads "2
// entries".
TEST_F(ContentRulesTest, GivenLevelIsCheckedAgainstItsBuildIndex) {
  Write("scenes/level1.json", Json::parse(kLevel)
                                  .patch(Json::parse(R"([{"op": "replace", "path":
                                      "/objects/1/components/0/settings/gooInLevel", "value": [8]}])"))
                                  .dump());
  engine::ValidationResult r = Validate({"scenes/level1.json"}, goo::CheckGameContent);
  // ASSERT ends the test here when the size is wrong, as the next line would otherwise read past
  // the end of an empty list.
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_THAT(r.problems[0], testing::HasSubstr("has 1 entry; level 1 (build index 2) needs 3"));
}

}  // namespace
