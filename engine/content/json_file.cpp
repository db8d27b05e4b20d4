/*
 * Reads a JSON file whole and hands out its root as a node that points into the parsed value,
 * which the JsonFile owns.
 */
#include "engine/content/json_file.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace heelwell::engine {

// Defined here so that the JSON library stays out of the header; the destructor stands below for
// the same reason, as it needs the complete type.
struct JsonFile::Value {
  nlohmann::json json;
};

JsonFile::JsonFile(std::unique_ptr<Value> value) : value_(std::move(value)) {}
JsonFile::~JsonFile() = default;

std::unique_ptr<JsonFile> JsonFile::Read(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path.string() + ": file not found or not readable";
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto value = std::make_unique<Value>();
  // Without exceptions a bad text comes back as a discarded value, tested next.
  value->json = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (value->json.is_discarded()) {
    if (error) *error = path.string() + ": not valid JSON";
    return nullptr;
  }
  return std::unique_ptr<JsonFile>(new JsonFile(std::move(value)));
}

ContentNode JsonFile::Root() const {
  return ContentNode(&value_->json);
}

}  // namespace heelwell::engine
