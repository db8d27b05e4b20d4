/*
 * Gives the ad value types their printable names and works out banner sizes. The name functions
 * return string literals, so callers may keep the pointers. An adaptive size can start out with
 * kFullWidth and gets its real width and height once Resolved is given the screen width.
 */
#include "services/ads/ad_types.hpp"

#include <algorithm>
#include <cmath>

namespace heelwell::services {
namespace {

int AdaptiveHeight(ScreenOrientation orientation, int width) {
  // Catches kFullWidth (-1) too: until Resolved supplies a real width, the height is the minimum
  // of 50.
  if (width <= 0) return 50;
  const double share = orientation == ScreenOrientation::Portrait ? 0.15 : 0.08;
  // Portrait 400 gives 60; portrait 320 gives 48, raised to 50; landscape 1280 gives 102, lowered
  // to 90.
  return std::clamp(static_cast<int>(std::lround(width * share)), 50, 90);
}

}  // namespace

const char* AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::AppOpen:
      return "app-open";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::Banner:
      return "banner";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "?";
}

const char* AppStateName(AppState state) {
  return state == AppState::Foreground ? "foreground" : "background";
}

const char* ScreenOrientationName(ScreenOrientation orientation) {
  return orientation == ScreenOrientation::Portrait ? "portrait" : "landscape";
}

const char* AdErrorCodeName(AdErrorCode code) {
  switch (code) {
    case AdErrorCode::Internal:
      return "Internal";
    case AdErrorCode::InvalidRequest:
      return "InvalidRequest";
    case AdErrorCode::Network:
      return "Network";
    case AdErrorCode::NoFill:
      return "NoFill";
    case AdErrorCode::AdAlreadyUsed:
      return "AdAlreadyUsed";
    case AdErrorCode::AdNotReady:
      return "AdNotReady";
  }
  return "?";
}

std::string Describe(const AdError& error) {
  std::string text = AdErrorCodeName(error.code);
  if (!error.message.empty()) text += ": " + error.message;
  return text;
}

AdSize AdSize::AnchoredAdaptive(ScreenOrientation orientation, int width) {
  return {AdSizeKind::AnchoredAdaptive, width, AdaptiveHeight(orientation, width), orientation};
}

AdSize AdSize::Resolved(int screenWidth) const {
  // Fixed sizes and adaptive sizes with an explicit width pass through unchanged, so resolving a
  // size again after a positive screen width has no effect.
  if (kind != AdSizeKind::AnchoredAdaptive || width != kFullWidth) return *this;
  return AnchoredAdaptive(orientation, screenWidth);
}

}  // namespace heelwell::services
