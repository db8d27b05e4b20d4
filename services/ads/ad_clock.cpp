/*
 * Implements a clock that follows the steady system clock and one that moves only through Advance,
 * which then wakes its listeners.
 */
#include "services/ads/ad_clock.hpp"

#include <utility>
#include <vector>

namespace heelwell::services {

double SteadyAdClock::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double ManualAdClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

int ManualAdClock::AddListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  const int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void ManualAdClock::RemoveListener(int id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void ManualAdClock::Advance(double seconds) {
  std::vector<std::function<void()>> toWake;
  {
    std::lock_guard lock(mutex_);
    // A step of 0 or less leaves the time as it was, yet the listeners are still woken.
    if (seconds > 0.0) now_ += seconds;
    // Copied under the lock, so a removal during the calls does not affect this round.
    for (const auto& [id, listener] : listeners_) toWake.push_back(listener);
  }
  // Outside the lock: a listener takes its own locks and may read Now().
  for (const auto& listener : toWake) listener();
}

}  // namespace heelwell::services
