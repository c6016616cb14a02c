#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace promo {

// What the server does instead of answering plainly, to try the game's client against a hostile or
// broken server.
enum class Hostile {
  None,
  Slow,          // one byte a second
  Endless,       // a body that never ends (no Content-Length)
  Huge,          // a 10 MB JSON text (with its Content-Length)
  WrongTypes,    // every record's keys with numbers where texts and lists belong
  Truncated,     // the first half of the file
  Error500,      // HTTP 500
  RedirectFile,  // 302 to file:///etc/passwd
  RedirectPort,  // 302 to the same path on another port (redirectPort)
  NotImage,      // an icon that is text
  HugePng,       // an icon whose PNG header says 30000x30000
  PathGroup,     // remote settings whose creative group names a path ("../AppsList")
};

// The switch names on the command line ("slow", "endless", ...); none for an unknown name.
std::optional<Hostile> HostileByName(std::string_view name);
const std::vector<std::string>& HostileNames();

struct ServerOptions {
  // Served as the site's root: wp-content/appsremotesettings/<game>.txt, wp-content/creatives/<group>.txt,
  // wp-content/AppsList.txt and the icons wherever the apps list points.
  std::filesystem::path folder;
  std::string host = "127.0.0.1";
  int port = 0;  // 0 takes any free port
  Hostile hostile = Hostile::None;
  // The hostile answer is given only to requests whose path contains this text. Empty: the JSON
  // behaviours apply to every .txt file, the icon behaviours to everything else.
  std::string only;
  int redirectPort = 0;
};

// A small HTTP server on its own threads. Paths with an encoded slash or a ".." segment are refused
// with 404, as a web server in front of a real promotion site refuses them.
class PromoServer {
 public:
  explicit PromoServer(ServerOptions options);
  ~PromoServer();
  PromoServer(const PromoServer&) = delete;
  PromoServer& operator=(const PromoServer&) = delete;

  // Binds and starts serving; false with `error` when the address cannot be bound.
  bool Start(std::string& error);
  void Stop();

  int port() const { return port_; }
  std::string base() const { return "http://" + options_.host + ":" + std::to_string(port_); }
  // Every request's raw path, in arrival order.
  std::vector<std::string> Requests() const;

 private:
  struct Impl;
  ServerOptions options_;
  int port_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace promo
