#include "services/timing/service_clock.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace heelwell::services {

double SteadyServiceClock::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double ManualServiceClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

int ManualServiceClock::AddListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  const int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void ManualServiceClock::RemoveListener(int id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void ManualServiceClock::Advance(double seconds) {
  Move([seconds](double now) { return seconds > 0.0 ? now + seconds : now; });
}

void ManualServiceClock::AdvanceTo(double seconds) {
  Move([seconds](double now) { return std::max(now, seconds); });
}

void ManualServiceClock::Move(const std::function<double(double)>& next) {
  std::vector<std::function<void()>> toWake;
  {
    std::lock_guard lock(mutex_);
    now_ = next(now_);
    for (const auto& [id, listener] : listeners_) toWake.push_back(listener);
  }
  // Outside the lock: a listener takes its own locks and may read Now().
  for (const auto& listener : toWake) listener();
}

}  // namespace heelwell::services
