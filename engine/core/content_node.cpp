/*
 * Reads JSON values through an untyped pointer that is cast back to nlohmann::json here. A node
 * owns nothing, so the document must outlive it and stay unchanged. A null pointer stands for a
 * missing value: the kind tests, Size, Has, Get, Keys, KindName and Dump accept it, while At and
 * the As methods need a check first.
 */
#include "engine/core/content_node.hpp"

#include <nlohmann/json.hpp>

namespace heelwell::engine {
namespace {
const nlohmann::json& J(const void* p) {
  return *static_cast<const nlohmann::json*>(p);
}
}  // namespace

// True for a missing value as well as for a JSON null; Exists tells the two apart.
bool ContentNode::IsNull() const {
  return !json_ || J(json_).is_null();
}
bool ContentNode::IsBool() const {
  return json_ && J(json_).is_boolean();
}
// Goes by how the number is written: 3 is an integer, 3.0 is not, though IsNumber accepts both.
bool ContentNode::IsInteger() const {
  return json_ && J(json_).is_number_integer();
}
bool ContentNode::IsNumber() const {
  return json_ && J(json_).is_number();
}
bool ContentNode::IsString() const {
  return json_ && J(json_).is_string();
}
bool ContentNode::IsArray() const {
  return json_ && J(json_).is_array();
}
bool ContentNode::IsObject() const {
  return json_ && J(json_).is_object();
}
bool ContentNode::AsBool() const {
  return J(json_).get<bool>();
}
// A fraction would be cut without an error, 2.7 to 2, so test IsInteger first. A value that is no
// number throws.
int64_t ContentNode::AsInteger() const {
  return J(json_).get<int64_t>();
}
double ContentNode::AsNumber() const {
  return J(json_).get<double>();
}
std::string ContentNode::AsString() const {
  return J(json_).get<std::string>();
}
// Counts elements or keys; a string or number counts as 1 and null as 0.
size_t ContentNode::Size() const {
  return json_ ? J(json_).size() : 0;
}
// The index is not checked: the node must be an array and index less than Size().
ContentNode ContentNode::At(size_t index) const {
  return ContentNode(&J(json_)[index]);
}

bool ContentNode::Has(const std::string& key) const {
  return IsObject() && J(json_).contains(key);
}

ContentNode ContentNode::Get(const std::string& key) const {
  if (!IsObject()) return ContentNode();
  auto it = J(json_).find(key);
  return it == J(json_).end() ? ContentNode() : ContentNode(&*it);
}

std::vector<std::string> ContentNode::Keys() const {
  std::vector<std::string> keys;
  if (IsObject())
    for (auto it = J(json_).begin(); it != J(json_).end(); ++it) keys.push_back(it.key());
  return keys;
}

std::string ContentNode::KindName() const {
  if (!json_) return "nothing";
  switch (J(json_).type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "an integer";
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

std::string ContentNode::Dump() const {
  return json_ ? J(json_).dump() : std::string("<none>");
}

}  // namespace heelwell::engine
