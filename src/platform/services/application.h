#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, Other };

struct AppConfig {
  // Turns on the tools and shortcuts meant for developers; reported through Application::isEditor().
  bool developmentMode = false;
  // The store platform the game behaves as (link targets, store wording); desktop builds pick one freely.
  RuntimePlatform platform = RuntimePlatform::Other;
  // Empty means Application::DefaultDataFolder().
  std::filesystem::path dataPath;
  // Off for headless runs and tests: links are still checked, logged and recorded, but nothing starts.
  bool launchLinks = false;
  // Program handed each accepted link as its only argument, looked up on PATH.
  std::string linkLauncher = "xdg-open";
  // No window: nobody can press anything that is drawn.
  bool headless = false;
  // Frames advance by a fixed time (headless, or a window given one): the run must replay the same
  // with or without a window, so stand-ins of outside services decide alone rather than wait for a
  // press a watching player might make.
  bool fixedFrameTime = false;
  // The ad networks' stand-in settings; empty means "ads_standin.json" in the data folder.
  std::filesystem::path adsStandInFile;
};

// Process-wide facts about the running game and the few requests it makes of the host system.
class Application {
 public:
  // Creates the data folder if needed (a failure is logged; the path is kept regardless).
  static void Configure(const AppConfig& config);

  static bool isEditor();
  static bool isHeadless();
  static bool hasFixedFrameTime();
  static const std::filesystem::path& adsStandInFile();
  static RuntimePlatform platform();
  static std::string version();

  // Quit only raises a flag for the frame loop to act on; it is safe to call from a signal handler.
  static void Quit();
  static bool QuitRequested();
  static void ResetQuit();

  // Before Configure this is DefaultDataFolder(), which is then not created.
  static const std::filesystem::path& persistentDataPath();

  // Accepts only http and https links with a host and no spaces, control or non-ASCII bytes (encode those
  // first); anything else is refused and logged as an error. An accepted link is logged, recorded and, when
  // launching is on, handed to the link launcher without a shell. Returns false when refused or when the
  // launcher could not be started.
  static bool OpenURL(std::string_view url);
  static const std::vector<std::string>& OpenedUrls();
  static void ClearOpenedUrls();

  // Collects launchers that have exited, never waiting. OpenURL does this too, so calling it is only needed
  // to keep finished children from lingering between links; returns how many are still running.
  static size_t ReapLaunchedProcesses();

  // $XDG_DATA_HOME/goo, else $HOME/.local/share/goo, else ./goo-data.
  static std::filesystem::path DefaultDataFolder();
  // Creates the folder and its parents; true when it exists as a folder afterwards.
  static bool EnsureFolder(const std::filesystem::path& folder);
};

}  // namespace engine
