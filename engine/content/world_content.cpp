// What engine/content adds to every world: its scene manager and its content library, made with
// the world (the scenes first) and gone with it in the reverse order.
#include <memory>

#include "engine/content/content_library.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"

namespace heelwell::engine {
namespace {

class SceneAndContent : public WorldContent {
 public:
  explicit SceneAndContent(World& world) : scenes_(world), content_(world) {}
  SceneManager& scenes() override { return scenes_; }
  ContentLibrary& content() override { return content_; }
  void ProcessPendingLoad() override { scenes_.ProcessPendingLoad(); }

 private:
  SceneManager scenes_;
  ContentLibrary content_;
};

struct Installer {
  Installer() {
    WorldContent::Install([](World& world) -> std::unique_ptr<WorldContent> {
      return std::make_unique<SceneAndContent>(world);
    });
  }
} installer;

}  // namespace
}  // namespace heelwell::engine
