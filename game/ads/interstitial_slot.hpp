#pragma once
// The interstitial of the advertising manager: one load at a time, shown behind the loading panel
// 3 s of real time after the game asks (or the no-ad panel when none is ready by then); its close
// loads the next one and reopens the app-open gate 3 s later.
#include <memory>

#include "engine/core/sequence.hpp"
#include "game/ads/full_screen_slot.hpp"

namespace heelwell::game {

class InterstitialSlot final : public FullScreenSlot<services::InterstitialAd> {
 public:
  explicit InterstitialSlot(AdsInappManager& manager);

  void Show();
  // Loads unless an ad is held and showable or a load is in flight.
  void Request();
  void RegisterEventHandlers(const std::shared_ptr<services::InterstitialAd>& ad);
  engine::Sequence Showing();
};

}  // namespace heelwell::game
