#pragma once
// The app-open ad of the advertising manager: loaded at start-up and again after each show, shown
// when the player comes back to the game while the gate `showAppOpenAd` is open and no other
// app-open ad is on screen.
#include <memory>

#include "game/ads/full_screen_slot.hpp"
#include "services/ads/ad_types.hpp"

namespace heelwell::game {

class AppOpenSlot final : public FullScreenSlot<services::AppOpenAd> {
 public:
  explicit AppOpenSlot(AdsInappManager& manager);

  // A fresh load, replacing the held ad.
  void Request();
  void OnAppStateChanged(services::AppState state);
  void ShowIfAvailable();
  void RegisterEventHandlers(const std::shared_ptr<services::AppOpenAd>& ad);
};

}  // namespace heelwell::game
