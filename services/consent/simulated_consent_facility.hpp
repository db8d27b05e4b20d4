#pragma once
// The consent facility of the desktop build: a simulated region, a form drawn as an overlay, and
// the player's answer kept in a file of its own in the data folder.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/consent/consent_facility.hpp"
#include "services/timing/service_clock.hpp"

namespace heelwell::services {

// eea: consent is required until obtained; other: not required.
enum class ConsentRegion { Eea, Other };
std::optional<ConsentRegion> ParseConsentRegion(std::string_view text);

// Rules, as a platform consent service has them:
// - the debug geography of the request replaces the region only when this device's hashed id is
//   among the request's test devices;
// - a request tagged under the age of consent gets no form;
// - answers take `latency` (on the configured clock) and arrive on the facility's worker thread,
//   in order;
// - the state file holds whether consent was obtained and the last status. A file that cannot be
//   read is moved aside (".unreadable"), logged, and the status starts Unknown.
class SimulatedConsentFacility final : public ConsentFacility {
 public:
  static constexpr const char* kFileName = "consent.json";

  struct Config {
    ConsentRegion region = ConsentRegion::Other;
    // Usually <data dir>/consent.json; empty keeps nothing between runs.
    std::filesystem::path stateFile;
    std::string deviceHashedId;
    std::chrono::milliseconds latency{30};
    // What the latency is counted on; real time when empty.
    std::shared_ptr<ServiceClock> clock;
  };

  explicit SimulatedConsentFacility(Config config);
  // Drops answers not yet delivered, a shown form's included, and joins the worker.
  ~SimulatedConsentFacility() override;
  SimulatedConsentFacility(const SimulatedConsentFacility&) = delete;
  SimulatedConsentFacility& operator=(const SimulatedConsentFacility&) = delete;

  void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                ConsentErrorCallback onUpdated) override;
  bool IsConsentFormAvailable() const override;
  ConsentStatus GetConsentStatus() const override;
  void LoadConsentForm(LoadCallback onLoaded) override;
  ConsentOverlay Overlay() const override;
  void Accept() override;
  void Decline() override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace heelwell::services
