#pragma once
// The running game: the settings store, the world, the engine systems, the services and the
// main loop (a window, or headless fixed steps).
#include "app/command_line.hpp"

namespace heelwell::engine {
class AudioSystem;
class World;
}  // namespace heelwell::engine

namespace heelwell::app {

// Makes the --screenshot-dir folder if it is not there; a one-line reason when it cannot be a
// folder of screenshots (it names a file, or it cannot be made), empty when it is ready or unset.
std::string PrepareScreenshotDir(const AppOptions& options);
// A one-line reason when --lang names a language the content has no texts in; empty otherwise.
std::string CheckLanguage(const AppOptions& options);
// Runs the game as the options say; returns the process exit code.
int RunGame(const AppOptions& options);
// Loads and checks every content file; prints each error; returns the exit code.
int CheckContent(const AppOptions& options);
std::filesystem::path ContentDir(const AppOptions& options);
// The engine systems every world of the game has: drawing, pointer, trigger contacts, sound.
void InstallEngineSystems(engine::World& world, engine::AudioSystem& audio);

}  // namespace heelwell::app
