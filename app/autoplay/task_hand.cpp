/*
 * Every call of Act refreshes the view, then either advances the mode under way or, when idle,
 * waits out the rest and lets Begin pick a plan. The result goes into the caller's finger and
 * press flag, while movement is worked out in world units and converted back to pixels. Rubbing
 * and carrying ask the source for a fresh plan at each step, so they follow what the game made of
 * the last one. Release ends a mode; the counters it leaves alone are set again when the next one
 * starts.
 */
#include "app/autoplay/task_hand.hpp"

#include <algorithm>
#include <cmath>

#include "app/autoplay/screen_spots.hpp"
#include "engine/core/world.hpp"
#include "engine/input/pointer_space.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/access_settings.hpp"

namespace heelwell::app::autoplay {

// Null when the index lies outside the list of the foot now in use, for example 3 in a list of
// three.
engine::GameObject* CurrentTask(const game::GameManager& gm) {
  const auto& list =
      gm.switchedToFrontFoot ? gm.currentTasksListFrontFoot : gm.currentTasksListBackFoot;
  if (gm.taskIndex < 0 || static_cast<size_t>(gm.taskIndex) >= list.size()) return nullptr;
  return list[static_cast<size_t>(gm.taskIndex)].Get();
}

namespace {

using engine::GameObject;
using engine::Vec2;
using game::FingerAction;
using game::FingerPlan;

// How the finger moves: fast, but along a path a player could follow, so contacts happen the
// way they do in play.
constexpr float kDragSpeed = 14.0f;    // world units a second
constexpr float kRubAmplitude = 0.5f;  // world units either side of where the rub began
// Counted in a row: the 46th frame without a target lets go.
constexpr int kLostTargetFrames = 45;  // holding with nothing to reach before letting go
constexpr int kRubFrames = 60 * 30;    // the longest rub
// Counted with the finger up: after a tap and the frame that lifts it, the fourth call may tap
// again.
constexpr int kTapWaitFrames = 4;      // tap mode: frames between taps

float Distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

Vec2 TaskHand::FingerWorld() const {
  return engine::ScreenToWorldPoint(world_, finger_);
}

void TaskHand::MoveFingerTo(Vec2 worldPoint) {
  finger_ = engine::WorldToScreenPoint(world_, worldPoint);
}

// With a rest of two, the next two calls of Act only count down and the third may begin something.
void TaskHand::Release() {
  down_ = false;
  mode_ = Mode::Idle;
  source_ = nullptr;
  tool_ = nullptr;
  target_ = nullptr;
  restFrames_ = 2;
}

std::optional<int> TaskHand::Act(SceneView& view, const GameObject* task) {
  view.Gather(world_);
  switch (mode_) {
    case Mode::Tapping:
      Release();
      return std::nullopt;
    case Mode::Rubbing:
      Rub();
      return std::nullopt;
    case Mode::Holding:
      return Hold(view);
    case Mode::TapCarrying:
      return TapCarry(view);
    case Mode::Idle:
      break;
  }
  // Idle() can leave the finger down; it is lifted for a frame here, so that the next press is a
  // new one.
  if (down_) {
    down_ = false;
    return std::nullopt;
  }
  if (restFrames_ > 0) {
    --restFrames_;
    return std::nullopt;
  }
  Begin(view, task);
  return std::nullopt;
}

void TaskHand::Rub() {
  engine::Component* source = source_.Get();
  const FingerPlan plan = PlanOf(source);
  // The count comes last in the condition, so it rises only while the plan is still worth rubbing.
  if (!source || !source->isActiveAndEnabled() || plan.action != FingerAction::Rub || plan.done ||
      ++rubFrames_ > kRubFrames) {
    Release();
    return;
  }
  if (TapMode()) {
    // A tap every other frame, always at the same place.
    down_ = !down_ && rubFrames_ % 2 == 0;
    return;
  }
  // Back and forth, a new place every frame: a rub counts only while the finger moves.
  const Vec2 origin = engine::ScreenToWorldPoint(world_, rubOrigin_);
  // A full swing takes about 18 frames (6.28 / 0.35); frame 1 is already 0.17 units to the right.
  const float phase = static_cast<float>(rubFrames_) * 0.35f;
  MoveFingerTo({origin.x + kRubAmplitude * std::sin(phase), origin.y});
}

// Steers the tool's contact point, not the finger: the finger moves by the step the contact point
// should make, so the offset at which the tool was gripped is kept.
std::optional<int> TaskHand::Hold(const SceneView& view) {
  GameObject* tool = tool_.Get();
  const FingerPlan plan = PlanOf(source_.Get());
  ++heldFrames_;
  // For the first two calls the plan may not say held yet, as the game has still to take in the
  // press; from the third on that means the tool was lost.
  if (!Usable(tool) || plan.action != FingerAction::Carry || (heldFrames_ > 2 && !plan.held)) {
    Release();
    return std::nullopt;
  }
  const Vec2 contact = plan.contact ? CenterOf(*plan.contact) : tool->transform().position().xy();
  GameObject* target = NextTarget(plan, view, contact);
  if (!target) return std::nullopt;
  contactFrames_ = plan.touching ? contactFrames_ + 1 : 0;
  const Vec2 goal = CenterOf(*target);
  const Vec2 finger = FingerWorld();
  // With a fixed step of 1/60 s this is about 0.23 units: a target 1 unit away is approached by
  // 23% of the gap, one 0.1 away is reached at once.
  const float step = kDragSpeed * world_.fixedStep;
  const Vec2 delta{goal.x - contact.x, goal.y - contact.y};
  const float length = std::hypot(delta.x, delta.y);
  if (length >= 0.01f) {
    const float k = std::min(1.0f, step / length);
    MoveFingerTo({finger.x + delta.x * k, finger.y + delta.y * k});
  }
  return contactFrames_;
}

// Rub asks at each step, so a changed setting acts at once there; a carry keeps the mode Begin
// gave it.
bool TaskHand::TapMode() const {
  return game::access::TapMode(world_);
}

void TaskHand::TapAt(Vec2 pixel) {
  finger_ = pixel;
  down_ = true;
  waitFrames_ = 0;
}

// A null result may mean that Release has already run and cleared the tool, so callers return
// straight away.
GameObject* TaskHand::NextTarget(const FingerPlan& plan, const SceneView& view, Vec2 contact) {
  GameObject* target = NearestTarget(TargetsOf(plan, view), contact);
  if (!target) {
    if (++lostFrames_ > kLostTargetFrames) Release();
    return nullptr;
  }
  lostFrames_ = 0;
  return target;
}

GameObject* TaskHand::NearestTarget(const std::vector<GameObject*>& targets, Vec2 contact) {
  GameObject* target = target_.Get();
  // Staying with a target still in the list keeps the finger from swinging between two that are
  // about equally near.
  if (target && std::find(targets.begin(), targets.end(), target) != targets.end()) return target;
  target = nullptr;
  float best = 1e9f;
  for (GameObject* t : targets)
    if (const float d = Distance(CenterOf(*t), contact); d < best) {
      best = d;
      target = t;
    }
  target_ = target;
  return target;
}

// One round for a target is a tap on it, a wait, a tap on a free spot, and a wait until the tool
// stops running.
std::optional<int> TaskHand::TapCarry(const SceneView& view) {
  if (down_) {  // every press lasts one frame
    down_ = false;
    return std::nullopt;
  }
  ++waitFrames_;
  GameObject* tool = tool_.Get();
  const FingerPlan plan = PlanOf(source_.Get());
  // A tool no longer taken (put away, or blocked by its procedure) is begun anew.
  if (!Usable(tool) || plan.action != FingerAction::Carry ||
      (!plan.taken && waitFrames_ > kTapWaitFrames)) {
    Release();
    return std::nullopt;
  }
  // Updated before the waiting return below, so the streak of touching frames goes on while the
  // tool works.
  contactFrames_ = plan.touching ? contactFrames_ + 1 : 0;
  if (!plan.taken || plan.running || waitFrames_ < kTapWaitFrames) return contactFrames_;
  const Vec2 contact = plan.contact ? CenterOf(*plan.contact) : tool->transform().position().xy();
  GameObject* target = NextTarget(plan, view, contact);
  if (!target) return std::nullopt;
  // A target still left after its free-spot tap has sentToWork_ set and gets a second round; a
  // different target starts its first.
  if (brought_.Get() != target || sentToWork_) {
    // To the target (again, when one run on it did not finish it).
    brought_ = target;
    sentToWork_ = false;
    TapAt(engine::WorldToScreenPoint(world_, CenterOf(*target)));
  } else if (const std::optional<Vec2> spot = FreeSpot(world_)) {
    sentToWork_ = true;
    TapAt(*spot);
  }
  return contactFrames_;
}

// An empty result also tells Begin that a tool has nowhere to go and should stay where it is.
std::vector<GameObject*> TaskHand::TargetsOf(const FingerPlan& plan, const SceneView& view) const {
  std::vector<GameObject*> out;
  if (!plan.contact || !plan.tool) return out;
  if (plan.targetsListed) {
    for (const auto& ref : plan.targetsLeft) {
      GameObject* go = ref.Get();
      if (Usable(go) && go->CompareTag(plan.targetTag) && EnabledCollider(*go)) out.push_back(go);
    }
    return out;
  }
  // The tool and its own parts are left out, since they may carry the target tag themselves.
  for (GameObject* go : view.objects)
    if (go->CompareTag(plan.targetTag) && !go->IsDescendantOf(*plan.tool) && go != plan.tool &&
        EnabledCollider(*go))
      out.push_back(go);
  return out;
}

void TaskHand::Begin(const SceneView& view, const GameObject* task) {
  // Plans share their index with view.planSources, which is how `start` finds the component behind
  // a plan.
  std::vector<FingerPlan> plans;
  plans.reserve(view.planSources.size());
  for (const PlanSource& s : view.planSources) plans.push_back(s.source->PlanFinger());
  auto start = [&](size_t i, Vec2 pixel, Mode mode) {
    finger_ = pixel;
    down_ = true;
    source_ = view.planSources[i].component;
    mode_ = mode;
  };
  for (size_t i = 0; i < plans.size(); ++i)
    if (plans[i].action == FingerAction::Tap && plans[i].press)
      if (const std::optional<Vec2> pixel = PressPixel(world_, *plans[i].press))
        return start(i, *pixel, Mode::Tapping);
  for (size_t i = 0; i < plans.size(); ++i)
    if (plans[i].action == FingerAction::Rub && !plans[i].done)
      if (const std::optional<Vec2> pixel = FreeSpot(world_)) {
        rubOrigin_ = *pixel;
        rubFrames_ = 0;
        return start(i, *pixel, Mode::Rubbing);
      }
  // The tool to carry: the current task's first, else the first one that has somewhere to go.
  std::optional<size_t> chosen;
  // If plan 0 is some other tool and plan 2 the task's, 0 is chosen first, then replaced by 2, and
  // the search ends.
  for (size_t i = 0; i < plans.size(); ++i) {
    const FingerPlan& p = plans[i];
    if (p.action != FingerAction::Carry || !p.press || TargetsOf(p, view).empty()) continue;
    const bool ofTask = task && (p.tool->IsDescendantOf(*task) || p.tool == task);
    if (ofTask || !chosen) chosen = i;
    if (ofTask) break;
  }
  if (!chosen) return;
  // Without a pixel to press nothing is started, and the choice is made afresh at the next call.
  if (const std::optional<Vec2> pixel = PressPixel(world_, *plans[*chosen].press)) {
    tool_ = plans[*chosen].tool;
    target_ = nullptr;
    heldFrames_ = 0;
    lostFrames_ = 0;
    contactFrames_ = 0;
    waitFrames_ = 0;
    brought_ = nullptr;
    sentToWork_ = false;
    start(*chosen, *pixel, TapMode() ? Mode::TapCarrying : Mode::Holding);
  }
}

}  // namespace heelwell::app::autoplay
