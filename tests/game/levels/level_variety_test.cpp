// The levels as authored in the gameplay scene: which procedures each shipped level's task
// templates use (the one table of the shipped curriculum, kLevels), so that an edit of the content
// cannot silently drop one, and the rules every level keeps, however many there are (its time,
// its number of tasks, tools big enough to grab and targets big enough to hit, nothing to press
// under the banner).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/content/content_library.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "game/ads/ad_overlay.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/task_script.hpp"
#include "game/procedures/animation_on_trigger_enter.hpp"
#include "game/procedures/cutter_mover.hpp"
#include "game/procedures/disable_and_enable_objects_on_trigger.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/enable_object_after_delay.hpp"
#include "game/procedures/first_aid_script.hpp"
#include "game/procedures/liquid_making_manager.hpp"
#include "game/procedures/replace_sprites_tool.hpp"
#include "game/procedures/screw_driver_manager.hpp"
#include "game/procedures/spray_script.hpp"
#include "game/procedures/take_objects_to_tray.hpp"
#include "game/procedures/tap_to_open_object.hpp"
#include "game/procedures/vein_connection_tool.hpp"
#include "support/test_world.hpp"

namespace heelwell::game {
namespace {

using engine::GameObject;
using Features = std::set<std::string>;

// What a level offers the player, as names: the procedures (with their variant where one
// component has several) and the level's own settings.
Features FeaturesOf(const GameObject& task) {
  // Being a set, this records presence and not number: a task with three Fade sprays yields a
  // single "spray Fade".
  Features f;
  // The first argument is a null pointer that just carries a type: T is deduced from it and the
  // pointer is never dereferenced. C++17 lambdas cannot be given a template argument directly,
  // hence the casts in the calls below.
  const auto all = [&](auto* type, auto&& visit) {
    using T = std::remove_pointer_t<decltype(type)>;
    for (T* c : task.GetComponentsInChildren<T>(true)) visit(*c);
  };
  // Indexed by the numeric value of taskType without a range check, so the order must follow the
  // enumerators and a new spray type needs its own entry here. Value 0 gives "spray Fade" and
  // value 5 the last name.
  static const char* kSprays[] = {
      "Fade",         "Shrink", "FadeWithAnimatedTool",
      "PerfumeSpray", "Appear", "PlayAnimationAfterTimeWithAnimatedTool"};
  all((SprayScript*)nullptr, [&](const SprayScript& s) {
    f.insert(std::string("spray ") + kSprays[static_cast<int>(s.taskType)]);
  });
  all((AnimationOnTriggerEnter*)nullptr, [&](const auto&) { f.insert("trigger animation"); });
  all((DisableAndEnableObjectsOnTrigger*)nullptr, [&](const auto&) { f.insert("one touch"); });
  all((FirstAidScript*)nullptr, [&](const auto&) { f.insert("bandage"); });
  all((TakeObjectsToTray*)nullptr, [&](const auto&) { f.insert("tray"); });
  all((VeinConnectionTool*)nullptr, [&](const auto&) { f.insert("vein"); });
  // The two names exclude each other for one tool: with a next tool set, plain "stitching" is not
  // added. A level that loses its finishing tool therefore fails the table even though it still
  // has stitching.
  all((ReplaceSpritesTool*)nullptr, [&](const ReplaceSpritesTool& r) {
    f.insert(r.nextTool.Get() ? "stitching then a finishing tool" : "stitching");
  });
  all((ScrewDriverManager*)nullptr, [&](const ScrewDriverManager& m) {
    f.insert(m.screwDriverTray.Get() ? "screws then the screwdriver" : "screws");
  });
  all((CutterMover*)nullptr, [&](const auto&) { f.insert("cutter"); });
  all((TapToOpenObject*)nullptr, [&](const TapToOpenObject& t) {
    f.insert(t.opensWith() == TapToOpenObject::OpenWith::tap ? "tap reveal" : "magnifier reveal");
  });
  // The variant follows from whether a next tool is linked, so clearing that reference in the
  // content changes the feature name and fails level 7 or 9.
  all((LiquidMakingManager*)nullptr, [&](const LiquidMakingManager& m) {
    f.insert(m.enableNextTool.Get() ? "potion handing its colour on" : "potion");
  });
  all((EnableObjectAfterDelay*)nullptr, [&](const auto&) { f.insert("delayed enabling"); });
  // Looked up on the task object itself, unlike the procedures above, which may sit on its
  // children. A task without the script, or with another foot type, adds nothing.
  if (const auto* ts = task.GetComponent<TaskScript>();
      ts && ts->selectFootType == TaskScript::TaskFootType::KeepAllEnabled)
    f.insert("ready at once");
  return f;
}

class LevelContent : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  // A fatal assertion in here makes gtest skip the test body, so the tests may use manager and
  // levels[0] without checking them again.
  void SetUp() override {
    std::vector<engine::ContentError> errors;
    const std::vector<GameObject*>* roots = world().content().Load("scenes/gameplay.json", &errors);
    // Reported as non-fatal failures before the null check, so that a broken scene lists its
    // content errors instead of stopping at the first.
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    ASSERT_NE(roots, nullptr);
    // The loop does not stop at a match: if several roots held a GameManager, the last one would
    // be used.
    for (GameObject* root : *roots)
      if (GameManager* gm = root->GetComponentInChildren<GameManager>(true)) manager = gm;
    ASSERT_NE(manager, nullptr) << "the gameplay scene has no level controller";
    ASSERT_FALSE(manager->levels.empty());
  }

