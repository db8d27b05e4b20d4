#pragma once
// Analytics written as one JSON object per line to analytics.jsonl in the player's data folder.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/analytics/analytics_service.hpp"
#include "services/timing/timed_worker.hpp"

namespace heelwell::services {

// Each event is one line {"time":..., "event":..., "parameter":..., "value":...}, appended and
// flushed at once so a crash loses no recorded event. Texts are escaped as JSON; bytes that are
// not UTF-8 become U+FFFD. The dependency check creates the data folder and opens the file.
class JsonLinesAnalytics final : public AnalyticsService {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";
  // The wall-clock time of an event, as ISO 8601 UTC text; replaceable so tests get fixed times.
  using Clock = std::function<std::string()>;

  // The dependency check runs on a worker, on `serviceClock` (real time when empty).
  JsonLinesAnalytics(std::filesystem::path dataDir, std::string applicationIdentifier,
                     Clock clock = {}, std::shared_ptr<ServiceClock> serviceClock = nullptr);
  // Waits for the dependency checks asked for.
  ~JsonLinesAnalytics() override;
  JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
  JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

  void CheckAndFixDependencies(Continuation continuation) override;
  const AnalyticsApp& DefaultApp() const override { return app_; }
  void LogEvent(std::string_view name, std::string_view parameterName,
                std::string_view value) override;

  std::filesystem::path FilePath() const { return dataDir_ / kFileName; }

  // The current time as "2024-05-01T12:00:00.123Z".
  static std::string UtcNow();

 private:
  struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  DependencyStatus Check();
  // Caller holds mutex_.
  bool OpenLocked();

  const std::filesystem::path dataDir_;
  const AnalyticsApp app_;
  const Clock clock_;
  std::mutex mutex_;
  std::unique_ptr<std::FILE, FileClose> file_;
  bool failureLogged_ = false;
  std::unique_ptr<TimedWorker> worker_;
};

}  // namespace heelwell::services
