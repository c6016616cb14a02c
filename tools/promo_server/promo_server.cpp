/*
 * Serves a folder over HTTP and, when asked, replaces some of the answers with a deliberately bad
 * one. Start registers a single GET handler, binds the address, then runs the accept loop on its
 * own thread. For each request the handler logs the path, refuses paths that could leave the
 * folder, reads the file, and sends either the chosen hostile answer or the file. Handlers share
 * the request log under a mutex, and the stopping flag lets the endless answers finish. Stop
 * raises that flag before it ends the loop and joins the thread.
 */
#include "promo_server.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace promo {

namespace {

// The only mapping between names and behaviours: a new Hostile value has to be added here before
// HostileByName or HostileNames can know it.
const std::vector<std::pair<std::string, Hostile>>& Table() {
  static const std::vector<std::pair<std::string, Hostile>> table = {
      {"none", Hostile::None},
      {"slow", Hostile::Slow},
      {"endless", Hostile::Endless},
      {"huge", Hostile::Huge},
      {"wrong-types", Hostile::WrongTypes},
      {"truncated", Hostile::Truncated},
      {"http-500", Hostile::Error500},
      {"redirect-file", Hostile::RedirectFile},
      {"redirect-port", Hostile::RedirectPort},
      {"not-image", Hostile::NotImage},
      {"huge-png", Hostile::HugePng},
      {"path-group", Hostile::PathGroup},
  };
  return table;
}

bool IsImageBehaviour(Hostile h) {
  return h == Hostile::NotImage || h == Hostile::HugePng;
}

// An empty file counts as found and gives an empty text. A directory, a missing path or a file
// that cannot be opened gives false.
bool ReadFile(const std::filesystem::path& p, std::string& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return static_cast<bool>(in) || in.eof();
}

std::string ContentType(const std::string& path) {
  auto ends = [&](const char* e) {
    std::string_view p(path), s(e);
    // The size test comes first because the subtraction is unsigned: a path shorter than the
    // suffix would wrap round and make substr throw.
    return p.size() >= s.size() && p.substr(p.size() - s.size()) == s;
  };
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  // A web page's files, when the folder served is the game's page.
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".wasm")) return "application/wasm";
  if (ends(".webmanifest")) return "application/manifest+json";
  if (ends(".json")) return "application/json";
  if (ends(".data")) return "application/octet-stream";
  return "text/plain";
}

std::string HugePngHeader() {
  std::string b("\x89PNG\r\n\x1a\n", 8);
  // The explicit lengths keep the zero bytes; built from a plain literal, the string would end at
  // the first one. The length 0x0d is 13: two 4-byte sizes plus the 5 bytes that follow them.
  b += std::string("\0\0\0\x0d", 4) + "IHDR";
  auto be32 = [&](uint32_t v) {
    // High byte first: 30000 is 0x7530 and goes out as 00 00 75 30.
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xff);
  };
  be32(30000);
  be32(30000);
  b += std::string("\x08\x06\0\0\0", 5);
  be32(0);  // no valid CRC: nothing should get as far as checking it
  b += std::string(64, '\0');
  return b;
}

}  // namespace

std::optional<Hostile> HostileByName(std::string_view name) {
  for (const auto& [n, h] : Table())
    if (n == name) return h;
  return std::nullopt;
}

const std::vector<std::string>& HostileNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& e : Table()) v.push_back(e.first);
    return v;
  }();
  return names;
}

struct PromoServer::Impl {
  httplib::Server server;
  std::thread thread;
  // Set by Stop and polled by the Slow and Endless bodies, which run on the server's own threads.
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::vector<std::string> requests;
};

PromoServer::PromoServer(ServerOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>()) {}

PromoServer::~PromoServer() {
  Stop();
}

std::vector<std::string> PromoServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