  int LevelCount() const { return static_cast<int>(manager->levels.size()); }

  // The front foot's tasks count only when the level switches sides, so tasks listed there without
  // the switch are ignored. Unset references stay in the result as null: they count towards the
  // size, and a caller that looks inside a task must skip them.
  std::vector<const GameObject*> Tasks(const GameManager::Level& level) const {
    std::vector<const GameObject*> out;
    for (const auto& t : level.objectivesBackFoot) out.push_back(t.Get());
    if (level.willSwitchFootSide)
      for (const auto& t : level.objectivesFrontFoot) out.push_back(t.Get());
    return out;
  }

  // Merges the features of the level's tasks with its own settings. The index must be in range,
  // since the vector is accessed unchecked.
  Features FeaturesOfLevel(int index) const {
    const GameManager::Level& level = manager->levels[static_cast<size_t>(index)];
    Features f;
    for (const GameObject* task : Tasks(level)) {
      if (!task) continue;
      const Features own = FeaturesOf(*task);
      f.insert(own.begin(), own.end());
    }
    if (level.willSwitchFootSide) f.insert("front foot");
    if (level.disableDefaultFeed) f.insert("own feet");
    if (level.hideBanner) f.insert("no banner");
    return f;
  }

  GameManager* manager = nullptr;
};

// One row of the curriculum. The features are a minimum, as a level may offer more than its row
// names, while the number of tasks must match exactly.
struct LevelCase {
  int level;
  int tasks;  // back and front together
  Features features;
};

// gtest finds this through argument-dependent lookup, so it must stay in the namespace of
// LevelCase. It keeps failure messages to "level 3" instead of a dump of the struct.
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << "level " << c.level;
}

// Level numbers are indices from zero, so the last row is the tenth level. The feature strings
// must match those built in FeaturesOf and FeaturesOfLevel letter for letter, because they are
// compared as plain text.
const LevelCase kLevels[] = {
    {0, 2, {"spray Fade", "spray Shrink"}},
    {1, 3, {"spray Fade", "tray", "bandage"}},
    {2, 3, {"magnifier reveal", "tray", "spray PerfumeSpray", "bandage"}},
    {3,
     3,
     {"spray Fade", "stitching then a finishing tool", "spray Appear", "spray FadeWithAnimatedTool",
      "front foot"}},
    {4,
     3,
     {"tap reveal", "cutter", "tray", "spray PlayAnimationAfterTimeWithAnimatedTool", "one touch",
      "front foot"}},
    {5,
     3,
     {"cutter", "screws then the screwdriver", "trigger animation",
      "stitching then a finishing tool", "spray Appear", "bandage"}},
    {6,
     5,
     {"spray Fade", "vein", "stitching then a finishing tool", "spray Appear", "spray Shrink",
      "spray PerfumeSpray", "front foot"}},
    {7,
     3,
     {"potion handing its colour on", "trigger animation", "spray Fade", "spray Appear",
      "front foot"}},
    {8,
     2,
     {"own feet", "no banner", "spray Fade", "spray Appear", "ready at once", "delayed enabling",
      "one touch"}},
    {9,
     7,
     {"spray Fade", "tray", "cutter", "stitching then a finishing tool", "spray Appear", "bandage",
      "spray Shrink", "magnifier reveal", "potion handing its colour on", "trigger animation",
      "front foot"}},
};

