#pragma once
// A running level of the gameplay scene fixture with the game's sounds and pictures, into which a
// test puts a procedure's objects (from content text, as the content authors them, or one of the
// game's task templates handed out as the level's task) and then plays them the way a player
// does: grab the tool, bring its contact point onto a target, hold, let go.
//
// The level (fixture level 9) has one task of its own, so the first report completes it; the
// procedures here report their parent, the "Task" object the test's objects are made under.
// Frames of a hold, as the tests count them:
//   Grab(tool)        finger down on the tool: held from this frame, its trigger goes on
//   Bring(cp, target) the tool moves so that the contact point covers the target; no contact yet
//   each Step()       one contact frame
//   Bring / Release   from a target: that frame still touches (physics runs before the move)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/sound_synthesizer.hpp"
#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/input/pointer_space.hpp"
#include "engine/render/sprite.hpp"
#include "engine/util/log.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/procedures/dragger.hpp"
#include "support/audio_trace.hpp"
#include "support/gameplay_fixture.hpp"
#include "support/test_content.hpp"

namespace heelwell::game::testing {

inline const std::filesystem::path& GameContentDir() {
  static const std::filesystem::path dir = heelwell::testing::TestContentDir();
  return dir;
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The game's tool sounds, synthesised once per test process; each world gets copies (unless
// the test world brought them already).
inline void AddGameClips(engine::AudioSystem& audio) {
  if (audio.FindClip("toolComplete")) return;
  static const std::vector<std::unique_ptr<engine::AudioClip>> made =
      engine::SynthesizeAll(GameContentDir() / "sounds" / "sounds.json");
  for (const auto& clip : made) {
    const auto samples = clip->Samples();
    audio.AddClip(std::make_unique<engine::AudioClip>(
        clip->name(), clip->Channels(), std::vector<float>(samples.begin(), samples.end())));
  }
}

class ProcedureWorld : public ::testing::Test, public heelwell::testing::GameplayWorld {
 protected:
  static constexpr int kLevel = 9;  // one task of its own: the first report completes the level
  using Named = std::map<std::string, engine::GameObject*>;

  ProcedureWorld() {
    // The fixture's scene brings no pictures or sounds of its own; the game's are used.
    engine::InstallSpriteFinder(world().assets(), GameContentDir());
    AddGameClips(audio());
  }

  void SetUp() override { Begin(); }

  // Starts the level and adds the gameplay scene's sound-effect player.
  void Begin() {
    StartLevel(kLevel);
    Load(ReadText(GameContentDir() / "templates" / "audio" / "game_sounds_manager.json"), nullptr);
    ASSERT_NE(GameSoundsManager::Play.Get(), nullptr);
    // As the game authors it: the level screen's slider is hidden until a spray shows it.
    manager().progressBarImage->gameObject().SetActive(false);
    task = world().CreateGameObject("Task");
  }

  // Loads content text and makes its objects under `parent`; returns every made object by name.
  Named Load(const std::string& text, engine::GameObject* parent) {
    std::vector<engine::ContentError> errors;
    std::vector<engine::GameObject*> roots =
        world().content().LoadText("procedure.json", text, &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    Named named;
    if (roots.empty()) return named;
    for (engine::GameObject* go : world().InstantiateAll(roots, parent)) Collect(go, named);
    return named;
  }
  // Makes the objects of content text under the test's task object.
  Named Build(const std::string& text) { return Load(text, task.Get()); }

  // The content errors of `text`, as "path: message" lines; nothing is made.
  std::vector<std::string> ErrorsOf(const std::string& text) {
    std::vector<engine::ContentError> errors;
    world().content().LoadText("procedure.json", text, &errors);
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.path + ": " + e.message);
    return out;
  }

  // Makes one of the game's task templates and hands it out as the level's only task, the way
  // the sequencer hands out a task: the instance replaces the fixture's task and its tool shows.
  Named HandOut(const std::string& templatePath) {
    std::vector<engine::ContentError> errors;
    std::vector<engine::GameObject*> roots = world().content().LoadText(
        templatePath, ReadText(GameContentDir() / templatePath), &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    Named named;
    if (roots.size() != 1) {
      ADD_FAILURE() << templatePath << " is not a task template with one root";
      return named;
    }
    GameManager& gm = manager();
    if (engine::GameObject* fixtureTask = gm.currentTasksListBackFoot.front().Get())
      world().Destroy(fixtureTask);
    engine::GameObject* instance = world().Instantiate(*roots.front());
    gm.currentTasksListBackFoot.front() = instance;
    gm.GetTask();
    Collect(instance, named);
    Step();
    return named;
  }

  engine::Vec2 PointerAt() { return engine::PointerWorldPosition(world()); }
  static engine::Vec2 At(const engine::GameObject* go) { return go->transform().position().xy(); }

  void Grab(const engine::GameObject* tool) {
    const engine::Vec2 p = At(tool);
    Press(p.x, p.y);
  }
  // Moves the held tool so that `contactPoint` lies on `target`.
  void Bring(const engine::GameObject* contactPoint, const engine::GameObject* target) {
    const engine::Vec2 p = PointerAt() + (At(target) - At(contactPoint));
    DragTo(p.x, p.y);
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

  int Reports() const { return log.Count("Task Completed"); }
  bool LevelDone() { return Shown(manager().fireworks.Get()); }
  // Messages among `wanted`, in the order logged.
  std::vector<std::string> Logged(const std::vector<std::string>& wanted) const {
    std::vector<std::string> out;
    for (const auto& r : log.Records())
      if (std::find(wanted.begin(), wanted.end(), r.message) != wanted.end())
        out.push_back(r.message);
    return out;
  }
  // Trace position to read the sounds heard after it.
  size_t SoundMark() const { return mixer().Trace().size(); }
  std::vector<std::string> HeardSince(size_t mark) const {
    return heelwell::testing::HeardClips(mixer(), mark);
  }
  std::vector<std::string> Sounding() const { return heelwell::testing::SoundingClips(mixer()); }
  // How often `clip` has been heard in this test.
  int Heard(const std::string& clip) const {
    const auto clips = heelwell::testing::HeardClips(mixer());
    return static_cast<int>(std::count(clips.begin(), clips.end(), clip));
  }
  static bool Has(const std::vector<std::string>& clips, const std::string& clip) {
    return std::find(clips.begin(), clips.end(), clip) != clips.end();
  }

  static bool Gone(const engine::Ref<engine::GameObject>& ref) { return !ref.Get(); }

  engine::LogCapture log;
  engine::Ref<engine::GameObject> task;  // a handle: reporting the task may take it away

 private:
  static void Collect(engine::GameObject* go, Named& named) {
    named.emplace(go->name(), go);
    for (engine::GameObject* child : go->children()) Collect(child, named);
  }
  const engine::Mixer& mixer() const {
    return const_cast<ProcedureWorld*>(this)->audio().GetMixer();
  }
};

// A draggable tool as the content authors one: a 1x1 press area, a contact point (a trigger
// circle of radius 0.2 at `contact` from the tool's centre, switched on only while held) looking
// for `tag`, and a "Picture" child with the hint pulse. `procedure` is the procedure component's
// JSON; `carrier` its type, to which the Dragger's two events are wired; `more` adds children.
struct ToolSpec {
  std::string carrier;
  std::string procedure;
  std::string tag = "Target";
  std::string position = "[0, -3.5]";
  std::string contact = "[0, 0]";
  std::string more;
};

// Object ids of a ToolJson tool, for the procedure's references.
inline constexpr int kToolId = 100, kContactId = 101, kPictureId = 102;

inline std::string ToolJson(const ToolSpec& s) {
  const std::string events = R"("enableTutorial": [{"target": {"ref": 100}, "component": ")" +
                             s.carrier +
                             R"(", "method": "EnableTutorials"}],
        "disableTutorial": [{"target": {"ref": 100}, "component": ")" +
                             s.carrier + R"(", "method": "DisableTutorials"}])";
  return R"({"id": 100, "name": "Tool", "position": )" + s.position + R"(,
   "components": [
     {"type": "BoxCollider2D", "fields": {"size": [1, 1]}},
     {"type": "Dragger", "fields": {"triggerCollider": {"ref": 101}, "localScaleOnDrag": 1, )" +
         events + R"(}},
     )" + s.procedure +
         R"(],
   "children": [
     {"id": 101, "name": "ContactPoint", "position": )" +
         s.contact + R"(, "components": [
        {"type": "CircleCollider2D", "enabled": false, "fields": {"radius": 0.2, "isTrigger": true}},
        {"type": "TriggerScript", "fields": {"triggerTag": ")" +
         s.tag + R"("}}]},
     {"id": 102, "name": "Picture", "components": [
        {"type": "Tween", "fields": {"tracks": [{"track": "Scale", "from": [1, 1, 1], "to": [1.2, 1.2, 1]}],
                                     "duration": 0.5, "loop": "PingPong", "playOnStart": false}}]})" +
         (s.more.empty() ? "" : ",\n     " + s.more) + R"(
   ]})";
}

// A target: a tagged object with a box collider, and a sprite renderer of the given alpha.
inline std::string TargetJson(int id, const std::string& name, const std::string& position,
                              float alpha = 1, const std::string& tag = "Target",
                              const std::string& extra = "") {
  return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name + R"(", "tag": ")" + tag +
         R"(", "position": )" + position +
         R"(, "components": [
     {"type": "SpriteRenderer", "fields": {"color": [1, 1, 1, )" +
         std::to_string(alpha) + R"(]}},
     {"type": "BoxCollider2D", "fields": {"size": [0.6, 0.6]}})" +
         (extra.empty() ? "" : ", " + extra) + "]}";
}

inline std::string Objects(const std::vector<std::string>& objects) {
  std::string out = R"({"objects": [)";
  for (size_t i = 0; i < objects.size(); ++i) out += (i ? ",\n" : "\n") + objects[i];
  return out + "\n]}";
}

}  // namespace heelwell::game::testing
