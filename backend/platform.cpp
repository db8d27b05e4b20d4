#include "backend/platform.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "backend/png_writer_thread.hpp"
#include "backend/render/frame_renderer.hpp"
#include "backend/render/picture_disk_cache.hpp"
#include "backend/render/sdl_painter.hpp"
#include "backend/render/soft_painter.hpp"
#include "backend/window_manager.hpp"
#include "backend/window_placement.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"

namespace heelwell::backend {
namespace {

constexpr int kMaxSide = 8192;

#ifdef __EMSCRIPTEN__
// The page's canvas holds the screen's pixels (its CSS size times the pixel ratio, following zoom
// and rotation), so a phone's picture is sharp; the window's size, and the pointer, stay in CSS
// pixels, and the frame is drawn at the renderer's output size.
constexpr Uint32 kPixelFlags = SDL_WINDOW_ALLOW_HIGHDPI;
#else
constexpr Uint32 kPixelFlags = 0;
#endif

// An empty variable counts as unset: DISPLAY="" gives false, DISPLAY=":0" gives true.
bool Set(const char* env) {
  const char* v = std::getenv(env);
  return v && *v;
}

// Said once per run, however many platforms the run makes.
void SayHeadless(const std::string& why, int w, int h) {
  // exchange hands back the earlier value, so one caller alone gets past this line, even if two
  // threads arrive together.
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  engine::Log::Info(engine::Str(why, ": running headless with an offscreen ", w, "x", h, " frame"));
}

}  // namespace

struct Platform::Impl {
  PlatformOptions options;
  bool headless = false;
  // The SDL subsystem this Impl has started and still has to quit; 0 while there is none.
  Uint32 subsystem = 0;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* frame = nullptr;  // headless through SDL's renderer only
  int headlessWidth = 0, headlessHeight = 0;
  std::unique_ptr<Painter> painter;
  std::unique_ptr<FrameRenderer> drawer;
  // Counts carried over from drawers already released, so the totals do not fall back when a
  // headless resize builds a new one.
  size_t pastRasterizations = 0, pastTextRenders = 0;

  engine::RenderList lastList;  // windowed: redrawn for a screenshot, the shown buffer is gone
  bool drawn = false;
  bool quit = false;
  bool focused = true, minimized = false, foreground = true;
  bool wentAway = false;  // minimised or hidden at some moment of this pump
  bool fullscreen = false;
  WindowPlacement windowed;  // the window's place when not fullscreen, kept for the next run
  bool releasePending = false;
  bool resized = false;           // headless: the offscreen frame took a new size
  std::vector<std::string> keys;  // this frame's
  PngWriterThread writer;         // needs nothing else here; waits for its pictures when it goes

  ~Impl() {
    ReleaseDrawing();
    if (window && !options.placementFile.empty()) {
      WindowPlacement keep = windowed;
      keep.fullscreen = fullscreen;
      SavePlacement(options.placementFile, keep);
    }
    if (window) SDL_DestroyWindow(window);
    if (subsystem) SDL_QuitSubSystem(subsystem);
  }

