/*
 * Feeds malformed, oversized and out-of-range content to the engine's loaders and checks that they
 * refuse it with a useful message, while input right at a limit still loads. The first two tests
 * call ReadJsonFile directly through the fixture's Read, which keeps the parsed value and the
 * message in members. The later ones go through LoadScene, LoadTemplate and Project::Load, so they
 * also cover how the file name, line, column or object reaches the final text. Messages are
 * matched by substring, so wording around the quoted parts may change freely.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/json_file.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_system.h"
#include "support/sample_components.h"

using testing_support::ContentTest;

namespace {

// With the default inner value, Nested(65) is 65 opening brackets, the number 1 and 65 closing
// brackets, so the bracket that goes one level too deep stands at column 65.
std::string Nested(int depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

class HostileFileTest : public ContentTest {
 protected:
  // The name handed to the reader is "f.json" whatever the path is, which is why a refusal of
  // fifo.json or big.json is still expected to say "f.json". Clearing error_ first keeps the
  // message of an earlier read from satisfying a later check.
  bool Read(const std::filesystem::path& p, engine::JsonLimits limits = {}) {
    error_.clear();
    return engine::ReadJsonFile(p, "f.json", json_, error_, limits);
  }
  engine::Json json_;
  std::string error_;
};

struct TextCase {
  const char* label;
  // An owning string, because several cases are built at run time by joining pieces.
  std::string text;
  const char* message;  // empty: accepted
};

TEST_F(HostileFileTest, TextIsRefusedWithLineAndColumnOrAccepted) {
  // Columns count from 1: in {"a": } the stray closing brace is the seventh character.
  // ObjectsCountToo opens 40 lists and 25 objects, 65 levels together, so the two kinds share one
  // limit. In the case with brackets in texts, the escaped quote does not end the string, so the
  // braces after it are still text.
  const TextCase cases[] = {
      {"HugeNumber", "{\"a\": [1,\n  1e400]}", "f.json: line 2, column 3: the number 1e400 is too large"},
      {"HugeNegative", "[-1e400]", "f.json: line 1, column 2: the number -1e400 is too large"},
      {"HugeWholeIsADouble", "[123456789012345678901234567890]", ""},
      {"Syntax", "{\"a\": }", "f.json: line 1, column 7: not valid JSON"},
      {"Depth65", Nested(65), "f.json: line 1, column 65: nested deeper than 64 lists and objects"},
      {"Depth64", Nested(64), ""},
      {"ObjectsCountToo", std::string(40, '[') + std::string(25, '{'), "nested deeper than 64"},
      {"BracketsInTextsDoNotCount", "[\"" + std::string(100, '[') + "\\\"{{{\"]", ""},
      {"NotUtf8", "[\"\xff\"]", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    bool ok = Read(Write("f.json", c.text));
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(ok) << error_;
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error_.find(c.message), std::string::npos) << error_;
    }
  }
}

TEST_F(HostileFileTest, OnlyRegularFilesWithinTheSizeLimitAreRead) {
  engine::JsonLimits small;
  small.maxBytes = 100;
  // One bracket, 97 spaces and the two characters "1]" make exactly 100 bytes, so the limit itself
  // is allowed. The extra space added for big.json is legal JSON, which leaves the size of 101 as
  // the reason for the refusal.
  std::string fits = "[" + std::string(97, ' ') + "1]";
  ASSERT_EQ(fits.size(), 100u);
  EXPECT_TRUE(Read(Write("fits.json", fits), small)) << error_;
  EXPECT_FALSE(Read(Write("big.json", fits + " "), small));
  EXPECT_NE(error_.find("f.json: is larger than the 100 bytes"), std::string::npos) << error_;

  // A pipe with no writer: opening or reading it would wait for ever.
  std::filesystem::path fifo = root_ / "fifo.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(Read(fifo));
  EXPECT_NE(error_.find("f.json: is not a regular file"), std::string::npos) << error_;

  // A link to an endless device: it must not be read at all.
  std::filesystem::path zero = root_ / "zero.json";
  std::filesystem::create_symlink("/dev/zero", zero);
  EXPECT_FALSE(Read(zero));
  EXPECT_NE(error_.find("f.json: is not a regular file"), std::string::npos) << error_;

  // A folder and a missing file each have a message of their own, apart from the one for pipes and
  // devices.
  std::filesystem::create_directories(root_ / "dir.json");
  EXPECT_FALSE(Read(root_ / "dir.json"));
  EXPECT_NE(error_.find("is a folder"), std::string::npos) << error_;
  EXPECT_FALSE(Read(root_ / "none.json"));
  EXPECT_NE(error_.find("f.json: cannot be read"), std::string::npos) << error_;

  // A link to a regular file is read as the file.
  std::filesystem::create_symlink(root_ / "fits.json", root_ / "link.json");
  // The target is the 100-byte file written at the start of this test, read here with the default
  // limits.
  EXPECT_TRUE(Read(root_ / "link.json")) << error_;
}

TEST_F(HostileFileTest, HugeNumbersAreRefusedInEveryKindOfContentFile) {
  std::string error;
  // The number begins at character 55 of this one-line text. LoadScene reports the text under the
  // name scenes/test.json.
  EXPECT_FALSE(LoadScene(R"({"objects": [{"name": "A", "transform": {"position": [1e400, 0]}}]})", &error));
  EXPECT_NE(error.find("scenes/test.json: line 1, column 55: the number 1e400 is too large"),
            std::string::npos)
      << error;

  Write("templates/t.json", R"({"object": {"name": "T", "transform": {"scale": 1e999}}})");
  // A template that fails to load gives a null pointer, with the reason in error. The same string
  // serves all three loads; each check names a different file, so a leftover message could not
  // pass.
  EXPECT_EQ(engine_->LoadTemplate("t", &error), nullptr);
  EXPECT_NE(error.find("templates/t.json: line 1, column 49: the number 1e999 is too large"),
            std::string::npos)
      << error;

  Write("project.json", R"({"scenes": [], "layers": {"8": "Point"}, "tags": [], "x": 1e400})");
  EXPECT_FALSE(engine::Project::Load(root_, error));
  EXPECT_NE(error.find("project.json: line 1, column 59: the number 1e400 is too large"), std::string::npos)
      << error;
}

TEST_F(HostileFileTest, MessagesQuoteAtMostAFewHundredCharactersOfAValue) {
  std::string huge(2'000'000, 'x');
  std::string error;
  // The first raw literal ends at the parenthesis, so its last character is the quote that opens
  // the layer name; the final piece closes that quote and the brackets.
  EXPECT_FALSE(LoadScene(R"({"objects": [{"name": "A", "layer": ")" + huge + "\"}]}", &error));
  // The start of the value is kept and the cut is marked with dots before the closing quote. Only
  // 300 characters are printed on failure, so a message that was not shortened cannot flood the
  // test output.
  EXPECT_NE(error.find("unknown layer \"xxxx"), std::string::npos) << error.substr(0, 300);
  EXPECT_NE(error.find("xxx...\""), std::string::npos) << error.substr(0, 300);
  EXPECT_LT(error.size(), 600u);

  // Names are part of every place below them; a long name at every level stays short in each.
  std::string objects = R"({"name": ")" + huge.substr(0, 100'000) + R"(", "components": [{"type": "Nope"}]})";
  // Wraps the object 20 times, giving 21 names of 100,000 characters on the path to the bad
  // component. The file is then 2 + 2 * 20 + 3 = 45 levels deep, below the limit of 64, so the
  // unknown component is what gets reported.
  for (int i = 0; i < 20; ++i)
    objects = R"({"name": ")" + huge.substr(0, 100'000) + R"(", "children": [)" + objects + "]}";
  EXPECT_FALSE(LoadScene(R"({"objects": [)" + objects + "]}", &error));
  EXPECT_NE(error.find("unknown component \"Nope\""), std::string::npos) << error.substr(0, 300);
  // Allows 300 characters for each of the 21 names, 6,300 in total, against more than two million
  // in the file.
  EXPECT_LT(error.size(), 21u * 300u);

  // Each of these characters takes two bytes, and the result must hold the first one whole, never
  // half of the second. A shortened text gets its closing quote back, while the shortened list
  // below ends in the dots without a bracket.
  EXPECT_EQ(engine::QuoteJson(engine::Json("\xc3\xa9\xc3\xa9"), 3), "\"\xc3\xa9...\"")
      << "cut on a character";
  EXPECT_EQ(engine::QuoteJson(engine::Json::array({1, 2, 3}), 4), "[1,2...");
  EXPECT_EQ(engine::QuoteJson(engine::Json(std::string("\xff"))), "\"\xef\xbf\xbd\"") << "bad UTF-8 replaced";
}

// Each level of "children" is two levels of the file (the list and the object), so the depth limit
// keeps the builder's recursion and its place strings to a few dozen levels.
TEST_F(HostileFileTest, ChildrenNestAsDeepAsTheFileLimitAllowsAndNoFurther) {
  // Builds the text from the leaf outwards, so the builder itself needs no recursion.
  auto scene = [](int levels) {
    std::string o = R"({"name": "Leaf"})";
    for (int i = 0; i < levels; ++i) o = R"({"name": "N", "children": [)" + o + "]}";
    return R"({"objects": [)" + o + "]}";
  };
  std::string error;
  EXPECT_TRUE(LoadScene(scene(30), &error)) << error;  // 2 + 2 * 30 + 1 = 63 levels
  // 2 + 2 * 32 + 1 = 67 levels, just past the limit; the 5000 below gives 10,003 and must end in
  // the same message.
  EXPECT_FALSE(LoadScene(scene(32), &error));
  EXPECT_NE(error.find("nested deeper than 64"), std::string::npos) << error;
  EXPECT_FALSE(LoadScene(scene(5000), &error));
  EXPECT_NE(error.find("nested deeper than 64"), std::string::npos) << error;
}

// Values that would reach the physics as infinities, NaNs or shapes it cannot take are refused with
// the file, the object, the component and the setting; values at the edge of a range load.
TEST_F(HostileFileTest, NumbersOutsideTheirDeclaredRangeAreRefusedWithThePlace) {
  // The cases name types such as Rigidbody2D and Image. They have to be known before a scene uses
  // them, or the refusal would be about the type and not about the value.
  engine::RegisterPhysicsComponents();
  engine::RegisterUiComponents();
  // The transform is the inside of a JSON object without its braces, the component a whole object.
  // An empty string leaves that part out of the scene.
  struct Case {
    const char* transform;
    const char* component;
    const char* message;  // empty: accepted
  };
  // Two kinds of refusal are told apart. 1e39 does not fit in a float and is "out of range", while
  // 3.4e38 still fits and fails the declared limits instead. 1e-300 is above zero as a double but
  // becomes 0 as a float, so the radius check refuses it. Mass excludes 0 and includes 1e6; drag
  // includes 0.
  const Case cases[] = {
      {R"("position": [1e39, 0])", "", "\"A\" > transform: \"position\": number out of range: 1e+39"},
      {R"("position": [100001, 0])", "", "\"position\": must be from -100000 to 100000, got 100001"},
      {R"("position": [100000, -100000])", "", ""},
      {R"("scale": 1e20)", "", "\"scale\": must be from -10000 to 10000, got 1e+20"},
      {R"("scale": [1, 3.4e38])", "", "\"scale\": must be from -10000 to 10000, got 3.4e+38"},
      {R"("rotation": 1e30)", "", "\"rotation\": must be from -1e+06 to 1e+06"},
      {"", R"({"type": "Rigidbody2D", "settings": {"drag": -1}})",
       "Rigidbody2D > setting \"drag\": must be from 0 to 10000, got -1"},
      {"", R"({"type": "Rigidbody2D", "settings": {"angularDrag": -0.5}})",
       "\"angularDrag\": must be from 0"},
      {"", R"({"type": "Rigidbody2D", "settings": {"mass": 1e39}})", "\"mass\": number out of range: 1e+39"},
      {"", R"({"type": "Rigidbody2D", "settings": {"mass": 0}})",
       "\"mass\": must be above 0 and at most 1e+06"},
      {"", R"({"type": "Rigidbody2D", "settings": {"mass": 1e6, "drag": 0}})", ""},
      {"", R"({"type": "CircleCollider2D", "settings": {"radius": 1e300}})",
       "\"radius\": number out of range"},
      {"", R"({"type": "CircleCollider2D", "settings": {"radius": 1e-300}})", "\"radius\": must be above 0"},
      {"", R"({"type": "BoxCollider2D", "settings": {"size": [1, 1e20]}})", "\"size\": must be above 0"},
      {"", R"({"type": "BoxCollider2D", "settings": {"size": [-1.28e38, 1]}})", "\"size\": must be above 0"},
      {"", R"({"type": "PolygonCollider2D", "settings": {"points": [[0, 0], [1, 0], [0, 2e5]]}})",
       "\"points\": [2]: must be from -100000 to 100000, got 200000"},
      {"", R"({"type": "Image", "settings": {"fillAmount": 1e39}})", "\"fillAmount\": number out of range"},
      {"", R"({"type": "Rigidbody2D", "settings": {"bodyType": 7}})", "\"bodyType\": unknown value 7"},
      {"",
       R"({"type": "Animation", "settings": {"clips": [{"name": "a", "position": [{"value": [0, 1e30, 0]}]}]}})",
       "\"clips\": [0]: position[0]: value must be from -100000 to 100000, got 1e+30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.transform) + c.component);
    // The object stays open here so that the optional parts can be appended; its closing brace
    // comes with the LoadScene call. For "scale": 1e20 the object becomes {"name": "A",
    // "transform": {"scale": 1e20}}.
    std::string object = R"({"name": "A")";
    if (*c.transform) object += std::string(R"(, "transform": {)") + c.transform + "}";
    if (*c.component) object += std::string(R"(, "components": [)") + c.component + "]";
    std::string error;
    bool ok = LoadScene(R"({"objects": [)" + object + "}]}", &error);
    if (!*c.message) {
      EXPECT_TRUE(ok) << error;
    } else {
      EXPECT_FALSE(ok);
      // Checked apart from the table, so each refusal must name the file and the object as well as
      // its own message.
      EXPECT_NE(error.find("scenes/test.json: objects[0] \"A\""), std::string::npos) << error;
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
}

}  // namespace
