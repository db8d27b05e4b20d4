#include "backend/platform.hpp"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "backend/render/frame_renderer.hpp"
#include "backend/render/sdl_painter.hpp"
#include "backend/render/soft_painter.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"

namespace heelwell::backend {
namespace {

constexpr int kMaxSide = 8192;

bool Set(const char* env) {
  const char* v = std::getenv(env);
  return v && *v;
}

// Said once per run, however many platforms the run makes.
void SayHeadless(const std::string& why, int w, int h) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  engine::Log::Info(engine::Str(why, ": running headless with an offscreen ", w, "x", h, " frame"));
}

}  // namespace

struct Platform::Impl {
  PlatformOptions options;
  bool headless = false;
  Uint32 subsystem = 0;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* frame = nullptr;  // headless through SDL's renderer only
  int headlessWidth = 0, headlessHeight = 0;
  std::unique_ptr<Painter> painter;
  std::unique_ptr<FrameRenderer> drawer;
  size_t pastRasterizations = 0, pastTextRenders = 0;

  engine::RenderList lastList;  // windowed: redrawn for a screenshot, the shown buffer is gone
  bool drawn = false;
  bool quit = false;
  bool focused = true, minimized = false, foreground = true;
  bool releasePending = false;

  ~Impl() {
    ReleaseDrawing();
    if (window) SDL_DestroyWindow(window);
    if (subsystem) SDL_QuitSubSystem(subsystem);
  }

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
    window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         options.width, options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (window) {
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
    drawer = std::make_unique<FrameRenderer>(*painter, options.fontDirs);
    return true;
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
    drawer = std::make_unique<FrameRenderer>(*painter, options.fontDirs);
    drawn = false;
    return true;
  }

  template <class... Args>
  static std::string Str(const Args&... args) {
    return engine::Str(args...);
  }
};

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
  if (windowed) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
      windowed = false;
      why = engine::Str("the '", driver, "' video driver shows no window");
    } else if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
      windowed = false;
      why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    } else if (!impl->MakeWindow(&why)) {
      windowed = false;
    }
  }
  if (!windowed) {
    if (!options.headless) SayHeadless(why, options.width, options.height);
    impl->headless = true;
    if (!impl->MakeOffscreen(options.width, options.height, &err)) return nullptr;
  }
  return std::unique_ptr<Platform>(new Platform(std::move(impl)));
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
      case SDL_QUIT:
        s.quit = true;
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
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (s.headless && e.window.data1 > 0 && e.window.data2 > 0 &&
                e.window.data1 <= kMaxSide && e.window.data2 <= kMaxSide) {
              // The offscreen frame is the headless window: it takes the new size.
              s.ReleaseDrawing();
              std::string error;
              if (!s.MakeOffscreen(e.window.data1, e.window.data2, &error)) {
                engine::Log::Error(error);
                s.quit = true;
              }
            }
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            s.focused = false;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            s.focused = true;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            s.minimized = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            s.minimized = false;
            break;
          default:
            break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        s.minimized = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        s.minimized = false;
        break;
      case SDL_RENDER_DEVICE_RESET:
      case SDL_RENDER_TARGETS_RESET:
        if (s.drawer) s.drawer->ClearCaches();
        break;
      default:
        break;
    }
  }

  const bool foreground = s.focused && !s.minimized;
  if (foreground != s.foreground) {
    s.foreground = foreground;
    // A finger does not stay down while the game is away (the release may never arrive).
    if (!foreground && pointer.down) release();
    if (onAppStateChanged) onAppStateChanged(foreground);
  }
  if (s.drawer) world.SetScreenSize(width(), height());
  return !s.quit;
}

void Platform::Render(const engine::RenderList& list) {
  Impl& s = *impl_;
  if (!s.drawer) return;
  s.drawer->Draw(list);
  s.painter->Present();
  if (!s.headless) s.lastList = list;
  s.drawn = true;
}

std::optional<Image> Platform::CaptureFrame() {
  Impl& s = *impl_;
  if (!s.drawn || !s.drawer) return std::nullopt;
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

size_t Platform::rasterizations() const {
  return impl_->pastRasterizations +
         (impl_->drawer ? impl_->drawer->sprites().rasterizations() : 0);
}

size_t Platform::textRenders() const {
  return impl_->pastTextRenders + (impl_->drawer ? impl_->drawer->texts().renders() : 0);
}

bool Platform::hasFont() const {
  return impl_->drawer && impl_->drawer->texts().hasFont();
}

}  // namespace heelwell::backend
