/*
 * Instantiates each listed template in Awake, so the list order is the order of creation; the
 * content check reports empty entries beforehand.
 */
#include "game/menus/scene_templates.hpp"

#include "engine/core/world.hpp"
#include "engine/util/log.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<SceneTemplates> kRegister("SceneTemplates");
}  // namespace

void SceneTemplates::Describe(engine::TypeInfo<SceneTemplates>& t) {
  t.Field("templates", &SceneTemplates::templates)
      .Check([](const SceneTemplates& s, engine::CheckContext& ctx) {
        for (size_t i = 0; i < s.templates.size(); ++i)
          if (!s.templates[i]) ctx.Error(engine::Str("template ", i, " is missing"));
      });
}

void SceneTemplates::Awake() {
  for (const engine::Ref<engine::GameObject>& t : templates) {
    // A template that no longer resolves is logged and passed over, and the ones after it are
    // still made.
    if (const engine::GameObject* original = t.Get())
      world().Instantiate(*original);
    else
      engine::Log::Error("SceneTemplates: a template of '" + gameObject().name() + "' is gone");
  }
}

}  // namespace heelwell::game
