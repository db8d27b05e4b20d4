#include "game/ads/rewarded_slot.hpp"

#include <mutex>
#include <utility>

#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/ads/reward_receiver.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

RewardedSlot::RewardedSlot(AdsInappManager& m)
    : FullScreenSlot(m, {m.rewardedAd, m.rewardedRefreshMultiplier, &m.isLoadingRewarded,
                         "RequestAdmobRewardedAd", "Rewarded ad"}) {}

void RewardedSlot::FetchAndCheck(const std::string& rewardID) {
  // A full-screen ad on screen is never stacked on, nor dropped for a fresh load.
  if (m_.FullScreenAdUp()) {
    engine::Log::Info("Rewarded ad: a full-screen ad is on screen; the request is dropped");
    return;
  }
  if (Available()) {
    m_.ShowRewardedAd(rewardID);
    return;
  }
  // A wait already answers this request: its panel is up, and the ad or the no-ad panel follows.
  if (m_.isWaitingForRewarded) return;
  // Every other request answers: the loading panel now, and after the wait the ad or the no-ad
  // panel, whether this request starts the load or finds one in flight.
  m_.SetPanel(m_.loadingAdPanel, true);
  Check();
  m_.StartSequence(m_.Wait5SecondsForRewardedAd(rewardID));
}

void RewardedSlot::GetReward() {
  RewardReceiver* level = RewardReceiver::Current();
  if (!level) return;
  const std::string kind = m_.world().store().GetString(keys::kRewardType);
  if (kind == keys::kRewardCoins)
    level->AddCoins(AdsInappManager::kRewardCoins);
  else if (kind == keys::kRewardTime)
    level->AddTime(AdsInappManager::kRewardSeconds);
}

void RewardedSlot::Check() {
  if (m_.isAdmobInitialized && !*f_.loading) Request();
}

void RewardedSlot::Request() {
  if (Available()) return;
  Load([this](services::AdService& service, services::AdLoadCallback<services::RewardedAd> answer) {
    service.LoadRewardedAd(m_.admobRewardedID, services::AdRequest{}, std::move(answer));
  });
}

void RewardedSlot::RegisterEventHandlers(const std::shared_ptr<services::RewardedAd>& ad) {
  auto post = m_.Poster();
  std::weak_ptr<services::RewardedAd> weak = ad;
  ad->SetOnAdFullScreenContentClosed([post, weak, this] {
    post([weak, this](AdsInappManager& m) {
      Finished(weak);
      Request();
      m.SetPanel(m.loadingAdPanel, false);
    });
  });
  // A failure to show changes nothing else: the next request finds the ad unusable and replaces
  // it.
  ad->SetOnAdFullScreenContentFailed([post](const services::AdError& error) {
    engine::Log::Warning("Rewarded ad failed to show: " + services::Describe(error));
    post([](AdsInappManager& m) { m.FullScreenAdGone(); });
  });
}

engine::Sequence RewardedSlot::WaitForAd(std::string rewardID) {
  m_.isWaitingForRewarded = true;
  co_await engine::Wait(AdsInappManager::kRewardedWait);
  m_.isWaitingForRewarded = false;
  m_.SetPanel(m_.loadingAdPanel, false);
  if (Available())
    m_.ShowRewardedAd(rewardID);
  else
    m_.StartSequence(m_.HideNoAdPanel());
}

void RewardedSlot::Show(const std::string& rewardID) {
  if (!f_.held) return;
  m_.sName = rewardID;
  m_.showAppOpenAd = false;
  m_.FullScreenAdShown();
  // Runs on a service thread: only the flag, the grant waits for the late pass.
  f_.held->Show([box = m_.mailbox_](const services::Reward&) {
    std::lock_guard lock(box->mutex);
    if (box->rewardFlag) box->rewardFlag->store(true);
  });
}

}  // namespace heelwell::game
