#pragma once
// Analytics as the game sees it: a start-up dependency check and named events with one parameter.
#include <functional>
#include <string>
#include <string_view>

namespace heelwell::services {

// What the dependency check found. Events are logged whatever it found; where recording cannot
// work they are dropped with a logged error.
enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdateRequired,
  UnavailableOther,
};

const char* DependencyStatusName(DependencyStatus status);

// The application handle the menu keeps once analytics is ready; only its presence matters.
struct AnalyticsApp {
  std::string applicationIdentifier;
};

class AnalyticsService {
 public:
  using Continuation = std::function<void(DependencyStatus)>;

  virtual ~AnalyticsService() = default;

  // Checks, and where it can fixes, what recording needs. Returns at once; the continuation runs
  // later on a worker thread, so it may only store a handle or log.
  virtual void CheckAndFixDependencies(Continuation continuation) = 0;
  // The default application handle; valid for the service's lifetime. Any thread.
  virtual const AnalyticsApp& DefaultApp() const = 0;
  // Records one event. Any thread; never throws, outside-world problems are logged.
  virtual void LogEvent(std::string_view name, std::string_view parameterName,
                        std::string_view value) = 0;
};

}  // namespace heelwell::services
