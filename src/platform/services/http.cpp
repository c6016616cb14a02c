/*
 * Fetches http and https addresses in the background through one curl multi handle, without
 * blocking the caller. Get hands back a shared HttpRequest at once, and Poll has to be called
 * repeatedly, since it moves the data, records results and drops finished transfers. A Transfer
 * ties a request to its curl handle until Remove, and the request outlives it for as long as the
 * caller holds it. Failures are reported inside the request through Finish, not by a null return.
 */
#include "platform/services/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <vector>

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

struct HttpState {
  struct Transfer {
    // This share keeps the request alive while curl holds a raw pointer to it as the write target.
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    // curl writes here through a raw pointer, so the buffer must stay put until the handle is
    // cleaned up. Holding each Transfer by unique_ptr keeps its address fixed when the vector
    // grows.
    char errorBuffer[CURL_ERROR_SIZE] = {};
  };

  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;

  HttpState() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
  }
  ~HttpState() {
    // Easy handles have to leave the multi handle before it is cleaned up, and the global cleanup
    // comes last.
    CancelAll();
    if (multi) curl_multi_cleanup(multi);
    curl_global_cleanup();
  }

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    const size_t n = size * count;
    // Counted here, not left to CURLOPT_MAXFILESIZE: curl 7.88 does not stop a body that came
    // without a Content-Length at that size.
    if (request->body_.size() + n > request->maxBodyBytes_) {
      request->overCap_ = true;
      return 0;  // anything but n aborts the transfer
    }
    request->body_.append(data, n);
    return n;
  }

  static void Finish(HttpRequest& r, bool networkError, std::string error) {
    r.done_ = true;
    r.networkError_ = networkError;
    r.error_ = std::move(error);
    // A failed transfer leaves no partial body behind. An HTTP error such as 404 is not a network
    // error and keeps the body the server sent.
    if (networkError) r.body_.clear();
  }

  void Remove(size_t index) {
    Transfer& t = *transfers[index];
    // Detach, clean up, then erase: erasing first would free the error buffer while curl still
    // points to it.
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(index));
  }

  void CancelAll() {
    while (!transfers.empty()) {
      Finish(*transfers.back()->request, true, "cancelled");
      Remove(transfers.size() - 1);
    }
  }

  void Start(const std::shared_ptr<HttpRequest>& request, const HttpLimits& limits) {
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->easy = curl_easy_init();
    if (!multi || !t->easy) {
      if (t->easy) curl_easy_cleanup(t->easy);
      Finish(*request, true, "the HTTP service could not start a request");
      return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request->url_.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpState::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits.maxRedirects);
#if LIBCURL_VERSION_NUM >= 0x075500
    // The caller's address was checked in Get, but redirects are followed inside curl, so the same
    // two schemes are enforced there as well.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // curl reads 0 as its own default for the connect timeout and as no limit at all for the
    // total, so both are raised to at least 1 ms.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, limits.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, limits.totalTimeoutMs));
    // An announced length over the cap is refused before the body comes.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // gzip answers are capped after decoding
    curl_easy_setopt(e, CURLOPT_USERAGENT, "goo");
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      curl_easy_cleanup(e);
      Finish(*request, true, "the HTTP service could not start a request");
      return;
    }
    transfers.push_back(std::move(t));
  }

  void Poll() {
    // The loop below runs backwards so that an erase shifts only entries already visited. A use
    // count of 1 means only the Transfer holds the request, so it is dropped without Finish.
    if (!multi || transfers.empty()) return;
    // A request nobody looks at any more is not worth the bandwidth.
    for (size_t i = transfers.size(); i-- > 0;)
      if (transfers[i]->request.use_count() == 1) Remove(i);
    int running = 0;
    curl_multi_perform(multi, &running);  // never waits: only what the sockets hold now
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(transfers.begin(), transfers.end(),
                             [&](const auto& t) { return t->easy == msg->easy_handle; });
      if (it == transfers.end()) continue;
      Transfer& t = **it;
      HttpRequest& r = *t.request;
      long status = 0;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
      r.status_ = status;
      // Copied now because msg is no longer valid once Remove has detached the handle.
      const CURLcode code = msg->data.result;
      if (code == CURLE_OK) {
        // The transfer itself worked, so an HTTP error is told by status and text alone: 404 gives
        // the error HTTP/1.1 404 with networkError false.
        Finish(r, false, status >= 400 ? "HTTP/1.1 " + std::to_string(status) : std::string());
      } else if (r.overCap_ || code == CURLE_FILESIZE_EXCEEDED) {
        Finish(r, true,
               "the response is larger than the " + std::to_string(r.maxBodyBytes_) +
                   " bytes such a file may have");
      } else {
        std::string reason = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        Finish(r, true, reason);
      }
      // Must come last: it destroys t and possibly the last share of the request behind r.
      Remove(static_cast<size_t>(it - transfers.begin()));
    }
  }
};

namespace {
// Created on first use, which is when curl is initialised; an address refused by Get does not get
// that far.
HttpState& State() {
  static HttpState state;
  return state;
}
}  // namespace

std::shared_ptr<HttpRequest> Http::Get(std::string_view url, const HttpLimits& limits) {
  auto request = std::make_shared<HttpRequest>();
  request->url_ = std::string(url);
  request->maxBodyBytes_ = limits.maxBodyBytes;
  // A refused address comes back as a request that is already done, so callers handle it like any
  // other failure.
  if (!IsHttpUrl(url)) {
    HttpState::Finish(*request, true, "only http and https addresses are fetched");
    return request;
  }
  State().Start(request, limits);
  return request;
}

void Http::Poll() {
  State().Poll();
}

// Abandoned requests still count until the next Poll drops them.
size_t Http::InFlight() {
  return State().transfers.size();
}

void Http::CancelAll() {
  State().CancelAll();
}

}  // namespace engine
