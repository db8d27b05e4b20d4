/*
 * Each update advances the clock of the current state, writes its curves into the scene, calls the
 * clip events whose time has passed and then takes at most one transition. Entering a state resets
 * the clock and the event mark and samples the clip at 0, so the new pose shows at once. Triggers
 * and booleans are stored by name and read only when transitions are tested. Curves and events can
 * switch the object off, in which case that update stops before the transitions.
 */
#include "engine/anim/animator.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/render/color_target.hpp"

namespace heelwell::engine {

// The numbers repeat the implicit values of the enumerators, so inserting one in the header shifts
// those after it and this table must follow.
const EnumDesc& DescribeEnum(Animator::Property*) {
  static const EnumDesc d{"Property",
                          {{"PositionX", 0},
                           {"PositionY", 1},
                           {"RotationZ", 2},
                           {"ScaleX", 3},
                           {"ScaleY", 4},
                           {"ColorAlpha", 5},
                           {"ColorR", 6},
                           {"ColorG", 7},
                           {"ColorB", 8},
                           {"Active", 9}}};
  return d;
}

void Animator::Curve::Describe(TypeInfo<Curve>& t) {
  t.Field("path", &Curve::path).Field("property", &Curve::property).Field("keys", &Curve::keys);
}
void Animator::ClipEvent::Describe(TypeInfo<ClipEvent>& t) {
  t.Field("time", &ClipEvent::time)
      .Field("component", &ClipEvent::component)
      .Field("method", &ClipEvent::method);
}
void Animator::State::Describe(TypeInfo<State>& t) {
  t.Field("name", &State::name)
      .Field("length", &State::length)
      .Field("loop", &State::loop)
      .Field("curves", &State::curves)
      .Field("events", &State::events);
}
void Animator::Transition::Describe(TypeInfo<Transition>& t) {
  // Two field names differ from their members: "bool" is boolName and "value" is boolValue.
  t.Field("from", &Transition::from)
      .Field("to", &Transition::to)
      .Field("trigger", &Transition::trigger)
      .Field("bool", &Transition::boolName)
      .Field("value", &Transition::boolValue)
      .Field("atEnd", &Transition::atEnd);
}

void Animator::Describe(TypeInfo<Animator>& t) {
  t.Field("states", &Animator::states)
      .Field("transitions", &Animator::transitions)
      .Method("SetTrigger", &Animator::SetTrigger)
      .Check([](const Animator& a, CheckContext& ctx) {
        if (a.states.empty()) ctx.Missing("states (an animator has at least an entry state)");
        auto known = [&](const std::string& n) {
          return std::any_of(a.states.begin(), a.states.end(),
                             [&](const State& s) { return s.name == n; });
        };
        for (const Transition& tr : a.transitions) {
          // An empty source and "Any" are let through because Update treats both as matching the
          // current state, whichever it is.
          if (!tr.from.empty() && tr.from != "Any" && !known(tr.from))
            ctx.Error("transition from unknown state '" + tr.from + "'");
          if (!known(tr.to)) ctx.Error("transition to unknown state '" + tr.to + "'");
        }
        for (const State& s : a.states)
          for (const ClipEvent& e : s.events) {
            // FireEvents passes over an unknown component without a message, so this check is
            // where a misspelt name shows up.
            const TypeDesc* type = TypeRegistry::Find(e.component);
            if (!type)
              ctx.Error("clip event of state '" + s.name + "' names unknown component '" +
                        e.component + "'");
            else if (!type->FindMethod(e.method))
              ctx.Error("clip event of state '" + s.name + "': " + e.component +
                        " has no method '" + e.method + "'");
          }
      });
}

static const Registrar<Animator> kRegisterAnimator("Animator");

void Animator::SetTrigger(const std::string& name) {
  triggers_[name] = true;
}
void Animator::SetBool(const std::string& name, bool value) {
  bools_[name] = value;
}
bool Animator::GetBool(const std::string& name) const {
  // A boolean that was never set reads as false, so a transition waiting for false can pass before
  // SetBool is ever called.
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

const std::string& Animator::currentState() const {
  static const std::string kNone;
  return current_ < states.size() ? states[current_].name : kNone;
}

void Animator::Awake() {
  if (!states.empty()) Enter(0);
}

// The index must be valid: Awake passes 0 only when there are states, and Update passes the
// position of a state it has found.
void Animator::Enter(size_t state) {
  current_ = state;
  time_ = 0;
  // The lower end of the event window is exclusive, so a mark of 0 would lose events at time 0.
  // They fire in the next Update, not here.
  eventsDoneUpTo_ = -1;
  Sample(states[current_], 0);
}

namespace {
// Keys must be in time order. Before the first and after the last key the end values hold. Two
// keys at the same time make a step: the first value applies at that time, the second just after
// it.
float Evaluate(const std::vector<Vec2>& keys, float t) {
  if (keys.empty()) return 0;
  if (t <= keys.front().x) return keys.front().y;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].x) {
      const Vec2 a = keys[i - 1], b = keys[i];
      // With keys (0, 1) and (2, 5), t = 0.5 gives 1 + 4 * 0.5 / 2 = 2.
      return b.x > a.x ? a.y + (b.y - a.y) * (t - a.x) / (b.x - a.x) : b.y;
    }
  return keys.back().y;
}

// An empty path gives the root itself, and empty parts are skipped, so "a//b" equals "a/b". The
// walk ends with null at the first child that is not found.
GameObject* FindPath(GameObject& root, const std::string& path) {
  GameObject* go = &root;
  std::stringstream parts(path);
  std::string part;
  while (go && std::getline(parts, part, '/'))
    if (!part.empty()) go = go->FindChild(part);
  return go;
}
}  // namespace

