#pragma once
// Animation state machine of its object: states with keyframed clips (position, rotation, scale,
// colour and active state of the object or a child by path), transitions on trigger and boolean
// parameters, and clip events that call a method by name on a component of the animated object.
// Switched off (disabled) it freezes where it stands.
#include <map>

#include "engine/core/game_object.hpp"

namespace heelwell::engine {

class Animator : public Component {
 public:
  enum class Property {
    PositionX,
    PositionY,
    RotationZ,
    ScaleX,
    ScaleY,
    ColorAlpha,
    ColorR,
    ColorG,
    ColorB,
    Active
  };
  struct Curve {
    std::string path;  // child path from the animated object ("" for itself), '/'-separated
    Property property = Property::ScaleX;
    std::vector<Vec2> keys;  // (time s, value), linear between keys; Active: value > 0.5
    static void Describe(TypeInfo<Curve>& t);
  };
  struct ClipEvent {
    float time = 0;
    std::string component;  // type name on the animated object
    std::string method;
    static void Describe(TypeInfo<ClipEvent>& t);
  };
  struct State {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<Curve> curves;
    std::vector<ClipEvent> events;
    static void Describe(TypeInfo<State>& t);
  };
  struct Transition {
    std::string from;  // "" or "Any": from any state
    std::string to;
    std::string trigger;   // a trigger parameter that fires it (consumed), or ""
    std::string boolName;  // a boolean parameter that must have `boolValue`, or ""
    bool boolValue = true;
    bool atEnd = false;  // also requires the state's clip to have reached its end
    static void Describe(TypeInfo<Transition>& t);
  };

  std::vector<State> states;  // the first is the entry state
  std::vector<Transition> transitions;

  static void Describe(TypeInfo<Animator>& t);
  // Parameters: a trigger stays set until a transition consumes it; a boolean holds.
  void SetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  const std::string& currentState() const;
  float stateTime() const { return time_; }

  void Awake() override;
  void Update() override;

 private:
  void Enter(size_t state);
  void Sample(const State& s, float t);
  void FireEvents(const State& s, float after, float upTo);
  size_t current_ = 0;
  float eventsDoneUpTo_ = -1;
  float time_ = 0;
  std::map<std::string, bool> bools_;
  std::map<std::string, bool> triggers_;
};

const EnumDesc& DescribeEnum(Animator::Property*);

}  // namespace heelwell::engine
