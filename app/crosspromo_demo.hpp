#pragma once
// `heelwell --crosspromo-demo`: the demo catalogue served from inside the game process.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/crosspromo/cross_promo_endpoints.hpp"
#include "services/http/loopback_server.hpp"

namespace heelwell::engine {
class World;
}

namespace heelwell::app {

// Serves content/crosspromo (settings text, catalogue, pictures under games/) and a stand-in
// store page on a free port of 127.0.0.1, and points the world's CrossPromo there. Keep it alive
// as long as the world: the server stops when it is destroyed.
struct CrossPromoDemo {
  // Shared only so that the page, which has no server, need not link one.
  std::shared_ptr<services::LoopbackServer> server;
  std::string baseUrl;  // "http://127.0.0.1:<port>", what the CrossPromo fetches from
  game::CrossPromoEndpoints endpoints;  // registered with the world as its service
  // Loads the server's HTTP library and answers; until then a request waits at the port. Empty
  // when there is no server. The game calls it once its first frame is shown, so that the first
  // frame never waits for the library; safe to call again.
  std::function<void()> serve;
};

// Takes the server's port on `contentDir`/crosspromo and registers the endpoints with `world`;
// call it before the first scene is stepped, and `serve` when requests are to be answered. Null,
// with an error logged, when the server cannot listen (the game then runs with the authored
// catalogue addresses).
std::unique_ptr<CrossPromoDemo> StartCrossPromoDemo(const std::filesystem::path& contentDir,
                                                    engine::World& world);

// The demo's addresses at `baseUrl` without a server: a replay answers from its recording.
std::unique_ptr<CrossPromoDemo> UseCrossPromoDemoAt(const std::string& baseUrl,
                                                    engine::World& world);

}  // namespace heelwell::app
