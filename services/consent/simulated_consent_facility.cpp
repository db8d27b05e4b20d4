/*
 * Simulates a consent service in-process, with one mutex-guarded core holding the status, the form
 * on show and a delayed worker. Update and load requests are posted to that worker, which changes
 * or reads the core under the mutex and then calls back with it released. A loaded form holds the
 * core only weakly. Showing it records its id and callback, which turns the overlay on until an
 * answer clears them. An update has to complete before a form can be loaded. Status and consent
 * are saved after updates and acceptances and read back at construction.
 */
#include "services/consent/simulated_consent_facility.hpp"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/util/log.hpp"
#include "services/timing/timed_worker.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

namespace {

// Unscoped, so the values convert straight to the int code of FormError.
enum ErrorCode {
  kNotUpdated = 1,
  kNoFormAvailable = 2,
  kAnotherFormShown = 3,
  kFormAlreadyShown = 4,
  kFacilityGone = 5,
};

// Inverse of ConsentStatusName, whose text is what the state file stores: renaming a status there
// makes files saved under the old name count as unreadable.
std::optional<ConsentStatus> ParseStatus(std::string_view text) {
  for (ConsentStatus status : {ConsentStatus::Unknown, ConsentStatus::NotRequired,
                               ConsentStatus::Required, ConsentStatus::Obtained}) {
    if (text == ConsentStatusName(status)) return status;
  }
  return std::nullopt;
}

class SimulatedConsentForm;

}  // namespace

struct SimulatedConsentFacility::Core {
  explicit Core(Config c) : config(std::move(c)) {}

  // Declared before the worker, which is built from its clock. Being const, it is read without the
  // mutex.
  const Config config;
  mutable std::mutex mutex;
  ConsentStatus status = ConsentStatus::Unknown;
  // Kept apart from the status, which an update outside the EEA overwrites with NotRequired, so
  // that earlier consent survives a change of region.
  bool consentObtained = false;
  bool updated = false;
  bool formAvailable = false;
  uint64_t nextFormId = 1;
  uint64_t shownFormId = 0;  // 0: no form shown
  ConsentErrorCallback onDismissed;
  TimedWorker worker{"consent", config.clock};

  // The worker counts in seconds: a latency of 30 ms is posted as 0.03.
  void Post(std::function<void()> closure) {
    worker.Post(std::chrono::duration<double>(config.latency).count(), std::move(closure));
  }

  // Takes no lock, as it runs in the facility's constructor before any other thread can reach the
  // core.
  void Load() {
    if (config.stateFile.empty()) return;
    std::error_code error;
    if (!std::filesystem::exists(config.stateFile, error)) return;
    std::ifstream in(config.stateFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed text gives a discarded value that is not an object, so it
    // ends in MoveAside like a missing or mistyped field.
    nlohmann::json state = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    std::optional<ConsentStatus> saved;
    if (state.is_object() && state.contains("status") && state["status"].is_string() &&
        state.contains("consentObtained") && state["consentObtained"].is_boolean()) {
      saved = ParseStatus(state["status"].get<std::string>());
    }
    if (!in || !saved) {
      MoveAside();
      return;
    }
    status = *saved;
    consentObtained = state["consentObtained"].get<bool>();
  }

  void MoveAside() {
    std::filesystem::path aside = config.stateFile;
    aside += ".unreadable";
    std::error_code error;
    std::filesystem::rename(config.stateFile, aside, error);
    Log::Error(Str("consent: ", config.stateFile.string(), " is unreadable; ",
                   error ? "it could not be moved aside: " + error.message()
                         : "moved aside to " + aside.string(),
                   "; consent status starts unknown"));
  }

  // Caller holds the mutex. Writes a new file and renames it over the old one, so a crash leaves
  // either the old state or the new one.
  void SaveLocked() const {
    if (config.stateFile.empty()) return;
    nlohmann::json state = {{"consentObtained", consentObtained},
                            {"status", ConsentStatusName(status)}};
    std::filesystem::path temp = config.stateFile;
    temp += ".tmp";
    std::error_code error;
    // A failure here is not reported by itself; opening the temporary file then fails and is
    // logged below.
    std::filesystem::create_directories(config.stateFile.parent_path(), error);
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << state.dump() << '\n';
      out.flush();
      if (!out) {
        Log::Error(Str("consent: cannot write ", temp.string()));
        return;
      }
    }
    std::filesystem::rename(temp, config.stateFile, error);
    if (error)
      Log::Error(Str("consent: cannot replace ", config.stateFile.string(), ": ", error.message()));
  }

  ConsentRegion RegionFor(const ConsentRequestParameters& parameters) const {
    const ConsentDebugSettings& debug = parameters.debugSettings;
    const auto& ids = debug.testDeviceHashedIds;
    // An empty device id matches nothing, even if the request lists an empty id.
    bool testDevice = !config.deviceHashedId.empty() &&
                      std::find(ids.begin(), ids.end(), config.deviceHashedId) != ids.end();
    if (testDevice && debug.geography == DebugGeography::Eea) return ConsentRegion::Eea;
    if (testDevice && debug.geography == DebugGeography::NotEea) return ConsentRegion::Other;
    return config.region;
  }

