#pragma once
// A draggable tool as the content authors one, with dirt targets to drag it onto, for the tests
// of the trigger detector, the draggable tool and the hint pulse.
//
// The tool rests at (0, -3) (z 0.5, z scale 0.7, turned 10 degrees, as a careless author might
// leave it) with a 1x1 press area. Its contact point is a child at the tool's centre: a trigger
// circle of radius 0.2, authored switched off, with a TriggerScript looking for "Dirt" and a
// sparkle particle object. A hint carrier on the tool pulses the "Picture" child (scale 0.8,
// pulsing up to 1.2 once started) and owns two arrows; the Dragger's events are wired to its
// EnableTutorials and DisableTutorials. Without a camera the view is 10 units tall around the
// origin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/tween.hpp"
#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/tool_hints.hpp"
#include "game/procedures/trigger_script.hpp"
#include "support/test_world.hpp"

namespace heelwell::game::testing {

// The smallest carrier of the hint pulse and arrows, as the procedures carry them.
class HintCarrier : public engine::Component, public ToolHints<HintCarrier> {
  friend class ToolHints<HintCarrier>;

 public:
  engine::Ref<engine::GameObject> toolToAnimate;
  std::vector<engine::Ref<engine::GameObject>> tutorialArrows;

  static void Describe(engine::TypeInfo<HintCarrier>& t) {
    t.Field("toolToAnimate", &HintCarrier::toolToAnimate)
        .Field("tutorialArrows", &HintCarrier::tutorialArrows)
        .Method("EnableTutorials", &HintCarrier::EnableTutorials)
        .Method("DisableTutorials", &HintCarrier::DisableTutorials);
  }
  void Awake() override { RecordToolScale(); }
  engine::Vec3 recordedScale() const { return toolScaleOriginal; }
  void Pulse(bool stat) { TweenAnimationStat(stat); }

 private:
  engine::Vec3 toolScaleOriginal{1, 1, 1};
};
inline const engine::Registrar<HintCarrier> kRegisterHintCarrier("HintCarrier");

// What a procedure sees: the detector's answer in each of its Updates.
class ContactReader : public engine::Component {
 public:
  TriggerScript* detector = nullptr;
  std::vector<engine::GameObject*> answers;
  void Awake() override { detector = gameObject().GetComponentInChildren<TriggerScript>(); }
  void Update() override { answers.push_back(detector ? detector->GetTriggerObject() : nullptr); }
};

struct ToolOptions {
  float rotationOnDrag = 0;
  bool triggerAuthoredOn = false;
};

inline std::string ToolContent(const ToolOptions& o) {
  std::string text = R"({"objects": [
  {"id": 1, "name": "Tool", "tag": "Tool", "position": [0, -3, 0.5], "rotation": 10, "scale": [1, 1, 0.7],
   "components": [
     {"type": "BoxCollider2D", "fields": {"size": [1, 1]}},
     {"type": "Dragger", "fields": {
        "triggerCollider": {"ref": 2}, "localRotationOnDrag": ROTATION, "localScaleOnDrag": 1.2,
        "enableTutorial": [{"target": {"ref": 1}, "component": "HintCarrier", "method": "EnableTutorials"}],
        "disableTutorial": [{"target": {"ref": 1}, "component": "HintCarrier", "method": "DisableTutorials"}]}},
     {"type": "HintCarrier", "fields": {
        "toolToAnimate": {"ref": 4}, "tutorialArrows": [{"ref": 5}, {"ref": 6}]}}
   ],
   "children": [
     {"id": 2, "name": "ContactPoint",
      "components": [
        {"type": "CircleCollider2D", "enabled": TRIGGER_ON, "fields": {"radius": 0.2, "isTrigger": true}},
        {"type": "TriggerScript", "fields": {"triggerTag": "Dirt", "particleEffect": {"ref": 3}}}
      ],
      "children": [{"id": 3, "name": "Sparkle", "active": false}]},
     {"id": 4, "name": "Picture", "scale": [0.8, 0.8, 1], "components": [
        {"type": "Tween", "fields": {"tracks": [{"track": "Scale", "from": [0.8, 0.8, 1], "to": [1.2, 1.2, 1]}],
                                     "duration": 1, "loop": "PingPong", "playOnStart": false}}]}
   ]},
  {"id": 5, "name": "Arrow1", "active": false},
  {"id": 6, "name": "Arrow2", "active": false}
]})";
  auto replace = [&](const std::string& key, const std::string& value) {
    text.replace(text.find(key), key.size(), value);
  };
  replace("ROTATION", std::to_string(o.rotationOnDrag));
  replace("TRIGGER_ON", o.triggerAuthoredOn ? "true" : "false");
  return text;
}

class ToolTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  explicit ToolTest(ToolOptions options = {}) {
    std::vector<engine::ContentError> errors;
    std::vector<engine::GameObject*> roots =
        world().content().LoadText("tool.json", ToolContent(options), &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    if (roots.empty()) return;
    std::vector<engine::GameObject*> made = world().InstantiateAll(roots, nullptr);
    tool = made[0];
    arrows = {made[1], made[2]};
    contactPoint = tool->FindChild("ContactPoint");
    picture = tool->FindChild("Picture");
    sparkle = contactPoint->FindChild("Sparkle");
    dragger = tool->GetComponent<Dragger>();
    detector = contactPoint->GetComponent<TriggerScript>();
    trigger = contactPoint->GetComponent<engine::CircleCollider2D>();
    pressArea = tool->GetComponent<engine::BoxCollider2D>();
    carrier = tool->GetComponent<HintCarrier>();
    reader = tool->AddComponent<ContactReader>();
    dragger->enableTutorial.AddListener([this] { ++enableEvents; });
    dragger->disableTutorial.AddListener([this] { ++disableEvents; });
  }

  engine::GameObject* Target(const std::string& name, engine::Vec2 at,
                             const std::string& tag = "Dirt") {
    engine::GameObject* go = world().CreateGameObject(name);
    go->SetTag(tag);
    go->transform().SetLocalPosition({at.x, at.y, 0});
    go->AddComponent<engine::BoxCollider2D>()->SetSize({0.5f, 0.5f});
    return go;
  }
  // The tool's answer as a procedure reads it in its latest Update.
  engine::GameObject* LastAnswer() const {
    return reader->answers.empty() ? nullptr : reader->answers.back();
  }

  engine::GameObject* tool = nullptr;
  engine::GameObject* contactPoint = nullptr;
  engine::GameObject* picture = nullptr;
  engine::GameObject* sparkle = nullptr;
  std::vector<engine::GameObject*> arrows;
  Dragger* dragger = nullptr;
  TriggerScript* detector = nullptr;
  engine::Collider2D* trigger = nullptr;
  engine::Collider2D* pressArea = nullptr;
  HintCarrier* carrier = nullptr;
  ContactReader* reader = nullptr;
  int enableEvents = 0;
  int disableEvents = 0;
};

}  // namespace heelwell::game::testing