// Adds the parameter through WithParamInterface, because LevelContent already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
class EachLevel : public LevelContent, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(EachLevel, UsesItsProcedures) {
  const LevelCase& c = GetParam();
  // Fatal, because the lines below index the levels with this number.
  ASSERT_LT(c.level, LevelCount()) << "a shipped level is gone";
  const Features has = FeaturesOfLevel(c.level);
  for (const std::string& wanted : c.features)
    EXPECT_TRUE(has.count(wanted)) << "level " << c.level << " has lost '" << wanted << "'";
  EXPECT_EQ(static_cast<int>(Tasks(manager->levels[static_cast<size_t>(c.level)]).size()), c.tasks);
}

INSTANTIATE_TEST_SUITE_P(Levels, EachLevel, ::testing::ValuesIn(kLevels), [](const auto& info) {
  return "Level" + std::to_string(info.param.level);
});

// Runs over the levels present in the scene, including those added after the table was written,
// and asks for each feature at least once among them.
TEST_F(LevelContent, BetweenThemEveryProcedureAndSettingAppears) {
  Features all;
  for (int i = 0; i < LevelCount(); ++i) {
    const Features f = FeaturesOfLevel(i);
    all.insert(f.begin(), f.end());
  }
  // The plain variants "stitching", "screws" and "potion" are not asked for. The front foot is
  // left out as well, because it is counted below.
  for (const char* wanted : {"spray Fade",
                             "spray Shrink",
                             "spray FadeWithAnimatedTool",
                             "spray PerfumeSpray",
                             "spray Appear",
                             "spray PlayAnimationAfterTimeWithAnimatedTool",
                             "trigger animation",
                             "one touch",
                             "bandage",
                             "tray",
                             "vein",
                             "stitching then a finishing tool",
                             "screws then the screwdriver",
                             "cutter",
                             "tap reveal",
                             "magnifier reveal",
                             "potion handing its colour on",
                             "delayed enabling",
                             "ready at once",
                             "own feet",
                             "no banner"})
    EXPECT_TRUE(all.count(wanted)) << "no level has '" << wanted << "'";
  int switching = 0;
  for (const auto& level : manager->levels) switching += level.willSwitchFootSide ? 1 : 0;
  EXPECT_GE(switching, 3) << "levels that go on to the front foot";
}

// Checks the limits of the curve and does not compare neighbouring levels: the first level has two
// or three tasks and a time of 60, each time lies from 60 to 150, and some level reaches six
// tasks.
TEST_F(LevelContent, TimesAndTasksGrowGentlyFromAnEasyStart) {
  const auto count = [&](int i) { return Tasks(manager->levels[static_cast<size_t>(i)]).size(); };
  EXPECT_GE(count(0), 2u);
  EXPECT_LE(count(0), 3u);
  size_t most = 0;
  int longest = 0;
  for (int i = 0; i < LevelCount(); ++i) {
    const int time = manager->levels[static_cast<size_t>(i)].levelCompletionTime;
    EXPECT_GE(time, 60) << "level " << i;
    EXPECT_LE(time, 150) << "level " << i;
    most = std::max(most, count(i));
    longest = std::max(longest, time);
  }
  EXPECT_GE(most, 6u) << "the hardest level's tasks";
  EXPECT_EQ(manager->levels[0].levelCompletionTime, 60);
  // Together with the upper limit in the loop, this means that at least one level uses the full
  // 150.
  EXPECT_EQ(longest, 150);
}

// ---- what the player's finger meets ----

// The world size of a collider's box (templates sit where they will be made: at the top level).
engine::Vec2 WorldSize(const engine::Collider2D& c) {
  // The rectangle's y is its lower edge, which the banner check below relies on.
  const engine::Rect b = c.WorldBounds();
  return {b.width, b.height};
}

