// Every authored procedure template, played to its end through the pointer alone as the only task
// of a level of the gameplay scene: the level controller takes the report and completes the level.
#include <gtest/gtest.h>

#include "engine/physics2d/collider2d.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/procedures/trigger_script.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::GameObject;

// One move of the player: pick up `tool`, bring its contact point onto `target`, hold it there
// for `hold` seconds, let go, and wait `wait` seconds.
struct Visit {
  const char* tool;
  const char* target;
  float hold;
  float wait = 0;
};

struct TemplateCase {
  const char* name;
  const char* file;
  std::vector<Visit> visits;
};

void PrintTo(const TemplateCase& c, std::ostream* os) {
  *os << c.file;
}

GameObject* FindActive(GameObject& root, const std::string& name) {
  if (root.name() == name && root.activeInHierarchy() && !root.markedForDestroy()) return &root;
  for (GameObject* child : root.children())
    if (GameObject* found = FindActive(*child, name)) return found;
  return nullptr;
}

void CollectArrows(GameObject& root, std::vector<GameObject*>& out) {
  if (root.name().rfind("Arrow", 0) == 0 && !root.markedForDestroy()) out.push_back(&root);
  for (GameObject* child : root.children()) CollectArrows(*child, out);
}

class TemplatePlaythroughTest : public ProcedureWorld,
                                public ::testing::WithParamInterface<TemplateCase> {
 protected:
  // The template becomes the only task of the fixture's level before the level starts.
  void SetUp() override {
    const std::string path = std::string("templates/procedures/") + GetParam().file;
    std::vector<engine::ContentError> errors;
    std::vector<GameObject*> roots =
        world().content().LoadText(path, ReadText(GameContentDir() / path), &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    ASSERT_EQ(roots.size(), 1u);
    const std::vector<GameObject*>* scene = world().content().Load("scenes/gameplay.json", &errors);
    ASSERT_NE(scene, nullptr);
    GameManager* gm = nullptr;
    for (GameObject* go : *scene)
      if (!gm) gm = go->GetComponent<GameManager>();
    ASSERT_NE(gm, nullptr);
    gm->levels.at(kLevel).objectivesBackFoot = {roots[0]};
    Begin();
  }

  // Where the contact point has to be: the centre of the target's box.
  static engine::Vec2 Spot(const GameObject& target) {
    const auto* box = target.GetComponent<engine::BoxCollider2D>();
    return target.transform().TransformPoint(box ? box->offset() : engine::Vec2{});
  }
};

TEST_P(TemplatePlaythroughTest, PlayedToTheEndWithThePointer) {
  GameObject* taskObject = CurrentTask();
  ASSERT_NE(taskObject, nullptr);
  bool first = true;
  for (const Visit& v : GetParam().visits) {
    SCOPED_TRACE(std::string(v.tool) + " to " + v.target);
    GameObject* tool = FindActive(*taskObject, v.tool);
    GameObject* target = FindActive(*taskObject, v.target);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(target, nullptr);
    auto* detector = tool->GetComponentInChildren<TriggerScript>();
    ASSERT_NE(detector, nullptr);
    Grab(tool);
    Step();
    std::vector<GameObject*> arrows;
    CollectArrows(*taskObject, arrows);
    if (first) {  // the arrows show while the tool is held
      ASSERT_FALSE(arrows.empty());
      for (GameObject* a : arrows) EXPECT_TRUE(a->activeSelf()) << a->Path();
    }
    BringTo(&detector->gameObject(), Spot(*target));
    StepSeconds(v.hold);
    Release();
    Step();
    if (first && Reports() == 0) {  // and go when it is let go
      arrows.clear();
      CollectArrows(*taskObject, arrows);
      for (GameObject* a : arrows) EXPECT_FALSE(a->activeSelf()) << a->Path();
    }
    first = false;
    StepSeconds(v.wait);
  }
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(LevelDone());
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplatePlaythroughTest,
    ::testing::Values(
        TemplateCase{
            "SprayFade",
            "spray_fade.json",
            {{"Shower", "Mud1", 1.4f}, {"Shower", "Mud2", 1.4f}, {"Shower", "Mud3", 1.4f}}},
        TemplateCase{
            "SprayShrink",
            "spray_shrink.json",
            {{"Pin", "Blister1", 1.3f}, {"Pin", "Blister2", 1.3f}, {"Pin", "Blister3", 1.3f}}},
        TemplateCase{"SprayFadeAnimated",
                     "spray_fade_animated.json",
                     {{"Sponge", "Dirt1", 1.3f}, {"Sponge", "Dirt2", 1.3f}}},
        TemplateCase{"SprayPerfume", "spray_perfume.json", {{"Bottle", "Germs", 1.7f}}},
        TemplateCase{"SprayAppear",
                     "spray_appear.json",
                     {{"Tube", "Ointment1", 1.3f},
                      {"Tube", "Ointment2", 1.3f},
                      {"Tube", "Ointment3", 1.3f}}},
        TemplateCase{"SprayPlayAnimation",
                     "spray_play_animation.json",
                     {{"Laser", "Infection1", 1.4f},
                      {"Laser", "Infection2", 1.4f},
                      {"Laser", "Infection3", 1.4f}}},
        TemplateCase{"AnimationOnTriggerEnter",
                     "animation_on_trigger_enter.json",
                     {{"Dropper", "Rash1", 0.1f, 2.4f},
                      {"Dropper", "Rash2", 0.1f, 2.4f},
                      {"Dropper", "Rash3", 0.1f, 2.4f}}},
        TemplateCase{
            "DisableAndEnable", "disable_and_enable.json", {{"Towel", "WaterDrops", 0.1f}}},
        TemplateCase{
            "Bandage",
            "bandage.json",
            {{"BandageTool", "Wound1", 0.1f, 1.7f}, {"BandageTool", "Wound2", 0.1f, 1.7f}}},
        TemplateCase{"Tray",
                     "tray.json",
                     {{"Tweezers", "Splinter1", 0.5f},
                      {"Tweezers", "CollectionTray", 0.2f},
                      {"Tweezers", "Splinter2", 0.5f},
                      {"Tweezers", "CollectionTray", 0.2f},
                      {"Tweezers", "Splinter3", 0.5f},
                      {"Tweezers", "CollectionTray", 0.2f}}},
        TemplateCase{
            "Vein", "vein.json", {{"Forceps", "VeinLeft", 0.1f}, {"Forceps", "VeinRight", 0.1f}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The mist is heard while the bottle sprays the germs, goes quiet when it is taken away, and no
// spray sound is left playing once the task is done.
using MistTemplateTest = ProcedureWorld;

TEST_F(MistTemplateTest, TheMistIsHeardWhileItSpraysAndStopsWithTheTask) {
  Named t = HandOut("templates/procedures/spray_perfume.json");
  GameObject* bottle = t["Bottle"];
  GameObject* germs = t["Germs"];
  Grab(bottle);
  Bring(t["BottleContact"], germs);
  StepSeconds(0.8f);
  EXPECT_GE(Heard("perfumeSpray"), 1) << "the spray is heard while it works";
  EXPECT_TRUE(Has(Sounding(), "perfumeSpray"));
  BringTo(t["BottleContact"], {0, -1.5f});
  StepSeconds(0.3f);
  EXPECT_FALSE(Has(Sounding(), "perfumeSpray")) << "away from the germs it is quiet";
  Bring(t["BottleContact"], germs);
  StepSeconds(1.0f);
  EXPECT_EQ(Reports(), 1);
  StepSeconds(1.0f);
  for (const std::string& clip : Sounding())
    EXPECT_EQ(clip.find("perfumeSpray"), std::string::npos) << clip;
}

}  // namespace
}  // namespace heelwell::game::testing
