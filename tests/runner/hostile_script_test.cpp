#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runner.h"

namespace {

class HostileScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "goo_script_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Load(const std::string& text) {
    std::filesystem::path p = dir_ / "s.json";
    std::ofstream(p, std::ios::binary) << text;
    std::string error;
    EXPECT_FALSE(engine::LoadScriptFile(p, error));
    return error;
  }
  std::filesystem::path dir_;
};

TEST_F(HostileScriptTest, FaultsOfTheFileItselfAreRefusedWithThePlace) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {R"([{"pointer_move": [1e39, 0]}, {"pointer_move": [1e400, 0]}])",
       "line 1, column 49: the number 1e400 is too large"},
      // A float cannot hold it; converting it would be undefined, so it never reaches the pointer.
      {R"([{"pointer_move": [1e39, 0]}])", "step 0 (pointer_move): the point is out of range: [1e+39,0]"},
      {std::string(65, '[') + std::string(65, ']'), "line 1, column 65: nested deeper than 64"},
      // One megabyte is room for tens of thousands of steps; more is a mistake.
      {"[" + std::string(1 << 20, ' ') + "]", "is larger than the 1048576 bytes"},
  };
  for (const auto& c : cases) {
    std::string error = Load(c.text);
    EXPECT_NE(error.find((dir_ / "s.json").string() + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST_F(HostileScriptTest, AStepsBadValueIsQuotedShort) {
  std::string error = Load(R"([{"quit": ")" + std::string(900'000, 'q') + R"("}])");
  EXPECT_NE(error.find("script step 0 (quit): must be true, got \"qqq"), std::string::npos)
      << error.substr(0, 300);
  EXPECT_LT(error.size(), 600u);
  // At the depth limit, a value printed whole is still small and printed without trouble.
  error = Load(R"([{"quit": )" + std::string(62, '[') + std::string(62, ']') + "}]");
  EXPECT_NE(error.find("must be true, got [[[["), std::string::npos) << error;
}

}  // namespace
