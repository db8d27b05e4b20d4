#pragma once
// A running level of the gameplay scene fixture with the game's pictures and sound-effect player,
// for the stitching, screw and potion procedures: a test makes a procedure's objects from content
// text (a small scene of its own, or one of the game's task templates handed out as the level's
// task) and plays them with the pointer as a player does.
//
// The level (fixture level 9) has one task, so one report completes it. Frames of a hold:
//   Grab(tool)            finger down on the tool: held from this frame, its trigger goes on
//   Bring(point, target)  the tool moves so that its contact point lies on the target; the
//                         contact is reported in the next frame (physics runs before the move)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/input/pointer_space.hpp"
#include "engine/render/sprite.hpp"
#include "engine/util/log.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/levelplay/task_script.hpp"
#include "game/procedures/dragger.hpp"
#include "support/audio_trace.hpp"
#include "support/gameplay_fixture.hpp"

namespace heelwell::game::testing {

inline std::filesystem::path GameContent() {
  return HEELWELL_TEST_CONTENT_DIR;
}

inline std::string ContentText(const std::string& relativePath) {
  std::ifstream in(GameContent() / relativePath);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TaskPlay : public ::testing::Test, public heelwell::testing::GameplayWorld {
 protected:
  static constexpr int kOneTaskLevel = 9;
  using Named = std::map<std::string, engine::GameObject*>;

  void SetUp() override {
    // The fixture's scene brings no pictures of its own; the game's are used.
    engine::InstallSpriteFinder(world().assets(), GameContent() / "art");
    StartLevel(kOneTaskLevel);
    Make(ContentText("templates/audio/game_sounds_manager.json"), nullptr);
    ASSERT_NE(GameSoundsManager::Play.Get(), nullptr);
  }

  // Makes the objects of content text under `parent`; returns every made object by name.
  Named Make(const std::string& text, engine::GameObject* parent) {
    std::vector<engine::ContentError> errors;
    std::vector<engine::GameObject*> roots = world().content().LoadText("test.json", text, &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    Named named;
    if (!roots.empty())
      for (engine::GameObject* go : world().InstantiateAll(roots, parent)) Collect(go, named);
    return named;
  }

  // The content errors of `text`, as "path: message" lines; nothing is made.
  std::vector<std::string> ErrorsOf(const std::string& text) {
    std::vector<engine::ContentError> errors;
    world().content().LoadText("test.json", text, &errors);
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.path + ": " + e.message);
    return out;
  }

  // Makes one of the game's task templates and hands it out as the level's only task, the way
  // the sequencer hands out a task: the instance replaces the fixture's task and its tool shows.
  Named HandOut(const std::string& templatePath) {
    std::vector<engine::ContentError> errors;
    std::vector<engine::GameObject*> roots =
        world().content().LoadText(templatePath, ContentText(templatePath), &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    Named named;
    if (roots.size() != 1) {
      ADD_FAILURE() << templatePath << " is not a task template with one root";
      return named;
    }
    GameManager& gm = manager();
    if (engine::GameObject* fixtureTask = gm.currentTasksListBackFoot.front().Get())
      world().Destroy(fixtureTask);
    engine::GameObject* task = world().Instantiate(*roots.front());
    gm.currentTasksListBackFoot.front() = task;
    gm.GetTask();
    Collect(task, named);
    Step();
    return named;
  }

  engine::Vec2 PointerAt() { return engine::PointerWorldPosition(world()); }
  static engine::Vec2 At(const engine::GameObject* go) { return go->transform().position().xy(); }

  void Grab(const engine::GameObject* tool) {
    const engine::Vec2 p = At(tool);
    Press(p.x, p.y);
  }
  void Bring(const engine::GameObject* contactPoint, const engine::GameObject* target) {
    BringTo(contactPoint, At(target));
  }
  void BringTo(const engine::GameObject* contactPoint, engine::Vec2 place) {
    const engine::Vec2 p = PointerAt() + (place - At(contactPoint));
    DragTo(p.x, p.y);
  }
  // Grabs `tool`, brings its contact point onto `target` and holds it there for one frame.
  void Touch(const engine::GameObject* tool, const engine::GameObject* contactPoint,
             const engine::GameObject* target) {
    Grab(tool);
    Bring(contactPoint, target);
    Step();
  }
  static bool Held(const engine::GameObject* tool) {
    const Dragger* d = tool ? tool->GetComponent<Dragger>() : nullptr;
    return d && d->pressed;
  }
  static bool Shown(const engine::GameObject* go) { return go && go->activeInHierarchy(); }
  bool LevelDone() { return Shown(manager().fireworks.Get()); }

  // Messages among `wanted`, in the order logged.
  std::vector<std::string> Logged(const std::vector<std::string>& wanted) const {
    std::vector<std::string> out;
    for (const auto& r : log.Records())
      if (std::find(wanted.begin(), wanted.end(), r.message) != wanted.end())
        out.push_back(r.message);
    return out;
  }
  int Heard(const std::string& clip) {
    const auto clips = heelwell::testing::HeardClips(mixer());
    return static_cast<int>(std::count(clips.begin(), clips.end(), clip));
  }

  engine::LogCapture log;

 private:
  static void Collect(engine::GameObject* go, Named& named) {
    named.emplace(go->name(), go);
    for (engine::GameObject* child : go->children()) Collect(child, named);
  }
};

}  // namespace heelwell::game::testing
