// The desktop: worker threads on the lockstep clock, libcurl, the loopback demo server, xdg-open.
#include "app/host.hpp"

#include "app/crosspromo_demo.hpp"
#include "services/http/curl_http_client.hpp"

namespace heelwell::app::host {

services::ManualServiceClock::Delivery ServiceDelivery() {
  return services::ManualServiceClock::Delivery::Lockstep;
}

std::unique_ptr<services::HttpClient> MakeHttpClient(
    engine::MainThreadQueue& mainThread, bool headless,
    std::shared_ptr<services::ServiceClock> frameClock) {
  return std::make_unique<services::CurlHttpClient>(
      mainThread,
      headless ? services::CurlHttpClient::Delivery::Lockstep
               : services::CurlHttpClient::Delivery::AtFrame,
      std::move(frameClock));
}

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

}  // namespace heelwell::app::host
