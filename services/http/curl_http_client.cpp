#include "services/http/curl_http_client.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <utility>

#include "engine/util/log.hpp"
#include "services/http/desktop/curl_library.hpp"
#include "services/http/url_check.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

namespace {

constexpr const char* kAllowedProtocols = "http,https";

struct CurlEasyFree {
  const CurlLibrary* curl;
  void operator()(CURL* easy) const { curl->easyCleanup(easy); }
};

}  // namespace

struct CurlHttpClient::Request {
  HttpRequestId id = 0;
  std::string url;
  HttpOptions options;
  HttpCallback callback;
  std::atomic<bool> cancelled{false};
  // AtFrame and Lockstep, guarded by the client's mutex: the answer waiting to be handed over.
  bool answered = false;
  HttpResult result;
};

namespace {

struct Transfer {
  const CurlLibrary* curl = nullptr;
  CURL* easy = nullptr;
  std::string body;
  size_t cap = 0;
  bool overCap = false;
  const std::atomic<bool>* stopping = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
};

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The scheme of an address already checked by CheckUrl, in lower case.
std::string SchemeOf(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// Why a redirect from `from` to `to` is not followed, or empty. Only http and https are fetched,
// and an https request stays https: a redirect must not drop the encryption on the way.
std::string RedirectRefusal(const std::string& from, const std::string& to) {
  const std::string refusal = CheckUrl(to, {"http", "https"});
  if (!refusal.empty())
    return Str("redirected to ", UrlForLog(to), ", which is not fetched (", refusal, ")");
  if (SchemeOf(from) == "https" && SchemeOf(to) != "https")
    return Str("redirected from https to ", UrlForLog(to), ", which would drop the encryption");
  return {};
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  long status = 0;
  transfer->curl->easyGetinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
  if (IsRedirect(status)) return bytes;  // the body of a redirect is not the answer
  if (bytes > transfer->cap - transfer->body.size()) {
    transfer->overCap = true;
    return 0;  // anything but `bytes` makes libcurl abort with a write error
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  return (transfer->stopping->load() || transfer->cancelled->load()) ? 1 : 0;
}

// Everything of a transfer but its address and time-out, which each hop sets. False when the
// library cannot hold a transfer to http and https (a libcurl older than 7.85).
bool SetTransferOptions(const CurlLibrary& curl, CURL* h, const HttpOptions& options,
                        const std::string& trusted, char* errorText, Transfer& transfer) {
  if (curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols) != CURLE_OK) return false;
  // Redirects are followed here, hop by hop, so that each target is checked before it is asked.
  curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easySetopt(h, CURLOPT_USERAGENT, "heelwell/" HEELWELL_VERSION);
  curl.easySetopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl.easySetopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl.easySetopt(h, CURLOPT_WRITEDATA, &transfer);
  curl.easySetopt(h, CURLOPT_NOPROGRESS, 0L);
  curl.easySetopt(h, CURLOPT_XFERINFOFUNCTION, CheckAbort);
  curl.easySetopt(h, CURLOPT_XFERINFODATA, &transfer);
  if (!trusted.empty()) curl.easySetopt(h, CURLOPT_CAINFO, trusted.c_str());
  // Refuses an announced oversized body before it is read; 0 would mean "no limit" to libcurl.
  if (transfer.cap > 0) {
    curl.easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap));
  }
  return true;
}

// The outcome of the last hop's transfer, its body kept only for a 2xx answer within its cap.
void Conclude(const CurlLibrary& curl, CURLcode code, const char* errorText, Transfer& transfer,
              HttpResult& result) {
  if (transfer.overCap || code == CURLE_FILESIZE_EXCEEDED) {
    result.error = Str("body over its cap of ", transfer.cap, " bytes");
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    result.error = transfer.stopping->load() ? "aborted at shutdown" : "cancelled";
  } else if (code != CURLE_OK) {
    result.error =
        errorText[0] != '\0' ? std::string(errorText) : std::string(curl.easyStrerror(code));
  } else if (result.status < 200 || result.status > 299) {
    result.error = Str("status ", result.status);
  } else {
    result.ok = true;
    result.body = std::move(transfer.body);
  }
}

