// The content checks of the procedures: content that lacks what a procedure relies on is refused
// when it is loaded, with the object, the component and what is missing.
#include <gtest/gtest.h>

#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

// Puts one tool below an object named Holder, which is why expected paths start with Holder/Tool.
// fields is the inside of a JSON object without its braces, so a case lists just the fields it
// wants to set and anything it leaves out stays unset.
std::string Tool(const std::string& carrier, const std::string& fields,
                 const std::string& tag = "Target", const std::string& more = "") {
  ToolSpec spec;
  // The carrier's name is also the component type of the procedure below, so a case names its
  // procedure once.
  spec.carrier = carrier;
  // This is the tag the tool's detector looks for. The case DetectorLooksForAnotherTag passes
  // 'Splinter' here while the procedure expects 'TakeBandage'.
  spec.tag = tag;
  spec.procedure = R"({"type": ")" + carrier + R"(", "fields": {)" + fields + "}}";
  // Further child objects of the tool as JSON, separated by commas. An object passed here is
  // reported below the tool, as in 'Holder/Tool/Animated'.
  spec.more = more;
  return R"({"id": 90, "name": "Holder", "children": [)" + ToolJson(spec) + "]}";
}

// A sound success effect for cases about something else. They refer to it by id 300 and must put
// it in their object list as well.
const char* kEffect =
    R"({"id": 300, "name": "Sparkle", "components": [{"type": "ParticleEffect"}]})";
// A tray with the Tween it needs, used where the tray is not what the case is about. Its id 500 is
// what the tray fields refer to.
const char* kTweenTray = R"({"id": 500, "name": "Tray", "components": [{"type": "Tween", "fields": {
    "tracks": [{"track": "Scale", "from": [0, 0, 1], "to": [1, 1, 1]}]}}]})";
// It has the right tag and id 200 but no components at all, so a check that needs a picture on its
// target has to name it.
const char* kBareTarget = R"({"id": 200, "name": "Spot", "tag": "Target"})";

// An animated object with id 103 and a chosen number of children. Animated(1) makes only Part0,
// which is one short of the two that the perfume spray needs; 0 gives an empty child list. Its
// single state has no transitions.
std::string Animated(int children) {
  std::string kids;
  for (int i = 0; i < children; ++i)
    kids += std::string(i ? ", " : "") + R"({"name": "Part)" + std::to_string(i) + "\"}";
  return R"({"id": 103, "name": "Animated", "components": [{"type": "Animator", "fields": {"states": [{"name": "Work"}]}}],
             "children": [)" +
         kids + "]}";
}

// The sprite name is what matters here: tool items and tray items are matched by the picture they
// show, while the object's name plays no part in the match.
std::string SplinterPicture(int id, const char* name, const char* sprite) {
  return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name +
         R"(", "components": [{"type": "SpriteRenderer", "fields": {"sprite": ")" + sprite +
         R"("}}]})";
}

// Both arguments are pasted in as JSON. templateActive is the word true or false and not a bool,
// and wound is a whole object that must have id 200, since objectives refers to it. The tool
// template itself is complete, so a finding comes from one of these two.
std::string Bandage(const std::string& templateActive, const std::string& wound) {
  return Objects(
      {R"({"id": 80, "name": "FirstAid", "components": [{"type": "FirstAidScript", "fields": {
                      "toolToSpawn": {"ref": 81}, "localSpawnPosition": [0, -3.5, 0], "objectives": [{"ref": 200}]}}]})",
       R"({"id": 81, "name": "BandageTool", "active": )" + templateActive + R"(, "position": [1, 1],
                      "components": [{"type": "BoxCollider2D"}, {"type": "Dragger"},
                        {"type": "Tween", "fields": {"tracks": [{"track": "Scale", "from": [1, 1, 1], "to": [1.2, 1.2, 1]}]}}],
                      "children": [{"name": "ContactPoint", "components": [{"type": "TriggerScript"}]}]})",
       wound});
}

