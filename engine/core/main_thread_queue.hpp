#pragma once
// Closures posted by services from any thread; the world runs them at the start of the next frame.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace heelwell::engine {

class MainThreadQueue {
 public:
  MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

  // Thread-safe. Closures run in the order they were posted.
  void Post(std::function<void()> closure);
  // Main thread only: runs everything posted before the call; closures posted meanwhile wait.
  void RunAll();
  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }
  size_t Pending() const;

 private:
  std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace heelwell::engine
