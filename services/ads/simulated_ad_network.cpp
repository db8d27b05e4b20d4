/*
 * Forwards the calls of the game and of the renderer to one shared SimulatedAdCore: loads,
 * start-up and app state go to the core itself, overlay and banner drawing to its screen. The only
 * state here is the pointer to that core, whose worker runs from the end of the constructor to the
 * start of the destructor. No lock is taken at this level.
 */
#include "services/ads/simulated_ad_network.hpp"

#include <utility>

#include "services/ads/simulated_ad_core.hpp"

namespace heelwell::services {

// A null clock is replaced by a SteadyServiceClock. Start is a separate step because the core
// derives from enable_shared_from_this, which gives no usable pointer until a shared_ptr owns the
// object.
SimulatedAdNetwork::SimulatedAdNetwork(SimulationConfig config, std::shared_ptr<ServiceClock> clock)
    : core_(std::make_shared<SimulatedAdCore>(
          std::move(config), clock ? std::move(clock) : std::make_shared<SteadyServiceClock>())) {
  core_->Start();
}

// Dropping core_ would not be enough: an ad object in the middle of a call holds a strong
// reference for its duration, so the core can outlive this handle.
SimulatedAdNetwork::~SimulatedAdNetwork() {
  core_->Stop();
}

// Needs no lock, since the core's configuration is const. The reference is good only while the
// core lives.
const SimulationConfig& SimulatedAdNetwork::Config() const {
  return core_->Config();
}

void SimulatedAdNetwork::Initialize(InitializationCallback onComplete) {
  core_->Initialize(std::move(onComplete));
}

int SimulatedAdNetwork::SubscribeAppState(AppStateHandler handler) {
  return core_->SubscribeAppState(std::move(handler));
}

void SimulatedAdNetwork::UnsubscribeAppState(int subscriptionId) {
  core_->UnsubscribeAppState(subscriptionId);
}

void SimulatedAdNetwork::NotifyAppState(AppState state) {
  core_->NotifyAppState(state);
}

// The request is dropped here, as in the other two loads, so nothing set in it can sway the
// simulated outcome.
void SimulatedAdNetwork::LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation,
                                       const AdRequest& /*request*/,
                                       AdLoadCallback<AppOpenAd> onLoaded) {
  core_->LoadAppOpen(adUnitId, orientation, std::move(onLoaded));
}

void SimulatedAdNetwork::LoadInterstitialAd(const std::string& adUnitId,
                                            const AdRequest& /*request*/,
                                            AdLoadCallback<InterstitialAd> onLoaded) {
  core_->LoadInterstitial(adUnitId, std::move(onLoaded));
}

void SimulatedAdNetwork::LoadRewardedAd(const std::string& adUnitId, const AdRequest& /*request*/,
                                        AdLoadCallback<RewardedAd> onLoaded) {
  core_->LoadRewarded(adUnitId, std::move(onLoaded));
}

std::shared_ptr<BannerView> SimulatedAdNetwork::CreateBannerView(const std::string& adUnitId,
                                                                 AdSize size, AdPosition position) {
  return core_->CreateBannerView(adUnitId, size, position);
}

std::optional<SimulatedAdNetwork::OverlayState> SimulatedAdNetwork::CurrentOverlay() const {
  return core_->Screen().CurrentOverlay();
}

bool SimulatedAdNetwork::CloseOverlay() {
  return core_->Screen().CloseOverlay();
}

void SimulatedAdNetwork::ClickOverlay() {
  core_->Screen().ClickOverlay();
}

std::vector<SimulatedAdNetwork::VisibleBanner> SimulatedAdNetwork::VisibleBanners() const {
  return core_->Screen().VisibleBanners();
}

void SimulatedAdNetwork::ClickBanner(uint64_t viewId) {
  core_->Screen().ClickBanner(viewId);
}

}  // namespace heelwell::services
