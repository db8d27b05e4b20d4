#pragma once
// One JSON file of the content read whole, for content that is not a scene or a template (lists,
// tables). The document owns the parsed value; its nodes are valid while it lives.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/content_node.hpp"

namespace heelwell::engine {

class JsonFile {
 public:
  // Null, with the reason in `error`, when the file cannot be read or is not valid JSON.
  static std::unique_ptr<JsonFile> Read(const std::filesystem::path& path, std::string* error);
  ~JsonFile();
  JsonFile(const JsonFile&) = delete;
  JsonFile& operator=(const JsonFile&) = delete;

  ContentNode Root() const;

 private:
  struct Value;
  explicit JsonFile(std::unique_ptr<Value> value);
  std::unique_ptr<Value> value_;
};

}  // namespace heelwell::engine
