#pragma once
// Plain values that travel between the game and the advertising service: requests, errors,
// adapter statuses, rewards, paid values, banner sizes and anchor positions.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace heelwell::services {

enum class AdFormat { AppOpen, Interstitial, Rewarded, Banner };
const char* AdFormatName(AdFormat format);

// Whether the application is in front of the player; the app-state notifier reports changes.
enum class AppState { Foreground, Background };
const char* AppStateName(AppState state);

enum class ScreenOrientation { Portrait, Landscape };
const char* ScreenOrientationName(ScreenOrientation orientation);

// What a load may carry besides the ad unit; a default-constructed request is the usual one.
struct AdRequest {
  std::vector<std::string> keywords;
};

enum class AdErrorCode {
  Internal,        // the ad source failed on its side
  InvalidRequest,  // empty or unknown ad unit, or a unit of another format
  Network,         // the ad source could not be reached
  NoFill,          // the ad source had no ad to serve
  AdAlreadyUsed,   // a full-screen ad is shown at most once
  AdNotReady,      // expired, destroyed, or another full-screen ad is on screen
};
const char* AdErrorCodeName(AdErrorCode code);

struct AdError {
  AdErrorCode code = AdErrorCode::Internal;
  std::string message;
};
// "NoFill: no ad to show" — for log lines.
std::string Describe(const AdError& error);

enum class AdapterState { NotReady, Ready };

struct AdapterStatus {
  AdapterState state = AdapterState::NotReady;
  std::string description;
  int latencyMillis = 0;  // how long the adapter took to start
};
// Adapter name to status; walked in name order.
using AdapterStatusMap = std::map<std::string, AdapterStatus>;

// The reward that the ad source promises for watching a rewarded ad to its end.
struct Reward {
  std::string type;
  int amount = 0;

  bool operator==(const Reward&) const = default;
};

enum class AdValuePrecision { Unknown, Estimated, PublisherProvided, Precise };

// What an impression earned, reported by the paid event.
struct AdValue {
  int64_t valueMicros = 0;
  std::string currencyCode;
  AdValuePrecision precision = AdValuePrecision::Unknown;
};

// Where a banner view is anchored on the screen.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

enum class AdSizeKind { Banner, MediumRectangle, AnchoredAdaptive };

// The size of a banner view in density-independent pixels.
struct AdSize {
  // Width that stands for the full screen width; the service resolves it when a view is created.
  static constexpr int kFullWidth = -1;

  AdSizeKind kind = AdSizeKind::Banner;
  int width = 320;
  int height = 50;
  ScreenOrientation orientation = ScreenOrientation::Portrait;  // adaptive sizes only

  static AdSize Banner() { return {AdSizeKind::Banner, 320, 50, ScreenOrientation::Portrait}; }
  static AdSize MediumRectangle() {
    return {AdSizeKind::MediumRectangle, 300, 250, ScreenOrientation::Portrait};
  }
  // An anchored adaptive banner for `orientation` across `width` (or kFullWidth); its height
  // follows the width: about 15 % of it in portrait, 8 % in landscape, kept within 50 to 90.
  static AdSize AnchoredAdaptive(ScreenOrientation orientation, int width = kFullWidth);
  // The same size with kFullWidth replaced by `screenWidth` and the height worked out again.
  AdSize Resolved(int screenWidth) const;

  bool operator==(const AdSize&) const = default;
};

}  // namespace heelwell::services
