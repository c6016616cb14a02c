#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// What a request may cost. Every request has both timeouts and a body cap, so a server that answers
// one byte a second, or never stops answering, ends as an error instead of a stuck download or
// gigabytes held in memory.
struct HttpLimits {
  static constexpr size_t kTextBytes = 1u << 20;   // JSON files
  static constexpr size_t kImageBytes = 4u << 20;  // icons

  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;
  size_t maxBodyBytes = kTextBytes;
  long maxRedirects = 5;
};

// One GET. The game keeps the shared pointer and looks at it once a frame (or waits on isDone() in a
// coroutine); the service fills it in from Http::Poll on the game's thread. Dropping every pointer to a
// request still in flight cancels it at the next poll.
class HttpRequest {
 public:
  const std::string& url() const { return url_; }
  bool isDone() const { return done_; }
  // True once done when nothing reached us from a server (refused protocol, timeout, body cap...).
  bool isNetworkError() const { return done_ && networkError_; }
  // True once done when a server answered with a status of 400 or more.
  bool isHttpError() const { return done_ && !networkError_ && status_ >= 400; }
  bool succeeded() const { return done_ && !networkError_ && status_ < 400; }
  // The last HTTP status (0 when none came).
  long responseCode() const { return status_; }
  // "" unless the request failed: curl's reason, "HTTP/1.1 500" style texts for an error status.
  const std::string& error() const { return error_; }
  // The body (text or picture bytes), complete only once done.
  const std::string& body() const { return body_; }

 private:
  friend class Http;
  friend struct HttpState;
  std::string url_;
  std::string body_;
  std::string error_;
  long status_ = 0;
  bool done_ = false;
  bool networkError_ = false;
  bool overCap_ = false;
  size_t maxBodyBytes_ = 0;
};

// HTTP GETs driven from the frame loop: Poll never waits (libcurl's multi interface, name lookups on
// curl's own resolver threads). Only http and https are spoken, for the first request and for every
// redirect; TLS peers and host names are always verified.
class Http {
 public:
  // A request with `limits`; it is started by the next Poll. A URL that is not http or https fails at
  // once (done, network error) without reaching curl.
  static std::shared_ptr<HttpRequest> Get(std::string_view url, const HttpLimits& limits = {});

  // Moves every request on as far as it can without waiting, and completes those that finished.
  static void Poll();

  // Requests started and not yet completed.
  static size_t InFlight();

  // Drops every request (they read as failed with "cancelled"); the process's end, tests.
  static void CancelAll();
};

}  // namespace engine
