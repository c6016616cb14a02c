// The page's transport behind Http: the browser's fetch (library_goo.js), looked at from Http::Poll.
// The browser answers only what the server allows a page of another origin to read, follows up to
// its own number of redirects (never to a scheme other than http or https), and picks the TLS
// checks itself.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <vector>

#include "platform/services/http_transport.h"

extern "C" {
int goo_fetch_start(const char* url, double connectMs, double totalMs, double maxBytes);
int goo_fetch_poll(int id);
int goo_fetch_status(int id);
double goo_fetch_size(int id);
void goo_fetch_take(int id, char* body, double capacity, char* error, int errorBytes);
void goo_fetch_free(int id);
}

namespace engine {
namespace {

struct Transfer {
  std::shared_ptr<HttpRequest> request;
  int id = 0;
};

std::vector<Transfer>& Transfers() {
  static std::vector<Transfer> transfers;
  return transfers;
}

}  // namespace

namespace http_transport {

void Start(const std::shared_ptr<HttpRequest>& request, const HttpLimits& limits) {
  const int id = goo_fetch_start(
      request->url().c_str(), static_cast<double>(std::max(1L, limits.connectTimeoutMs)),
      static_cast<double>(std::max(1L, limits.totalTimeoutMs)), static_cast<double>(limits.maxBodyBytes));
  Transfers().push_back({request, id});
}

void Poll() {
  auto& transfers = Transfers();
  for (size_t i = transfers.size(); i-- > 0;) {
    Transfer& t = transfers[i];
    // A request nobody looks at any more is not worth the bandwidth.
    if (t.request.use_count() == 1) {
      goo_fetch_free(t.id);
      transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const int state = goo_fetch_poll(t.id);
    if (state == 0) continue;
    HttpRequest& r = *t.request;
    HttpState::SetStatus(r, goo_fetch_status(t.id));
    const size_t size = static_cast<size_t>(goo_fetch_size(t.id));
    std::string body(std::min(size, HttpState::MaxBodyBytes(r)), '\0');
    char error[512] = {};
    goo_fetch_take(t.id, body.data(), static_cast<double>(body.size()), error, sizeof error);
    goo_fetch_free(t.id);
    if (state == 3) {
      HttpState::SetOverCap(r);
      HttpState::Finish(r, true, HttpState::OverCapText(r));
    } else if (state == 2) {
      HttpState::Finish(r, true, error[0] ? error : "the request failed");
    } else {
      HttpState::Append(r, body.data(), body.size());
      HttpState::Finish(r, false, error);
    }
    transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

size_t InFlight() {
  return Transfers().size();
}

void CancelAll() {
  auto& transfers = Transfers();
  while (!transfers.empty()) {
    goo_fetch_free(transfers.back().id);
    HttpState::Finish(*transfers.back().request, true, "cancelled");
    transfers.pop_back();
  }
}

}  // namespace http_transport
}  // namespace engine
