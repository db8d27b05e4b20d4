/*
 * Builds the three catalogue addresses by appending fixed paths to one server address; both store
 * hosts stay empty.
 */
#include "game/crosspromo/cross_promo_endpoints.hpp"

namespace heelwell::game {

CrossPromoEndpoints CrossPromoEndpoints::ForServer(std::string_view baseUrl) {
  const std::string base(baseUrl);
  CrossPromoEndpoints endpoints;
  endpoints.settingsUrl = base + "/settings.txt";
  endpoints.catalogueUrl = base + "/catalogue.txt";
  endpoints.picturesFolderUrl = base + "/games/";
  return endpoints;
}

}  // namespace heelwell::game
