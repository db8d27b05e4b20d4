// The demo catalogue served from a loopback port of the game process (the desktop).
#include "app/crosspromo_demo.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"

namespace heelwell::app {

using engine::Log;
using engine::Str;

namespace {

// What a tap on the icon opens in the demo, instead of a real store.
constexpr char kStorePage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Heelwell demo store</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\">"
    "<h1>A game from the Heelwell demo catalogue</h1>"
    "<p>This page stands in for the store page of the game the icon offered.</p>"
    "</body></html>";

}  // namespace

std::unique_ptr<CrossPromoDemo> StartCrossPromoDemo(const std::filesystem::path& contentDir,
                                                    engine::World& world) {
  const std::filesystem::path folder = contentDir / "crosspromo";
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    Log::Error(Str("cross-promotion demo: no catalogue folder at ", folder.string()));
    return nullptr;
  }
  auto server = std::make_unique<services::LoopbackServer>(folder);
  server->ServeText("/store/apps/details", kStorePage, 200, "text/html");
  if (!server->Listen()) return nullptr;  // the server has logged why
  auto demo = UseCrossPromoDemoAt(server->Url(""), world);
  demo->serve = [served = server.get()] { served->Serve(); };
  demo->server = std::move(server);
  Log::Info(Str("cross-promotion demo: catalogue served at ", demo->baseUrl));
  return demo;
}

}  // namespace heelwell::app
