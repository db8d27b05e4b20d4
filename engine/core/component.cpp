/*
 * Passes a component's requests on to its world, and timed calls and sequences to the world's
 * scheduler. Methods are found by name in the type's description. All of it needs gameObject_ or
 * type_, which GameObject::Attach sets after construction, so a component's constructor must not
 * call these.
 */
#include "engine/core/component.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"

namespace heelwell::engine {

Transform& Component::transform() const {
  return gameObject_->transform();
}
World& Component::world() const {
  return gameObject_->world();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the world is told, so that isActiveAndEnabled already gives the new state there.
  enabled_ = enabled;
  world().OnEnabledChanged(*this);
}

void Component::Invoke(const std::string& method, float delay) {
  // Looked up now, not when the delay ends, so a wrong name is logged at the call that made it.
  const MethodDesc* m = type_->FindMethod(method);
  if (!m) {
    Log::Error(Str("Invoke: ", type_->name, " on '", gameObject_->name(), "' has no method '",
                   method, "'"));
    return;
  }
  world().scheduler().Invoke(*this, *m, delay);
}

void Component::InvokeRepeating(const std::string& method, float delay, float rate) {
  const MethodDesc* m = type_->FindMethod(method);
  if (!m) {
    Log::Error(Str("InvokeRepeating: ", type_->name, " on '", gameObject_->name(),
                   "' has no method '", method, "'"));
    return;
  }
  world().scheduler().InvokeRepeating(*this, *m, delay, rate);
}

void Component::CancelInvoke() {
  world().scheduler().CancelInvoke(*this);
}
void Component::CancelInvoke(const std::string& method) {
  world().scheduler().CancelInvoke(*this, method);
}
bool Component::IsInvoking(const std::string& method) const {
  return world().scheduler().IsInvoking(*this, method);
}
bool Component::IsInvoking() const {
  return world().scheduler().IsInvoking(*this);
}

bool Component::CallMethod(const std::string& method) {
  const MethodDesc* m = type_->FindMethod(method);
  if (!m) {
    Log::Error(Str(type_->name, " on '", gameObject_->name(), "' has no method '", method, "'"));
    return false;
  }
  world().Guard(this, method.c_str(), [&] { m->call(*this, Arg{}); });
  // True says that the method exists; how the guarded call went does not change it.
  return true;
}

uint64_t Component::StartSequence(Sequence sequence) {
  return world().scheduler().Start(*this, std::move(sequence));
}
void Component::StopSequence(uint64_t id) {
  world().scheduler().StopSequence(id);
}

}  // namespace heelwell::engine
