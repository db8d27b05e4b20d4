// The bandage procedure: a fresh tool per wound, the bandage on for a while, then the next tool.
#include "game/procedures/first_aid_script.hpp"

#include <gtest/gtest.h>

#include "engine/anim/tween.hpp"
#include "engine/render/particle_effect.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/trigger_script.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::GameObject;

constexpr engine::Vec2 kSpawn{0, -3.5f};

std::string WoundJson(int id, const std::string& name, const std::string& position) {
  return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name +
         R"(", "tag": "Wound", "position": )" + position +
         R"(, "components": [{"type": "BoxCollider2D", "fields": {"size": [0.6, 0.6]}}],
    "children": [{"name": ")" +
         name + R"(Bandage", "active": false}]})";
}

// The bandage tool template is an inactive object of the task, so its events can name the
// procedure; each copy is made under the procedure's object.
const char* kBandageTask = R"({"objects": [
  {"id": 80, "name": "FirstAid", "components": [
     {"type": "FirstAidScript", "fields": {
        "toolToSpawn": {"ref": 81}, "localSpawnPosition": [0, -3.5, 0],
        "objectives": [{"ref": 200}, {"ref": 201}], "timeToRemoveBandage": 2,
        "successParticle": {"ref": 300}, "tutorialArrows": [{"ref": 400}],
        "enableNextTool": HANDOVER, "nextTool": {"ref": 500}}}]},
  {"id": 81, "name": "BandageTool", "active": false, "position": [4, 4],
   "components": [
     {"type": "BoxCollider2D", "fields": {"size": [1, 1]}},
     {"type": "Dragger", "fields": {"triggerCollider": {"ref": 82}, "localScaleOnDrag": 1,
        "enableTutorial": [{"target": {"ref": 80}, "component": "FirstAidScript", "method": "EnableTutorials"}],
        "disableTutorial": [{"target": {"ref": 80}, "component": "FirstAidScript", "method": "DisableTutorials"}]}},
     {"type": "Tween", "fields": {"tracks": [{"track": "Scale", "from": [1, 1, 1], "to": [1.2, 1.2, 1]}],
                                  "duration": 0.5, "loop": "PingPong", "playOnStart": false}}],
   "children": [{"id": 82, "name": "ContactPoint", "components": [
     {"type": "CircleCollider2D", "enabled": false, "fields": {"radius": 0.2, "isTrigger": true}},
     {"type": "TriggerScript", "fields": {"triggerTag": "Wound"}}]}]},
  {"id": 300, "name": "Sparkle", "components": [{"type": "ParticleEffect", "fields": {"playOnEnable": false}}]},
  {"id": 400, "name": "Arrow", "active": false},
  {"id": 500, "name": "NextTool", "active": false},
  WOUNDS
]})";

class FirstAidTest : public ProcedureWorld {
 protected:
  void Make(bool handOver = false) {
    std::string text = kBandageTask;
    text.replace(text.find("HANDOVER"), 8, handOver ? "true" : "false");
    text.replace(text.find("WOUNDS"), 6,
                 WoundJson(200, "Wound1", "[-1, 1]") + ",\n" + WoundJson(201, "Wound2", "[1, 1]"));
    objects = Build(text);
    firstAid = objects["FirstAid"];
    sparkle = objects["Sparkle"]->GetComponent<engine::ParticleEffect>();
  }
  // The bandage tools that exist now (children of the procedure's object).
  std::vector<GameObject*> Tools() {
    std::vector<GameObject*> out;
    if (!firstAid) return out;
    for (GameObject* child : firstAid->children())
      if (!child->markedForDestroy() && child->GetComponent<Dragger>()) out.push_back(child);
    return out;
  }
  // Returns the sound trace position from just before the contact frame.
  size_t PutBandageOn(GameObject* tool, GameObject* wound) {
    Grab(tool);
    Bring(tool->FindChild("ContactPoint"), wound);
    const size_t mark = SoundMark();
    Step();  // the contact frame: the bandage goes on, and its time starts
    return mark;
  }

  std::map<std::string, GameObject*> objects;
  engine::Ref<GameObject> firstAid;  // a handle: the reported task takes it away
  engine::ParticleEffect* sparkle = nullptr;
};

TEST_F(FirstAidTest, TwoWoundsOneToolEach) {
  Make();
  ASSERT_EQ(Tools().size(), 1u);
  GameObject* first = Tools()[0];
  EXPECT_EQ(At(first), kSpawn);  // positioned before it woke: its rest pose is the spawn place
  EXPECT_TRUE(first->GetComponent<engine::Tween>()->isPlaying());
  engine::Ref<GameObject> wound1 = objects["Wound1"];
  const engine::Vec2 wound1At = At(wound1.Get());

  size_t mark = PutBandageOn(first, wound1.Get());
  EXPECT_TRUE(objects["Wound1Bandage"]->activeSelf());
  EXPECT_TRUE(Tools().empty());  // the tool is used up
  EXPECT_EQ(HeardSince(mark), std::vector<std::string>{"splat"});

  world().time().timeScale = 0;  // paused: the bandage stays on
  Step(100);
  world().time().timeScale = 1;
  EXPECT_TRUE(wound1.Get());

  mark = SoundMark();
  Step(118);  // with the contact frame: 119 frames of the 2 s
  EXPECT_TRUE(wound1.Get());
  EXPECT_TRUE(Tools().empty());
  EXPECT_FALSE(sparkle->isPlaying());
  Step();  // two seconds
  EXPECT_TRUE(Gone(wound1));
  EXPECT_TRUE(sparkle->isPlaying());
  EXPECT_EQ(At(&sparkle->gameObject()), wound1At);
  ASSERT_EQ(Tools().size(), 1u);
  GameObject* second = Tools()[0];
  EXPECT_EQ(At(second), kSpawn);
  EXPECT_TRUE(second->GetComponent<engine::Tween>()->isPlaying());
  EXPECT_EQ(HeardSince(mark), std::vector<std::string>{"toolComplete"});
  EXPECT_EQ(Reports(), 0);

  Release();
  mark = PutBandageOn(second, objects["Wound2"]);
  Step(119);
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(LevelDone());
  EXPECT_TRUE(Tools().empty());
  EXPECT_FALSE(Has(HeardSince(mark), "toolComplete"));  // the last wound makes no tool
  EXPECT_TRUE(Gone(engine::Ref<GameObject>(task)));     // the task object is reported
}

TEST_F(FirstAidTest, WithANextToolTheLastWoundShowsItAndTheProcedureStays) {
  Make(/*handOver=*/true);
  for (const char* wound : {"Wound1", "Wound2"}) {
    SCOPED_TRACE(wound);
    ASSERT_EQ(Tools().size(), 1u);
    EXPECT_FALSE(objects["NextTool"]->activeSelf());
    PutBandageOn(Tools()[0], objects[wound]);
    Release();
    Step(120);
  }
  EXPECT_TRUE(objects["NextTool"]->activeSelf());
  EXPECT_EQ(Reports(), 0);
  EXPECT_FALSE(firstAid->markedForDestroy());
  EXPECT_TRUE(firstAid->activeInHierarchy());
  EXPECT_TRUE(Tools().empty());
}

}  // namespace
}  // namespace heelwell::game::testing
