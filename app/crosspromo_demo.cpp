/*
 * Builds a demo with no server and registers its endpoints by address, so the returned object must
 * outlive the world's use of them.
 */
#include "app/crosspromo_demo.hpp"

#include "engine/core/world.hpp"

namespace heelwell::app {

std::unique_ptr<CrossPromoDemo> UseCrossPromoDemoAt(const std::string& baseUrl,
                                                    engine::World& world) {
  auto demo = std::make_unique<CrossPromoDemo>();
  demo->baseUrl = baseUrl;
  demo->endpoints = game::CrossPromoEndpoints::ForServer(demo->baseUrl);
  // Set after ForServer, whose result replaces the whole struct.
  demo->endpoints.androidStoreHost = demo->baseUrl;
  world.SetService<game::CrossPromoEndpoints>(&demo->endpoints);
  return demo;
}

}  // namespace heelwell::app
