#pragma once
// A scripted ConsentFacility for tests: answers wait until the test delivers them.
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "services/consent/consent_facility.hpp"

namespace heelwell::services {

// Every callback is queued and runs, on the calling thread, when the test calls DeliverPending:
// the test decides when the "worker thread" answers. Accept and Decline act like the real ones.
class FakeConsentFacility final : public ConsentFacility {
 public:
  struct Script {
    std::optional<FormError> updateError;
    ConsentStatus statusAfterUpdate = ConsentStatus::NotRequired;
    bool formAvailable = true;
    std::optional<FormError> loadError;
    std::optional<FormError> showError;
  };

  FakeConsentFacility();

  Script& script() { return state_->script; }

  // Runs the queued callbacks, including those they queue; returns how many ran.
  int DeliverPending();

  int UpdateRequests() const { return state_->updates; }
  int LoadRequests() const { return state_->loads; }
  int Shows() const { return state_->shows; }
  const std::optional<ConsentRequestParameters>& LastParameters() const {
    return state_->lastParameters;
  }

  void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                ConsentErrorCallback onUpdated) override;
  bool IsConsentFormAvailable() const override;
  ConsentStatus GetConsentStatus() const override { return state_->status; }
  void LoadConsentForm(LoadCallback onLoaded) override;
  ConsentOverlay Overlay() const override;
  void Accept() override;
  void Decline() override;

  struct State {
    Script script;
    ConsentStatus status = ConsentStatus::Unknown;
    bool updated = false;
    bool shown = false;
    ConsentErrorCallback onDismissed;
    std::deque<std::function<void()>> pending;
    std::optional<ConsentRequestParameters> lastParameters;
    int updates = 0;
    int loads = 0;
    int shows = 0;
  };

 private:
  void Answer(bool accepted);

  std::shared_ptr<State> state_;
};

}  // namespace heelwell::services
