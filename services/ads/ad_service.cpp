/*
 * Stores the event handlers of full-screen ads and banner views, with one mutex per object
 * guarding its whole set. Setters replace a handler under that lock; an implementation raises an
 * event by taking a copy through CopyHandlers and calling from the copy. The lock is therefore
 * free while a handler runs, and the handler may call a setter on the same object without
 * deadlock.
 */
#include "services/ads/ad_service.hpp"

#include <utility>

namespace heelwell::services {

// An event has at most one handler, as a new one overwrites the old. An empty function detaches
// it, so whoever raises the event must test for empty first: calling an empty std::function
// throws.
void FullScreenAd::SetOnAdPaid(std::function<void(const AdValue&)> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.paid = std::move(handler);
}

void FullScreenAd::SetOnAdImpressionRecorded(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.impressionRecorded = std::move(handler);
}

void FullScreenAd::SetOnAdClicked(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.clicked = std::move(handler);
}

void FullScreenAd::SetOnAdFullScreenContentOpened(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.fullScreenContentOpened = std::move(handler);
}

void FullScreenAd::SetOnAdFullScreenContentClosed(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.fullScreenContentClosed = std::move(handler);
}

void FullScreenAd::SetOnAdFullScreenContentFailed(std::function<void(const AdError&)> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.fullScreenContentFailed = std::move(handler);
}

// One lock hold covers all the handlers, so the copy is a consistent set; later setters show only
// in later copies.
FullScreenAd::Handlers FullScreenAd::CopyHandlers() const {
  std::lock_guard lock(handlersMutex_);
  return handlers_;
}

// A view exists before its ad, so load results are events here, while a full-screen ad arrives
// through an AdLoadCallback.
void BannerView::SetOnBannerAdLoaded(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.loaded = std::move(handler);
}

void BannerView::SetOnBannerAdLoadFailed(std::function<void(const AdError&)> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.loadFailed = std::move(handler);
}

void BannerView::SetOnAdPaid(std::function<void(const AdValue&)> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.paid = std::move(handler);
}

void BannerView::SetOnAdImpressionRecorded(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.impressionRecorded = std::move(handler);
}

void BannerView::SetOnAdClicked(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.clicked = std::move(handler);
}

void BannerView::SetOnAdFullScreenContentOpened(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.fullScreenContentOpened = std::move(handler);
}

void BannerView::SetOnAdFullScreenContentClosed(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex_);
  handlers_.fullScreenContentClosed = std::move(handler);
}

BannerView::Handlers BannerView::CopyHandlers() const {
  std::lock_guard lock(handlersMutex_);
  return handlers_;
}

}  // namespace heelwell::services