struct CheckCase {
  // Serves as the end of the test's name and as the printed form of the case, so it must be unique
  // and may hold only letters, digits and underscores.
  const char* name;
  // The complete JSON text that is loaded, with all the objects its references point to.
  std::string content;
  std::string expected;  // part of the finding: object, component and what is missing
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of CheckCase. Without it a failure would print the raw bytes of the struct, and with the whole
// content it would be hard to read.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class ContentCheckTest : public ProcedureWorld, public ::testing::WithParamInterface<CheckCase> {};

// Less strict than the potion's check: the expected text has to appear somewhere among the
// findings, and others may stand beside it. The small scenes here are not complete tasks, so a
// count of one is not asked for.
TEST_P(ContentCheckTest, NamesTheObjectTheComponentAndWhatIsMissing) {
  const std::vector<std::string> errors = ErrorsOf(GetParam().content);
  // All findings are joined, one to a line, for the search and for the failure message. Content
  // that is accepted leaves this empty, and the search then fails as it should.
  std::string all;
  for (const std::string& e : errors) all += e + "\n";
  EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
}

// Each case fills in what its procedure needs except for one thing, and expects the message about
// that. Two cases count pictures: with items 120 and 121 both showing splinter_1 the count is 2
// where one is allowed, and with splinter_1 on the tool but splinter_2 on the tray it is 0.
// DropperTargetWithoutMarker stops at two children because the marker is the third.
// ToolWithoutDetector writes its tool out by hand, so that no TriggerScript is on it. A new case
// should likewise leave out a single thing.
INSTANTIATE_TEST_SUITE_P(
    Procedures, ContentCheckTest,
    ::testing::Values(
        CheckCase{
            "FadeWithoutEffect",
            Objects({Tool("SprayScript", R"("taskType": "Fade", "objectives": [{"ref": 200}])"),
                     TargetJson(200, "Mud", "[0, 1]")}),
            "Holder/Tool: SprayScript: missing successEffect"},
        CheckCase{"FadeTargetWithoutPicture",
                  Objects({Tool("SprayScript",
                                R"("objectives": [{"ref": 200}], "successEffect": {"ref": 300})"),
                           kEffect, kBareTarget}),
                  "SprayScript: missing a SpriteRenderer on target 'Spot'"},
        CheckCase{
            "PerfumeWithOneChild",
            Objects({Tool("SprayScript", R"("taskType": "PerfumeSpray", "animator": {"ref": 103})",
                          "Target", Animated(1))}),
            "SprayScript: missing a first and a second child of the animator's object "
            "'Holder/Tool/Animated'"},
        CheckCase{
            "AppearTargetWithoutBox",
            Objects(
                {Tool(
                     "SprayScript",
                     R"("taskType": "Appear", "objectives": [{"ref": 200}], "successEffect": {"ref": 300})"),
                 kEffect,
                 R"({"id": 200, "name": "Oil", "tag": "Target", "components": [{"type": "SpriteRenderer"}]})"}),
            "missing a BoxCollider2D on target 'Oil'"},
        CheckCase{
            "LaserTargetWithoutTrigger",
            Objects(
                {Tool(
                     "SprayScript",
                     R"("taskType": "PlayAnimationAfterTimeWithAnimatedTool", "animator": {"ref": 103},
                                   "objectives": [{"ref": 200}])",
                     "Target", Animated(1)),
                 R"({"id": 200, "name": "Spot", "tag": "Target", "components": [{"type": "BoxCollider2D"},
                                {"type": "Animator", "fields": {"states": [{"name": "Idle"}]}}]})"}),
            "missing a transition on the trigger 'Death' in the Animator of target 'Spot'"},
        CheckCase{
            "EmptyEntryToDestroy",
            Objects({Tool("SprayScript", R"("taskType": "Shrink", "successEffect": {"ref": 300},
                                  "destroyObjectsWhenDone": [null])"),
                     kEffect}),
            "SprayScript: destroyObjectsWhenDone entry 0 is empty"},
        CheckCase{"DropperWithoutTray",
                  Objects({Tool("AnimationOnTriggerEnter", R"("toolToAnimate": {"ref": 102})")}),
                  "AnimationOnTriggerEnter: missing tray"},
        CheckCase{
            "DropperTargetWithoutMarker",
            Objects(
                {Tool("AnimationOnTriggerEnter",
                      R"("toolToAnimate": {"ref": 102}, "tray": {"ref": 500},
                                  "destroyTutorial": true, "objectives": [{"ref": 200}])"),
                 kTweenTray,
                 R"({"id": 200, "name": "Rash", "tag": "Target", "components": [{"type": "Animator",
                                "fields": {"states": [{"name": "Heal"}]}}], "children": [{"name": "A"}, {"name": "B"}]})"}),
            "missing a third child (the tutorial marker) of target 'Rash'"},
        CheckCase{"TowelWithoutPulse",
                  Objects({Tool("DisableAndEnableObjectsOnTrigger", R"("enableGameObjects": [])")}),
                  "DisableAndEnableObjectsOnTrigger: missing toolToAnimate"},
        CheckCase{"WoundWithoutBandage",
                  Bandage("false", R"({"id": 200, "name": "Wound", "tag": "Wound"})"),
                  "FirstAid: FirstAidScript: missing a first child (the bandage picture) of wound "
                  "'Wound'"},
        CheckCase{
            "ActiveBandageTemplateElsewhere",
            Bandage(
                "true",
                R"({"id": 200, "name": "Wound", "tag": "Wound", "children": [{"name": "Bandage"}]})"),
            "the bandage tool template 'BandageTool' must be authored inactive"},
        CheckCase{"TwoToolItemsWithOnePicture",
                  Objects({Tool("TakeObjectsToTray",
                                R"("toolToAnimate": {"ref": 102}, "tray": {"ref": 500},
                                  "toolItems": [{"ref": 120}, {"ref": 121}], "trayItems": [{"ref": 510}])",
                                "TakeBandage",
                                SplinterPicture(120, "A", "splinter_1") + ", " +
                                    SplinterPicture(121, "B", "splinter_1")),
                           kTweenTray, SplinterPicture(510, "OnTray", "splinter_1")}),
                  "the picture 'splinter_1' is shown by 2 toolItems entries"},
        CheckCase{"ToolItemMissingFromTheTray",
                  Objects({Tool("TakeObjectsToTray",
                                R"("toolToAnimate": {"ref": 102}, "tray": {"ref": 500},
                                  "toolItems": [{"ref": 120}], "trayItems": [{"ref": 510}])",
                                "TakeBandage", SplinterPicture(120, "A", "splinter_1")),
                           kTweenTray, SplinterPicture(510, "OnTray", "splinter_2")}),
                  "the picture 'splinter_1' of a tool item is shown by 0 trayItems entries"},
        CheckCase{"DetectorLooksForAnotherTag",
                  Objects({Tool("TakeObjectsToTray",
                                R"("toolToAnimate": {"ref": 102}, "tray": {"ref": 500},
                                  "toolItems": [{"ref": 120}], "trayItems": [{"ref": 510}])",
                                "Splinter", SplinterPicture(120, "A", "splinter_1")),
                           kTweenTray, SplinterPicture(510, "OnTray", "splinter_1")}),
                  "the tool's TriggerScript looks for 'Splinter' but the items' tag "
                  "objectToFindTag is 'TakeBandage'"},
        CheckCase{"VeinWithoutArrows",
                  Objects({Tool("VeinConnectionTool", R"("toolToAnimate": {"ref": 102})", "Vein")}),
                  "VeinConnectionTool: missing a first entry of tutorialArrows"},
        CheckCase{
            "VeinEndWithoutBox",
            // A task template is one tree: the ends are found in it.
            Objects(
                {R"({"id": 1, "name": "VeinTask", "children": [)" +
                 Tool("VeinConnectionTool",
                      R"("toolToAnimate": {"ref": 102}, "tutorialArrows": [{"ref": 400}])",
                      "Vein") +
                 R"(, {"id": 400, "name": "Arrow"}, {"id": 200, "name": "LeftEnd", "tag": "Vein"}]})"}),
            "missing a BoxCollider2D on the vein end 'VeinTask/LeftEnd'"},
        CheckCase{
            "ToolWithoutDetector",
            Objects(
                {R"({"id": 100, "name": "Swab", "components": [{"type": "DisableAndEnableObjectsOnTrigger",
                                "fields": {"toolToAnimate": {"ref": 101}}}],
                              "children": [{"id": 101, "name": "Picture", "components": [{"type": "Tween",
                                "fields": {"tracks": [{"track": "Scale"}]}}]}]})"}),
            "Swab: DisableAndEnableObjectsOnTrigger: missing a TriggerScript on the tool or an "
            "active child"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace heelwell::game::testing
