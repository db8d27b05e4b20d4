/*
 * Checks an address against the platform's rules, records it, then logs it and, unless headless,
 * passes it to the configured opener. The default opener starts xdg-open and keeps the child's
 * process id so that later opens and the destructor can reap it.
 */
#include "services/app/desktop_app_service.hpp"

#include <algorithm>

#include "engine/util/log.hpp"
#include "services/app/process_spawn.hpp"
#include "services/http/url_check.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

DesktopAppService::DesktopAppService(Config config) : config_(std::move(config)) {
  if (!config_.opener)
    config_.opener = [this](const std::string& url) { return OpenWithXdgOpen(url); };
}

DesktopAppService::~DesktopAppService() {
  // Children still running are left to finish on their own; the ones that ended are reaped.
  std::lock_guard lock(mutex_);
  for (pid_t child : children_) ReapIfFinished(child);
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
    // Recorded before the headless test, so addresses that are only logged are listed too.
    opened_.push_back(address);
  }
  if (config_.headless) {
    Log::Info(Str("app: open ", address, " (headless: not opened)"));
    return true;
  }
  Log::Info(Str("app: open ", address));
  // Called without the lock, because OpenWithXdgOpen takes the same mutex. The opener's result
  // does not change the return value: true means accepted.
  config_.opener(address);
  return true;
}

std::vector<std::string> DesktopAppService::OpenedUrls() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

bool DesktopAppService::OpenWithXdgOpen(const std::string& url) {
  if (!DisplayAvailable()) {
    Log::Info(Str("app: no display to open ", url, " on"));
    return false;
  }
  pid_t child = SpawnProgram("xdg-open", url);
  std::lock_guard lock(mutex_);
  // Clears out ended children at each open, before the new one is added.
  std::erase_if(children_, [](pid_t running) { return ReapIfFinished(running); });
  if (child < 0) return false;
  children_.push_back(child);
  return true;
}

}  // namespace heelwell::services
