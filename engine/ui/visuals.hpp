#pragma once
// What the player sees, installed into a world: the render list, the interface's pointer handling
// and the sprites found by name under the content's art folder.
namespace heelwell::engine {

class World;

// Idempotent; call it before the first scene is loaded.
void InstallVisuals(World& world);

}  // namespace heelwell::engine