  // Where the player left the window, if that is still on a display; else the largest portrait
  // size that fits the first display's usable area.
  WindowPlacement ChoosePlacement() const {
    std::vector<DisplayArea> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayUsableBounds(i, &r) == 0) displays.push_back({r.x, r.y, r.w, r.h});
    }
    if (!options.placementFile.empty())
      if (std::optional<WindowPlacement> saved = LoadPlacement(options.placementFile))
        if (Shows(*saved, displays)) return *saved;
    if (displays.empty()) {
      WindowPlacement p;
      p.width = options.width;
      p.height = options.height;
      p.x = p.y = SDL_WINDOWPOS_CENTERED;
      return p;
    }
    return FitPortrait(displays.front());
  }

  void SetFullscreen(bool on) {
    if (!window || on == fullscreen) return;
    // With nobody to answer the request, the window itself covers the display and comes back.
    if (WithoutWindowManager(window)) {
      CoverDisplay(on);
      return;
    }
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      engine::Log::Warning(engine::Str("the window could not ",
                                       on ? "go fullscreen" : "leave fullscreen", ": ",
                                       SDL_GetError()));
      return;
    }
    fullscreen = on;
  }

  // Fullscreen as a borderless window over the whole display, and back to where it was.
  void CoverDisplay(bool on) {
    if (on) {
      SDL_Rect display;
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display) != 0) {
        engine::Log::Warning(engine::Str("the window could not go fullscreen: ", SDL_GetError()));
        return;
      }
      NoteWindowed();
      fullscreen = true;  // the moves and sizes that follow are not the player's
      SDL_SetWindowBordered(window, SDL_FALSE);
      SDL_SetWindowPosition(window, display.x, display.y);
      SDL_SetWindowSize(window, display.w, display.h);
      SDL_RaiseWindow(window);
    } else {
      SDL_SetWindowBordered(window, SDL_TRUE);
      SDL_SetWindowSize(window, windowed.width, windowed.height);
      SDL_SetWindowPosition(window, windowed.x, windowed.y);
      fullscreen = false;
    }
  }

  // The window moved or was resized by the player: kept for the next run.
  void NoteWindowed() {
    if (!window || fullscreen) return;
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.width, &windowed.height);
  }

  // A key pressed (not held): fullscreen on and off here, the game's keys into this frame's.
  void OnKeyDown(const SDL_Keysym& keysym) {
    const SDL_Keycode key = keysym.sym;
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    const bool plain = (keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
    if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
      SetFullscreen(!fullscreen);
    else if (key == SDLK_ESCAPE || key == SDLK_AC_BACK)
      keys.push_back("Escape");
    else if (key == SDLK_F12)
      keys.push_back("F12");
    else if (key == SDLK_m && plain)
      keys.push_back("M");
  }

  // Minimised or hidden is away; merely losing the focus to another window is not. Returns the
  // changes of this pump in order (in the foreground or not): away and back within one pump is
  // both, so whatever pauses on the way out is paused when the game comes back.
  std::vector<bool> ForegroundChanges() {
    std::vector<bool> changes;
    if (wentAway && foreground) changes.push_back(foreground = false);
    if (!minimized && !foreground) changes.push_back(foreground = true);
    wentAway = false;
    return changes;
  }

  void GoAway() {
    minimized = true;
    wentAway = true;
  }

  // Events of the program as a whole: quitting, going to the background and back, and the
  // renderer losing what it held.
  void OnAppEvent(Uint32 type) {
    switch (type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        GoAway();
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        minimized = false;
        break;
      case SDL_RENDER_DEVICE_RESET:
      case SDL_RENDER_TARGETS_RESET:
        if (drawer) drawer->ClearCaches();
        break;
      default:
        break;
    }
  }

  // The window's own events: its size, place, focus and whether it is shown. Returns the new
  // focus when the focus changed.
  std::optional<bool> OnWindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (headless && w.data1 > 0 && w.data2 > 0 && w.data1 <= kMaxSide && w.data2 <= kMaxSide) {
          // The offscreen frame is the headless window: it takes the new size, and so does the
          // world.
          resized = true;
          ReleaseDrawing();
          std::string error;
          if (!MakeOffscreen(w.data1, w.data2, &error)) {
            engine::Log::Error(error);
            quit = true;
          }
        }
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
      case SDL_WINDOWEVENT_FOCUS_GAINED: {
        const bool gained = w.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        if (gained == focused) break;
        focused = gained;
        return gained;
      }
      case SDL_WINDOWEVENT_MOVED:
      case SDL_WINDOWEVENT_RESIZED:
        NoteWindowed();
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        GoAway();
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SHOWN:
        minimized = false;
        break;
      default:
        break;
    }
    return std::nullopt;
  }

  // Destroys from the user down to the used: the drawer's caches hold textures and a reference to
  // the painter, textures must go before their renderer, and the software renderer draws into
  // `frame`. The counts are read first because they live in the drawer. Calling it twice is
  // harmless, as the pointers are null by then.
  void ReleaseDrawing() {
    if (drawer) {
      pastRasterizations += drawer->sprites().rasterizations();
      pastTextRenders += drawer->texts().renders();
    }
    drawer.reset();
    painter.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (frame) SDL_FreeSurface(frame);
    frame = nullptr;
  }

  bool MakeWindow(std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *why = Str("video could not start: ", SDL_GetError());
      return false;
    }
    // With no display reachable SDL falls back to drivers that show nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      *why = Str("no display could be opened (SDL offered only its '", driver, "' video driver)");
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    // Keep the desktop's compositor running while the game is open.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    windowed = ChoosePlacement();
    window =
        SDL_CreateWindow(options.title.c_str(), windowed.x, windowed.y, windowed.width,
                         windowed.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | kPixelFlags);
    if (window) {
      if (options.fullscreen || windowed.fullscreen) SetFullscreen(true);
      SDL_SetWindowMinimumSize(window, 90, 160);
      const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
      renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
      if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsync);
      if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
      *why = Str(window ? "no renderer for the window: " : "no window: ", SDL_GetError());
      if (window) SDL_DestroyWindow(window);
      window = nullptr;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    subsystem = SDL_INIT_VIDEO;
    painter = std::make_unique<SdlPainter>(renderer);
    MakeDrawer();
    return true;
  }

  void MakeDrawer() {
    drawer = std::make_unique<FrameRenderer>(*painter, options.fontDirs);
    if (!options.pictureCache.empty())
      drawer->sprites().UseDiskCache(
          std::make_unique<PictureDiskCache>(options.pictureCache, painter->maxTextureSize()));
  }

  bool MakeOffscreen(int w, int h, std::string* error) {
    if (!subsystem) {
      // Events only: quit requests (Ctrl+C) still arrive, and no display is needed.
      if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        *error = Str("SDL could not start: ", SDL_GetError());
        return false;
      }
      subsystem = SDL_INIT_EVENTS;
    }
    headlessWidth = w;
    headlessHeight = h;
    if (options.headlessThroughSdlRenderer) {
      frame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (frame) renderer = SDL_CreateSoftwareRenderer(frame);
      if (!renderer) {
        *error = Str("no offscreen frame of ", w, "x", h, ": ", SDL_GetError());
        return false;
      }
      painter = std::make_unique<SdlPainter>(renderer);
    } else {
      painter = std::make_unique<SoftPainter>(w, h);
    }
    MakeDrawer();
    drawn = false;
    return true;
  }

  template <class... Args>
  static std::string Str(const Args&... args) {
    return engine::Str(args...);
  }
};

