/*
 * Checks an address, records it and hands it to an opener, by default a child process whose end is
 * looked for later. Children stay listed until they are reaped, and one that ended with a positive
 * exit code has its address put on the failed list. The mutex guards these lists and is not
 * recursive, so OpenUrl calls the opener without holding it.
 */
#include "services/app/desktop_app_service.hpp"

#include <algorithm>
#include <utility>

#include "engine/util/log.hpp"
#include "services/app/process_spawn.hpp"
#include "services/http/url_check.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

DesktopAppService::DesktopAppService(Config config) : config_(std::move(config)) {
  // The default opener holds a pointer to this object, which works because the class can be
  // neither copied nor moved.
  if (!config_.opener)
    config_.opener = [this](const std::string& url) { return OpenWithProgram(url); };
}

DesktopAppService::~DesktopAppService() {
  // Children still running are left to finish on their own; the ones that ended are reaped.
  std::lock_guard lock(mutex_);
  for (const Opening& o : openings_) ReapIfFinished(o.child);
}

bool DesktopAppService::OpenUrl(std::string_view url) {
  std::string refusal = CheckOpenableUrl(url, config_.platform);
  if (!refusal.empty()) {
    Log::Error(Str("app: refused to open \"", UrlForLog(url), "\" on ",
                   PlatformName(config_.platform), ": ", refusal));
    return false;
  }
  std::string address(url);
  {
    std::lock_guard lock(mutex_);
    // Recorded once the check has passed, so an address still shows up in OpenedUrls after a
    // headless run or a failed start.
    opened_.push_back(address);
  }
  if (config_.headless) {
    Log::Info(Str("app: open ", address, " (headless: not opened)"));
    return true;
  }
  Log::Info(Str("app: open ", address));
  return config_.opener(address);
}

std::vector<std::string> DesktopAppService::OpenedUrls() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::vector<std::string> DesktopAppService::TakeFailedOpens() {
  std::lock_guard lock(mutex_);
  ReapFinished();
  // Leaves an empty list behind, so each failure is handed out once.
  return std::exchange(failed_, {});
}

void DesktopAppService::WaitForOpeners() {
  std::lock_guard lock(mutex_);
  // Holds the lock through the wait, so other calls that need it block until the last opener has
  // ended.
  for (const Opening& o : openings_) Ended(o, WaitForExit(o.child));
  openings_.clear();
}

bool DesktopAppService::OpenWithProgram(const std::string& url) {
  if (!DisplayAvailable()) {
    Log::Warning(Str("app: no display to open ", url, " on"));
    return false;
  }
  pid_t child = SpawnProgram(config_.openerProgram, url);
  std::lock_guard lock(mutex_);
  // Earlier children are collected on each new opening, even when this start failed, so ended ones
  // do not pile up if nobody asks for failures.
  ReapFinished();
  if (child < 0) return false;
  openings_.push_back({child, url});
  return true;
}

void DesktopAppService::ReapFinished() {
  // A reaped child leaves the list in the same step, since the system may give its id to another
  // process afterwards.
  std::erase_if(openings_, [this](const Opening& o) {
    int exitCode = 0;
    if (!ReapIfFinished(o.child, &exitCode)) return false;
    Ended(o, exitCode);
    return true;
  });
}

void DesktopAppService::Ended(const Opening& opening, int exitCode) {
  // -1: killed, or reaped elsewhere; nothing says the page did not open.
  if (exitCode <= 0) return;
  Log::Warning(Str("app: ", config_.openerProgram, " could not open ", opening.url, " (exit code ",
                   exitCode, ")"));
  failed_.push_back(opening.url);
}

}  // namespace heelwell::services
