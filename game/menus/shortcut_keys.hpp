#pragma once
// What the desktop's keys do in the game. Escape is the phone's back button: it pauses a level
// and resumes it, closes the exit question and the settings panel, and goes back one screen in
// the menus (on the main screen it asks whether to leave). While the advertising covers the game,
// Escape is the ad's: it closes a full-screen ad that offers its close, and else does nothing. M
// switches the sound off and on, as the sound button does; where there is none (in a level) a
// notice says which it is now.
namespace heelwell::engine {
class World;
}

namespace heelwell::game {

void OnBackKey(engine::World& world);
void OnMuteKey(engine::World& world);

}  // namespace heelwell::game
