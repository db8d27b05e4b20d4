/*
 * Loads scenes, templates and short JSON texts through the content library and checks the live
 * objects or the errors that result. A scene load is only asked for by LoadScene, and a following
 * Step carries it out, so the scene tests step before they look for objects. Texts give templates,
 * which are instantiated before their events are fired. The broken texts share one parameterized
 * test, which also checks that a failed load leaves the object count as it was.
 */
#include <gtest/gtest.h>

#include "engine/content/content_library.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "support/probe.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

// A component that survives scene loads, as the game's lasting managers do: a second copy
// destroys its own object.
struct SurvivorProbe : Component {
  // Shared by all copies in the process: the first to wake takes it, and a later one finds it set.
  static inline Ref<SurvivorProbe> instance;
  void Awake() override {
    // Destroy waits for the end of the frame, so the second copy lives on after asking for its own
    // end. It has to return here, or it would take the place of the first.
    if (instance) {
      world().Destroy(&gameObject());
      return;
    }
    instance = this;
    world().scenes().DontDestroyOnLoad(gameObject());
  }
};
// Registers the type under the name that content files use for it, during static initialization,
// so that it is known before a test loads a scene.
const Registrar<SurvivorProbe> kRegisterSurvivor("SurvivorProbe");

class ContentTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  // The static reference carries over from one test to the next, so it is cleared before this
  // test's world loads anything.
  ContentTest() : TestWorld(std::string(HEELWELL_TEST_FIXTURE_DIR) + "/content") {
    SurvivorProbe::instance = nullptr;
  }
};

TEST_F(ContentTest, SceneLoadKeepsSurvivorsDestroysTheRestAndDuplicatesDestroyThemselves) {
  world().scenes().LoadScene(0);
  EXPECT_EQ(world().FindByName("Keeper"), nullptr) << "carried out in the next frame";
  Step();
  ASSERT_NE(world().FindByName("Kid"), nullptr);
  // Held as Refs because the next load may destroy these objects: a Ref then tests false, where a
  // plain pointer would dangle.
  Ref<GameObject> keeper(world().FindByName("Keeper"));
  Ref<GameObject> local(world().FindByName("Local"));
  EXPECT_EQ(world().FindByName("Kid")->GetComponent<heelwell::testing::Probe>()->other.Get(),
            keeper.Get())
      << "references inside a scene point at the scene's own objects";

  world().scenes().LoadScene(1);
  // Two frames give time for the load and for the deferred destruction of a second Keeper.
  Step(2);
  EXPECT_TRUE(keeper);
  EXPECT_FALSE(local);
  EXPECT_NE(world().FindByName("SecondLocal"), nullptr);
  // The instance must still belong to the Keeper from the first scene, not to one that came with
  // the second.
  EXPECT_EQ(SurvivorProbe::instance.Get()->gameObject().handle(), keeper->handle());
  int keepers = 0;
  // Each comparison adds 0 or 1. Counting is needed because FindByName could not tell one Keeper
  // from two.
  for (GameObject* root : world().RootObjects()) keepers += root->name() == "Keeper";
  EXPECT_EQ(keepers, 1);
  EXPECT_EQ(world().scenes().activeSceneBuildIndex(), 1);
}

TEST_F(ContentTest, TemplateReferenceIsATemplateAndInstantiatesWithItsOwnState) {
  world().scenes().LoadScene(0);
  Step();
  auto* spawner = world().FindByName("Spawner")->GetComponent<heelwell::testing::Probe>();
  // The field holds a template rather than an object of the running scene, so it is a source for
  // copies.
  GameObject* tmpl = spawner->other.Get();
  ASSERT_NE(tmpl, nullptr);
  EXPECT_TRUE(tmpl->isTemplate());
  GameObject* copy = world().Instantiate(*tmpl);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->tag(), "Target");
  EXPECT_EQ(copy->transform().localPosition(), (Vec3{1, 2, 0}));
  // A reference within the template is turned to the copy; if it were copied as it stands, the new
  // object would point back at the template.
  EXPECT_EQ(copy->GetComponent<heelwell::testing::Probe>()->other.Get(), copy);
}

struct BrokenCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores, as GoogleTest requires.
  const char* name;
  const char* text;
  const char* expected;  // fragment of the error, path included
};

