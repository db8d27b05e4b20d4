#pragma once
// What the three full-screen formats of the advertising manager (app-open, interstitial,
// rewarded) share: the field that holds the format's ad, its load answer under the one retry rule,
// and the release of an ad once it is over. Each format's own slot adds its request and its show.
//
// Threads: the answer comes on a service thread and is posted to the main thread; the slot is
// touched only there, and only while the manager that owns it lives.
#include <cstdint>
#include <memory>
#include <optional>

#include "services/ads/ad_service.hpp"

namespace heelwell::game {

class AdsInappManager;

// The held ad can be shown now; false when none is held.
inline bool Held(const std::shared_ptr<services::FullScreenAd>& ad) {
  return ad && ad->CanShowAd();
}

template <class Ad>
void DestroyIfAny(const std::shared_ptr<Ad>& ad) {
  if (ad) ad->Destroy();
}

// The manager owns what it holds: a dropped ad is destroyed first, then the field is cleared.
template <class Ad>
void Drop(std::shared_ptr<Ad>& held) {
  if (!held) return;
  held->Destroy();
  held.reset();
}

template <class Ad>
class FullScreenSlot {
 public:
  // The manager's fields of one format (its data model stays on the manager).
  struct Fields {
    std::shared_ptr<Ad>& held;
    int32_t& retryCounter;
    bool* loading;              // a load is in flight; cleared by its answer (null: not kept)
    const char* requestMethod;  // invoked by name by the retry rule
    const char* what;           // the format in the log: "Interstitial", ...
  };

  FullScreenSlot(AdsInappManager& manager, Fields fields) : m_(manager), f_(fields) {}
  FullScreenSlot(const FullScreenSlot&) = delete;
  FullScreenSlot& operator=(const FullScreenSlot&) = delete;

  bool Available() const { return Held(f_.held); }

 protected:
  ~FullScreenSlot() = default;

  // A fresh load, if the service exists: the held ad is dropped, the load marked in flight, and
  // `request(service, answer)` asks the service with the callback whose answer reaches Settle.
  template <class Request>
  void Load(Request&& request) {
    services::AdService* service = Service();
    if (!service) return;
    // A held ad that cannot be shown while a full-screen ad is up is the one on screen: dropping
    // it took it off mid-countdown with no close, and its loading panel stayed for good. A load
    // asked for meanwhile (a retry coming due) waits for the close, which asks for one anyway.
    if (HeldOnScreen()) return;
    Drop(f_.held);
    if (f_.loading) *f_.loading = true;
    request(*service, Answer());
  }
  // The ad a handler holds weakly is over (closed, or failed to show): it is released, the field
  // forgets it if it still holds it, and the screen is no longer covered by it.
  void Finished(const std::weak_ptr<Ad>& weak);

  AdsInappManager& m_;
  Fields f_;

 private:
  services::AdService* Service() const;
  bool HeldOnScreen() const;
  services::AdLoadCallback<Ad> Answer();
  // A load succeeds only with an ad and no error; an ad that comes with an error is not kept.
  void Settle(const std::shared_ptr<Ad>& ad, const std::optional<services::AdError>& error);
};

}  // namespace heelwell::game
