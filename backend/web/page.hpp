#pragma once
// The page around the game in the browser: its address, new tabs, the main loop the browser
// drives, and the data folder kept in the browser's storage. Only the page's build has these.
#include <functional>
#include <string>

namespace heelwell::backend::web {

// The folder the page keeps across reloads (mounted and read in before main runs).
inline constexpr char kDataDir[] = "/data";

// "http://127.0.0.1:8080": where the page itself came from.
std::string PageOrigin();
// Opens `url` in a new tab with no way back to this page; anything but http and https is
// refused (false).
bool OpenInNewTab(const std::string& url);
// Writes what changed in the data folder through to the browser's storage, soon; cheap when
// nothing changed. Call after each frame's commit.
void PersistData();
// Hands the frame to the browser: `frame` runs once per display refresh until it returns false.
// Never returns.
[[noreturn]] void RunMainLoop(std::function<bool()> frame);
// Shows `text` and a bar filled to `fraction` (0 to 1) over the page; empty text hides them.
void ShowProgress(const std::string& text, double fraction);
// Moves the finger as a player's mouse would: real mouse events on the canvas at (x, y) in window
// pixels, a press or release when `down` changed since the last call.
void SendPointer(float x, float y, bool down);
// Whether the player's system asks pages for reduced motion (prefers-reduced-motion: reduce).
bool PrefersReducedMotion();

}  // namespace heelwell::backend::web