// Why libcurl's own parser, the one that fetches the address, would not fetch it, or empty: the
// address must parse and name a host by its reading too.
std::string CurlParserRefusal(const CurlLibrary& curl, const std::string& url) {
  struct UrlFree {
    const CurlLibrary* curl;
    void operator()(CURLU* parsed) const { curl->urlCleanup(parsed); }
  };
  struct TextFree {
    const CurlLibrary* curl;
    void operator()(char* text) const { curl->free(text); }
  };
  std::unique_ptr<CURLU, UrlFree> parsed(curl.url(), UrlFree{&curl});
  if (!parsed) return "out of memory";
  if (curl.urlSet(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return "malformed address";
  char* rawHost = nullptr;
  if (curl.urlGet(parsed.get(), CURLUPART_HOST, &rawHost, 0) != CURLUE_OK || rawHost == nullptr)
    return "address has no host";
  std::unique_ptr<char, TextFree> host(rawHost, TextFree{&curl});
  if (host.get()[0] == '\0') return "address has no host";
  return {};
}

// Asks `url` and follows its redirects, each checked before it is asked, within `deadline`: the
// code of the last hop's transfer, or nothing with `result.error` saying why a hop was refused.
std::optional<CURLcode> AskFollowingRedirects(const CurlLibrary& curl, CURL* h, std::string url,
                                              std::chrono::steady_clock::time_point deadline,
                                              char* errorText, Transfer& transfer,
                                              HttpResult& result) {
  CURLcode code = CURLE_OK;
  for (int redirects = 0;; ++redirects) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (const std::string refusal = CurlParserRefusal(curl, url); !refusal.empty()) {
      result.error = redirects == 0 ? Str("refused: ", refusal)
                                    : Str("redirected to ", UrlForLog(url),
                                          ", which is not fetched (", refusal, ")");
      return std::nullopt;
    }
    curl.easySetopt(h, CURLOPT_URL, url.c_str());
    curl.easySetopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, left.count())));
    transfer.body.clear();
    errorText[0] = '\0';
    code = curl.easyPerform(h);
    result.status = 0;
    curl.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    const char* location = nullptr;
    if (code != CURLE_OK || !IsRedirect(result.status) ||
        curl.easyGetinfo(h, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
      break;
    if (redirects == kMaxRedirects) {
      result.error = Str("more than ", kMaxRedirects, " redirects");
      return std::nullopt;
    }
    const std::string next = location;
    result.error = RedirectRefusal(url, next);
    if (!result.error.empty()) return std::nullopt;
    url = next;
  }
  return code;
}

}  // namespace

CurlHttpClient::CurlHttpClient(engine::MainThreadQueue& mainThread, Delivery delivery,
                               std::shared_ptr<ServiceClock> frameClock,
                               std::string trustedCertificates, std::string curlLibrary)
    : mainThread_(mainThread),
      delivery_(frameClock ? delivery : Delivery::Posted),
      frameClock_(std::move(frameClock)),
      trustedCertificates_(std::move(trustedCertificates)),
      curlLibrary_(std::move(curlLibrary)) {
  if (delivery_ != Delivery::Posted)
    clockListener_ = frameClock_->AddListener("http", [this] { HandOver(); });
  else
    worker_ = std::thread([this] { WorkerLoop(); });
}

CurlHttpClient::~CurlHttpClient() {
  if (clockListener_ != 0) frameClock_->RemoveListener(clockListener_);
  size_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    undelivered_.clear();
    dropped = queue_.size();
    queue_.clear();
    for (auto& [id, weak] : live_) {
      if (auto request = weak.lock()) request->cancelled = true;
    }
  }
  wake_.notify_all();
  answered_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (dropped > 0) Log::Info(Str("http: shut down with ", dropped, " queued requests dropped"));
}

HttpRequestId CurlHttpClient::Get(std::string url, HttpOptions options, HttpCallback callback) {
  auto request = std::make_shared<Request>();
  request->url = std::move(url);
  request->options = options;
  request->callback = std::move(callback);
  std::string refusal = CheckUrl(request->url, {"http", "https"});
  {
    std::lock_guard lock(mutex_);
    request->id = nextId_++;
    if (live_.size() >= 64)
      std::erase_if(live_, [](const auto& entry) { return entry.second.expired(); });
    live_[request->id] = request;
    if (refusal.empty() && !stopping_) queue_.push_back(request);
    if (delivery_ != Delivery::Posted && !stopping_) undelivered_.push_back(request);
  }
  if (!refusal.empty()) {
    // Refused before any connection is made; the caller still hears of it on the main thread.
    HttpResult result;
    result.error = "refused: " + refusal;
    Deliver(request, std::move(result));
  } else {
    wake_.notify_one();
  }
  return request->id;
}

