#pragma once
// Loads content files (scenes and task templates) into template objects, checked and cached.
//
// File format (JSON): {"objects": [object, ...]} where an object is
//   {"id": 7, "name": "Tool", "tag": "Tool", "active": true, "layer": 0,
//    "position": [x, y, z], "rotation": [x, y, z] or z, "scale": [x, y, z] or s,
//    "components": [{"type": "Dragger", "enabled": true, "fields": {...}}],
//    "children": [object, ...]}
// A template file holds exactly one root object. References between objects are {"ref": id}
// within the file; a template is referenced by {"template": "templates/wash.json"}.
// Loading checks every type, field, enum name and reference, then runs the content checks of each
// component type; a file with any error is dropped whole, so nothing half-loaded is ever run.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/content/string_tables.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::engine {

class GameObject;
class World;

class ContentLibrary {
 public:
  explicit ContentLibrary(World& world) : world_(world) {}

  // Roots of a loaded file (template objects), or null with `errors` filled.
  const std::vector<GameObject*>* Load(const std::string& relativePath,
                                       std::vector<ContentError>* errors);
  // The root of a template file.
  GameObject* LoadTemplate(const std::string& relativePath, std::vector<ContentError>* errors);
  // Scene files by build index, from build.json.
  std::vector<std::string> BuildScenes(std::vector<ContentError>* errors);
  // Loads every template under templates/, build.json and every scene it lists (ContentCheck in
  // one go); returns all errors.
  std::vector<ContentError> CheckAll();
  // Parses text as a content file without caching (tests, fuzzing). Roots or null.
  std::vector<GameObject*> LoadText(const std::string& name, const std::string& text,
                                    std::vector<ContentError>* errors);
  // The texts of the content in every language (strings/), read on first use; a Text's "key"
  // takes its text from here as the file is read.
  StringTables& strings();
  // What could not be read of the string tables, and their inconsistencies.
  std::vector<ContentError> StringErrors();

 private:
  std::vector<GameObject*> Parse(const std::string& name, const std::string& text,
                                 std::vector<ContentError>* errors);

  World& world_;
  std::map<std::string, std::vector<GameObject*>> cache_;
  std::set<std::string> loading_;
  StringTables strings_;
  bool stringsLoaded_ = false;
  std::vector<ContentError> stringErrors_;
};

}  // namespace heelwell::engine
