/*
 * Makes altered copies of the test content by copying the whole directory and editing JSON in the
 * copy. One kind gains a level entry in the gameplay scene, a button in the menu scene, or both,
 * sharing one level index; the other gains a procedure template. The search helpers return
 * pointers and references into the parsed document, so an edit through them changes what is later
 * written back.
 */
#include "support/extra_level.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/scratch_dir.hpp"
#include "support/test_content.hpp"

namespace heelwell::testing {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json ReadJson(const fs::path& file) {
  return json::parse(ReadWholeFile(file));
}
void WriteJson(const fs::path& file, const json& doc) {
  WriteWholeFile(file, doc.dump(2));
}

// The first object of `objects` (or below) that has a component of type `type`.
json* FindWith(json& objects, const std::string& type) {
  // Depth first: an object is tested before its children, and its children before its next
  // sibling. The pointer leads into the document itself and lasts only while the arrays holding
  // the object are not resized.
  for (json& object : objects) {
    if (object.contains("components"))
      for (const json& c : object["components"])
        if (c["type"] == type) return &object;
    if (object.contains("children"))
      if (json* found = FindWith(object["children"], type)) return found;
  }
  return nullptr;
}

// The fields of the object's first component of that type, as a reference to write through. An
// object without such a component throws, naming the type and the object.
json& FieldsOf(json& object, const std::string& type) {
  for (json& c : object["components"])
    if (c["type"] == type) return c["fields"];
  throw std::runtime_error("no " + type + " component on " + object.value("name", std::string()));
}

// Searches the whole tree below `objects`, depth first, and gives null when the id is not there.
// An object without an id reads as -1.
json* FindId(json& objects, int id) {
  for (json& object : objects) {
    if (object.value("id", -1) == id) return &object;
    if (object.contains("children"))
      if (json* found = FindId(object["children"], id)) return found;
  }
  return nullptr;
}

// The largest id at any depth, or 0 when there is none, so one more than this is free in the
// document.
int MaxId(const json& objects) {
  int most = 0;
  for (const json& object : objects) {
    most = std::max(most, object.value("id", 0));
    if (object.contains("children")) most = std::max(most, MaxId(object["children"]));
  }
  return most;
}

// Gives every object of `tree` a fresh id from `next` and points the references among them at
// the copies; references outside the tree stay.
void Renumber(json& tree, int& next) {
  // Two passes, since a reference may point to an object that is numbered later. With `next` at
  // 41, a root 12 and its child 13 become 41 and 42, a reference to 13 becomes 42, one to 5
  // outside the tree stays 5, and `next` ends at 43.
  std::map<int, int> ids;
  std::function<void(json&)> number = [&](json& o) {
    if (o.contains("id")) {
      ids[o["id"].get<int>()] = next;
      o["id"] = next++;
    }
    if (o.contains("children"))
      for (json& child : o["children"]) number(child);
  };
  number(tree);
  std::function<void(json&)> remap = [&](json& v) {
    // Only an object whose single key is an integer "ref" counts as a reference; anything else is
    // searched further down.
    if (v.is_object() && v.size() == 1 && v.contains("ref") && v["ref"].is_number_integer()) {
      if (auto it = ids.find(v["ref"].get<int>()); it != ids.end()) v["ref"] = it->second;
      return;
    }
    if (v.is_object() || v.is_array())
      for (json& inner : v) remap(inner);
  };
  remap(tree);
}

void AddLevelEntry(const fs::path& content, int level) {
  const std::string added = ExtraLevelTemplate(level);
  // The new level plays a copy of level 0's template under its own file name; copy_file throws if
  // that file already exists.
  fs::copy_file(content / "templates/levels/level0_wash_mud.json", content / added);
  const fs::path scene = content / "scenes/gameplay.json";
  json doc = ReadJson(scene);
  json* manager = FindWith(doc["objects"], "GameManager");
  if (!manager) throw std::runtime_error("the gameplay scene has no GameManager");
  // The entry is appended, so it gets index `level` only if the scene held exactly `level` entries
  // before. json::array keeps the single objective a list of one object.
  FieldsOf(*manager, "GameManager")["levels"].push_back(
      {{"objectivesBackFoot", json::array({{{"template", added}}})}, {"levelCompletionTime", 60}});
  WriteJson(scene, doc);
}

// A copy of the last level button, beside it, calling for the new level and showing its number.
void AddMenuButton(const fs::path& content, int level) {
  const fs::path scene = content / "scenes/menu.json";
  json doc = ReadJson(scene);
  json* menu = FindWith(doc["objects"], "MainMenuManager");
  if (!menu) throw std::runtime_error("the menu scene has no MainMenuManager");
  json& buttons = FieldsOf(*menu, "MainMenuManager")["levelButtons"];
  // The button listed last in the manager, not the last in the scene tree, is the one copied.
  const int lastId = buttons.back()["ref"].get<int>();
  // The button's parent holds the buttons in order: the copy goes right after the last one.
  std::function<json*(json&)> parentOf = [&](json& objects) -> json* {
    for (json& o : objects) {
      if (!o.contains("children")) continue;
      for (const json& child : o["children"])
        if (child.value("id", -1) == lastId) return &o;
      if (json* found = parentOf(o["children"])) return found;
    }
    return nullptr;
  };
  json* panel = parentOf(doc["objects"]);
  // Copied by value, so the edits below leave the original button as it was.
  json button = *FindId(doc["objects"], lastId);
  // Ids start above the largest in the whole scene, so the button and its children cannot clash
  // with existing objects.
  int next = MaxId(doc["objects"]) + 1;
  Renumber(button, next);
  // Levels count from 0 but are shown from 1: level 7 is named "Level8" and its label reads "8".
  button["name"] = "Level" + std::to_string(level + 1);
  FieldsOf(button, "UiRect")["anchoredPosition"] = {250, -350};
  json& click = FieldsOf(button, "Button");
  // Both the accepted and the refused click must carry the new index, or one would still act for
  // the copied button's level.
  click["onClick"][0]["arg"] = level;
  click["onRefusedClick"][0]["arg"] = level;
  for (json& child : button["children"]) {
    for (json& c : child["components"]) {
      if (c["type"] == "StarsLabel") c["fields"]["level"] = level;
      if (c["type"] == "Text" && child["name"] == "Number")
        c["fields"]["text"] = std::to_string(level + 1);
    }
  }
  json& children = (*panel)["children"];
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i].value("id", -1) == lastId) {
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(i) + 1, button);
      break;
    }
  // Uses the id given by Renumber, so the manager's list refers to the copy and not to the
  // original.
  buttons.push_back({{"ref", button["id"]}});
  WriteJson(scene, doc);
}

}  // namespace

