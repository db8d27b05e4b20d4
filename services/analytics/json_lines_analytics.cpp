/*
 * Appends events as JSON lines to a file that stays open between calls. LogEvent builds its line
 * first and takes the mutex only for the file, while the dependency check runs on the worker and
 * opens the same file through OpenLocked. Either may come first, since each opens the file if it
 * is not open yet. The mutex guards the handle and the flag that keeps a run of failures to one
 * logged error.
 */
#include "services/analytics/json_lines_analytics.hpp"

#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>
#include <nlohmann/json.hpp>

#include "engine/util/log.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path dataDir,
                                       std::string applicationIdentifier, Clock clock,
                                       std::shared_ptr<ServiceClock> serviceClock)
    : dataDir_(std::move(dataDir)),
      app_{std::move(applicationIdentifier)},
      clock_(clock ? std::move(clock) : Clock(&JsonLinesAnalytics::UtcNow)),
      worker_(std::make_unique<TimedWorker>("analytics", std::move(serviceClock))) {}

JsonLinesAnalytics::~JsonLinesAnalytics() {
  // Every check asked for runs to its end; a continuation that drops the last owner of this
  // service ends on its own thread.
  worker_->Stop(TimedWorker::Pending::kRun);
}

void JsonLinesAnalytics::CheckAndFixDependencies(Continuation continuation) {
  // The task uses this object by plain pointer, which holds because the destructor lets pending
  // checks run before the members go.
  worker_->Post(0, [this, continuation = std::move(continuation)] {
    DependencyStatus status = Check();
    // Tested only after Check, so an empty continuation still gets the folder made and the file
    // opened.
    if (!continuation) return;
    try {
      continuation(status);
    } catch (const std::exception& e) {
      Log::Error(Str("analytics: the dependency continuation threw: ", e.what()));
    } catch (...) {
      Log::Error("analytics: the dependency continuation threw");
    }
  });
}

DependencyStatus JsonLinesAnalytics::Check() {
  if (dataDir_.empty()) return DependencyStatus::UnavailableInvalid;
  std::error_code error;
  std::filesystem::create_directories(dataDir_, error);
  if (error || !std::filesystem::is_directory(dataDir_, error))
    return DependencyStatus::UnavailableMissing;
  std::lock_guard lock(mutex_);
  return OpenLocked() ? DependencyStatus::Available : DependencyStatus::UnavailablePermission;
}

bool JsonLinesAnalytics::OpenLocked() {
  if (file_) return true;
  if (dataDir_.empty()) return false;
  std::error_code ignored;  // a failure shows as the open's failure below
  std::filesystem::create_directories(dataDir_, ignored);
  file_.reset(std::fopen(FilePath().c_str(), "ab"));
  // The flag stays set until an event has been written, so a full disk does not put one error in
  // the log for each event.
  if (!file_ && !failureLogged_) {
    failureLogged_ = true;
    Log::Error(Str("analytics: cannot open ", FilePath().string(), ": ", std::strerror(errno)));
  }
  return file_ != nullptr;
}

void JsonLinesAnalytics::LogEvent(std::string_view name, std::string_view parameterName,
                                  std::string_view value) {
  nlohmann::ordered_json event;
  // Taken before the lock, so lines written by several threads may stand slightly out of time
  // order.
  event["time"] = clock_();
  event["event"] = std::string(name);
  event["parameter"] = std::string(parameterName);
  event["value"] = std::string(value);
  // Without the replace handler dump would throw on bytes that are not UTF-8. A line break inside
  // a text is escaped, so each event stays on one line.
  std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  std::lock_guard lock(mutex_);
  if (!OpenLocked()) return;
  if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() ||
      std::fflush(file_.get()) != 0) {
    if (!failureLogged_) {
      failureLogged_ = true;
      Log::Error(Str("analytics: cannot write ", FilePath().string(), ": ", std::strerror(errno)));
    }
    file_.reset();  // reopened by the next event
    return;
  }
  failureLogged_ = false;
}

std::string JsonLinesAnalytics::UtcNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Comes from the same instant as the seconds, so the two cannot disagree: 1714564800123 ms
  // leaves 123 here, and a remainder of 7 prints as .007.
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  // Fills a local buffer, unlike gmtime with its shared one, because events may be logged from
  // several threads at once.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char out[40];
  std::snprintf(out, sizeof out, "%s.%03dZ", text, static_cast<int>(millis));
  return out;
}

}  // namespace heelwell::services
