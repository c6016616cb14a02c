#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/game_components.h"
#include "platform/services/log.h"
#include "platform/validator.h"

namespace testing_support {

// A content folder of its own in a fresh temporary folder, for the content validator. No engine runs
// beside it: the validator makes its own.
class ContentFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    goo::RegisterGameComponents();
    root_ = std::filesystem::temp_directory_path() /
            ("goo-content-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    content_ = root_ / "content";
    for (const char* folder : {"scenes", "templates", "art", "sounds", "resources"})
      std::filesystem::create_directories(content_ / folder);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    engine::Log::ClearMemory();
    engine::Log::SetEcho(true);
  }

  // Writes `text` to `rel` under the content folder (or under the test's own folder when `outside`).
  std::filesystem::path Write(const std::string& rel, const std::string& text, bool outside = false) {
    std::filesystem::path p = (outside ? root_ : content_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  engine::ValidationResult Validate(const std::vector<std::filesystem::path>& files = {},
                                    const engine::ContentRules& rules = {}) {
    return engine::ValidateContent(content_, files, rules);
  }

  std::filesystem::path root_;
  std::filesystem::path content_;
};

// The lines that contain every one of `parts`.
inline std::vector<std::string> LinesWith(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& parts) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    bool all = true;
    for (const std::string& p : parts) all = all && l.find(p) != std::string::npos;
    if (all) out.push_back(l);
  }
  return out;
}

}  // namespace testing_support
