/*
 * Turns consent statuses and form errors into text for logs and storage.
 */
#include "services/consent/consent_facility.hpp"

#include "engine/util/log.hpp"

namespace heelwell::services {

// The simulated facility writes these names to its state file and parses them back, so renaming
// one makes older files unreadable.
const char* ConsentStatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "Unknown";
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::Obtained:
      return "Obtained";
  }
  return "Unknown";
}

std::string Describe(const FormError& error) {
  return engine::Str("consent error ", error.code, ": ", error.message);
}

}  // namespace heelwell::services
