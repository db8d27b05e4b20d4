#pragma once
// The game's window on the desktop, or an offscreen frame when there is no display: events in
// (the mouse as the finger, window size, quit, going to the background), frames out (the render
// list drawn, screenshots as PNG). SDL stays behind this header.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/images/image.hpp"
#include "backend/render/text_extent.hpp"
#include "engine/render/render_list.hpp"

namespace heelwell::engine {
class World;
}

namespace heelwell::backend {

class PictureDiskCache;

struct PlatformOptions {
  bool headless = false;  // force the offscreen frame even with a display
  int width = 540;        // window (or offscreen frame) size in pixels; portrait by default
  int height = 960;
  bool vsync = true;
  std::string title = "Heelwell";
  // Folders searched for DejaVu Sans before the system's font folders.
  std::vector<std::filesystem::path> fontDirs;
  // Headless frames drawn by SDL's software renderer (the window's drawing code) rather than the
  // game's own compositor: several times slower; checks the window's path without a display.
  bool headlessThroughSdlRenderer = false;
  // The window's size, place and fullscreen state are kept here between runs (empty: never);
  // without a usable one the window takes the largest portrait size that fits the display.
  std::filesystem::path placementFile;
  bool fullscreen = false;  // start fullscreen (the desktop's resolution)
  // Rasterised pictures are kept here between runs (backend/render/picture_disk_cache.hpp);
  // empty: every picture is rasterised.
  std::filesystem::path pictureCache;
};

class Platform {
 public:
  // A window when a display is there, else headless by itself (said once in the log). Null with
  // the reason in `error` only when not even the offscreen frame can be made.
  static std::unique_ptr<Platform> Create(const PlatformOptions& options,
                                          std::string* error = nullptr);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  bool headless() const;
  // The window's size in pixels: what the pointer's positions and the world's screen size use.
  int width() const;
  int height() const;
  // What draws the frames: the SDL renderer's name, or "compositor" headless.
  std::string rendererName() const;

  // Call once a frame, headless too: SDL turns Ctrl+C into the quit request read here.
  // Takes this frame's events: the left button is the finger, the pointer's position is in
  // window pixels, size changes reach world.SetScreenSize. A press and release inside one frame
  // still shows the press for that frame and the release in the next. False once quit was asked.
  bool PumpEvents(engine::World& world);

  // Draws the frame and shows it.
  void Render(const engine::RenderList& list);

  // The last drawn frame; nullopt before the first.
  std::optional<Image> CaptureFrame();
  // PNG of the last drawn frame; false (and a logged error) when it cannot be written.
  bool SaveScreenshot(const std::filesystem::path& file);
  // The same, written on a worker thread while the game goes on; false (and a logged error)
  // only when no frame has been drawn. FinishScreenshots waits for them, and so does the end of
  // the platform; it is false when any could not be written.
  bool SaveScreenshotLater(const std::filesystem::path& file);
  bool FinishScreenshots();

  // In a window: a modal error box over it with `title` and `message`, returning once the player
  // has closed it; headless: nothing (the caller prints the message). False when no box could be
  // shown.
  bool ShowErrorBox(const std::string& title, const std::string& message);

  // SVG rasterisations and text renderings since creation (the caches make these rare).
  size_t rasterizations() const;
  // The pictures kept between runs (PlatformOptions::pictureCache), or null without one.
  const PictureDiskCache* pictureCache() const;
  size_t textRenders() const;
  bool hasFont() const;
  // The size a label takes as the frames draw it (see TextCache::Measure); zero without a font.
  TextExtent MeasureText(const std::string& text, int pixelSize, int wrapWidth);

  // Called on the main thread, inside PumpEvents, when the game goes to the background (focus
  // lost or minimised: false) and comes back (true).
  std::function<void(bool foreground)> onAppStateChanged;
  // Called on the main thread, inside PumpEvents, when the window loses the keyboard focus (false)
  // and gets it back (true). Minimising is going to the background, reported above; a mere focus
  // change is not.
  std::function<void(bool focused)> onFocusChanged;
  // The game's keys pressed in this frame's events, by name: "Escape" (Escape, or a phone's back
  // key), "F12", "M". F11 and Alt+Enter are the window's own and are not listed.
  const std::vector<std::string>& keys() const;
  // F11 and Alt+Enter switch it too.
  void SetFullscreen(bool fullscreen);
  bool fullscreen() const;

 private:
  struct Impl;
  explicit Platform(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A box of its own with `title` and `message`, for a game that stops before its window opens;
// returns once the player has closed it. False, and nothing shown, where no window can be shown.
bool ShowBoxWithoutWindow(const std::string& title, const std::string& message);

}  // namespace heelwell::backend
