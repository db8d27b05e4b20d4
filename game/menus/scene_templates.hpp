#pragma once
// Puts authored templates into the scene when it wakes: the lasting managers of the splash (sound,
// advertising, cross-promotion) and the gameplay scene's sound-effect player are each kept in one
// template file, and the scenes that hold them name the file here instead of copying it.
//
// Each template becomes a root object, in list order, before the objects after this one in the
// scene wake; its own active state is kept.
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class SceneTemplates : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> templates;  // {"template": "templates/..."}

  static void Describe(engine::TypeInfo<SceneTemplates>& t);
  void Awake() override;
};

}  // namespace heelwell::game
