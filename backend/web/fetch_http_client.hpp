#pragma once
// The page's HTTP client: the browser's fetch, with the same checks and caps as the desktop's.
#include <deque>
#include <map>
#include <memory>

#include "engine/core/main_thread_queue.hpp"
#include "services/http/http_client.hpp"
#include "services/timing/service_clock.hpp"

namespace heelwell::backend::web {

// Only http and https are fetched, and a redirect elsewhere fails; a body over its cap fails as
// soon as it is seen to be (by its declared length, or while it streams in), and the transfer is
// aborted; a non-2xx status or the total time-out fails too; every failure is logged. Answers
// reach the main thread's queue when the frame clock moves, those that have arrived in the order
// asked (the window's delivery on the desktop). The browser follows redirects itself and does not
// say how many; it stops at its own limit.
class FetchHttpClient final : public services::HttpClient {
 public:
  FetchHttpClient(engine::MainThreadQueue& mainThread,
                  std::shared_ptr<services::ServiceClock> frameClock);
  ~FetchHttpClient() override;
  FetchHttpClient(const FetchHttpClient&) = delete;
  FetchHttpClient& operator=(const FetchHttpClient&) = delete;

  services::HttpRequestId Get(std::string url, services::HttpOptions options,
                              services::HttpCallback callback) override;
  void Cancel(services::HttpRequestId id) override;

  // The page's fetch finished (from the browser, on the main thread).
  void Answered(services::HttpRequestId id, services::HttpResult result);

 private:
  struct Request {
    services::HttpRequestId id = 0;
    std::string url;
    services::HttpCallback callback;
    bool answered = false;
    services::HttpResult result;
  };
  void HandOver();

  engine::MainThreadQueue& mainThread_;
  const std::shared_ptr<services::ServiceClock> frameClock_;
  int clockListener_ = 0;
  std::deque<std::shared_ptr<Request>> undelivered_;  // in the order asked
  // Requests that may still call back, for Cancel and shutdown; expired entries are swept.
  std::map<services::HttpRequestId, std::weak_ptr<Request>> live_;
  services::HttpRequestId nextId_ = 1;
};

}  // namespace heelwell::backend::web
