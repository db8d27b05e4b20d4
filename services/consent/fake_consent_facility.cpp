/*
 * Plays a consent service from a script, without threads or delays. Requests queue closures in a
 * shared State, and DeliverPending runs them, so a status change or an error is seen only after
 * delivery. A loaded form marks the State as shown, which turns the overlay on until Accept or
 * Decline queues the dismissal callback.
 */
#include "services/consent/fake_consent_facility.hpp"

namespace heelwell::services {
namespace {

class FakeConsentForm final : public ConsentForm {
 public:
  explicit FakeConsentForm(std::weak_ptr<FakeConsentFacility::State> state)
      : state_(std::move(state)) {}

  // Counts every attempt, failed ones included. The scripted error wins, then reuse of this form
  // (4), then another form on screen (3). A failed attempt leaves shown_ as it was, so the form
  // can be tried again.
  void Show(ConsentErrorCallback onDismissed) override {
    auto state = state_.lock();
    if (!state) return;
    ++state->shows;
    std::optional<FormError> error = state->script.showError;
    if (!error && shown_) error = FormError{4, "this consent form was already shown"};
    if (!error && state->shown) error = FormError{3, "a consent form is already shown"};
    if (error) {
      state->pending.push_back([onDismissed, error] {
        if (onDismissed) onDismissed(error);
      });
      return;
    }
    shown_ = true;
    state->shown = true;
    state->onDismissed = std::move(onDismissed);
  }

 private:
  std::weak_ptr<FakeConsentFacility::State> state_;
  bool shown_ = false;
};

}  // namespace

FakeConsentFacility::FakeConsentFacility() : state_(std::make_shared<State>()) {}

int FakeConsentFacility::DeliverPending() {
  int ran = 0;
  // The closure is taken off the queue before it runs, because it may queue more; those run in
  // this same loop and are counted too.
  while (!state_->pending.empty()) {
    auto closure = std::move(state_->pending.front());
    state_->pending.pop_front();
    closure();
    ++ran;
  }
  return ran;
}

void FakeConsentFacility::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                                   ConsentErrorCallback onUpdated) {
  ++state_->updates;
  state_->lastParameters = parameters;
  // The State owns the queue, so a strong reference inside a queued closure would make the State
  // keep itself alive.
  std::weak_ptr<State> weak = state_;
  state_->pending.push_back([weak, onUpdated] {
    auto state = weak.lock();
    if (!state) return;
    if (!state->script.updateError) {
      state->updated = true;
      // A consent obtained earlier stays obtained, as with the real facility.
      if (state->status != ConsentStatus::Obtained ||
          state->script.statusAfterUpdate == ConsentStatus::NotRequired) {
        state->status = state->script.statusAfterUpdate;
      }
    }
    if (onUpdated) onUpdated(state->script.updateError);
  });
}

bool FakeConsentFacility::IsConsentFormAvailable() const {
  return state_->updated && state_->script.formAvailable;
}

void FakeConsentFacility::LoadConsentForm(LoadCallback onLoaded) {
  ++state_->loads;
  std::weak_ptr<State> weak = state_;
  // The script is read at delivery, so a test can still change the outcome after the request was
  // made.
  state_->pending.push_back([weak, onLoaded] {
    auto state = weak.lock();
    if (!state || !onLoaded) return;
    if (state->script.loadError) {
      onLoaded(nullptr, state->script.loadError);
    } else if (!state->updated || !state->script.formAvailable) {
      onLoaded(nullptr, FormError{2, "no consent form is available"});
    } else {
      onLoaded(std::make_shared<FakeConsentForm>(weak), std::nullopt);
    }
  });
}

ConsentOverlay FakeConsentFacility::Overlay() const {
  ConsentOverlay overlay;
  if (!state_->shown) return overlay;
  overlay.visible = true;
  overlay.title = "Your privacy";
  overlay.message = "Test consent form";
  overlay.acceptLabel = "Consent";
  overlay.declineLabel = "Do not consent";
  return overlay;
}

void FakeConsentFacility::Accept() {
  Answer(true);
}

void FakeConsentFacility::Decline() {
  Answer(false);
}

// Without a shown form nothing is queued, so a second answer has no effect. Only acceptance
// changes the status.
void FakeConsentFacility::Answer(bool accepted) {
  if (!state_->shown) return;
  state_->shown = false;
  if (accepted) state_->status = ConsentStatus::Obtained;
  auto callback = std::move(state_->onDismissed);
  state_->onDismissed = nullptr;
  state_->pending.push_back([callback] {
    if (callback) callback(std::nullopt);
  });
}

}  // namespace heelwell::services
