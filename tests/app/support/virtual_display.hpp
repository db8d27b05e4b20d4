#pragma once
// A real X display without a screen (Xvfb), and the game in a window on it as a player runs it:
// the mouse moved and clicked, the window resized, the game asked to close.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace heelwell::testing {

class VirtualDisplay {
 public:
  // Starts Xvfb with one screen of `width` x `height`; started() says whether it came up.
  VirtualDisplay(int width, int height);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool started() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class WindowGame {
 public:
  // `heelwell <args>` on the display, in `workingDir`, its output kept there; no sound out.
  WindowGame(const VirtualDisplay& display, const std::string& args,
             const std::filesystem::path& workingDir);
  ~WindowGame();
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  // Waits (up to 30 s) for the game's window to be shown; false when it never was.
  bool WaitForWindow();
  // The window's size as the display has it.
  std::pair<int, int> WindowSize() const;
  // A click at window pixel (x, y), with the game given `settle` seconds before and after.
  void Click(int x, int y, double settle = 0.3);
  void Resize(int width, int height);
  // A key pressed in the window, by its X name ("F11").
  void Key(const std::string& name);
  void Wait(double seconds) const;
  // Asks the game to close as the window manager would (SIGTERM becomes its quit request) and
  // waits for it: its exit code, -1 when it did not end by itself.
  int Close();
  std::string output() const;

 private:
  // xdotool with the display set; its standard output.
  std::string Tool(const std::string& args) const;

  std::string display_;
  std::filesystem::path output_;
  pid_t pid_ = -1;
  std::string window_;
};

}  // namespace heelwell::testing
