/*
 * Gives the game objects that carry an id and a weak reference to the core, while the changing
 * state (phase, visibility, timing) stays in the core's registry under that id. Each call locks
 * the weak reference for its own duration and passes the id on; if the core is gone, the call does
 * nothing or answers false. Destroying an object, by hand or by dropping it, takes its entry out
 * through the core.
 */
#pragma once
// The ad objects the simulated network hands to the game: thin handles on the shared core,
// harmless once it is gone. Internal to services/ads.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "services/ads/ad_service.hpp"
#include "services/ads/simulated_ad_core.hpp"

namespace heelwell::services {

// Shared part of the three full-screen formats. Interface is the game-facing ad type; a subclass
// adds only its own form of Show.
template <class Interface>
class SimFullScreenAd : public Interface {
 public:
  SimFullScreenAd(std::weak_ptr<SimulatedAdCore> core, uint64_t id, std::string adUnitId)
      : core_(std::move(core)), id_(id), adUnitId_(std::move(adUnitId)) {}
  ~SimFullScreenAd() override {
    // The last reference can be the one a delivery holds while it calls a handler, so this may run
    // on the delivering thread, right after that handler.
    if (auto core = core_.lock()) core->DestroyAd(id_, /*wait=*/false);
  }

  // Answered from the object's own copy, so it still works after Destroy or once the core is gone.
  std::string AdUnitId() const override { return adUnitId_; }
  bool CanShowAd() const override {
    auto core = core_.lock();
    return core && core->CanShow(id_);
  }
  void Destroy() override {
    if (auto core = core_.lock()) core->DestroyAd(id_, /*wait=*/true);
  }

 protected:
  // An empty onReward is fine: the screen skips the reward call when no handler is stored. With
  // the core gone no failure event is raised either.
  void ShowWith(RewardedAd::EarnedRewardCallback onReward) {
    if (auto core = core_.lock()) core->Screen().Show(id_, std::move(onReward));
  }

 private:
  std::weak_ptr<SimulatedAdCore> core_;
  uint64_t id_;
  std::string adUnitId_;
};

class SimAppOpenAd final : public SimFullScreenAd<AppOpenAd> {
 public:
  using SimFullScreenAd::SimFullScreenAd;
  void Show() override { ShowWith(nullptr); }
};

class SimInterstitialAd final : public SimFullScreenAd<InterstitialAd> {
 public:
  using SimFullScreenAd::SimFullScreenAd;
  void Show() override { ShowWith(nullptr); }
};

class SimRewardedAd final : public SimFullScreenAd<RewardedAd> {
 public:
  SimRewardedAd(std::weak_ptr<SimulatedAdCore> core, uint64_t id, std::string adUnitId,
                Reward reward)
      : SimFullScreenAd(std::move(core), id, std::move(adUnitId)), reward_(std::move(reward)) {}
  void Show(EarnedRewardCallback onUserEarnedReward) override {
    ShowWith(std::move(onUserEarnedReward));
  }
  // This copy only answers the query. The reward passed to the earned-reward handler is taken from
  // the core's configuration at delivery.
  Reward GetRewardItem() const override { return reward_; }

 private:
  Reward reward_;
};

class SimBannerView final : public BannerView {
 public:
  SimBannerView(std::weak_ptr<SimulatedAdCore> core, uint64_t id, std::string adUnitId, AdSize size,
                AdPosition position)
      : core_(std::move(core)),
        id_(id),
        adUnitId_(std::move(adUnitId)),
        size_(size),
        position_(position) {}
  ~SimBannerView() override {
    if (auto core = core_.lock()) core->DestroyBanner(id_, /*wait=*/false);
  }

  std::string AdUnitId() const override { return adUnitId_; }
  AdSize Size() const override { return size_; }
  AdPosition Position() const override { return position_; }
  void LoadAd(const AdRequest& /*request*/) override {
    if (auto core = core_.lock()) core->LoadBanner(id_);
  }
  // Show and Hide only flip the hidden flag, so they may come before the load has finished; the
  // flag is then honoured when the banner arrives.
  void Show() override {
    if (auto core = core_.lock()) core->Screen().SetBannerHidden(id_, false);
  }
  void Hide() override {
    if (auto core = core_.lock()) core->Screen().SetBannerHidden(id_, true);
  }
  void Destroy() override {
    if (auto core = core_.lock()) core->DestroyBanner(id_, /*wait=*/true);
  }

 private:
  std::weak_ptr<SimulatedAdCore> core_;
  uint64_t id_;
  std::string adUnitId_;
  AdSize size_;
  AdPosition position_;
};

}  // namespace heelwell::services