std::string ExtraLevelTemplate(int level) {
  return "templates/levels/level" + std::to_string(level) + "_wash_mud.json";
}

int CopyContentWithOneMoreLevel(const fs::path& to, ExtraLevelParts parts) {
  fs::copy(TestContentDir(), to, fs::copy_options::recursive);
  json menu = ReadJson(to / "scenes/menu.json");
  // The new index is the number of buttons before any edit: with 7 buttons, numbered 0 to 6, it is
  // 7. It is returned even when neither part is asked for.
  const int level = static_cast<int>(
      FieldsOf(*FindWith(menu["objects"], "MainMenuManager"), "MainMenuManager")["levelButtons"]
          .size());
  if (parts.levelEntry) AddLevelEntry(to, level);
  if (parts.menuButton) AddMenuButton(to, level);
  return level;
}

void CopyContentWithOneMoreProcedure(const fs::path& to) {
  fs::copy(TestContentDir(), to, fs::copy_options::recursive);
  json doc = ReadJson(to / "templates/procedures/spray_shrink.json");
  // Only the first object's name changes; the original template stays in place beside the new
  // file.
  doc["objects"][0]["name"] = "ShrinkTwice";
  WriteJson(to / kExtraProcedureTemplate, doc);
}

}  // namespace heelwell::testing
