#pragma once
// The autoplay's hand at a level's tasks: reads the finger plans of what is on screen and plays
// one at a time, a frame at a time, in window pixels, as a player's finger would.
//
// Each frame (Act) the hand goes on with what it does, or, idle, begins the first of:
//   a Tap plan     press where a press reaches its collider; let go the next frame
//   a Rub plan     finger down on a free spot, then back and forth, a new place every frame,
//                  until the plan is done (or half a minute has gone)
//   a Carry plan   the current task's tool first, else the first tool that may be taken up and
//                  has a target left: press it, then every frame move its contact point a step
//                  towards the nearest target left (keeping to one target while it is left);
//                  let go when the tool no longer follows the finger, or nothing was left to
//                  reach for a while
// After letting go the hand rests two frames, so the game sees the release.
//
// In tap mode (the player's setting, read from the store) the finger never moves while it is
// down, and every press lasts one frame:
//   a Rub plan     taps on a free spot until the plan is done
//   a Carry plan   a tap on the tool; then for each target left, nearest first: a tap on it (the
//                  tool is brought there), after a few frames one more tap on a free spot (the
//                  tool works on its own), and a wait while it runs; it lets go when the tool is
//                  no longer taken, or nothing was left to reach for a while
#include <optional>

#include "app/autoplay/scene_view.hpp"
#include "engine/core/math.hpp"

namespace heelwell::game {
class GameManager;
}

namespace heelwell::app::autoplay {

// The level's current task (whose tool the hand takes first), or null between tasks.
engine::GameObject* CurrentTask(const game::GameManager& gm);

class TaskHand {
 public:
  // The finger is the caller's: the hand moves it, the caller hands it to the game each frame.
  TaskHand(engine::World& world, engine::Vec2& finger, bool& down)
      : world_(world), finger_(finger), down_(down) {}

  // Decides the finger for the next frame. `task`: the level's current task, whose tool goes
  // first. While a held tool reaches for a target, returns how many frames in a row its contact
  // point has touched one.
  std::optional<int> Act(SceneView& view, const engine::GameObject* task);
  // Lets go at once and rests.
  void Release();
  // Takes up nothing more of what it was doing (a new level); the finger stays as it is.
  void Idle() { mode_ = Mode::Idle; }

 private:
  enum class Mode { Idle, Tapping, Holding, Rubbing, TapCarrying };

  bool TapMode() const;
  void Rub();
  std::optional<int> TapCarry(const SceneView& view);
  // Presses at a window pixel for one frame (tap mode: nothing moves while it is down).
  void TapAt(engine::Vec2 pixel);
  // The target left nearest to the contact point, keeping the current one while it is left.
  engine::GameObject* NearestTarget(const std::vector<engine::GameObject*>& targets,
                                    engine::Vec2 contact);
  // The same among the plan's targets left; null while there is none, letting go after a while.
  engine::GameObject* NextTarget(const game::FingerPlan& plan, const SceneView& view,
                                 engine::Vec2 contact);
  std::optional<int> Hold(const SceneView& view);
  void Begin(const SceneView& view, const engine::GameObject* task);
  // The targets of a Carry plan that are left, in the order the plan or the scene has them.
  std::vector<engine::GameObject*> TargetsOf(const game::FingerPlan& plan,
                                             const SceneView& view) const;
  engine::Vec2 FingerWorld() const;
  void MoveFingerTo(engine::Vec2 worldPoint);

  engine::World& world_;
  engine::Vec2& finger_;
  bool& down_;

  Mode mode_ = Mode::Idle;
  engine::Ref<engine::Component> source_;  // what gave the plan being played
  engine::Ref<engine::GameObject> tool_;
  engine::Ref<engine::GameObject> target_;
  int heldFrames_ = 0;
  int lostFrames_ = 0;
  int rubFrames_ = 0;
  int restFrames_ = 0;
  int contactFrames_ = 0;
  int waitFrames_ = 0;                       // tap mode: frames since the last tap
  engine::Ref<engine::GameObject> brought_;  // tap mode: the target the tool was brought to
  bool sentToWork_ = false;                  // tap mode: the tap after bringing it was given
  engine::Vec2 rubOrigin_{};
};

}  // namespace heelwell::app::autoplay
