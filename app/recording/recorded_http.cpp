/*
 * Two HTTP clients, one that reports each answer of a real client as it arrives, and one that
 * answers from recorded frames without a network. Both number requests in the order of the Get
 * calls, and that number pairs a replayed request with its recorded answer, so the game must ask
 * in the same order. In a replay Get only files the request, Deliver matches the current frame's
 * answers on the clock's signal, and the callback runs later from the main thread's queue. After
 * the first mismatch Deliver hands over nothing more.
 */
#include "app/recording/recorded_http.hpp"

#include <utility>

#include "engine/core/main_thread_queue.hpp"
#include "engine/util/log.hpp"
#include "services/timing/service_clock.hpp"

namespace heelwell::app {

RecordingHttpClient::RecordingHttpClient(std::unique_ptr<services::HttpClient> inner,
                                         OnAnswer onAnswer)
    : inner_(std::move(inner)), onAnswer_(std::move(onAnswer)) {}

services::HttpRequestId RecordingHttpClient::Get(std::string url, services::HttpOptions options,
                                                 services::HttpCallback callback) {
  // The number that goes into the recording; the caller gets the inner client's id instead.
  const uint64_t number = ++asked_;
  return inner_->Get(
      url, options,
      [this, number, url, callback = std::move(callback)](services::HttpResult result) {
        // Reported first because the callback takes the result by move, and reported even when
        // there is no callback.
        onAnswer_({number, url, result.ok, result.status, result.body, result.error});
        if (callback) callback(std::move(result));
      });
}

ReplayHttpClient::ReplayHttpClient(engine::MainThreadQueue& mainThread,
                                   std::shared_ptr<services::ServiceClock> clock,
                                   std::function<const RecordedFrame*()> current)
    : mainThread_(mainThread),
      clock_(std::move(clock)),
      current_(std::move(current)),
      alive_(std::make_shared<bool>(true)) {
  listener_ = clock_->AddListener("http", [this] { Deliver(); });
}

ReplayHttpClient::~ReplayHttpClient() {
  clock_->RemoveListener(listener_);
  *alive_ = false;
}

services::HttpRequestId ReplayHttpClient::Get(std::string url, services::HttpOptions options,
                                              services::HttpCallback callback) {
  const uint64_t number = ++asked_;
  pending_[number] = {std::move(url), options.maxBodyBytes, std::move(callback)};
  return number;
}

void ReplayHttpClient::Cancel(services::HttpRequestId id) {
  // Also an answer already handed over and not yet run, as the real client does.
  auto found = pending_.find(id);
  // An id whose callback has begun is no longer pending, so cancelling it does nothing.
  if (found == pending_.end()) return;
  *found->second.cancelled = true;
  pending_.erase(found);
}

void ReplayHttpClient::Deliver() {
  const RecordedFrame* frame = current_();
  if (!frame || divergence_) return;
  for (const RecordedHttpAnswer& answer : frame->http) {
    auto found = pending_.find(answer.request);
    // A request stays pending until its queued callback runs, so handedOver is what catches a
    // second answer to it.
    if (found == pending_.end() || found->second.url != answer.url || found->second.handedOver) {
      divergence_ = engine::Str(
          "the recording answers HTTP request ", answer.request, " (", answer.url, "), which ",
          found == pending_.end()    ? std::string("the replay has not asked for")
          : found->second.handedOver ? std::string("was answered already")
                                     : "the replay asked for at " + found->second.url);
      return;
    }
    Pending& request = found->second;
    if (answer.body.size() > request.maxBodyBytes) {
      divergence_ =
          engine::Str("the recording answers HTTP request ", answer.request, " (", answer.url,
                      ") with a body of ", answer.body.size(), " bytes, over the cap of ",
                      request.maxBodyBytes, " bytes that the game set for it");
      return;
    }
    request.handedOver = true;
    services::HttpResult result;
    result.ok = answer.ok;
    result.status = answer.status;
    result.body = answer.body;
    result.error = answer.error;
    mainThread_.Post([this, alive = alive_, number = answer.request, cancelled = request.cancelled,
                      result = std::move(result)]() mutable {
      if (!*alive || *cancelled) return;
      // No check for a missing entry is needed: besides this closure only Cancel erases one, and
      // it sets the flag tested above.
      auto it = pending_.find(number);
      services::HttpCallback callback = std::move(it->second.callback);
      pending_.erase(it);
      if (callback) callback(std::move(result));
    });
  }
}

}  // namespace heelwell::app
