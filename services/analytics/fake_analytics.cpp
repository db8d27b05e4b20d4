/*
 * Keeps the logged events and a count of checks in memory behind one mutex, and answers each
 * dependency check with the status last set.
 */
#include "services/analytics/fake_analytics.hpp"

namespace heelwell::services {

void FakeAnalytics::SetStatus(DependencyStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void FakeAnalytics::CheckAndFixDependencies(Continuation continuation) {
  DependencyStatus status;
  {
    std::lock_guard lock(mutex_);
    ++checks_;
    status = status_;
  }
  // The lock is already released here: the caller waits in join, so a continuation that logs an
  // event or reads the count would otherwise deadlock.
  std::thread worker([status, continuation = std::move(continuation)] {
    if (continuation) continuation(status);
  });
  worker.join();
}

void FakeAnalytics::LogEvent(std::string_view name, std::string_view parameterName,
                             std::string_view value) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(name), std::string(parameterName), std::string(value)});
}

std::vector<FakeAnalytics::Event> FakeAnalytics::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

int FakeAnalytics::Checks() const {
  std::lock_guard lock(mutex_);
  return checks_;
}

}  // namespace heelwell::services