namespace {
// Whether a window could be shown at all; `why` says why not.
bool DisplayOffered(std::string* why) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    *why = engine::Str("the '", driver, "' video driver shows no window");
    return false;
  }
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
    *why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  return true;
}
}  // namespace

bool ShowBoxWithoutWindow(const std::string& title, const std::string& message) {
  std::string why;
  if (!DisplayOffered(&why)) return false;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(),
                                  nullptr) == 0;
}

Platform::Platform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Platform::~Platform() = default;

std::unique_ptr<Platform> Platform::Create(const PlatformOptions& options, std::string* error) {
  std::string ignored;
  std::string& err = error ? *error : ignored;
  if (options.width <= 0 || options.height <= 0 || options.width > kMaxSide ||
      options.height > kMaxSide) {
    err = engine::Str("window size ", options.width, "x", options.height, " is not between 1 and ",
                      kMaxSide);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->options = options;

  bool windowed = !options.headless;
  std::string why;
  if (windowed) windowed = DisplayOffered(&why) && impl->MakeWindow(&why);
  if (!windowed) {
    if (!options.headless) SayHeadless(why, options.width, options.height);
    impl->headless = true;
    if (!impl->MakeOffscreen(options.width, options.height, &err)) return nullptr;
  }
  return std::unique_ptr<Platform>(new Platform(std::move(impl)));
}

void Platform::SetFullscreen(bool fullscreen) {
  impl_->SetFullscreen(fullscreen);
}

const std::vector<std::string>& Platform::keys() const {
  return impl_->keys;
}

bool Platform::fullscreen() const {
  return impl_->fullscreen;
}

bool Platform::headless() const {
  return impl_->headless;
}

bool Platform::ShowErrorBox(const std::string& title, const std::string& message) {
  if (impl_->headless || !impl_->window) return false;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(),
                               impl_->window) == 0)
    return true;
  engine::Log::Error(engine::Str("the error box could not be shown: ", SDL_GetError()));
  return false;
}

// Asks SDL each time, so a resized window needs no bookkeeping here.
int Platform::width() const {
  if (impl_->headless) return impl_->headlessWidth;
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return w;
}

int Platform::height() const {
  if (impl_->headless) return impl_->headlessHeight;
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return h;
}

std::string Platform::rendererName() const {
  if (!impl_->renderer) return "compositor";
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(impl_->renderer, &info) == 0 && info.name ? info.name : "";
}

