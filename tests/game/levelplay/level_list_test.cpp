// The game's number of levels, read from the gameplay scene's level list as authored; content
// where that list cannot be found says why in one line.
#include "game/levelplay/level_list.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "support/scratch_dir.hpp"
#include "support/test_content.hpp"

namespace heelwell::game {
namespace {

TEST(LevelList, TheContentHasAsManyLevelsAsItsListHoldsEntries) {
  const std::filesystem::path content = heelwell::testing::TestContentDir();
  const LevelCount shipped = ReadLevelCount(content);
  EXPECT_TRUE(shipped.known()) << shipped.problem;
  // Read again by hand: the entries of the level controller's list in the gameplay scene.
  const nlohmann::json scene =
      nlohmann::json::parse(heelwell::testing::ReadWholeFile(content / "scenes/gameplay.json"));
  int entries = -1;
  std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& objects) {
    for (const auto& o : objects) {
      for (const auto& c : o.value("components", nlohmann::json::array()))
        if (c["type"] == "GameManager") entries = static_cast<int>(c["fields"]["levels"].size());
      find(o.value("children", nlohmann::json::array()));
    }
  };
  find(scene["objects"]);
  EXPECT_GT(entries, 0);
  EXPECT_EQ(shipped.count, entries);
  EXPECT_EQ(ReadLevelCount(std::string(HEELWELL_TEST_FIXTURE_DIR) + "/gameplay").count, 10);
}

struct UnreadableCase {
  const char* name;
  const char* build;     // build.json; null: none
  const char* gameplay;  // scenes/play.json; null: none
  const char* says;
};

class UnreadableLevelList : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableLevelList, SaysWhyInOneLine) {
  const UnreadableCase& c = GetParam();
  heelwell::testing::ScratchDir dir;
  if (c.build) heelwell::testing::WriteWholeFile(dir.path() / "build.json", c.build);
  if (c.gameplay) heelwell::testing::WriteWholeFile(dir.path() / "scenes/play.json", c.gameplay);
  const LevelCount levels = ReadLevelCount(dir.path());
  EXPECT_FALSE(levels.known());
  EXPECT_EQ(levels.count, 0);
  EXPECT_NE(levels.problem.find(c.says), std::string::npos) << levels.problem;
}

constexpr char kThreeScenes[] = R"({"scenes": ["a.json", "b.json", "scenes/play.json"]})";

INSTANTIATE_TEST_SUITE_P(
    Content, UnreadableLevelList,
    ::testing::Values(
        UnreadableCase{"NoBuildList", nullptr, nullptr, "build.json: not found"},
        UnreadableCase{"BuildListNotJson", "{", nullptr, "build.json: not valid JSON"},
        UnreadableCase{"NoGameplaySceneListed", R"({"scenes": ["a.json", "b.json"]})", nullptr,
                       "build.json lists no gameplay scene (build index 2)"},
        UnreadableCase{"GameplaySceneMissing", kThreeScenes, nullptr,
                       "scenes/play.json: not found"},
        UnreadableCase{"GameplaySceneCut", kThreeScenes, R"({"objects": [{"id": 1)",
                       "scenes/play.json: not valid JSON"},
        UnreadableCase{"NoLevelList", kThreeScenes,
                       R"({"objects": [{"id": 1, "name": "GameManager", "components": [
                           {"type": "GameManager", "fields": {"levels": 3}}]}]})",
                       "has no GameManager with a level list"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

// Past components of other types, and entries that are not components at all (the scene's own
// check reports those), to a GameManager below another object.
TEST(LevelList, TheListMayBeDeepInTheSceneAmongOddEntries) {
  heelwell::testing::ScratchDir dir;
  heelwell::testing::WriteWholeFile(dir.path() / "build.json", kThreeScenes);
  heelwell::testing::WriteWholeFile(dir.path() / "scenes/play.json", R"({"objects": [
    {"id": 1, "name": "Camera", "components": [{"type": "Camera"}, {"type": 7}, 3]},
    {"id": 2, "name": "Root", "children": [
      {"id": 3, "name": "GameManager", "components": [
        {"type": "GameManager", "fields": {"levels": [{}, {}, {}]}}]}]}]})");
  const LevelCount levels = ReadLevelCount(dir.path());
  EXPECT_TRUE(levels.known()) << levels.problem;
  EXPECT_EQ(levels.count, 3);
}

}  // namespace
}  // namespace heelwell::game
