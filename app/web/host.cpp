// The page: no threads (the frame's clock move delivers), the browser's fetch, the demo
// catalogue served beside the page, links in a new tab.
#include "app/host.hpp"

#include "app/crosspromo_demo.hpp"
#include "backend/web/fetch_http_client.hpp"
#include "backend/web/page.hpp"

namespace heelwell::app::host {

services::ManualServiceClock::Delivery ServiceDelivery() {
  return services::ManualServiceClock::Delivery::MainLoop;
}

std::unique_ptr<services::HttpClient> MakeHttpClient(
    engine::MainThreadQueue& mainThread, bool /*headless*/,
    std::shared_ptr<services::ServiceClock> frameClock) {
  return std::make_unique<backend::web::FetchHttpClient>(mainThread, std::move(frameClock));
}

std::unique_ptr<CrossPromoDemo> StartCatalogue(const std::filesystem::path& /*contentDir*/,
                                               engine::World& world, bool /*wanted*/) {
  return UseCrossPromoDemoAt(backend::web::PageOrigin() + "/crosspromo", world);
}

services::DesktopAppService::Opener UrlOpener() {
  return [](const std::string& url) { return backend::web::OpenInNewTab(url); };
}

engine::FolderLock::Attempt HoldDataFolder(const std::filesystem::path& /*dataDir*/) {
  engine::FolderLock::Attempt granted;
  granted.outcome = engine::FolderLock::Outcome::kHeld;
  return granted;
}

bool KeepsFlightRecordings() {
  return false;
}

bool MakesSoundsOnAWorker() {
  return false;
}

bool OpensTheStoreOnAWorker() {
  return false;
}

std::filesystem::path PictureCacheDir() {
  return {};
}

}  // namespace heelwell::app::host
