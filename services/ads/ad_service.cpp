/*
 * Stores the game's event handlers for full-screen ads and banner views, and hands them to the
 * implementations that raise the events. Each setter goes through SetHandler, which swaps one
 * member of the object's Handlers struct under that object's own mutex. An implementation calls
 * CopyHandlers when it has an event to raise and invokes the handler from the copy, with
 * handlersMutex_ already released, so a handler may itself call a setter on the same ad.
 */
#include "services/ads/ad_service.hpp"

#include <utility>

namespace heelwell::services {

namespace {

// Every setter of an ad's handlers: one handler replaced under the ad's lock.
template <class Handlers, class Handler>
void SetHandler(std::mutex& mutex, Handlers& handlers, Handler Handlers::*slot, Handler handler) {
  // The same mutex guards CopyHandlers, so a copy holds either the old handler or the new one, not
  // a half-assigned std::function.
  std::lock_guard lock(mutex);
  // An empty function is accepted and clears the slot. Whoever raises an event must therefore test
  // the handler first, because calling an empty std::function throws std::bad_function_call.
  handlers.*slot = std::move(handler);
}

}  // namespace

void FullScreenAd::SetOnAdPaid(std::function<void(const AdValue&)> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::paid, std::move(handler));
}

void FullScreenAd::SetOnAdImpressionRecorded(std::function<void()> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::impressionRecorded, std::move(handler));
}

void FullScreenAd::SetOnAdClicked(std::function<void()> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::clicked, std::move(handler));
}

void FullScreenAd::SetOnAdFullScreenContentOpened(std::function<void()> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::fullScreenContentOpened, std::move(handler));
}

void FullScreenAd::SetOnAdFullScreenContentClosed(std::function<void()> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::fullScreenContentClosed, std::move(handler));
}

void FullScreenAd::SetOnAdFullScreenContentFailed(std::function<void(const AdError&)> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::fullScreenContentFailed, std::move(handler));
}

// Returns by value, so a handler replaced after the copy was taken can still be called once more
// from that copy.
FullScreenAd::Handlers FullScreenAd::CopyHandlers() const {
  std::lock_guard lock(handlersMutex_);
  return handlers_;
}

void BannerView::SetOnBannerAdLoaded(std::function<void()> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::loaded, std::move(handler));
}

void BannerView::SetOnBannerAdLoadFailed(std::function<void(const AdError&)> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::loadFailed, std::move(handler));
}

void BannerView::SetOnAdPaid(std::function<void(const AdValue&)> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::paid, std::move(handler));
}

void BannerView::SetOnAdImpressionRecorded(std::function<void()> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::impressionRecorded, std::move(handler));
}

void BannerView::SetOnAdClicked(std::function<void()> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::clicked, std::move(handler));
}

void BannerView::SetOnAdFullScreenContentOpened(std::function<void()> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::fullScreenContentOpened, std::move(handler));
}

void BannerView::SetOnAdFullScreenContentClosed(std::function<void()> handler) {
  SetHandler(handlersMutex_, handlers_, &Handlers::fullScreenContentClosed, std::move(handler));
}

BannerView::Handlers BannerView::CopyHandlers() const {
  std::lock_guard lock(handlersMutex_);
  return handlers_;
}

}  // namespace heelwell::services
