/*
 * Collects closures under a mutex and runs them in batches, logging an exception so that the
 * remaining closures still run.
 */
#include "engine/core/main_thread_queue.hpp"

#include <exception>

#include "engine/util/log.hpp"

namespace heelwell::engine {

void MainThreadQueue::Post(std::function<void()> closure) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(closure));
}

void MainThreadQueue::RunAll() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the batch out lets closures run without the lock; one that calls Post would otherwise
    // deadlock.
    batch.swap(pending_);
  }
  for (auto& closure : batch) {
    try {
      closure();
    } catch (const std::exception& e) {
      Log::Error(Str("exception in a main-thread callback: ", e.what()));
    } catch (...) {
      Log::Error("unknown exception in a main-thread callback");
    }
  }
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace heelwell::engine
