#pragma once
// Where the game's window goes on the desktop: the largest portrait 9:16 size that fits about
// 90 % of the display's usable area, or where the player left it last time (remembered in a small
// file beside the settings store). No SDL here, so the rules can be tested on their own.
#include <filesystem>
#include <optional>
#include <vector>

namespace heelwell::backend {

struct WindowPlacement {
  int x = 0, y = 0;  // top left, in desktop pixels
  int width = 540, height = 960;
  bool fullscreen = false;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

struct DisplayArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// The largest 9:16 window (even sizes, never below 90x160) within `fraction` of the area, centred
// in it.
WindowPlacement FitPortrait(const DisplayArea& usable, double fraction = 0.9);

// True when the window would show at least its top 160 pixels on one of the displays, so a
// placement remembered from a display that is gone or smaller now is not used.
bool Shows(const WindowPlacement& placement, const std::vector<DisplayArea>& displays);

// Nothing for a missing, unreadable or nonsensical file (sizes out of 90..8192, say).
std::optional<WindowPlacement> LoadPlacement(const std::filesystem::path& file);
// Writes a new file and renames it over the old one; false (logged) when it cannot.
bool SavePlacement(const std::filesystem::path& file, const WindowPlacement& placement);

}  // namespace heelwell::backend