  // Clearing the shown id first makes a second press return early, so each showing is answered
  // once. The callback is taken out under the mutex but posted after it is released.
  void Answer(bool accepted) {
    ConsentErrorCallback callback;
    {
      std::lock_guard lock(mutex);
      if (shownFormId == 0) return;
      shownFormId = 0;
      if (accepted) {
        consentObtained = true;
        status = ConsentStatus::Obtained;
        SaveLocked();
      }
      callback = std::move(onDismissed);
      onDismissed = nullptr;
    }
    Log::Info(accepted ? "consent: the player consented" : "consent: the player did not consent");
    if (callback) Post([callback] { callback(std::nullopt); });
  }
};

namespace {

class SimulatedConsentForm final : public ConsentForm {
 public:
  SimulatedConsentForm(std::weak_ptr<SimulatedConsentFacility::Core> core, uint64_t id)
      : core_(std::move(core)), id_(id) {}

  // Only a successful showing marks the form as used: one turned away because another form is up
  // can be shown later. The callback is moved only in that branch, so it is still there to receive
  // an error.
  void Show(ConsentErrorCallback onDismissed) override {
    auto core = core_.lock();
    if (!core) {
      // With the core gone there is no worker to post to, so this error arrives on the caller's
      // thread, before Show returns.
      if (onDismissed) onDismissed(FormError{kFacilityGone, "the consent facility is gone"});
      return;
    }
    std::optional<FormError> error;
    {
      std::lock_guard lock(core->mutex);
      if (shown_) {
        error = FormError{kFormAlreadyShown, "this consent form was already shown"};
      } else if (core->shownFormId != 0) {
        error = FormError{kAnotherFormShown, "a consent form is already shown"};
      } else {
        shown_ = true;
        core->shownFormId = id_;
        core->onDismissed = std::move(onDismissed);
        return;
      }
    }
    if (onDismissed) core->Post([onDismissed, error] { onDismissed(error); });
  }

 private:
  std::weak_ptr<SimulatedConsentFacility::Core> core_;
  const uint64_t id_;
  bool shown_ = false;  // guarded by the core's mutex
};

}  // namespace

std::optional<ConsentRegion> ParseConsentRegion(std::string_view text) {
  if (text == "eea") return ConsentRegion::Eea;
  if (text == "other") return ConsentRegion::Other;
  return std::nullopt;
}

SimulatedConsentFacility::SimulatedConsentFacility(Config config)
    : core_(std::make_shared<Core>(std::move(config))) {
  core_->Load();
}

SimulatedConsentFacility::~SimulatedConsentFacility() {
  // Queued closures hold a bare pointer to the core, so the worker must stop before the core is
  // released.
  core_->worker.Stop();
}

void SimulatedConsentFacility::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                                        ConsentErrorCallback onUpdated) {
  Core* core = core_.get();
  // Capturing a shared pointer here would make the core own, through its worker's queue, a
  // reference to itself.
  core->Post([core, parameters, onUpdated = std::move(onUpdated)] {
    {
      std::lock_guard lock(core->mutex);
      ConsentRegion region = core->RegionFor(parameters);
      if (region == ConsentRegion::Other) {
        core->status = ConsentStatus::NotRequired;
      } else {
        // Worked out from the stored consent, not the previous status: Obtained in the EEA, then
        // NotRequired elsewhere, becomes Obtained again on return.
        core->status = core->consentObtained ? ConsentStatus::Obtained : ConsentStatus::Required;
      }
      core->formAvailable = !parameters.tagForUnderAgeOfConsent;
      core->updated = true;
      core->SaveLocked();
    }
    // Called with the mutex released, because the callback may call the facility and the mutex is
    // not recursive.
    if (onUpdated) onUpdated(std::nullopt);
  });
}

bool SimulatedConsentFacility::IsConsentFormAvailable() const {
  std::lock_guard lock(core_->mutex);
  return core_->updated && core_->formAvailable;
}

ConsentStatus SimulatedConsentFacility::GetConsentStatus() const {
  std::lock_guard lock(core_->mutex);
  return core_->status;
}

void SimulatedConsentFacility::LoadConsentForm(LoadCallback onLoaded) {
  Core* core = core_.get();
  std::weak_ptr<Core> weak = core_;
  // The checks run when the answer is due, not when asked, so a load requested right after an
  // update sees that update's result.
  core->Post([core, weak, onLoaded = std::move(onLoaded)] {
    std::shared_ptr<ConsentForm> form;
    std::optional<FormError> error;
    {
      std::lock_guard lock(core->mutex);
      if (!core->updated) {
        error = FormError{kNotUpdated, "the consent information was not updated"};
      } else if (!core->formAvailable) {
        error = FormError{kNoFormAvailable, "no consent form is available"};
      } else {
        form = std::make_shared<SimulatedConsentForm>(weak, core->nextFormId++);
      }
    }
    if (onLoaded) onLoaded(std::move(form), std::move(error));
  });
}

ConsentOverlay SimulatedConsentFacility::Overlay() const {
  std::lock_guard lock(core_->mutex);
  ConsentOverlay overlay;
  // The overlay disappears as soon as the player answers, before the dismissal callback has run.
  if (core_->shownFormId == 0) return overlay;
  overlay.visible = true;
  overlay.title = "Your privacy";
  overlay.message =
      "Heelwell and its advertising partners use data from this device to choose the ads you see. "
      "Do you agree?";
  overlay.acceptLabel = "Consent";
  overlay.declineLabel = "Do not consent";
  return overlay;
}

void SimulatedConsentFacility::Accept() {
  core_->Answer(true);
}

void SimulatedConsentFacility::Decline() {
  core_->Answer(false);
}

}  // namespace heelwell::services