class BrokenContentTest : public ContentTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenContentTest, ReportsFileJsonPathAndWhatWasExpected) {
  const BrokenCase& c = GetParam();
  std::vector<ContentError> errors;
  size_t before = world().ObjectCount();
  auto roots = world().content().LoadText("broken.json", c.text, &errors);
  EXPECT_TRUE(roots.empty());
  ASSERT_FALSE(errors.empty());
  // The errors are joined because a text may give more than one, and the expected fragment may
  // stand in any of them.
  std::string all;
  for (const auto& e : errors) all += e.ToString() + "\n";
  EXPECT_NE(all.find(c.expected), std::string::npos) << all;
  EXPECT_NE(all.find("broken.json: "), std::string::npos);
  EXPECT_EQ(world().ObjectCount(), before);
}

// Paths count from zero, so /objects/0/components/0 is the first component of the first object. In
// both event cases the target has no Probe; "Explode" shows that an unknown method is still
// reported then. An object given no name appears as 'Object' in the message.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenContentTest,
    ::testing::Values(
        BrokenCase{"UnknownType", R"({"objects":[{"components":[{"type":"Nope"}]}]})",
                   "/objects/0/components/0/type: unknown component type 'Nope'"},
        BrokenCase{"UnknownField",
                   R"({"objects":[{"components":[{"type":"Probe","fields":{"lable":"x"}}]}]})",
                   "/objects/0/components/0/fields/lable: unknown field 'lable' of Probe"},
        BrokenCase{"WrongType",
                   R"({"objects":[{"components":[{"type":"Probe","fields":{"counter":"3"}}]}]})",
                   "/objects/0/components/0/fields/counter: expected an integer, found a string"},
        BrokenCase{
            "DanglingReference",
            R"({"objects":[{"components":[{"type":"Probe","fields":{"other":{"ref":9}}}]}]})",
            "/objects/0/components/0/fields/other: reference to object id 9, which this file does "
            "not define"},
        BrokenCase{"UnknownMethodInEvent",
                   R"({"objects":[{"id":1,"components":[{"type":"EventProbe","fields":{"onFire":[
                      {"target":{"ref":1},"component":"Probe","method":"Explode"}]}}]}]})",
                   "/objects/0/components/0/fields/onFire/0/method: component Probe has no method "
                   "'Explode'"},
        BrokenCase{"EventTargetWithoutComponent",
                   R"({"objects":[{"id":1,"components":[{"type":"EventProbe","fields":{"onFire":[
                      {"target":{"ref":1},"component":"Probe","method":"Count"}]}}]}]})",
                   "onFire/0/target: the target object 'Object' has no Probe component"},
        BrokenCase{
            "UnknownEnumName",
            R"({"objects":[{"components":[{"type":"EventProbe","fields":{"mode":"Sideways"}}]}]})",
            "fields/mode: unknown Mode name 'Sideways' (expected one of Up, Down)"},
        BrokenCase{"BadJson", R"({"objects":[)", "broken.json: /: not valid JSON"},
        // A number too large for any type made the JSON library throw something other than a
        // parse error, which escaped the loader.
        BrokenCase{"NumberOutOfRange", R"({"objects":[{"position":[1e99999,0]}]})",
                   "broken.json: /: not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace heelwell::engine

namespace heelwell::engine {
namespace {

TEST_F(ContentTest, AuthoredEventCallsTheNamedMethodWithItsArgument) {
  // The button refers to object 2 before the text defines it, so references have to be resolved
  // once all the objects are known.
  auto roots = world().content().LoadText("events.json", R"({"objects":[
      {"id":1,"name":"Button","components":[{"type":"EventProbe","fields":{"mode":"Down","onFire":[
        {"target":{"ref":2},"component":"Probe","method":"Add","arg":5},
        {"target":{"ref":2},"component":"Probe","method":"Count"}]}}]},
      {"id":2,"name":"Counter","components":[{"type":"Probe"}]}]})",
                                          nullptr);
  ASSERT_EQ(roots.size(), 2u);
  // Both roots are copied in one call, so the button's event reaches the live Counter and not its
  // template.
  auto live = world().InstantiateAll(roots, nullptr);
  auto* button = live[0]->GetComponent<heelwell::testing::EventProbe>();
  EXPECT_EQ(button->mode, heelwell::testing::EventProbe::Mode::Down);
  button->Fire();
  // The counter starts at 0; Add brings 5 and Count brings 1, which makes 6 only if both calls of
  // the event ran.
  EXPECT_EQ(live[1]->GetComponent<heelwell::testing::Probe>()->counter, 6);
}

}  // namespace
}  // namespace heelwell::engine
