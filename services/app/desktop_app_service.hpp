#pragma once
// The AppService of the desktop build: addresses go to xdg-open, or only to the log when headless.
// An opener that ends in failure (no browser) is noticed when its end is next looked for.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "services/app/app_service.hpp"

namespace heelwell::services {

class DesktopAppService final : public AppService {
 public:
  // Hands an accepted address to the desktop; false when that failed (already logged).
  using Opener = std::function<bool(const std::string& url)>;

  struct Config {
    Platform platform = Platform::Android;
    std::string applicationIdentifier;
    // No window: addresses are logged, never opened.
    bool headless = false;
    // Empty: `openerProgram` when a display exists, the log otherwise. Tests put a recorder here.
    Opener opener;
    // The desktop's program that opens an address given as its one argument.
    std::string openerProgram = "xdg-open";
  };

  explicit DesktopAppService(Config config);
  ~DesktopAppService() override;
  DesktopAppService(const DesktopAppService&) = delete;
  DesktopAppService& operator=(const DesktopAppService&) = delete;

  Platform RunningPlatform() const override { return config_.platform; }
  std::string ApplicationIdentifier() const override { return config_.applicationIdentifier; }
  bool OpenUrl(std::string_view url) override;
  void Quit() override { quitRequested_ = true; }
  bool QuitRequested() const override { return quitRequested_; }
  std::vector<std::string> OpenedUrls() const override;
  std::vector<std::string> TakeFailedOpens() override;
  // Waits until every opener started so far has ended (its failure then shows in
  // TakeFailedOpens): for tests, which must not wait on the clock.
  void WaitForOpeners();

 private:
  struct Opening {
    pid_t child;
    std::string url;
  };
  bool OpenWithProgram(const std::string& url);
  // Notes how an opener that ended did; under the lock.
  void Ended(const Opening& opening, int exitCode);
  void ReapFinished();

  Config config_;
  std::atomic<bool> quitRequested_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<Opening> openings_;  // openers still running
  std::vector<std::string> failed_;
};

}  // namespace heelwell::services
