/*
 * Test probes write each lifecycle entry to one shared journal before running the test's callback,
 * so a callback already finds its own entry there.
 */
#include "support/probe.hpp"

namespace heelwell::testing {

// One journal serves the whole process, so entries from an earlier test stay until somebody clears
// them.
std::vector<std::string>& Probe::Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// The label stays in force for every later probe until it is assigned again.
std::string& Probe::NextLabel() {
  static std::string label = "probe";
  return label;
}

void Probe::Describe(engine::TypeInfo<Probe>& t) {
  t.Field("label", &Probe::label)
      .Field("counter", &Probe::counter)
      .Field("other", &Probe::other)
      .Method("Count", &Probe::Count)
      .Method("Add", &Probe::Add);
}

void Probe::Awake() {
  Record("Awake");
  if (onAwake) onAwake(*this);
}

void Probe::Start() {
  Record("Start");
  if (onStart) onStart(*this);
}

void Probe::Update() {
  Record("Update");
  if (onUpdate) onUpdate(*this);
}

static const engine::Registrar<Probe> kRegisterProbe("Probe");

void EventProbe::Describe(engine::TypeInfo<EventProbe>& t) {
  t.Field("onFire", &EventProbe::onFire)
      .Field("mode", &EventProbe::mode)
      .Method("Fire", &EventProbe::Fire);
}
static const engine::Registrar<EventProbe> kRegisterEventProbe("EventProbe");

}  // namespace heelwell::testing
