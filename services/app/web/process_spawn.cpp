// The page starts no programs: addresses open in a new tab (its app service's opener).
#include "services/app/process_spawn.hpp"

#include "engine/util/log.hpp"

namespace heelwell::services {

pid_t SpawnProgram(const std::string& program, const std::string& /*argument*/) {
  engine::Log::Error(engine::Str("app: the page cannot start ", program));
  return -1;
}

bool ReapIfFinished(pid_t /*child*/, int* exitCode) {
  if (exitCode) *exitCode = 0;
  return true;
}

bool DisplayAvailable() {
  return false;
}

}  // namespace heelwell::services