void CurlHttpClient::Cancel(HttpRequestId id) {
  std::lock_guard lock(mutex_);
  auto found = live_.find(id);
  if (found == live_.end()) return;
  // The flag stops a queued request before it starts, aborts a running one and mutes a finished
  // one whose result is still waiting.
  if (auto request = found->second.lock()) request->cancelled = true;
  live_.erase(found);
}

void CurlHttpClient::WorkerLoop() {
  // The library is opened here, as the worker starts: off the main thread.
  curl_ = CurlLibrary::Open(curlLibrary_, &curlUnavailable_);
  for (;;) {
    std::shared_ptr<Request> request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    if (request->cancelled) continue;
    HttpResult result = Perform(*request);
    if (stopping_) return;
    Deliver(request, std::move(result));
  }
}

HttpResult CurlHttpClient::Perform(Request& request) {
  HttpResult result;
  const CurlLibrary* curl = curl_;
  if (!curl) {
    result.error = Str("HTTP is unavailable: ", curlUnavailable_);
    return result;
  }
  std::unique_ptr<CURL, CurlEasyFree> easy(curl->easyInit(), CurlEasyFree{curl});
  if (!easy) {
    result.error = "could not start a transfer";
    return result;
  }
  Transfer transfer;
  transfer.curl = curl;
  transfer.easy = easy.get();
  transfer.cap = request.options.maxBodyBytes;
  transfer.stopping = &stopping_;
  transfer.cancelled = &request.cancelled;
  char errorText[CURL_ERROR_SIZE] = {};

  CURL* h = easy.get();
  if (!SetTransferOptions(*curl, h, request.options, trustedCertificates_, errorText, transfer)) {
    result.error = "this libcurl cannot limit a transfer to http and https";
    return result;
  }

  // The total time-out covers every hop.
  const auto deadline = std::chrono::steady_clock::now() + request.options.totalTimeout;
  const std::optional<CURLcode> code =
      AskFollowingRedirects(*curl, h, request.url, deadline, errorText, transfer, result);
  if (code) Conclude(*curl, *code, errorText, transfer, result);
  return result;
}

void CurlHttpClient::Deliver(const std::shared_ptr<Request>& request, HttpResult result) {
  if (!result.ok && !request->cancelled) {
    Log::Warning(Str("http: GET ", UrlForLog(request->url), " failed: ", result.error));
  }
  if (delivery_ == Delivery::Posted) {
    Post(request, std::move(result));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    request->result = std::move(result);
    request->answered = true;
  }
  answered_.notify_all();
}

void CurlHttpClient::HandOver() {
  std::unique_lock lock(mutex_);
  if (!worker_.joinable() && !queue_.empty() && !stopping_)
    worker_ = std::thread([this] { WorkerLoop(); });
  while (!undelivered_.empty() && !stopping_) {
    std::shared_ptr<Request> request = undelivered_.front();
    if (!request->answered && !request->cancelled) {
      if (delivery_ != Delivery::Lockstep) break;  // later answers wait their turn
      // Cancel runs on this thread too, so only the answer (or the shutdown) ends the wait.
      answered_.wait(lock, [&] { return request->answered || stopping_; });
      continue;
    }
    undelivered_.pop_front();
    if (request->cancelled) continue;
    HttpResult result = std::move(request->result);
    lock.unlock();
    Post(request, std::move(result));
    lock.lock();
  }
}

void CurlHttpClient::Post(const std::shared_ptr<Request>& request, HttpResult result) {
  mainThread_.Post([request, result = std::move(result)]() mutable {
    if (request->cancelled) return;
    request->cancelled = true;  // a request calls back once
    auto callback = std::move(request->callback);
    if (callback) callback(std::move(result));
  });
}

}  // namespace heelwell::services
