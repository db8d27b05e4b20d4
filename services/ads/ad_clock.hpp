#pragma once
// Time source of the simulated ad network: real time in the game, advanced by hand in tests.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

namespace heelwell::services {

class AdClock {
 public:
  virtual ~AdClock() = default;
  // Seconds since an arbitrary start; never goes back.
  virtual double Now() const = 0;
  // True when Now() moves by itself, so a waiter may sleep until a deadline. A clock that moves
  // only when told calls its listeners after every move instead.
  virtual bool IsRealTime() const = 0;
  // Called after every move of a clock that is not real time; returns an id for RemoveListener.
  virtual int AddListener(std::function<void()> /*listener*/) { return 0; }
  virtual void RemoveListener(int /*id*/) {}
};

class SteadyAdClock final : public AdClock {
 public:
  SteadyAdClock() : start_(std::chrono::steady_clock::now()) {}
  double Now() const override;
  bool IsRealTime() const override { return true; }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Stands still until Advance; thread-safe.
class ManualAdClock final : public AdClock {
 public:
  double Now() const override;
  bool IsRealTime() const override { return false; }
  int AddListener(std::function<void()> listener) override;
  void RemoveListener(int id) override;
  // Moves time forward (negative steps are ignored) and wakes every listener.
  void Advance(double seconds);

 private:
  mutable std::mutex mutex_;
  double now_ = 0.0;
  int nextId_ = 1;
  std::map<int, std::function<void()>> listeners_;
};

}  // namespace heelwell::services