void Animator::Sample(const State& s, float t) {
  for (const Curve& c : s.curves) {
    GameObject* go = FindPath(gameObject(), c.path);
    if (!go) continue;
    const float v = Evaluate(c.keys, t);
    Transform& tr = go->transform();
    // The current vectors are read afresh for each curve, so a PositionY curve keeps the x that a
    // PositionX curve has just written, and axes without a curve keep their values.
    Vec3 position = tr.localPosition(), angles = tr.localEulerAngles(), scale = tr.localScale();
    switch (c.property) {
      case Property::PositionX:
        position.x = v;
        tr.SetLocalPosition(position);
        break;
      case Property::PositionY:
        position.y = v;
        tr.SetLocalPosition(position);
        break;
      case Property::RotationZ:
        angles.z = v;
        tr.SetLocalEulerAngles(angles);
        break;
      case Property::ScaleX:
        scale.x = v;
        tr.SetLocalScale(scale);
        break;
      case Property::ScaleY:
        scale.y = v;
        tr.SetLocalScale(scale);
        break;
      case Property::Active:
        go->SetActive(v > 0.5f);
        break;
      case Property::ColorAlpha:
      case Property::ColorR:
      case Property::ColorG:
      case Property::ColorB:
        // One channel is replaced on each colour target of the object; the other three are read
        // back and kept.
        for (const auto& comp : go->components())
          if (auto* target = dynamic_cast<ColorTarget*>(comp.get())) {
            Color col = target->GetColor();
            (c.property == Property::ColorAlpha ? col.a
             : c.property == Property::ColorR   ? col.r
             : c.property == Property::ColorG   ? col.g
                                                : col.b) = v;
            target->SetColor(col);
          }
        break;
    }
  }
}

void Animator::Update() {
  if (states.empty()) return;
  time_ += world().time().deltaTime;
  const State& s = states[current_];
  float t = time_;
  if (s.loop && s.length > 0) {
    // A few turns a frame at most: a frame longer than that (which the game never steps) skips
    // the turns between, so no frame length makes this loop long.
    constexpr int kMaxTurns = 8;
    // Each turn first fires what was left of the clip, then starts a new event window. With length
    // 1, time 2.3 and a mark of 0.9, events in (0.9, 1] fire, then those of one whole turn, and
    // 0.3 remains for the sampling below.
    for (int turn = 0; time_ >= s.length; ++turn) {
      if (turn == kMaxTurns) time_ = std::fmod(time_, s.length);
      // Written as a negation so that NaN also leaves the loop: fmod of an infinite time is NaN,
      // and the finite check below then restarts the clock at 0.
      if (!(time_ >= s.length)) break;
      time_ -= s.length;
      FireEvents(s, eventsDoneUpTo_, s.length);
      eventsDoneUpTo_ = -1;
    }
    if (!std::isfinite(time_)) time_ = 0;
    t = time_;
  } else {
    // Only the sampled time is held at the end. The clock itself runs on, which lets the atEnd
    // test below succeed.
    t = std::min(time_, s.length);
  }
  // The pose is written before the events fire, so the methods they call see this frame's values.
  Sample(s, t);
  const size_t before = current_;
  FireEvents(s, eventsDoneUpTo_, t);
  // Once a clip that does not loop rests at its end, the window is empty from then on, so its
  // events do not repeat.
  eventsDoneUpTo_ = t;
  if (current_ != before || !gameObject().activeInHierarchy()) return;  // an event changed state
  for (const Transition& tr : transitions) {
    if (!tr.from.empty() && tr.from != "Any" && tr.from != s.name) continue;
    if (!tr.trigger.empty() && !triggers_[tr.trigger]) continue;
    if (!tr.boolName.empty() && GetBool(tr.boolName) != tr.boolValue) continue;
    // A looping state of positive length has had its clock wrapped below the length by now, so
    // atEnd holds its transitions back.
    if (tr.atEnd && time_ < s.length) continue;
    if (tr.trigger.empty() && tr.boolName.empty() && !tr.atEnd) continue;  // never fires by itself
    auto target =
        std::find_if(states.begin(), states.end(), [&](const State& x) { return x.name == tr.to; });
    if (target == states.end()) continue;
    // The trigger is consumed only after the other conditions hold and the target exists; until
    // then it stays set for a later update.
    if (!tr.trigger.empty()) triggers_[tr.trigger] = false;
    // Going to the current state restarts it only by trigger. Otherwise a boolean that stays set
    // would restart the clip on each update.
    if (static_cast<size_t>(target - states.begin()) == current_ && tr.trigger.empty()) continue;
    Enter(static_cast<size_t>(target - states.begin()));
    // The first transition that qualifies wins, so their order in the list is their priority.
    break;
  }
}

void Animator::FireEvents(const State& s, float after, float upTo) {
  for (const ClipEvent& e : s.events) {
    // Open below and closed above, so adjoining windows share no event: one at 0.5 fires in (0.4,
    // 0.5] and not again in (0.5, 0.6].
    if (!(e.time > after && e.time <= upTo)) continue;
    const TypeDesc* type = TypeRegistry::Find(e.component);
    if (!type) continue;
    for (const auto& comp : gameObject().components())
      if (comp->type().IsA(*type)) {
        comp->CallMethod(e.method);
        // Only the first matching component is called, even if the object has several.
        break;
      }
  }
}

}  // namespace heelwell::engine
