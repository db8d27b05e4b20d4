// The desktop: worker threads on the lockstep clock, libcurl, the loopback demo server, xdg-open.
#include "app/host.hpp"

#include <cstdlib>

#include "app/crosspromo_demo.hpp"
#include "services/http/curl_http_client.hpp"

namespace heelwell::app::host {

services::ManualServiceClock::Delivery ServiceDelivery() {
  return services::ManualServiceClock::Delivery::Lockstep;
}

// Headless picks lockstep delivery, a window delivery at the frame. The client shares the clock
// that GameRuntime::MakeServices also hands to the simulated services.
std::unique_ptr<services::HttpClient> MakeHttpClient(
    engine::MainThreadQueue& mainThread, bool headless,
    std::shared_ptr<services::ServiceClock> frameClock) {
  return std::make_unique<services::CurlHttpClient>(
      mainThread,
      headless ? services::CurlHttpClient::Delivery::Lockstep
               : services::CurlHttpClient::Delivery::AtFrame,
      std::move(frameClock));
}

// Null when the demo is not wanted, but also when its folder is missing or its server cannot
// listen; the game then goes on without it, so test the pointer before use.
std::unique_ptr<CrossPromoDemo> StartCatalogue(const std::filesystem::path& contentDir,
                                               engine::World& world, bool wanted) {
  return wanted ? StartCrossPromoDemo(contentDir, world) : nullptr;
}

services::DesktopAppService::Opener UrlOpener() {
  return {};
}

engine::FolderLock::Attempt HoldDataFolder(const std::filesystem::path& dataDir) {
  return engine::FolderLock::Take(dataDir);
}

bool KeepsFlightRecordings() {
  return true;
}

bool MakesSoundsOnAWorker() {
  return true;
}

// True makes GameRuntime::Create open the store on its own thread and join that thread before the
// world is made.
bool OpensTheStoreOnAWorker() {
  return true;
}

// An unset, empty or relative XDG_CACHE_HOME falls back to HOME: /home/player gives
// /home/player/.cache/heelwell/pictures. With neither usable the result is an empty path.
std::filesystem::path PictureCacheDir() {
  // Relative folders are ignored, as the base directory convention asks.
  auto absolute = [](const char* name) -> std::filesystem::path {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path();
  };
  std::filesystem::path base = absolute("XDG_CACHE_HOME");
  if (base.empty()) {
    const std::filesystem::path home = absolute("HOME");
    if (home.empty()) return {};
    base = home / ".cache";
  }
  return base / "heelwell" / "pictures";
}

}  // namespace heelwell::app::host