bool PromoServer::Start(std::string& error) {
  Impl& impl = *impl_;
  const ServerOptions opts = options_;
  // The handler keeps its own copy of the options but reaches Impl through this, so the object
  // must outlive the serving thread; Stop in the destructor ensures that.
  impl.server.Get(R"(/.*)", [this, opts](const httplib::Request& req, httplib::Response& res) {
    Impl& im = *impl_;
    // Without a '?', find gives npos and the whole target is kept. It is logged before the checks
    // below, so refused paths appear in Requests too.
    std::string target = req.target.substr(0, req.target.find('?'));
    {
      std::lock_guard<std::mutex> lock(im.mutex);
      im.requests.push_back(target);
    }
    // No encoded slashes, no dot segments: a path names a file below the folder or nothing.
    std::string lower = target;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string decoded = httplib::detail::decode_url(target, false);
    // Encoded slashes are looked for in the raw path, since decoding would hide them; dot segments
    // in the decoded one, so "/%2e%2e/x" is caught as "/../x". The added slashes let a final ".."
    // match as well.
    if (lower.find("%2f") != std::string::npos || lower.find("%5c") != std::string::npos ||
        ("/" + decoded + "/").find("/../") != std::string::npos ||
        ("/" + decoded + "/").find("/./") != std::string::npos) {
      res.status = 404;
      return;
    }
    const bool isText = target.size() >= 4 && target.substr(target.size() - 4) == ".txt";
    // A non-empty `only` replaces the choice by file kind. With Slow and no `only`, "/a.txt" is
    // slow and "/a.png" is plain; with NotImage it is the other way round.
    const bool applies = opts.hostile != Hostile::None &&
                         (!opts.only.empty() ? target.find(opts.only) != std::string::npos
                                             : (IsImageBehaviour(opts.hostile) ? !isText : isText));
    // A page of another origin (the game's, in a browser) may read every file; each answer is
    // checked again, so a rebuilt page is seen at once.
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Cache-Control", "no-cache");
    std::string body;
    const std::string file = decoded.back() == '/' ? decoded + "index.html" : decoded;
    // The leading slash has to go: joining a folder with an absolute path would discard the
    // folder.
    const bool found = ReadFile(opts.folder / file.substr(1), body);
    if (applies) {
      switch (opts.hostile) {
        case Hostile::Slow:
          res.set_chunked_content_provider("text/plain", [&im](size_t, httplib::DataSink& sink) {
            // Twenty naps of 50 ms make the second between bytes, so a stop is noticed within
            // about one nap. The provider is called again after each byte, and returning false
            // ends the answer.
            for (int i = 0; i < 20 && !im.stopping; ++i)
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (im.stopping) return false;
            return sink.write("{", 1);
          });
          return;
        case Hostile::Endless:
          res.set_chunked_content_provider("text/plain", [&im](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, ' ');
            if (im.stopping) return false;
            return sink.write(chunk.data(), chunk.size());
          });
          return;
        case Hostile::Huge:
          res.set_content("{\"unityAdsIOS\": \"" + std::string(10u << 20, 'a') + "\"}", "text/plain");
          return;
        case Hostile::WrongTypes:
          res.set_content(R"({"unityAdsIOS": 1, "creativeGroup": 2, "appNames_GP": 3, "gameList": 4})",
                          "text/plain");
          return;
        case Hostile::Truncated:
          // A body of 101 bytes is cut to 50. A missing file still gets a successful answer, with
          // a JSON text broken off inside its list.
          res.set_content(found ? body.substr(0, body.size() / 2) : std::string("{\"gameList\": ["),
                          "text/plain");
          return;
        case Hostile::Error500:
          res.status = 500;
          res.set_content("server error", "text/plain");
          return;
        case Hostile::RedirectFile:
          res.set_redirect("file:///etc/passwd");
          return;
        case Hostile::RedirectPort:
          res.set_redirect("http://" + opts.host + ":" + std::to_string(opts.redirectPort) + target);
          return;
        case Hostile::NotImage:
          res.set_content("this is not a picture", "image/png");
          return;
        case Hostile::HugePng:
          res.set_content(HugePngHeader(), "image/png");
          return;
        case Hostile::PathGroup:
          if (found && target.find("appsremotesettings") != std::string::npos) {
            res.set_content(R"({"creativeGroup": "../AppsList"})", "text/plain");
            return;
          }
          // Other paths leave the switch and get the plain answer below.
          break;
        case Hostile::None:
          break;
      }
    }
    if (!found) {
      res.status = 404;
      return;
    }
    // The type comes from `file`, not the target, so "/" is sent as the HTML of index.html.
    res.set_content(body, ContentType(file).c_str());
  });
  // Idle kept-alive connections end quickly, so stopping never waits long for a client to hang up.
  impl.server.set_keep_alive_timeout(1);
  // An answer goes out in several writes (status and headers, then the body). Held back until the
  // client acknowledged the first, and the client acknowledging late, each answer on a kept-alive
  // connection waited some 40 ms, so a download ended at a different frame from run to run.
  impl.server.set_tcp_nodelay(true);
  if (options_.port == 0) {
    port_ = impl.server.bind_to_any_port(options_.host);
    if (port_ <= 0) {
      error = "cannot bind " + options_.host;
      return false;
    }
  } else {
    if (!impl.server.bind_to_port(options_.host, options_.port)) {
      error = "cannot bind " + options_.host + ":" + std::to_string(options_.port);
      return false;
    }
    port_ = options_.port;
  }
  // Binding is done before the thread exists, so a failure can be returned to the caller and port_
  // is already set when clients ask for base().
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  // A stop before the loop runs would be missed (the loop would then serve for ever).
  for (int i = 0; i < 5000 && !impl.server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void PromoServer::Stop() {
  // The flag goes first: an Endless body would otherwise keep its worker busy and the join would
  // wait on it. A second call finds nothing to join, so an explicit Stop followed by the
  // destructor works.
  impl_->stopping = true;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace promo
