/*
 * Keeps delayed calls and suspended coroutines in two lists and advances both once per RunDue,
 * calls first. Cancelling sets a flag, and entries leave the lists only at the end of their pass
 * or in Clear, so game code may start or stop work from inside a callback without shifting the
 * indices being walked. The scheduler owns each coroutine frame it is given and destroys it
 * exactly once, emptying the handle afterwards.
 */
#include "engine/core/scheduler.hpp"

#include <algorithm>

#include "engine/core/reflection.hpp"
#include "engine/core/world.hpp"

namespace heelwell::engine {

Scheduler::~Scheduler() {
  Clear();
}

void Scheduler::Clear() {
  invocations_.clear();
  for (auto& r : sequences_)
    if (r->handle) r->handle.destroy();
  sequences_.clear();
}

// Even a zero delay does not call the method here: the entry waits for a RunDue pass that starts
// after it was added. Only the address of `method` is kept, so the descriptor must outlive the
// entry.
void Scheduler::Invoke(Component& target, const MethodDesc& method, float delay) {
  invocations_.push_back({Ref<Component>(&target), &method, world_.time().time + delay, 0, false});
}

void Scheduler::InvokeRepeating(Component& target, const MethodDesc& method, float delay,
                                float rate) {
  if (rate <= 0) {
    Log::Warning(Str("InvokeRepeating of ", method.name, " with interval ", rate,
                     " s: runs once, without repetition"));
    Invoke(target, method, delay);
    return;
  }
  invocations_.push_back(
      {Ref<Component>(&target), &method, world_.time().time + delay, rate, true});
}

void Scheduler::CancelInvoke(const Component& target) {
  for (auto& i : invocations_)
    if (i.target.Get() == &target) i.cancelled = true;
}

void Scheduler::CancelInvoke(const Component& target, const std::string& method) {
  for (auto& i : invocations_)
    if (i.target.Get() == &target && i.method->name == method) i.cancelled = true;
}

bool Scheduler::IsInvoking(const Component& target, const std::string& method) const {
  return std::any_of(invocations_.begin(), invocations_.end(), [&](const Invocation& i) {
    return !i.cancelled && i.target.Get() == &target && i.method->name == method;
  });
}

bool Scheduler::IsInvoking(const Component& target) const {
  return std::any_of(invocations_.begin(), invocations_.end(), [&](const Invocation& i) {
    return !i.cancelled && i.target.Get() == &target;
  });
}

uint64_t Scheduler::Start(Component& owner, Sequence sequence) {
  Sequence::Handle h = sequence.Release();
  // An empty sequence has nothing to run; 0 is free to mean "not running" because ids count from
  // 1.
  if (!h) return 0;
  if (!owner.gameObject().activeInHierarchy()) {
    Log::Warning(Str("a sequence of ", owner.type().name, " on '", owner.gameObject().name(),
                     "' was not started: the object is inactive"));
    h.destroy();
    return 0;
  }
  // Set before the first Resume: the body has not run yet, since the coroutine starts suspended.
  h.promise().world = &world_;
  auto running = std::make_unique<Running>(Running{nextId_++, Ref<Component>(&owner), h});
  Running& r = *running;
  sequences_.push_back(std::move(running));
  if (!Resume(r)) {
    if (r.handle) r.handle.destroy();
    r.handle = {};
    r.cancelled = true;
    return 0;
  }
  return r.id;
}

// A sequence may stop itself or be stopped by something it calls. Its frame is then still
// executing and must not be destroyed, so only the flag is set; Resume returns false and the frame
// is destroyed after control has left it.
void Scheduler::StopSequence(uint64_t id) {
  for (auto& r : sequences_) {
    if (r->id != id || r->cancelled) continue;
    r->cancelled = true;
    if (!r->resuming && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  }
}

void Scheduler::StopSequencesOf(const Component& owner) {
  for (auto& r : sequences_) {
    if (r->cancelled || r->owner.Get() != &owner) continue;
    r->cancelled = true;
    if (!r->resuming && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  }
}

size_t Scheduler::RunningSequences() const {
  return static_cast<size_t>(std::count_if(sequences_.begin(), sequences_.end(),
                                           [](const auto& r) { return !r->cancelled; }));
}

bool Scheduler::Resume(Running& r) {
  r.resuming = true;
  r.handle.resume();
  r.resuming = false;
  // The promise is still readable after the body ends, because the final suspend keeps the frame
  // alive until destroy().
  Sequence::promise_type& p = r.handle.promise();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& e) {
      world_.ReportException(r.owner.Get(), "sequence", e.what());
    } catch (...) {
      world_.ReportException(r.owner.Get(), "sequence", "unknown exception");
    }
    return false;
  }
  return !r.handle.done() && !r.cancelled;
}

bool Scheduler::IsDue(const Sequence::promise_type& p) const {
  const Time& t = world_.time();
  // A wait begun in frame 10 is first considered in frame 11, even if its time has already come.
  if (t.frameCount <= p.suspendedInFrame) return false;
  switch (p.kind) {
    case WaitKind::GameTime:
      return t.time >= p.until;
    case WaitKind::RealTime:
      return t.unscaledTime >= p.until;
    case WaitKind::Condition:
      return !p.condition || p.condition();
    case WaitKind::None:
      return true;
  }
  return true;
}

void Scheduler::RunDue() {
  const double now = world_.time().time;
  // Calls added by a callback lie beyond this count and wait for the next pass.
  const size_t invokeCount = invocations_.size();
  for (size_t i = 0; i < invokeCount; ++i) {
    Invocation& inv = invocations_[i];
    if (inv.cancelled) continue;
    Component* target = inv.target.Get();
    if (!target) {
      inv.cancelled = true;
      continue;
    }
    if (now < inv.due) continue;
    // Copied out, and `inv` updated before the call, because a callback that adds an invocation
    // may reallocate the vector and leave `inv` dangling. With due 1.0 and rate 0.5, a run at 1.02
    // sets the next to 1.5, not 1.52. After a long frame it still runs once per pass, catching up
    // over later frames.
    const MethodDesc* method = inv.method;
    if (inv.repeating)
      inv.due += inv.rate;
    else
      inv.cancelled = true;
    world_.Guard(target, method->name.c_str(), [&] { method->call(*target, Arg{}); });
  }
  std::erase_if(invocations_, [](const Invocation& i) { return i.cancelled; });

  const size_t sequenceCount = sequences_.size();
  for (size_t i = 0; i < sequenceCount; ++i) {
    Running& r = *sequences_[i];
    if (r.cancelled) continue;
    if (!r.owner) {  // the owner was destroyed
      r.cancelled = true;
      continue;
    }
    if (!IsDue(r.handle.promise())) continue;
    if (!Resume(r)) r.cancelled = true;
  }
  // Frames still held here belong to sequences that finished, failed, lost their owner or were
  // stopped during their own resume.
  for (auto& r : sequences_)
    if (r->cancelled && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  std::erase_if(sequences_, [](const auto& r) { return r->cancelled; });
}

}  // namespace heelwell::engine
