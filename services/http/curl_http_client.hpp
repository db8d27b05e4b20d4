#pragma once
// The game's real HTTP client: libcurl on one worker thread, results posted to the main thread.
// libcurl is not linked: the worker opens it as it starts (services/http/desktop/curl_library.hpp),
// so that neither the process's start nor the main thread waits for its chain of libraries. On a
// frame clock the worker starts at the first move that finds a request asked for: a game's first
// frame, which asks, is shown before the library is loaded (a load beside the main thread holds
// up every thread the main thread starts meanwhile), and a run that ends after one frame never
// loads it. An answer is handed over in the same move either way.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/core/main_thread_queue.hpp"
#include "services/http/http_client.hpp"
#include "services/timing/service_clock.hpp"

namespace heelwell::services {

struct CurlLibrary;

// Requests run one at a time, in the order asked. Only http and https are fetched (redirects
// included), at most kMaxRedirects redirects are followed, a request made with https is only ever
// redirected to https (http may go on to https), and a non-2xx status, a time-out, a refused
// redirect or a body over its cap fails the request; every failure is one line in the log.
// Destruction aborts the transfer under way, drops the queued ones and joins the worker: no
// callback runs after that. When libcurl cannot be opened, that is one error line in the log and
// every request fails ("HTTP is unavailable: ...") as any failed request does.
class CurlHttpClient final : public HttpClient {
 public:
  // How answers reach the main thread's queue.
  enum class Delivery {
    // As soon as each arrives.
    Posted,
    // When the frame clock moves: the answers that have arrived, in the order asked. The game in
    // a window: a slow host never holds a frame up, and a recording knows each answer's frame.
    AtFrame,
    // When the frame clock moves: every answer asked for before the move, waited for. Headless
    // runs, whose course must not depend on how fast the machine answers.
    Lockstep,
  };

  // `frameClock` is required for AtFrame and Lockstep. `trustedCertificates`, a PEM file of
  // certificate authorities, replaces the system's (a test's own loopback server with TLS).
  // `curlLibrary` is the name of the libcurl to open (a test names one that is not there).
  explicit CurlHttpClient(engine::MainThreadQueue& mainThread, Delivery delivery = Delivery::Posted,
                          std::shared_ptr<ServiceClock> frameClock = nullptr,
                          std::string trustedCertificates = {},
                          std::string curlLibrary = kCurlLibrary);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  // The libcurl the game fetches with (its ABI, soname 4, is stable).
  static constexpr const char* kCurlLibrary = "libcurl.so.4";

  HttpRequestId Get(std::string url, HttpOptions options, HttpCallback callback) override;
  void Cancel(HttpRequestId id) override;

 private:
  struct Request;

  void WorkerLoop();
  HttpResult Perform(Request& request);
  void Deliver(const std::shared_ptr<Request>& request, HttpResult result);
  void Post(const std::shared_ptr<Request>& request, HttpResult result);
  // The frame clock moved: hands over what the delivery mode says.
  void HandOver();

  engine::MainThreadQueue& mainThread_;
  const Delivery delivery_;
  const std::shared_ptr<ServiceClock> frameClock_;
  const std::string trustedCertificates_;
  const std::string curlLibrary_;
  // The worker's own: the library it opened as it started, or why it could not.
  const CurlLibrary* curl_ = nullptr;
  std::string curlUnavailable_;
  int clockListener_ = 0;
  // AtFrame and Lockstep: asked for and not yet handed over, in the order asked.
  std::deque<std::shared_ptr<Request>> undelivered_;
  std::condition_variable answered_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Request>> queue_;
  // Requests that may still call back, for Cancel and shutdown; expired entries are swept.
  std::unordered_map<HttpRequestId, std::weak_ptr<Request>> live_;
  HttpRequestId nextId_ = 1;
  std::thread worker_;
};

}  // namespace heelwell::services
