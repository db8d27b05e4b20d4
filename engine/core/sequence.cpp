/*
 * Fills the promise when a sequence suspends, turning a relative wait into an absolute deadline on
 * the clock its kind selects.
 */
#include "engine/core/sequence.hpp"

#include "engine/core/world.hpp"

namespace heelwell::engine {

void WaitAwaiter::await_suspend(Sequence::Handle h) {
  Sequence::promise_type& p = h.promise();
  p.kind = kind;
  p.condition = std::move(condition);
  p.suspendedInFrame = p.world ? p.world->time().frameCount : 0;
  if (p.world) {
    const Time& t = p.world->time();
    p.until = (kind == WaitKind::RealTime ? t.unscaledTime : t.time) + seconds;
  }
}

}  // namespace heelwell::engine
