#include "services/timing/timed_worker.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/util/log.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

// Shared with the thread, so a worker stopped from inside its own closure can still finish.
struct TimedWorker::Core {
  struct Item {
    double due = 0;
    std::function<void()> closure;
  };

  Core(std::string n, std::shared_ptr<ServiceClock> c) : name(std::move(n)), clock(std::move(c)) {}

  const std::string name;
  const std::shared_ptr<ServiceClock> clock;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable settled;
  std::deque<Item> queue;
  bool stopping = false;
  bool running = false;  // a closure is running
  bool gateOpen = false;
  bool flushing = false;  // stopping after everything queued has run
  int listener = 0;
  std::thread thread;  // taken, under the mutex, by the first Stop
  std::thread::id threadId;

  // Caller holds the mutex: the first closure may run now.
  bool FrontDeliverable() const {
    if (queue.empty()) return false;
    if (flushing) return true;
    if (clock->IsLockstep() && !gateOpen) return false;
    return queue.front().due <= clock->Now();
  }

  void ClockMoved() {
    std::unique_lock lock(mutex);
    if (!clock->IsLockstep()) {
      wake.notify_all();
      return;
    }
    gateOpen = true;
    if (clock->DeliversInMove()) {  // no thread: the move itself delivers
      while (!stopping && FrontDeliverable()) RunFront(lock);
      gateOpen = false;
      return;
    }
    if (!FrontDeliverable()) {  // most frames: nothing due, no worker woken
      gateOpen = false;
      return;
    }
    wake.notify_all();
    settled.wait(lock, [this] { return stopping || (!running && !FrontDeliverable()); });
    gateOpen = false;
  }

  void Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (!FrontDeliverable()) {
        if (clock->IsRealTime() && !queue.empty()) {
          wake.wait_for(lock, std::chrono::duration<double>(queue.front().due - clock->Now()));
        } else {
          wake.wait(lock);  // a post, a move of the clock, or the stop
        }
        continue;
      }
      RunFront(lock);
    }
  }

  // Runs the first closure with the mutex released.
  void RunFront(std::unique_lock<std::mutex>& lock) {
    Item item = std::move(queue.front());
    queue.pop_front();
    running = true;
    lock.unlock();
    try {
      item.closure();
    } catch (const std::exception& e) {
      Log::Error(Str(name, ": a callback threw: ", e.what()));
    } catch (...) {
      Log::Error(Str(name, ": a callback threw"));
    }
    item.closure = nullptr;  // may hold the last reference to anything
    lock.lock();
    running = false;
    settled.notify_all();
  }
};

TimedWorker::TimedWorker(std::string name, std::shared_ptr<ServiceClock> clock)
    : core_(std::make_shared<Core>(
          std::move(name), clock ? std::move(clock) : std::make_shared<SteadyServiceClock>())) {
  if (!core_->clock->IsRealTime()) {
    std::weak_ptr<Core> weak = core_;
    core_->listener = core_->clock->AddListener(core_->name, [weak] {
      if (auto core = weak.lock()) core->ClockMoved();
    });
  }
  if (!core_->clock->DeliversInMove()) {
    core_->thread = std::thread([core = core_] { core->Run(); });
    core_->threadId = core_->thread.get_id();
  }
}

TimedWorker::~TimedWorker() {
  Stop();
}

void TimedWorker::Post(double delaySeconds, std::function<void()> closure) {
  const double due = core_->clock->Now() + delaySeconds;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->stopping) return;
    core_->queue.push_back({due, std::move(closure)});
  }
  core_->wake.notify_all();
}

void TimedWorker::PostAt(double dueSeconds, std::function<void()> closure) {
  {
    std::lock_guard lock(core_->mutex);
    if (core_->stopping) return;
    auto& queue = core_->queue;
    const auto later =
        std::upper_bound(queue.begin(), queue.end(), dueSeconds,
                         [](double due, const Core::Item& item) { return due < item.due; });
    queue.insert(later, {dueSeconds, std::move(closure)});
  }
  core_->wake.notify_all();
}

void TimedWorker::Stop(Pending pending) {
  std::deque<Core::Item> dropped;  // let go of outside the lock: a closure may own anything
  int listener = 0;
  std::thread thread;
  const bool onOwnThread = core_->threadId == std::this_thread::get_id();
  {
    std::unique_lock lock(core_->mutex);
    if (pending == Pending::kRun && core_->clock->DeliversInMove()) {
      // No thread: what is queued runs here, unless this is a closure of its own stopping it.
      core_->flushing = true;
      while (!core_->running && !core_->queue.empty()) core_->RunFront(lock);
    } else if (pending == Pending::kRun && !onOwnThread) {
      core_->flushing = true;
      core_->wake.notify_all();
      core_->settled.wait(
          lock, [this] { return core_->stopping || (core_->queue.empty() && !core_->running); });
    }
    core_->stopping = true;
    dropped.swap(core_->queue);
    std::swap(listener, core_->listener);
    thread.swap(core_->thread);
    if (!thread.joinable() && core_->threadId != std::thread::id{} && !onOwnThread) {
      // A closure stopped its own worker: wait for it to return before the owner goes.
      core_->settled.wait(lock, [this] { return !core_->running; });
    }
  }
  if (listener != 0) core_->clock->RemoveListener(listener);
  core_->wake.notify_all();
  core_->settled.notify_all();
  if (!thread.joinable()) return;
  if (onOwnThread) {
    thread.detach();  // it ends on its own once the closure returns
  } else {
    thread.join();
  }
}

}  // namespace heelwell::services
