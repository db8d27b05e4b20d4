/*
 * Supplies the time that services read: one clock follows steady_clock, the other changes only in
 * Move, which Advance and AdvanceTo give their own rule for the next time. Move sets the time and
 * copies the listeners' closures under one lock, then runs them in call order on the calling
 * thread.
 */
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

int ManualServiceClock::AddListener(std::string name, std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  const int id = nextId_++;
  listeners_.emplace(id, Listener{std::move(name), std::move(listener)});
  return id;
}

void ManualServiceClock::SetJoinOrder(std::vector<std::string> names) {
  std::lock_guard lock(mutex_);
  joinOrder_ = std::move(names);
}

std::vector<std::string> ManualServiceClock::ListenerNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const Listener* listener : InCallOrder()) names.push_back(listener->name);
  return names;
}

// The pointers lead into listeners_, so they hold only while the caller keeps the lock.
std::vector<const ManualServiceClock::Listener*> ManualServiceClock::InCallOrder() const {
  std::vector<const Listener*> order;
  for (const auto& [id, listener] : listeners_) order.push_back(&listener);
  // A name missing from joinOrder_ ranks past its end. With the order {b, a} and listeners joined
  // as x, a, b, the calls go b, a, x.
  auto rank = [this](const Listener* l) {
    return std::find(joinOrder_.begin(), joinOrder_.end(), l->name) - joinOrder_.begin();
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](const Listener* a, const Listener* b) { return rank(a) < rank(b); });
  return order;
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
    // Copies stay valid if a listener is removed meanwhile, but one removed after this point is
    // still called in this move.
    for (const Listener* listener : InCallOrder()) toWake.push_back(listener->call);
  }
  // Outside the lock: a listener takes its own locks and may read Now().
  for (const auto& listener : toWake) listener();
}

}  // namespace heelwell::services
