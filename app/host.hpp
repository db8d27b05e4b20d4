#pragma once
// What the desktop and the page do differently when the game is put together: how the services
// deliver on the frame's clock, what fetches over HTTP, where the demo catalogue comes from and
// how an address is opened. app/desktop/ and app/web/ each define these once.
#include <filesystem>
#include <memory>

#include "engine/store/folder_lock.hpp"
#include "services/app/desktop_app_service.hpp"
#include "services/http/http_client.hpp"
#include "services/timing/service_clock.hpp"

namespace heelwell::engine {
class MainThreadQueue;
class World;
}  // namespace heelwell::engine

namespace heelwell::app {

struct CrossPromoDemo;

namespace host {

// Lockstep with the services' worker threads on the desktop; on the page, which has no threads,
// the frame's clock move delivers itself.
services::ManualServiceClock::Delivery ServiceDelivery();
// Headless the frame waits for the answers asked before it; in a window it takes those that have
// arrived (see docs/ARCHITECTURE.md, "One clock").
std::unique_ptr<services::HttpClient> MakeHttpClient(
    engine::MainThreadQueue& mainThread, bool headless,
    std::shared_ptr<services::ServiceClock> frameClock);
// The demo catalogue, registered with `world`: on the desktop served from a loopback port when
// `wanted` (headless runs, --crosspromo-demo), else none; the page always has it, beside itself.
std::unique_ptr<CrossPromoDemo> StartCatalogue(const std::filesystem::path& contentDir,
                                               engine::World& world, bool wanted);
// What opens an accepted address; empty for the app service's own default.
services::DesktopAppService::Opener UrlOpener();
// Makes the game the only one on its data folder, before anything there is read: on the desktop
// the folder's lock (engine/store/folder_lock.hpp); the page's tabs settle among themselves who
// plays before the game starts (index.html), so there it is granted as it stands.
engine::FolderLock::Attempt HoldDataFolder(const std::filesystem::path& dataDir);
// Whether a player's game records itself into its data folder (docs/ARCHITECTURE.md, "Recording
// and replay"): on the desktop, where the player picks the file up to send it; not in the page,
// whose files live in the browser's storage, out of the player's reach.
bool KeepsFlightRecordings();
// Whether sounds are synthesised on a worker thread when first played (engine::AudioSystem::
// MakeSoundsOnAWorker): on the desktop; the page has no threads, so there playing makes them.
bool MakesSoundsOnAWorker();
// Whether the settings store is opened (and, on a first start, made and synced) on a thread of
// its own while the rest of the game is put together: on the desktop; the page has no threads.
bool OpensTheStoreOnAWorker();
// Where rasterised pictures are kept between runs (backend/render/picture_disk_cache.hpp): on the
// desktop the user's cache folder, `$XDG_CACHE_HOME/heelwell/pictures` (`~/.cache` without it),
// whatever the data folder, since a picture is named by all it is made from; empty in the page,
// whose storage is the player's progress, and where no home is known.
std::filesystem::path PictureCacheDir();

}  // namespace host
}  // namespace heelwell::app
