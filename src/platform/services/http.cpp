/*
 * Checks a URL's scheme and hands a request that passes to the transport built in. The transport
 * reports back through HttpState, whose Finish makes the request read as done. A transfer under
 * way moves on only in Poll, so the frame loop must keep calling it.
 */
#include "platform/services/http.h"

#include <cctype>

#include "platform/services/http_transport.h"

namespace engine {

namespace {

bool IsHttpUrl(std::string_view url) {
  auto startsWith = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

}  // namespace

void HttpState::Finish(HttpRequest& r, bool networkError, std::string error) {
  r.done_ = true;
  r.networkError_ = networkError;
  r.error_ = std::move(error);
  if (networkError) r.body_.clear();
}

bool HttpState::Append(HttpRequest& r, const char* data, size_t size) {
  // A chunk that would overshoot is refused whole: with a cap of 100 and 90 bytes held, 10 more
  // fit but 11 do not.
  if (r.body_.size() + size > r.maxBodyBytes_) {
    r.overCap_ = true;
    return false;
  }
  r.body_.append(data, size);
  return true;
}

std::string HttpState::OverCapText(const HttpRequest& r) {
  return "the response is larger than the " + std::to_string(r.maxBodyBytes_) + " bytes such a file may have";
}

std::shared_ptr<HttpRequest> Http::Get(std::string_view url, const HttpLimits& limits) {
  auto request = std::make_shared<HttpRequest>();
  request->url_ = std::string(url);
  request->maxBodyBytes_ = limits.maxBodyBytes;
  if (!IsHttpUrl(url)) {
    HttpState::Finish(*request, true, "only http and https addresses are fetched");
    return request;
  }
  http_transport::Start(request, limits);
  return request;
}

void Http::Poll() {
  http_transport::Poll();
}

size_t Http::InFlight() {
  return http_transport::InFlight();
}

void Http::CancelAll() {
  http_transport::CancelAll();
}

}  // namespace engine
