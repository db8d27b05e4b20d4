#pragma once
// Catalogue addresses that replace the authored ones for a run (the demo catalogue server).
#include <string>
#include <string_view>

namespace heelwell::game {

// Registered with the world as a service (World::SetService) before the CrossPromo starts; the
// CrossPromo copies every non-empty address over its authored one when it starts, so the service
// need not outlive that first frame. Each address still passes the CrossPromo's own checks.
struct CrossPromoEndpoints {
  std::string settingsUrl;        // storeSettingLink
  std::string catalogueUrl;       // storeTextLink
  std::string picturesFolderUrl;  // storeImagesFolderLink
  std::string androidStoreHost;   // androidStoreHost; empty keeps the authored one
  std::string iosStoreHost;       // iosStoreHost; empty keeps the authored one

  // The layout of a catalogue server at `baseUrl` ("http://host:port", no slash at the end):
  // /settings.txt, /catalogue.txt and the pictures under /games/. Store hosts stay as authored.
  static CrossPromoEndpoints ForServer(std::string_view baseUrl);
};

}  // namespace heelwell::game
