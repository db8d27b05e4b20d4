#pragma once
// The AppService of the desktop build: addresses go to xdg-open, or only to the log when headless.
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
    // Empty: xdg-open when a display exists, the log otherwise. Tests put a recorder here.
    Opener opener;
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

 private:
  bool OpenWithXdgOpen(const std::string& url);

  Config config_;
  std::atomic<bool> quitRequested_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<pid_t> children_;
};

}  // namespace heelwell::services
