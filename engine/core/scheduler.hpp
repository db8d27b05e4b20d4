#pragma once
// Invocation by name (after a delay, repeatedly) and running timed sequences, in game time.
//
// An invocation lives as long as its component (it goes on while the object is inactive); a
// sequence stops when its owner's object is deactivated or destroyed. Repeating invocations
// carry the remainder, so they do not drift.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/sequence.hpp"

namespace heelwell::engine {

class Component;
struct MethodDesc;
class World;

class Scheduler {
 public:
  explicit Scheduler(World& world) : world_(world) {}
  ~Scheduler();

  void Invoke(Component& target, const MethodDesc& method, float delay);
  void InvokeRepeating(Component& target, const MethodDesc& method, float delay, float rate);
  void CancelInvoke(const Component& target);
  void CancelInvoke(const Component& target, const std::string& method);
  bool IsInvoking(const Component& target, const std::string& method) const;
  bool IsInvoking(const Component& target) const;

  // Runs the body at once up to its first wait; returns an id for StopSequence (0 if finished).
  uint64_t Start(Component& owner, Sequence sequence);
  void StopSequence(uint64_t id);
  void StopSequencesOf(const Component& owner);
  size_t RunningSequences() const;

  // The timers step of a frame: due invocations, then due sequences.
  void RunDue();
  void Clear();

 private:
  struct Invocation {
    Ref<Component> target;
    const MethodDesc* method;
    double due;
    float rate;
    bool repeating;
    bool cancelled = false;
  };
  struct Running {
    uint64_t id;
    Ref<Component> owner;
    Sequence::Handle handle;
    bool cancelled = false;
    bool resuming = false;
  };
  // Resumes once; returns false when the sequence is finished (or failed) and must go.
  bool Resume(Running& r);
  bool IsDue(const Sequence::promise_type& p) const;

  World& world_;
  std::vector<Invocation> invocations_;
  std::vector<std::unique_ptr<Running>> sequences_;
  uint64_t nextId_ = 1;
};

}  // namespace heelwell::engine
