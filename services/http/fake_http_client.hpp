#pragma once
// A scripted HttpClient for tests: answers by exact address, through the main-thread queue.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/main_thread_queue.hpp"
#include "services/http/http_client.hpp"

namespace heelwell::services {

// Behaves like the real client where a test can notice: results arrive on the next
// MainThreadQueue::RunAll, never inside Get; non-http addresses are refused; a body over the
// request's cap fails. Addresses without a scripted answer fail with status 404.
class FakeHttpClient final : public HttpClient {
 public:
  struct Request {
    HttpRequestId id;
    std::string url;
    HttpOptions options;
  };

  explicit FakeHttpClient(engine::MainThreadQueue& mainThread) : mainThread_(mainThread) {}

  // Scripts the answer for `url`; `body` with status 200 is a success.
  void Respond(const std::string& url, std::string body, long status = 200);
  // Scripts a failure without a response (a server that is down, a time-out).
  void Fail(const std::string& url, std::string error);
  // While held, answers wait for ReleaseHeld() (a slow network the test controls).
  void SetHold(bool hold) { hold_ = hold; }
  void ReleaseHeld();

  const std::vector<Request>& Requests() const { return requests_; }
  std::vector<std::string> RequestedUrls() const;

  HttpRequestId Get(std::string url, HttpOptions options, HttpCallback callback) override;
  void Cancel(HttpRequestId id) override;

 private:
  struct Pending {
    HttpRequestId id;
    HttpResult result;
    HttpCallback callback;
  };

  void Post(Pending pending);

  engine::MainThreadQueue& mainThread_;
  std::map<std::string, HttpResult> scripted_;
  std::vector<Request> requests_;
  std::vector<Pending> held_;
  // Shared with posted answers, which may run after the fake is gone.
  std::shared_ptr<std::vector<HttpRequestId>> cancelled_ =
      std::make_shared<std::vector<HttpRequestId>>();
  bool hold_ = false;
  HttpRequestId nextId_ = 1;
};

}  // namespace heelwell::services