// The top of the banner strip in world units: a standard banner as the ad overlay draws it at the
// bottom of the 1080x1920 canvas, which shows the camera's 10 units. (The drawn pictures are
// measured against the drawn banner by the tray layout test of the running game.)
const float kBannerTop =
    -5.0f + 10.0f *
                AdOverlay::BannerRect(services::AdSize::Banner(), services::AdPosition::Bottom,
                                      {1080, 1920}, 360)
                    .height /
                1920.0f;

TEST_F(LevelContent, ToolsAreBigEnoughToGrabTargetsToHitAndNothingWaitsUnderTheBanner) {
  // Kept across the levels, so a template shared by several of them is measured once and reports
  // its faults once.
  std::set<const GameObject*> seen;
  for (int i = 0; i < LevelCount(); ++i)
    for (const GameObject* task : Tasks(manager->levels[static_cast<size_t>(i)])) {
      if (!task || !seen.insert(task).second) continue;
      for (const Dragger* d : task->GetComponentsInChildren<Dragger>(true)) {
        const GameObject& tool = d->gameObject();
        const auto* box = tool.GetComponent<engine::BoxCollider2D>();
        // Fatal, because the box is dereferenced next. It ends the whole test, so later tools and
        // levels are not measured in that run.
        ASSERT_NE(box, nullptr) << tool.Path();
        const engine::Vec2 size = WorldSize(*box);
        // The longer side decides, so a thin tool of 0.2 by 1.2 passes, whereas the targets
        // further down are judged by their shorter side.
        EXPECT_GE(std::max(size.x, size.y), 1.0f) << tool.Path() << " is too small to grab";
        // For a banner 150 canvas units high, the top would be -5 + 10 * 150 / 1920, about -4.22,
        // and a tool's lower edge must not lie below that.
        EXPECT_GE(box->WorldBounds().y, kBannerTop) << tool.Path() << " reaches under the banner";
      }
      // Bandage tools are made at their spawner's spawn position.
      for (const FirstAidScript* f : task->GetComponentsInChildren<FirstAidScript>(true)) {
        const GameObject* tool = f->toolToSpawn.Get();
        // A missing tool and a tool without a box both end as null, so one assertion covers them.
        // Its message names the spawner, since there may be no tool to name.
        const auto* box = tool ? tool->GetComponent<engine::BoxCollider2D>() : nullptr;
        ASSERT_NE(box, nullptr) << f->gameObject().Path();
        // Worked out from the spawner, not read from the tool's bounds. A spawner at y -2 with an
        // offset of -1 and a box 1 high gives a lower edge of -3.5.
        const float bottom = f->gameObject().transform().position().y + f->localSpawnPosition.y -
                             box->size().y * 0.5f;
        EXPECT_GE(bottom, kBannerTop)
            << f->gameObject().Path() << " makes its tools under the banner";
      }
      for (const TapToOpenObject* tap : task->GetComponentsInChildren<TapToOpenObject>(true))
        for (const engine::Collider2D* c : tap->gameObject().GetComponents<engine::Collider2D>()) {
          const engine::Vec2 size = WorldSize(*c);
          EXPECT_GE(std::min(size.x, size.y), 0.6f)
              << tap->gameObject().Path() << " is too small to tap";
        }
      // Walks the task and its descendants with an explicit stack, as tagged targets may sit at
      // any depth. The order of the visits does not matter.
      std::vector<const GameObject*> stack{task};
      while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        // The children are pushed before the tag test, because that test skips the rest of the
        // turn and an untagged parent may hold tagged targets.
        for (const GameObject* child : go->children()) stack.push_back(child);
        if (go->tag().empty() || go->CompareTag("Untagged")) continue;
        for (const engine::Collider2D* c : go->GetComponents<engine::Collider2D>()) {
          const engine::Vec2 size = WorldSize(*c);
          // The small allowance keeps a target authored at exactly 0.6 from failing when float
          // arithmetic puts its bounds a hair below.
          EXPECT_GE(std::min(size.x, size.y), 0.6f - 1e-3f)
              << go->Path() << " is a target too small to hit";
        }
      }
    }
}

}  // namespace
}  // namespace heelwell::game
