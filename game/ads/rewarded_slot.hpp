#pragma once
// The rewarded ad of the advertising manager: shown at once when one is ready, otherwise loaded
// behind the loading panel and shown 5 s later if it came (or the no-ad panel). The earned reward
// only raises the manager's flag on the service thread; the grant, to the level being played
// (RewardReceiver), waits for the manager's late pass.
#include <memory>
#include <string>

#include "engine/core/sequence.hpp"
#include "game/ads/full_screen_slot.hpp"

namespace heelwell::game {

class RewardedSlot final : public FullScreenSlot<services::RewardedAd> {
 public:
  explicit RewardedSlot(AdsInappManager& manager);

  void FetchAndCheck(const std::string& rewardID);
  // Pays the receiver what "RewardType" (as stored now) names.
  void GetReward();
  // Loads when the service has started and no load is in flight.
  void Check();
  // Loads unless an ad is held and showable.
  void Request();
  void RegisterEventHandlers(const std::shared_ptr<services::RewardedAd>& ad);
  engine::Sequence WaitForAd(std::string rewardID);
  void Show(const std::string& rewardID);
};

}  // namespace heelwell::game
