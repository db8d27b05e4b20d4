#pragma once
// Finger plans: how one finger completes a procedure, in the few actions a player with only a
// pointer has. Each procedure fills its plan from its own state, every frame it is asked, beside
// its own fields; whoever plays the game by the finger (the autoplay) reads plans through
// FingerPlanSource alone and knows no procedure by name.
//
//   Tap    press `press` once and let go (an object that opens with a tap)
//   Rub    put the finger down anywhere nothing can be picked up there and move it back and
//          forth until the plan is `done` (a cutter that advances while the finger moves)
//   Carry  press the tool at `press` and hold it; bring its `contact` point onto the nearest
//          target that is left, then the next, until none is left or the tool lets go of the
//          finger (a draggable tool and the procedure that rides on it). In tap mode: tap the
//          tool, tap the target, tap once more and wait while it runs; then the next target
//
// A Carry plan is begun by the tool (its Dragger: the press area, the contact point and the tag
// that point looks for) and narrowed by every CarryRule on the tool's object: the procedure's own
// list of what is left, and whether the tool may be taken up now. Without a rule it is the plain
// Carry: onto any object outside the tool with that tag and an enabled collider.
#include <span>
#include <string_view>

#include "engine/core/game_object.hpp"
#include "engine/physics2d/collider2d.hpp"

namespace heelwell::game {

enum class FingerAction { None, Tap, Rub, Carry };

struct FingerPlan {
  FingerAction action = FingerAction::None;
  // Tap: the collider to press. Carry: the tool's press area; null while it may not be taken up.
  engine::Collider2D* press = nullptr;
  // Rub: the work is finished; the finger lets go.
  bool done = false;

  // ---- Carry
  engine::GameObject* tool = nullptr;
  bool held = false;                            // the tool follows the finger now
  const engine::GameObject* contact = nullptr;  // the part that must touch; null: nothing to reach
  bool touching = false;                        // the contact point touches a target now
  std::string_view targetTag;                   // a target bears this tag and an enabled collider
  // The procedure's own list of what is left, when it keeps one (a target already reached may
  // keep its tag and collider); otherwise every tagged object outside the tool is a target.
  bool targetsListed = false;
  std::span<const engine::Ref<engine::GameObject>> targetsLeft;
  // Tap mode: the tool is taken up (it waits for a target, or works); it works on its own until
  // its target is done.
  bool taken = false;
  bool running = false;

  // Narrowing by a procedure: the first list given is the one kept.
  void ListTargets(std::span<const engine::Ref<engine::GameObject>> left) {
    if (targetsListed) return;
    targetsListed = true;
    targetsLeft = left;
  }
};

// A component that a finger completes on its own terms: a tappable object, a cutter, a tool.
class FingerPlanSource {
 public:
  virtual FingerPlan PlanFinger() const = 0;

 protected:
  ~FingerPlanSource() = default;
};

// A procedure that rides on a draggable tool: narrows the tool's Carry plan from its own state.
// Asked whether it is enabled or not (its list stays the truth of what is left).
class CarryRule {
 public:
  virtual void NarrowCarry(FingerPlan& plan) const = 0;

 protected:
  ~CarryRule() = default;
};

}  // namespace heelwell::game
