#pragma once
// The time the simulated services count their latencies and delays on.
//
// Four kinds:
// - real time (SteadyServiceClock): moves by itself; a worker sleeps until its next deadline;
// - manual (ManualServiceClock, free delivery): moves only when told and wakes its listeners, whose
//   workers then deliver what fell due in their own time (tests of the asynchronous behaviour);
// - lockstep (ManualServiceClock, lockstep delivery): the game's own unscaled clock, moved only by
//   the frame. Nothing is delivered between moves; a move calls every listener in the order they
//   joined, and each returns only once everything due by then has been delivered. So what is due
//   by a frame reaches the game in that frame, in a fixed order, however slow the machine is;
// - main loop (ManualServiceClock, main-loop delivery): lockstep without worker threads, for a
//   page, which has none: a move delivers what fell due itself, on the thread that moves the
//   clock, before it returns. The same order and the same frames as lockstep.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace heelwell::services {

class ServiceClock {
 public:
  virtual ~ServiceClock() = default;
  // Seconds since an arbitrary start; never goes back.
  virtual double Now() const = 0;
  // True when Now() moves by itself, so a waiter may sleep until a deadline. A clock that moves
  // only when told calls its listeners after every move instead.
  virtual bool IsRealTime() const = 0;
  // True when work may be delivered only inside a listener call (see above).
  virtual bool IsLockstep() const { return false; }
  // True when a move delivers on the moving thread and no service may start a worker thread.
  virtual bool DeliversInMove() const { return false; }
  // Called after every move of a clock that is not real time, in the order of joining (or of the
  // clock's join order, by `name`); returns an id for RemoveListener. By value, as the clocks
  // that call listeners keep them.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): as above
  virtual int AddListener(std::string /*name*/, std::function<void()> /*listener*/) { return 0; }
  virtual void RemoveListener(int /*id*/) {}
};

class SteadyServiceClock final : public ServiceClock {
 public:
  SteadyServiceClock() : start_(std::chrono::steady_clock::now()) {}
  double Now() const override;
  bool IsRealTime() const override { return true; }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Stands still until Advance or AdvanceTo; thread-safe.
class ManualServiceClock final : public ServiceClock {
 public:
  enum class Delivery { Free, Lockstep, MainLoop };
  explicit ManualServiceClock(Delivery delivery = Delivery::Free) : delivery_(delivery) {}

  double Now() const override;
  bool IsRealTime() const override { return false; }
  bool IsLockstep() const override { return delivery_ != Delivery::Free; }
  bool DeliversInMove() const override { return delivery_ == Delivery::MainLoop; }
  int AddListener(std::string name, std::function<void()> listener) override;
  void RemoveListener(int id) override;
  // The order in which a move calls its listeners, by name, whenever they joined; listeners whose
  // name is not in it follow, in the order they joined.
  void SetJoinOrder(std::vector<std::string> names);
  // The listeners' names in the order a move calls them.
  std::vector<std::string> ListenerNames() const;
  // Moves time forward (negative steps are ignored) and calls every listener.
  void Advance(double seconds);
  // Moves time to `seconds` (never back) and calls every listener.
  void AdvanceTo(double seconds);

 private:
  struct Listener {
    std::string name;
    std::function<void()> call;
  };
  void Move(const std::function<double(double)>& next);
  // Caller holds the lock.
  std::vector<const Listener*> InCallOrder() const;

  const Delivery delivery_;
  mutable std::mutex mutex_;
  double now_ = 0.0;
  int nextId_ = 1;
  std::vector<std::string> joinOrder_;
  std::map<int, Listener> listeners_;  // by id, the order of joining
};

}  // namespace heelwell::services
