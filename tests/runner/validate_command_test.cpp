// `goo --validate`: how the command line takes it, and the executable's output, exit codes and
// untouched data folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/runner.h"
#include "support/content_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The file list ends at the first flag, so "a.json" and "scenes/b.json" are taken while "c" still
// goes to --content. With --validate as the last argument the list stays empty and the parse still
// succeeds, so naming no files is a valid form.
TEST(ValidateCommandLine, TakesTheFilesUpToTheNextFlag) {
  engine::CommandLine cl;
  std::string error;
  ASSERT_TRUE(
      engine::ParseCommandLine({"--validate", "a.json", "scenes/b.json", "--content", "c"}, cl, error))
      << error;
  EXPECT_TRUE(cl.validate);
  EXPECT_EQ(cl.validateFiles, (std::vector<fs::path>{"a.json", "scenes/b.json"}));
  EXPECT_EQ(cl.contentDir, fs::path("c"));

  engine::CommandLine all;
  ASSERT_TRUE(engine::ParseCommandLine({"--content", "c", "--validate"}, all, error)) << error;
  EXPECT_TRUE(all.validate);
  EXPECT_TRUE(all.validateFiles.empty());
}

// The rows put the clashing flag on either side of --validate, so the refusal must not depend on
// order. An empty file name is refused too. The error has to mention --validate, which ties the
// refusal to that flag rather than to some unrelated parse failure.
TEST(ValidateCommandLine, RefusesWhatWouldShapeARun) {
  const std::vector<std::vector<std::string>> refused = {
      {"--validate", "--headless"},
      {"--frames", "5", "--validate"},
      {"--validate", "--data-dir", "d"},
      {"--validate", "a.json", "--scene", "2"},
      {"--validate", ""},
  };
  for (const auto& args : refused) {
    engine::CommandLine cl;
    std::string error;
    EXPECT_FALSE(engine::ParseCommandLine(args, cl, error)) << testing::PrintToString(args);
    EXPECT_THAT(error, HasSubstr("--validate")) << testing::PrintToString(args);
  }
}

struct GooRun {
  // No exit status can be -1, so a run that did not exit normally never matches an expected code.
  int code = -1;
  std::string out;
  std::string err;
};

class ValidateExecutableTest : public testing_support::ContentFolderTest {
 protected:
  // The game's executable, with a home and data folder of its own so that any write would show.
  GooRun Goo(const std::string& args) {
    const fs::path home = root_ / "home";
    fs::create_directories(home);
    // The two variables are set as a prefix of the command, so they reach the child and leave the
    // test process alone. args is pasted in unquoted so that the shell splits it into words; the
    // paths stand in single quotes and so must not contain one.
    const std::string command = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() +
                                "' '" + GOO_EXECUTABLE + "' " + args + " >'" + (root_ / "out.txt").string() +
                                "' 2>'" + (root_ / "err.txt").string() + "'";
    int status = std::system(command.c_str());
    GooRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Read(root_ / "out.txt");
    r.err = Read(root_ / "err.txt");
    return r;
  }
  // A file that cannot be opened reads as an empty string.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Content() const { return "--content '" + content_.string() + "'"; }
};

TEST_F(ValidateExecutableTest, ExitCodesAndLines) {
  Write("project.json", R"({"scenes": ["scenes/a.json"]})");
  Write("scenes/a.json", R"({"objects": [{"name": "A"}]})");
  // Named files only: the build list and the level rules have tests of their own.
  GooRun clean = Goo("--validate scenes/a.json " + Content());
  EXPECT_EQ(clean.code, 0) << clean.out << clean.err;
  EXPECT_EQ(clean.out, "validate: 1 file checked, no problems\n");

  // "nope" stands for art/nope.png, which this test does not write, so two files are checked and
  // one problem is found, giving exit code 1 rather than 0.
  Write("scenes/b.json", R"({"objects": [{"name": "B", "components": [{"type": "SpriteRenderer",
                             "settings": {"sprite": "nope"}}]}]})");
  GooRun broken = Goo(Content() + " --validate scenes/a.json scenes/b.json");
  EXPECT_EQ(broken.code, 1);
  // The whole text is compared, which pins the path from object index and name down to the
  // setting, and the singular "1 problem" beside the plural "2 files".
  EXPECT_EQ(
      broken.out,
      "scenes/b.json: objects[0] \"B\" > components[0] SpriteRenderer > setting \"sprite\": sprite \"nope\": "
      "no file art/nope.png in the content folder\n"
      "validate: 2 files checked, 1 problem\n");
  EXPECT_EQ(broken.err, "");

  // A named file that does not exist counts as wrong usage, code 2 with the message on stderr, and
  // not as a problem found in the content.
  GooRun usage = Goo(Content() + " --validate scenes/nope.json");
  EXPECT_EQ(usage.code, 2);
  EXPECT_THAT(usage.err, HasSubstr("no file scenes/nope.json"));
  GooRun mixed = Goo("--validate --headless");
  EXPECT_EQ(mixed.code, 2);

  // Nothing of the game's data (store, log, analytics) is made by a check.
  EXPECT_TRUE(fs::is_empty(root_ / "home"));
}

}  // namespace
