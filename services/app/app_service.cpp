/*
 * Converts platforms to and from their names and picks the URL schemes that each may open, leaving
 * the check itself to CheckUrl.
 */
#include "services/app/app_service.hpp"

#include "services/http/url_check.hpp"

namespace heelwell::services {

const char* PlatformName(Platform platform) {
  switch (platform) {
    case Platform::Android:
      return "android";
    case Platform::IOS:
      return "ios";
    case Platform::Desktop:
      return "desktop";
  }
  return "android";
}

std::optional<Platform> ParsePlatform(std::string_view text) {
  // Comparison is exact, so "Android" with a capital gives no platform.
  for (Platform platform : {Platform::Android, Platform::IOS, Platform::Desktop}) {
    if (text == PlatformName(platform)) return platform;
  }
  return std::nullopt;
}

std::string CheckOpenableUrl(std::string_view url, Platform platform) {
  if (platform == Platform::IOS) return CheckUrl(url, {"http", "https", "itms-apps"});
  return CheckUrl(url, {"http", "https"});
}

}  // namespace heelwell::services
