/*
 * Runs the consent request as a chain of callbacks held together by one shared Step. Start makes
 * the Step and requests the update; its answer leads to loading a form, the loaded form to showing
 * it, and the answered form to loading again. The loop ends when the status is no longer Required,
 * when no form comes, or on an error. The Step's mutex guards the kept form, which consentForm
 * reads from outside the chain.
 */
#include "game/menus/gdpr_script.hpp"

#include <cctype>
#include <mutex>

#include "engine/core/world.hpp"
#include "engine/util/log.hpp"

namespace heelwell::game {

using services::ConsentFacility;
using services::ConsentForm;
using services::FormError;

namespace {
const engine::Registrar<GDPRScript> kRegister("GDPRScript");
}  // namespace

// Lives as long as the component or a callback still in the facility's hands.
struct GDPRScript::Step : std::enable_shared_from_this<Step> {
  explicit Step(ConsentFacility& f) : facility(f) {}

  ConsentFacility& facility;
  mutable std::mutex mutex;
  std::shared_ptr<ConsentForm> _consentForm;

  void LoadConsentForm() {
    auto self = shared_from_this();
    facility.LoadConsentForm(
        [self](const std::shared_ptr<ConsentForm>& form, const std::optional<FormError>& error) {
          self->OnLoadConsentForm(form, error);
        });
  }

  void OnConsentInfoUpdated(const std::optional<FormError>& error) {
    if (error) {
      engine::Log::Error("consent: the information update failed: " + services::Describe(*error));
      return;
    }
    if (facility.IsConsentFormAvailable()) LoadConsentForm();
  }

  void OnLoadConsentForm(const std::shared_ptr<ConsentForm>& form,
                         const std::optional<FormError>& error) {
    if (error) {
      engine::Log::Error("consent: the form could not be loaded: " + services::Describe(*error));
      return;
    }
    {
      // Locked for the assignment alone: Show below runs after the lock is released, so a callback
      // that comes straight back into this Step does not block on its own mutex.
      std::lock_guard lock(mutex);
      _consentForm = form;
    }
    // The form is kept before this test, so consentForm can also return one that was loaded but
    // did not need showing.
    if (!form || facility.GetConsentStatus() != services::ConsentStatus::Required) return;
    auto self = shared_from_this();
    form->Show([self](const std::optional<FormError>& showError) { self->OnShowForm(showError); });
  }

  void OnShowForm(const std::optional<FormError>& error) {
    if (error) {
      engine::Log::Error("consent: the form could not be shown: " + services::Describe(*error));
      return;
    }
    // This reload closes the loop: OnLoadConsentForm tests the status again and shows the new form
    // while it is still Required.
    LoadConsentForm();
  }
};

void GDPRScript::Describe(engine::TypeInfo<GDPRScript>& t) {
  t.Field("testDeviceHashedId", &GDPRScript::testDeviceHashedId)
      .Check([](const GDPRScript& script, engine::CheckContext& ctx) {
        if (!IsHashedDeviceId(script.testDeviceHashedId))
          ctx.Error(
              "testDeviceHashedId must be a hashed device identifier of 32 hexadecimal digits");
      });
}

bool GDPRScript::IsHashedDeviceId(const std::string& text) {
  if (text.size() != 32) return false;
  // The character is taken as unsigned because isxdigit is undefined for negative values other
  // than EOF.
  for (unsigned char c : text)
    if (!std::isxdigit(c)) return false;
  return true;
}

services::ConsentRequestParameters GDPRScript::RequestParameters() const {
  services::ConsentRequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  parameters.debugSettings.geography = services::DebugGeography::Eea;
  parameters.debugSettings.testDeviceHashedIds = {testDeviceHashedId};
  return parameters;
}

void GDPRScript::Start() {
  ConsentFacility* facility = world().GetService<ConsentFacility>();
  if (!facility) {
    engine::Log::Warning("GDPRScript: no consent facility; the consent step is skipped");
    return;
  }
  step_ = std::make_shared<Step>(*facility);
  auto step = step_;
  facility->RequestConsentInfoUpdate(
      RequestParameters(),
      [step](const std::optional<FormError>& error) { step->OnConsentInfoUpdated(error); });
}

std::shared_ptr<ConsentForm> GDPRScript::consentForm() const {
  // Without a Step (before Start, or with no facility) the result is null, the same as before the
  // first form arrives.
  if (!step_) return nullptr;
  std::lock_guard lock(step_->mutex);
  return step_->_consentForm;
}

}  // namespace heelwell::game
