// The desktop transport behind Http: libcurl's multi interface, driven from Http::Poll.

#include <curl/curl.h>

#include <algorithm>
#include <vector>

#include "platform/services/http_transport.h"

namespace engine {

namespace {

// Owns curl's global state, the multi handle and one entry per request in flight. Start adds an
// easy handle, Poll drives them all, and Remove is the way an entry leaves. There is no lock, so
// calls must come from one thread.
struct CurlTransfers {
  struct Transfer {
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    // Curl keeps this buffer's address while the easy handle lives; holding transfers by
    // unique_ptr keeps it in place when the vector grows.
    char errorBuffer[CURL_ERROR_SIZE] = {};
  };

  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;

  CurlTransfers() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
  }
  ~CurlTransfers() {
    // Easy handles must be gone before the multi handle is, and global cleanup comes last.
    CancelAll();
    if (multi) curl_multi_cleanup(multi);
    curl_global_cleanup();
  }

  // Runs inside curl_multi_perform. `user` is the raw pointer set in Start, kept valid by the
  // transfer's shared pointer until Remove.
  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    const size_t n = size * count;
    // Counted here, not left to CURLOPT_MAXFILESIZE: curl 7.88 does not stop a body that came
    // without a Content-Length at that size.
    return HttpState::Append(*request, data, n) ? n : 0;  // anything but n aborts the transfer
  }

  static void Finish(HttpRequest& r, bool networkError, std::string error) {
    HttpState::Finish(r, networkError, std::move(error));
  }

  void Remove(size_t index) {
    Transfer& t = *transfers[index];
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
    curl_easy_setopt(e, CURLOPT_URL, request->url().c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfers::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits.maxRedirects);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets do not pass through Http::Get's check, so curl has to hold them to the same
    // schemes.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // To curl, a connect timeout of 0 selects its default and a total timeout of 0 sets no limit,
    // so limits of 0 or less become 1 ms.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, limits.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, limits.totalTimeoutMs));
    // An announced length over the cap is refused before the body comes.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // gzip answers are capped after decoding
    curl_easy_setopt(e, CURLOPT_USERAGENT, "goo");
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      // Transfer has no destructor to release the handle, so a failed start does it here.
      curl_easy_cleanup(e);
      Finish(*request, true, "the HTTP service could not start a request");
      return;
    }
    transfers.push_back(std::move(t));
  }

  void Poll() {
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
      // Stored whatever the result, so a transfer that breaks off after its headers keeps its
      // status.
      HttpState::SetStatus(r, status);
      const CURLcode code = msg->data.result;
      if (code == CURLE_OK) {
        // An error status still ends as CURLE_OK: a 404 is no network error, keeps its body and
        // reads "HTTP/1.1 404".
        Finish(r, false, status >= 400 ? "HTTP/1.1 " + std::to_string(status) : std::string());
      } else if (HttpState::OverCap(r) || code == CURLE_FILESIZE_EXCEEDED) {
        // Write's refusal reaches curl as a plain write error, so the flag identifies it; an
        // announced length over the cap leaves the flag unset and has its own code.
        Finish(r, true, HttpState::OverCapText(r));
      } else {
        std::string reason = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        Finish(r, true, reason);
      }
      // Comes last: `msg`, `t` and perhaps `r` are invalid afterwards.
      Remove(static_cast<size_t>(it - transfers.begin()));
    }
  }
};

// Built on first use; its destructor cancels what is left at process exit.
CurlTransfers& Transfers() {
  static CurlTransfers transfers;
  return transfers;
}

}  // namespace

namespace http_transport {

void Start(const std::shared_ptr<HttpRequest>& request, const HttpLimits& limits) {
  Transfers().Start(request, limits);
}

void Poll() {
  Transfers().Poll();
}

size_t InFlight() {
  return Transfers().transfers.size();
}

void CancelAll() {
  Transfers().CancelAll();
}

}  // namespace http_transport
}  // namespace engine
