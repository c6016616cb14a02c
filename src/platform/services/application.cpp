#include "platform/services/application.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/services/log.h"

#ifndef GOO_VERSION
#error "GOO_VERSION must be defined by the build"
#endif

extern char** environ;

#ifdef __EMSCRIPTEN__
extern "C" int goo_page_open_url(const char* url);
#endif

namespace engine {
namespace {

struct AppState {
  AppConfig config;
  // The folder actually in use. It can differ from config.dataPath, which stays empty when the
  // default was chosen.
  std::filesystem::path dataPath;
  std::vector<std::string> openedUrls;
  // Launchers started but not yet collected. Only these pids are ever waited on, so child processes that
  // other code starts and waits for are left alone (a catch-all SIGCHLD reaper would steal them).
  std::vector<pid_t> launched;
};

// Built on first use, so a call made during another file's static initialisation still finds a
// constructed state.
AppState& State() {
  static AppState state;
  return state;
}

std::atomic<bool> quitRequested{false};

// Only text is folded to lower case, so prefix has to be given in lower case; a capital in it
// could not match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsAcceptableUrl(std::string_view url) {
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // Backslashes are refused too: some browsers read them as '/', which moves where the host ends.
    if (byte <= 0x20 || byte >= 0x7f || c == '\\') return false;
  }
  size_t authorityStart = 0;
  if (StartsWithNoCase(url, "http://")) {
    authorityStart = 7;
  } else if (StartsWithNoCase(url, "https://")) {
    authorityStart = 8;
  } else {
    return false;
  }
  // The authority ends at the first of these, so an @ or a colon in the path, query or fragment
  // plays no part below.
  const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  std::string_view hostPort =
      url.substr(authorityStart, authorityEnd == std::string_view::npos ? std::string_view::npos
                                                                        : authorityEnd - authorityStart);
  // Drops the user part: me@host:8080 becomes host:8080. The last @ counts, so a@b@host also
  // leaves host.
  const size_t at = hostPort.rfind('@');
  if (at != std::string_view::npos) hostPort.remove_prefix(at + 1);

  std::string_view host = hostPort;
  std::string_view port;
  // A bracketed IPv6 literal has colons of its own, so the port is looked for only after the
  // closing bracket: [::1]:80 gives host [::1] and port 80.
  if (!hostPort.empty() && hostPort.front() == '[') {
    const size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return false;
    host = hostPort.substr(0, close + 1);
    const std::string_view rest = hostPort.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
    // Size 2 is just the brackets, with no address between them.
    if (host.size() <= 2) return false;
  } else {
    const size_t colon = hostPort.find(':');
    if (colon != std::string_view::npos) {
      host = hostPort.substr(0, colon);
      port = hostPort.substr(colon + 1);
    }
  }
  if (host.empty()) return false;
  // An empty port passes, so a host followed by a bare colon is accepted.
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
  }
  return port.size() <= 5;
}

// Refused links can hold anything; escaping keeps one log entry on one line.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) {
      // Room for four characters, such as \x0a for a line feed, plus the terminating null.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out.append(escaped);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

size_t Reap(AppState& state) {
  std::erase_if(state.launched, [](pid_t pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    // ECHILD means someone else already collected it; either way it is no longer ours to track.
    return result == pid || (result < 0 && errno != EINTR);
  });
  return state.launched.size();
}

#ifdef __EMSCRIPTEN__
// A page opens a link in a new tab of the browser; there is no program to start.
bool Launch(AppState&, const std::string& url) {
  return goo_page_open_url(url.c_str()) != 0;
}
#else
bool Launch(AppState& state, const std::string& url) {
  std::string program = state.config.linkLauncher;
  std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    Log::Error("OpenURL could not start " + program + ": " + std::strerror(error));
    return false;
  }
  state.launched.push_back(pid);
  return true;
}
#endif

}  // namespace

void Application::Configure(const AppConfig& config) {
  AppState& state = State();
  // The whole config is replaced, so no setting from an earlier call carries over; opened links
  // and launched pids do.
  state.config = config;
  state.dataPath = config.dataPath.empty() ? DefaultDataFolder() : config.dataPath;
  if (!EnsureFolder(state.dataPath)) {
    Log::Error("Cannot create the data folder " + state.dataPath.string());
  }
}

bool Application::isEditor() {
  return State().config.developmentMode;
}

bool Application::isHeadless() {
  return State().config.headless;
}

bool Application::hasFixedFrameTime() {
  return State().config.fixedFrameTime;
}

const std::filesystem::path& Application::adsStandInFile() {
  return State().config.adsStandInFile;
}

RuntimePlatform Application::platform() {
  return State().config.platform;
}

std::string Application::version() {
  return GOO_VERSION;
}

void Application::Quit() {
  quitRequested.store(true);
}

bool Application::QuitRequested() {
  return quitRequested.load();
}

void Application::ResetQuit() {
  quitRequested.store(false);
}

const std::filesystem::path& Application::persistentDataPath() {
  AppState& state = State();
  // Still empty if Configure has not run. The default is stored rather than returned directly
  // because callers get a reference to it.
  if (state.dataPath.empty()) {
    state.dataPath = DefaultDataFolder();
  }
  return state.dataPath;
}

// A phone's store app opens its own scheme (a store page by id); nothing else on that phone, and
// nothing at all on a desktop, would know what to do with it.
static bool IsStoreLinkFor(RuntimePlatform platform, std::string_view url) {
  std::string_view scheme = platform == RuntimePlatform::Android        ? "market://"
                            : platform == RuntimePlatform::IPhonePlayer ? "itms-apps://"
                                                                        : "";
  // Other maps to an empty scheme and is refused here, as is a scheme with nothing after it.
  if (scheme.empty() || !StartsWithNoCase(url, scheme) || url.size() == scheme.size()) return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '\\') return false;
  }
  return true;
}

bool Application::OpenURL(std::string_view url) {
  AppState& state = State();
  Reap(state);
  if (!IsAcceptableUrl(url) && !IsStoreLinkFor(state.config.platform, url)) {
    Log::Error("OpenURL refused: " + Printable(url));
    return false;
  }
  std::string accepted(url);
  Log::Info("OpenURL: " + accepted);
  // Recorded before launching, so a link whose launcher fails to start is still listed.
  state.openedUrls.push_back(accepted);
  return !state.config.launchLinks || Launch(state, accepted);
}

const std::vector<std::string>& Application::OpenedUrls() {
  return State().openedUrls;
}

void Application::ClearOpenedUrls() {
  State().openedUrls.clear();
}

size_t Application::ReapLaunchedProcesses() {
  return Reap(State());
}

std::filesystem::path Application::DefaultDataFolder() {
  // Relative XDG_DATA_HOME values are invalid by the base-directory rules and are ignored.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    return std::filesystem::path(dataHome) / "goo";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / "goo";
  }
  return std::filesystem::path(".") / "goo-data";
}

bool Application::EnsureFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  // The outcome of the creation is ignored because is_directory decides: a folder that was already
  // there counts as success, a plain file of that name does not.
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}

}  // namespace engine