bool Platform::PumpEvents(engine::World& world) {
  Impl& s = *impl_;
  engine::PointerInput& pointer = world.pointer();
  if (s.releasePending) {
    pointer.down = false;
    s.releasePending = false;
  }
  bool pressedThisFrame = false;
  s.keys.clear();
  auto release = [&] {
    // A release in the frame of its press waits one frame, or the press would never be seen.
    if (pressedThisFrame)
      s.releasePending = true;
    else
      pointer.down = false;
  };

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_KEYDOWN:
        if (!e.key.repeat) s.OnKeyDown(e.key.keysym);
        break;
      case SDL_MOUSEMOTION:
        pointer.screenPosition = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        pointer.screenPosition = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        pointer.down = true;
        pressedThisFrame = true;
        s.releasePending = false;
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        pointer.screenPosition = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        release();
        break;
      case SDL_WINDOWEVENT:
        if (const std::optional<bool> focused = s.OnWindowEvent(e.window)) {
          // The release of a finger held now happens in another program.
          if (!*focused && pointer.down) release();
          if (onFocusChanged) onFocusChanged(*focused);
        }
        break;
      default:
        s.OnAppEvent(e.type);
        break;
    }
  }

  for (const bool foreground : s.ForegroundChanges()) {
    // A finger does not stay down while the game is away (the release may never arrive).
    if (!foreground && pointer.down) release();
    if (onAppStateChanged) onAppStateChanged(foreground);
  }
  // Headless, the world keeps its size (a replay's, as recorded) until the frame is resized.
  if (s.drawer && (!s.headless || std::exchange(s.resized, false)))
    world.SetScreenSize(width(), height());
  return !s.quit;
}

void Platform::Render(const engine::RenderList& list) {
  Impl& s = *impl_;
  if (!s.drawer) return;
  s.drawer->Draw(list);
  s.painter->Present();
  // Copied because the caller's list may change before a screenshot is asked for; a headless frame
  // keeps its pixels and needs no copy.
  if (!s.headless) s.lastList = list;
  s.drawn = true;
}

std::optional<Image> Platform::CaptureFrame() {
  Impl& s = *impl_;
  if (!s.drawn || !s.drawer) return std::nullopt;
  // Drawn at the window's present size, so after a resize the capture can differ in size from the
  // frame last shown.
  if (!s.headless) s.drawer->Draw(s.lastList);  // into the back buffer; never shown
  Image image;
  if (!s.painter->ReadPixels(image)) {
    engine::Log::Error(engine::Str("the frame could not be read: ", SDL_GetError()));
    return std::nullopt;
  }
  return image;
}

bool Platform::SaveScreenshot(const std::filesystem::path& file) {
  std::optional<Image> image = CaptureFrame();
  if (!image) {
    engine::Log::Error(
        engine::Str("no screenshot for ", file.string(), ": no frame has been drawn"));
    return false;
  }
  std::string error;
  if (!SavePng(*image, file, &error)) {
    engine::Log::Error(engine::Str("screenshot ", file.string(), " could not be written: ", error));
    return false;
  }
  return true;
}

bool Platform::SaveScreenshotLater(const std::filesystem::path& file) {
  std::optional<Image> image = CaptureFrame();
  if (!image) {
    engine::Log::Error(
        engine::Str("no screenshot for ", file.string(), ": no frame has been drawn"));
    return false;
  }
  impl_->writer.Write(std::move(*image), file);
  return true;
}

bool Platform::FinishScreenshots() {
  return impl_->writer.Finish();
}

const PictureDiskCache* Platform::pictureCache() const {
  return impl_->drawer ? impl_->drawer->sprites().diskCache() : nullptr;
}

size_t Platform::rasterizations() const {
  return impl_->pastRasterizations +
         (impl_->drawer ? impl_->drawer->sprites().rasterizations() : 0);
}

size_t Platform::textRenders() const {
  return impl_->pastTextRenders + (impl_->drawer ? impl_->drawer->texts().renders() : 0);
}

TextExtent Platform::MeasureText(const std::string& text, int pixelSize, int wrapWidth) {
  if (!impl_->drawer) return {};
  return impl_->drawer->texts().Measure(text, pixelSize, wrapWidth);
}

bool Platform::hasFont() const {
  return impl_->drawer && impl_->drawer->texts().hasFont();
}

}  // namespace heelwell::backend
