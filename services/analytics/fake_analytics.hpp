#pragma once
// A recording AnalyticsService for tests, with a scripted dependency status.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/analytics/analytics_service.hpp"

namespace heelwell::services {

class FakeAnalytics final : public AnalyticsService {
 public:
  struct Event {
    std::string name;
    std::string parameterName;
    std::string value;
    bool operator==(const Event&) const = default;
  };

  void SetStatus(DependencyStatus status);
  // The continuation runs on a thread of its own, like the real check's, but the call waits for
  // it, so a test sees its effect as soon as CheckAndFixDependencies returns.
  void CheckAndFixDependencies(Continuation continuation) override;
  const AnalyticsApp& DefaultApp() const override { return app_; }
  void LogEvent(std::string_view name, std::string_view parameterName,
                std::string_view value) override;

  std::vector<Event> Events() const;
  int Checks() const;

 private:
  AnalyticsApp app_{"test.app"};
  mutable std::mutex mutex_;
  DependencyStatus status_ = DependencyStatus::Available;
  std::vector<Event> events_;
  int checks_ = 0;
};

}  // namespace heelwell::services
