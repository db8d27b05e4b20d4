#pragma once
// One worker thread running closures in the order they were posted, each no earlier than its due
// time on a service clock. On a lockstep clock closures run only while the clock moves, and the
// move returns once every closure due by then has run (see service_clock.hpp). On a main-loop
// clock there is no thread at all: the move runs the closures due itself.
#include <functional>
#include <memory>
#include <string>

#include "services/timing/service_clock.hpp"

namespace heelwell::services {

class TimedWorker {
 public:
  // `name` prefixes the log line of a closure that throws. `clock` defaults to real time.
  explicit TimedWorker(std::string name, std::shared_ptr<ServiceClock> clock = nullptr);
  // Stop().
  ~TimedWorker();
  TimedWorker(const TimedWorker&) = delete;
  TimedWorker& operator=(const TimedWorker&) = delete;

  // Thread-safe. Due `delaySeconds` from now; a later post never overtakes an earlier one.
  void Post(double delaySeconds, std::function<void()> closure);
  // Thread-safe. Due at `dueSeconds` on the clock: runs after what is queued due as early or
  // earlier and before what is due later, so a worker posted to only this way runs its closures
  // by due time, those due together in the order posted (the ad network's answers).
  void PostAt(double dueSeconds, std::function<void()> closure);
  // Drops what has not run yet (or, with kRunPending, runs it first, due or not) and waits for a
  // closure that is running, unless called from inside one (the worker then ends on its own when
  // it returns). Safe to call twice.
  enum class Pending { kDrop, kRun };
  void Stop(Pending pending = Pending::kDrop);

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace heelwell::services
