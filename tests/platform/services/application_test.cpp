/*
 * Exercises the static Application calls: configuration, link opening, the quit flag, the launcher
 * process and the choice of data folder. Their effects outlast a single test, so the fixture
 * clears opened links and log lines and applies a plain configuration before each one. A test that
 * needs other settings changes a copy of Config() and calls Configure again before acting. Results
 * are read back through return values, OpenedUrls and Log::Lines.
 */
#include "platform/services/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/services/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Overrides one environment variable for a scope and restores it on destruction, including the
// case where it was not set before. Only the name pointer is kept, so the string behind it must
// outlive the object. Copying is deleted because each copy would restore the variable again.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name(name) {
    // The old value is copied because setenv or unsetenv below may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv(name)) previous = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      // A null value removes the variable, which is a different case from setting it to an empty
      // string.
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (previous) {
      setenv(name, previous->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name;
  std::optional<std::string> previous;
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("goo_app_test_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Log::SetEcho(false);
    // OpenUrlTest expects exactly one log line per link, so lines left by an earlier test have to
    // go first.
    Log::ClearMemory();
    Application::ClearOpenedUrls();
    Application::Configure(Config());
  }
  void TearDown() override {
    Application::ClearOpenedUrls();
    // The quit flag outlives a test, and QuitOnlyRaisesAFlag begins by expecting it to be down.
    Application::ResetQuit();
    Log::SetEcho(true);
    Log::ClearMemory();
    fs::remove_all(folder);
  }

  AppConfig Config() const {
    AppConfig config;
    config.dataPath = folder / "data";
    return config;
  }

  fs::path folder;
};

TEST_F(ApplicationTest, ReportsWhatWasConfigured) {
  AppConfig config = Config();
  config.developmentMode = true;
  config.platform = RuntimePlatform::IPhonePlayer;
  Application::Configure(config);
  // isEditor follows developmentMode even though the configured platform is a phone.
  EXPECT_TRUE(Application::isEditor());
  EXPECT_EQ(Application::platform(), RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(Application::persistentDataPath(), folder / "data");
  // No test code creates this folder, so its presence shows that Configure did.
  EXPECT_TRUE(fs::is_directory(folder / "data"));
  EXPECT_EQ(Application::version(), "0.1.0");
}

// Store links open only on the phone whose store app knows the scheme.
TEST_F(ApplicationTest, StoreSchemesOpenOnlyOnTheirPhone) {
  struct Case {
    RuntimePlatform platform;
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {RuntimePlatform::Android, "market://details?id=com.example.game", true},
      {RuntimePlatform::Android, "itms-apps://itunes.apple.com/app/id1", false},
      {RuntimePlatform::Android, "market://", false},
      {RuntimePlatform::Android, "market://details?id=a b", false},
      {RuntimePlatform::IPhonePlayer, "itms-apps://itunes.apple.com/app/id1", true},
      {RuntimePlatform::IPhonePlayer, "market://details?id=com.example.game", false},
      {RuntimePlatform::Other, "market://details?id=com.example.game", false},
      {RuntimePlatform::Other, "itms-apps://itunes.apple.com/app/id1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    AppConfig config = Config();
    config.platform = c.platform;
    Application::Configure(config);
    // Without this the link accepted in the first Android row would still be listed in the second,
    // which expects a count of 0.
    Application::ClearOpenedUrls();
    EXPECT_EQ(Application::OpenURL(c.url), c.accepted);
    EXPECT_EQ(Application::OpenedUrls().size(), c.accepted ? 1u : 0u);
  }
}

TEST_F(ApplicationTest, QuitOnlyRaisesAFlag) {
  EXPECT_FALSE(Application::QuitRequested());
  Application::Quit();
  // Raising the flag twice and lowering it once shows that requests are not counted.
  Application::Quit();
  EXPECT_TRUE(Application::QuitRequested());
  Application::ResetQuit();
  EXPECT_FALSE(Application::QuitRequested());
}

struct UrlCase {
  const char* url;
  bool accepted;
};

// Deriving from ApplicationTest gives each table row its own SetUp and TearDown, so log and link
// counts start from zero for each URL.
class OpenUrlTest : public ApplicationTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(OpenUrlTest, AcceptsOnlyWebLinks) {
  const UrlCase c = GetParam();
  EXPECT_EQ(Application::OpenURL(c.url), c.accepted);
  // Accepted and refused links both log exactly one line; only isError and the prefix tell them
  // apart.
  ASSERT_EQ(Log::Lines().size(), 1u);
  EXPECT_EQ(Log::Lines()[0].isError, !c.accepted);
  if (c.accepted) {
    EXPECT_EQ(Log::Lines()[0].text, std::string("OpenURL: ") + c.url);
    ASSERT_EQ(Application::OpenedUrls().size(), 1u);
    EXPECT_EQ(Application::OpenedUrls()[0], c.url);
  } else {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(Log::Lines()[0].text.rfind("OpenURL refused: ", 0), 0u);
    EXPECT_TRUE(Application::OpenedUrls().empty());
  }
}

// The accepted rows cover mixed-case schemes, ports, user info, a bracketed IPv6 host and percent
// escapes. The refused rows are mostly near misses of these: no host after the user info or before
// the port, a letter or a sixth digit in the port, an unclosed bracket, and raw blanks, control
// characters or non-ASCII bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenUrlTest,
    ::testing::Values(
        UrlCase{"https://example.com", true}, UrlCase{"http://example.com/a?b=c#d", true},
        UrlCase{"HTTPS://Example.com", true}, UrlCase{"hTtP://example.com", true},
        UrlCase{"https://example.com:8443/path", true}, UrlCase{"https://user@example.com/", true},
        UrlCase{"http://[::1]:8080/", true}, UrlCase{"https://example.com/a%20b", true},
        UrlCase{"https://example.com?q", true}, UrlCase{"javascript:alert(1)", false},
        UrlCase{"file:///etc/passwd", false}, UrlCase{"http://", false}, UrlCase{"https://", false},
        UrlCase{"ftp://x", false}, UrlCase{"https://example.com/a b", false}, UrlCase{"", false},
        UrlCase{"example.com", false}, UrlCase{"http:example.com", false},
        UrlCase{"http:/example.com", false}, UrlCase{" https://example.com", false},
        UrlCase{"https://example.com\n", false}, UrlCase{"https://example.com\t/x", false},
        UrlCase{"https:///path", false}, UrlCase{"https://?q", false}, UrlCase{"https://user@/", false},
        UrlCase{"https://:80/", false}, UrlCase{"https://example.com:8o/", false},
        UrlCase{"https://example.com:123456/", false}, UrlCase{"http://[::1/", false},
        UrlCase{"http://[]/", false}, UrlCase{"https://evil.example\\@good.example/", false},
        UrlCase{"https://example.com/\x7f", false}, UrlCase{"https://ex\xc3\xa4mple.com/", false},
        UrlCase{"httpx://example.com", false}, UrlCase{"-https://example.com", false}));

TEST_F(ApplicationTest, RefusedLinkIsLoggedOnOneLine) {
  EXPECT_FALSE(Application::OpenURL("https://a.example/\nforged entry"));
  ASSERT_EQ(Log::Lines().size(), 1u);
  // The newline byte 0x0a appears as the four characters \x0a, so text after it stays part of the
  // same entry.
  EXPECT_EQ(Log::Lines()[0].text, "OpenURL refused: https://a.example/\\x0aforged entry");
}

TEST_F(ApplicationTest, LaunchesAndCollectsTheLauncher) {
  AppConfig config = Config();
  config.launchLinks = true;
  // The standard true command exits at once with success whatever its arguments, so the test opens
  // no browser.
  config.linkLauncher = "true";
  Application::Configure(config);

  EXPECT_TRUE(Application::OpenURL("https://example.com/one"));
  EXPECT_TRUE(Application::OpenURL("https://example.com/two"));
  // The launcher exits at once; collect it without ever blocking, giving up after a generous while.
  size_t running = Application::ReapLaunchedProcesses();
  // 500 polls of 10 ms allow about five seconds, and the loop ends as soon as no child is left.
  for (int i = 0; i < 500 && running > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    running = Application::ReapLaunchedProcesses();
  }
  EXPECT_EQ(running, 0u);
  EXPECT_EQ(Application::OpenedUrls().size(), 2u);
}

TEST_F(ApplicationTest, MissingLauncherReportsFailure) {
  AppConfig config = Config();
  config.launchLinks = true;
  config.linkLauncher = "goo-no-such-launcher";
  Application::Configure(config);

  // A launcher that cannot be started has to show in the return value, and the next check wants no
  // child left to collect.
  EXPECT_FALSE(Application::OpenURL("https://example.com/"));
  EXPECT_EQ(Application::ReapLaunchedProcesses(), 0u);
  ASSERT_FALSE(Log::Lines().empty());
  // Only the last line is checked, so other lines may come before the error.
  EXPECT_TRUE(Log::Lines().back().isError);
}

TEST_F(ApplicationTest, DefaultDataFolderFollowsXdgThenHome) {
  struct Case {
    const char* xdgDataHome;
    const char* home;
    fs::path expected;
  };
  const Case cases[] = {
      {"/xdg/data", "/home/p", "/xdg/data/goo"},
      {nullptr, "/home/p", "/home/p/.local/share/goo"},
      {"", "/home/p", "/home/p/.local/share/goo"},
      {"relative/data", "/home/p", "/home/p/.local/share/goo"},  // relative XDG paths are ignored
      {nullptr, nullptr, "./goo-data"},
      {nullptr, "", "./goo-data"},
  };
  for (const Case& c : cases) {
    // Both overrides end with the iteration, so each row starts from the real environment.
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(Application::DefaultDataFolder(), c.expected)
        << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
}

TEST_F(ApplicationTest, EnsureFolderCreatesNestedFoldersAndRejectsFiles) {
  EXPECT_TRUE(Application::EnsureFolder(folder / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(folder / "a" / "b" / "c"));
  EXPECT_TRUE(Application::EnsureFolder(folder / "a"));  // already there

  std::ofstream(folder / "file") << "x";
  EXPECT_FALSE(Application::EnsureFolder(folder / "file"));
  // A regular file in the middle of the path has to give false as well.
  EXPECT_FALSE(Application::EnsureFolder(folder / "file" / "below"));
  EXPECT_FALSE(Application::EnsureFolder(""));
}

}  // namespace
}  // namespace engine
