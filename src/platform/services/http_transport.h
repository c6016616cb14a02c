#pragma once

// What moves a request's bytes: libcurl on a desktop, the browser's fetch in a page. One transport is
// built in; Http hands it the requests that passed its checks. Private to the services.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/services/http.h"

namespace engine {

// A transport's access to a request it carries.
struct HttpState {
  // Marks the request done; a network error drops whatever body came.
  static void Finish(HttpRequest& r, bool networkError, std::string error);
  // Adds body bytes; false (and the request marked over its cap) when they would pass the cap.
  static bool Append(HttpRequest& r, const char* data, size_t size);
  static bool OverCap(const HttpRequest& r) { return r.overCap_; }
  static void SetOverCap(HttpRequest& r) { r.overCap_ = true; }
  static size_t MaxBodyBytes(const HttpRequest& r) { return r.maxBodyBytes_; }
  static void SetStatus(HttpRequest& r, long status) { r.status_ = status; }
  // The error text of a body past its cap.
  static std::string OverCapText(const HttpRequest& r);
};

namespace http_transport {
// Starts a request whose address is http or https; it completes in a later Poll.
void Start(const std::shared_ptr<HttpRequest>& request, const HttpLimits& limits);
// Moves every request on as far as it can without waiting; drops those nobody holds any more.
void Poll();
size_t InFlight();
void CancelAll();
}  // namespace http_transport

}  // namespace engine
