#pragma once
// A read-only view of one value of a content (JSON) file, so that headers need not include the
// JSON library.
#include <cstdint>
#include <string>
#include <vector>

namespace heelwell::engine {

class ContentNode {
 public:
  explicit ContentNode(const void* json = nullptr) : json_(json) {}

  bool Exists() const { return json_ != nullptr; }
  bool IsNull() const;
  bool IsBool() const;
  bool IsInteger() const;
  bool IsNumber() const;
  bool IsString() const;
  bool IsArray() const;
  bool IsObject() const;

  bool AsBool() const;
  int64_t AsInteger() const;
  double AsNumber() const;
  std::string AsString() const;

  size_t Size() const;
  ContentNode At(size_t index) const;
  bool Has(const std::string& key) const;
  ContentNode Get(const std::string& key) const;  // missing key: a node that does not exist
  std::vector<std::string> Keys() const;
  // Short description of the kind of value, for error messages ("a string", "an array", ...).
  std::string KindName() const;
  // The value as JSON text, for an error message that shows what was found.
  std::string Dump() const;

  const void* raw() const { return json_; }

 private:
  const void* json_;
};

}  // namespace heelwell::engine
