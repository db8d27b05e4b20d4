#pragma once
// One banner view of the advertising manager: the banner or the medium rectangle. Both are loaded
// into a fresh view, answer with the same events and follow the one retry rule; they differ in
// unit, size, anchor, log name, and in whether showing one that has no view loads it.
//
// Threads: the view's events come on a service thread and are posted to the main thread; the slot
// is touched only there, and only while the manager that owns it lives.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "services/ads/ad_service.hpp"

namespace heelwell::game {

class AdsInappManager;

class BannerSlot {
 public:
  // The manager's fields of one view (its data model stays on the manager).
  struct Fields {
    const std::string& unitId;
    std::shared_ptr<services::BannerView>& view;
    bool& wanted;  // the view is wanted on screen
    int32_t& retryCounter;
    const services::AdPosition& position;
    const char* requestMethod;  // invoked by name by the retry rule
    const char* what;           // the format in the log: "Banner", ...
    bool loadWhenShownWithoutView;
    void (AdsInappManager::*listen)();  // the manager's operation that calls Listen
  };
  // The size of the next view, taken when it is requested.
  using SizeRule = std::function<services::AdSize()>;

  BannerSlot(AdsInappManager& manager, Fields fields, SizeRule size);
  BannerSlot(const BannerSlot&) = delete;
  BannerSlot& operator=(const BannerSlot&) = delete;

  void Show();
  void Hide();
  // A fresh view, replacing (and destroying) the held one, and its load.
  void Request();
  // Attaches the load events to the held view.
  void Listen();

 private:
  // The view that raised an event is still the held one; a view replaced meanwhile was destroyed
  // with its news.
  bool Current(const std::weak_ptr<services::BannerView>& weak) const;

  AdsInappManager& m_;
  Fields f_;
  SizeRule size_;
};

}  // namespace heelwell::game
