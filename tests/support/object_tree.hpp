#pragma once
// Looking through an object tree (a loaded template or scene, active or not) in tests.
#include <string_view>

#include "engine/core/game_object.hpp"

namespace heelwell::testing {

// The first object named `name` in the tree under `root` (`root` included), depth first; null
// when there is none.
inline const engine::GameObject* FindInTree(const engine::GameObject& root, std::string_view name) {
  if (root.name() == name) return &root;
  for (const engine::GameObject* child : root.children())
    if (const engine::GameObject* found = FindInTree(*child, name)) return found;
  return nullptr;
}

}  // namespace heelwell::testing
