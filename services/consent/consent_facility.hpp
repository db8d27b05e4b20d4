#pragma once
// The consent facility the splash asks: does this player have to consent, and its consent form.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace heelwell::services {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* ConsentStatusName(ConsentStatus status);

// Where the facility should believe the device is, for test devices only.
enum class DebugGeography { Disabled, Eea, NotEea };

struct ConsentDebugSettings {
  DebugGeography geography = DebugGeography::Disabled;
  // Hashed identifiers (32 hexadecimal digits) of the devices the debug geography applies to.
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  // The player is under the age of consent: no consent form is offered.
  bool tagForUnderAgeOfConsent = false;
  ConsentDebugSettings debugSettings;
};

// Opaque to the game, which only logs it.
struct FormError {
  int code = 0;
  std::string message;
};
std::string Describe(const FormError& error);

using ConsentErrorCallback = std::function<void(std::optional<FormError>)>;

class ConsentForm {
 public:
  virtual ~ConsentForm() = default;
  // Shows the form over the game. The callback runs once the player has answered (with nothing)
  // or at once with an error; a form is shown once, a fresh one is loaded for the next time.
  virtual void Show(ConsentErrorCallback onDismissed) = 0;
};

// What the renderer draws over the game while a form is shown.
struct ConsentOverlay {
  bool visible = false;
  std::string title;
  std::string message;
  std::string acceptLabel;
  std::string declineLabel;
};

// Callbacks are delivered on a worker thread of the facility, as a platform consent SDK does:
// they may store a form, call the facility or log, and must not touch the scene.
class ConsentFacility {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)>;

  virtual ~ConsentFacility() = default;

  virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                        ConsentErrorCallback onUpdated) = 0;
  // Meaningful after a successful update. Any thread.
  virtual bool IsConsentFormAvailable() const = 0;
  // The last known status; before the first update of a run, the one kept from the last run.
  virtual ConsentStatus GetConsentStatus() const = 0;
  // Calls back with a form or with an error, never both.
  virtual void LoadConsentForm(LoadCallback onLoaded) = 0;

  // Any thread: what to draw now.
  virtual ConsentOverlay Overlay() const = 0;
  // Main thread, the player's answer to the shown form; ignored while none is shown. Accept
  // makes the status Obtained and keeps it; Decline leaves the status as it is.
  virtual void Accept() = 0;
  virtual void Decline() = 0;
};

}  // namespace heelwell::services
