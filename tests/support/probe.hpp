#pragma once
// A component that records every lifecycle call, so tests compare the order with the expected one.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::testing {

class Probe : public engine::Component {
 public:
  // Shared journal of all probes in a test: "<label>.<callback>".
  static std::vector<std::string>& Journal();
  // The label the next probe is made with (AddComponent wakes an active object's probe at once).
  static std::string& NextLabel();
  Probe() : label(NextLabel()) {}
  std::string label;
  int counter = 0;
  engine::Ref<engine::GameObject> other;
  std::function<void(Probe&)> onUpdate;
  std::function<void(Probe&)> onAwake;
  std::function<void(Probe&)> onStart;
  std::function<void(Probe&)> onDestroy;

  static void Describe(engine::TypeInfo<Probe>& t);
  void Awake() override;
  void OnEnable() override { Record("OnEnable"); }
  void OnDisable() override { Record("OnDisable"); }
  void Start() override;
  void Update() override;
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDestroy() override {
    Record("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }
  void Count() { ++counter; }
  void Add(int n) { counter += n; }

 private:
  void Record(const char* what) { Journal().push_back(label + "." + what); }
};

// A component with an authored event and an enum field, for content and event tests.
class EventProbe : public engine::Component {
 public:
  enum class Mode { Up = 0, Down = 1 };
  engine::Event onFire;
  Mode mode = Mode::Up;
  static void Describe(engine::TypeInfo<EventProbe>& t);
  void Fire() { onFire.Raise(); }
};
inline const engine::EnumDesc& DescribeEnum(EventProbe::Mode*) {
  static const engine::EnumDesc d{"Mode", {{"Up", 0}, {"Down", 1}}};
  return d;
}

}  // namespace heelwell::testing
