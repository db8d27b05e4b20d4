#pragma once
// HTTP as a recorded session sees it. While recording, every request goes to the real client and
// each answer is noted in the frame the game receives it; a replay answers from the recording in
// the same frames, so it never depends on a server, the network or their speed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/recording/session_recording.hpp"
#include "services/http/http_client.hpp"

namespace heelwell::engine {
class MainThreadQueue;
}
namespace heelwell::services {
class ServiceClock;
}

namespace heelwell::app {

// Passes every request to `inner` and reports each answer, numbered in the order asked (from 1),
// just before the game's callback runs.
class RecordingHttpClient final : public services::HttpClient {
 public:
  using OnAnswer = std::function<void(const RecordedHttpAnswer&)>;
  RecordingHttpClient(std::unique_ptr<services::HttpClient> inner, OnAnswer onAnswer);

  services::HttpRequestId Get(std::string url, services::HttpOptions options,
                              services::HttpCallback callback) override;
  void Cancel(services::HttpRequestId id) override { inner_->Cancel(id); }

 private:
  std::unique_ptr<services::HttpClient> inner_;
  OnAnswer onAnswer_;
  uint64_t asked_ = 0;
};

// Answers from a recording: when the frame clock moves in a frame, the answers recorded for that
// frame are posted to the main-thread queue, in their order. An answer to a request the replay has
// not asked for, asked for with another address, or with a body over the cap the request set (which
// the live client never delivers), is a divergence: it is not delivered and `divergence()` says
// what happened.
class ReplayHttpClient final : public services::HttpClient {
 public:
  // `current` gives the recorded frame being stepped (null when none).
  ReplayHttpClient(engine::MainThreadQueue& mainThread,
                   std::shared_ptr<services::ServiceClock> clock,
                   std::function<const RecordedFrame*()> current);
  ~ReplayHttpClient() override;
  ReplayHttpClient(const ReplayHttpClient&) = delete;
  ReplayHttpClient& operator=(const ReplayHttpClient&) = delete;

  services::HttpRequestId Get(std::string url, services::HttpOptions options,
                              services::HttpCallback callback) override;
  void Cancel(services::HttpRequestId id) override;

  const std::optional<std::string>& divergence() const { return divergence_; }

 private:
  void Deliver();

  struct Pending {
    std::string url;
    size_t maxBodyBytes = 0;
    services::HttpCallback callback;
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    bool handedOver = false;  // posted, its callback not yet run
  };

  engine::MainThreadQueue& mainThread_;
  std::shared_ptr<services::ServiceClock> clock_;
  std::function<const RecordedFrame*()> current_;
  int listener_ = 0;
  uint64_t asked_ = 0;
  std::map<uint64_t, Pending> pending_;  // by request number, which is also the request id
  std::shared_ptr<bool> alive_;          // answers still queued when the client goes do nothing
  std::optional<std::string> divergence_;
};

}  // namespace heelwell::app
