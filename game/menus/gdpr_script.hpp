#pragma once
// The consent step of the splash: asks the consent facility whether this player must consent
// and, while that is so, shows its consent form, loading a fresh one after every answer.
//
// Steps (each callback arrives on the facility's worker thread):
//   Start                       information update requested (under-age tag off, debug geography
//                               European Economic Area for the one configured test device)
//   updated, form available     a form is loaded
//   form loaded                 kept as the last form; shown when the status is Required
//   form answered               a fresh form is loaded (and shown while still Required)
//   any error                   logged; the step ends
// Nothing waits for the step and nothing reads it back: the splash's tap works in every state.
// The callbacks touch only the kept form and the facility, through state shared with them, so a
// late answer after the splash scene is gone still finds what it needs.
#include <memory>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "services/consent/consent_facility.hpp"

namespace heelwell::game {

class GDPRScript : public engine::Component {
 public:
  // Configuration: the hashed identifier (32 hexadecimal digits) of the test device that the
  // debug geography applies to.
  std::string testDeviceHashedId;

  static void Describe(engine::TypeInfo<GDPRScript>& t);
  void Start() override;

  // The consent form that the facility loaded last, or null.
  std::shared_ptr<services::ConsentForm> consentForm() const;
  // The parameters the step sends with its information update.
  services::ConsentRequestParameters RequestParameters() const;
  static bool IsHashedDeviceId(const std::string& text);

  struct Step;

 private:
  std::shared_ptr<Step> step_;
};

}  // namespace heelwell::game
