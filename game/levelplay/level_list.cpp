#include "game/levelplay/level_list.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/content/content_file.hpp"
#include "engine/core/world.hpp"
#include "engine/core/world_system.hpp"
#include "engine/util/log.hpp"

namespace heelwell::game {

using engine::Str;
using nlohmann::json;

namespace {

// `name`: the file as the content names it (relative to its folder).
bool ReadJson(const std::filesystem::path& root, const std::string& name, json* out,
              std::string* problem) {
  std::string text, error;
  if (!engine::ReadContentFile(root, name, &text, &error) ||
      !(error = engine::JsonNestingProblem(text)).empty()) {
    *problem = Str(name, ": ", error);
    return false;
  }
  *out = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (out->is_discarded()) {
    *problem = Str(name, ": not valid JSON");
    return false;
  }
  return true;
}

// The "levels" field of the first GameManager among `objects` and their children, or null.
const json* FindLevelList(const json& objects) {
  if (!objects.is_array()) return nullptr;
  for (const json& object : objects) {
    if (!object.is_object()) continue;
    if (const auto components = object.find("components");
        components != object.end() && components->is_array()) {
      for (const json& c : *components) {
        if (!c.is_object()) continue;
        const auto type = c.find("type");
        if (type == c.end() || *type != "GameManager") continue;
        const auto fields = c.find("fields");
        if (fields == c.end() || !fields->is_object()) return nullptr;
        const auto levels = fields->find("levels");
        return levels == fields->end() ? nullptr : &*levels;
      }
    }
    if (const auto children = object.find("children"); children != object.end())
      if (const json* found = FindLevelList(*children)) return found;
  }
  return nullptr;
}

// Keeps the count of one world, read the first time it is asked for: the splash, which a start
// shows first, does not ask, so the gameplay scene's file is not read before the first frame.
class LevelListSystem : public engine::WorldSystem {
 public:
  explicit LevelListSystem(std::filesystem::path contentRoot)
      : contentRoot_(std::move(contentRoot)) {}
  const LevelCount& count() {
    if (!count_) count_ = ReadLevelCount(contentRoot_);
    return *count_;
  }

 private:
  std::filesystem::path contentRoot_;
  std::optional<LevelCount> count_;
};

}  // namespace

LevelCount ReadLevelCount(const std::filesystem::path& contentRoot) {
  LevelCount result;
  json build;
  if (!ReadJson(contentRoot, "build.json", &build, &result.problem)) return result;
  const auto scenes = build.is_object() ? build.find("scenes") : build.end();
  if (scenes == build.end() || !scenes->is_array() || scenes->size() <= kGameplaySceneIndex ||
      !(*scenes)[kGameplaySceneIndex].is_string()) {
    result.problem =
        Str("build.json lists no gameplay scene (build index ", kGameplaySceneIndex, ")");
    return result;
  }
  const std::string scene = (*scenes)[kGameplaySceneIndex].get<std::string>();
  json doc;
  if (!ReadJson(contentRoot, scene, &doc, &result.problem)) {
    result.problem = Str("the gameplay scene ", result.problem);
    return result;
  }
  const json* levels =
      doc.is_object() && doc.contains("objects") ? FindLevelList(doc["objects"]) : nullptr;
  if (!levels || !levels->is_array()) {
    result.problem =
        Str("the gameplay scene ", scene, " has no GameManager with a level list (levels)");
    return result;
  }
  result.count = static_cast<int>(levels->size());
  return result;
}

void InstallLevelList(engine::World& world) {
  if (!world.GetSystem<LevelListSystem>())
    world.AddSystem(std::make_unique<LevelListSystem>(world.contentRoot()));
}

LevelCount LevelsOf(engine::World& world) {
  // Never added here: a check can run while the world goes through its systems (a press that
  // makes a template), and adding one then would move them under its feet.
  if (auto* system = world.GetSystem<LevelListSystem>()) return system->count();
  return ReadLevelCount(world.contentRoot());
}

}  // namespace heelwell::game
