/*
 * Sets up rendering and interface in dependency order: the UiSystem needs the render system, and
 * must be its canvas pass before RegisterExisting goes over the components already in the world.
 */
#include "engine/ui/visuals.hpp"

#include <memory>

#include "engine/core/world.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/ui_system.hpp"

namespace heelwell::engine {

void InstallVisuals(World& world) {
  if (world.GetSystem<RenderSystem>()) return;
  InstallSpriteFinder(world.assets(), world.contentRoot());
  RenderSystem* render = world.AddSystem(std::make_unique<RenderSystem>());
  UiSystem* ui = world.AddSystem(std::make_unique<UiSystem>(*render));  // the canvas pass first
  render->RegisterExisting(world);
  world.SetService<UiPointerHandler>(ui);
}

}  // namespace heelwell::engine
