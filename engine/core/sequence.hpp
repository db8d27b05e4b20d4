#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence GameManager::CompleteSequence() {
//     co_await Wait(2.0f);            // game time
//     co_await WaitRealtime(3.0f);    // real time, goes on while the time scale is 0
//     co_await NextFrame();
//     co_await WaitUntil([&] { return done; });
//   }
//   StartSequence(CompleteSequence());
//
// Frames of a sequence (the scheduler resumes due sequences in the timers step of each frame):
//   StartSequence      runs the body at once, up to its first co_await
//   Wait(s)            resumes in the first later frame whose game clock has reached start + s;
//                      Wait(0) therefore resumes in the next frame, never at once
//   owner deactivated  the sequence is stopped (its frame destroyed); so is its owner's destruction
#include <cstdint>
#include <exception>
#include <functional>

#include "engine/util/coroutine.hpp"

namespace heelwell::engine {

class World;

enum class WaitKind { None, GameTime, RealTime, Condition };

class Sequence {
 public:
  struct promise_type {
    World* world = nullptr;
    WaitKind kind = WaitKind::None;
    double until = 0;
    uint64_t suspendedInFrame = 0;
    std::function<bool()> condition;
    std::exception_ptr error;

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = o.handle_;
      o.handle_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  ~Sequence() {
    if (handle_) handle_.destroy();
  }
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

// Awaitable for one kind of wait; fills the promise so the scheduler knows when to resume.
struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h);
  void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(float seconds) {
  return {WaitKind::GameTime, seconds, {}};
}
inline WaitAwaiter WaitRealtime(float seconds) {
  return {WaitKind::RealTime, seconds, {}};
}
inline WaitAwaiter NextFrame() {
  return {WaitKind::GameTime, 0.0, {}};
}
inline WaitAwaiter WaitUntil(std::function<bool()> condition) {
  return {WaitKind::Condition, 0.0, std::move(condition)};
}

}  // namespace heelwell::engine
