#include "backend/platform.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "backend/frame_fixture.hpp"
#include "backend/render/frame_renderer.hpp"
#include "support/test_world.hpp"

namespace heelwell::backend::testing {
namespace {

// ---- the frame: clear colour, letterbox bars, world and canvas items where they belong

struct ShotCase {
  const char* what;
  int width, height;
  Vec2 redPixel;                // where the world's red square (1 unit at (1, 2)) is drawn
  Vec2 bluePixel;               // where the canvas's blue square (100 px at (100, 100)) is drawn
  std::vector<Vec2> barPixels;  // inside the letterbox bars
};

class ScreenshotTest : public FrameTest, public ::testing::WithParamInterface<ShotCase> {};

// The lambda builds its own platform, so nothing drawn in one call of it carries over to the next.
// An ASSERT that fails inside leaves just the lambda, not the whole test.
TEST_P(ScreenshotTest, ShowsItemsWhereTheyWerePlacedAndBarsOutsideTheView) {
  ForEachPainter([&] {
    const ShotCase& c = GetParam();
    auto platform = Headless(c.width, c.height);
    ASSERT_TRUE(platform);
    RenderList list;
    list.items.push_back(RectItem(RenderSpace::World, {1, 2}, {1, 1}, kRed));
    list.items.push_back(RectItem(RenderSpace::Canvas, {100, 100}, {100, 100}, kBlue));
    const Image shot = Shoot(*platform, list);
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);

    // Pixel rows count downward while world y counts upward: in the portrait window (1, 2) lands
    // at x = 270 + 96 = 366 and y = 480 - 192 = 288.
    const int rx = static_cast<int>(c.redPixel.x), ry = static_cast<int>(c.redPixel.y);
    EXPECT_TRUE(Near(shot.At(rx, ry), ToRgba(kRed)));
    // The square is one unit (96 px here) wide: red just inside its edge, clear colour beyond.
    EXPECT_TRUE(Near(shot.At(rx + 46, ry - 46), ToRgba(kRed)));
    // Half of 96 px is 48, so an offset of 46 is still on the square and 50 is past its edge. The
    // 2 px of slack keep edge rounding or smoothing from deciding the result.
    EXPECT_TRUE(Near(shot.At(rx + 50, ry), ToRgba(list.clearColor)));
    EXPECT_TRUE(Near(shot.At(rx, ry - 50), ToRgba(list.clearColor)));
    // The canvas square is 50 px wide at half scale and centred on its point, so in the portrait
    // window it spans 25 to 75 both ways.
    EXPECT_TRUE(Near(shot.At(static_cast<int>(c.bluePixel.x), static_cast<int>(c.bluePixel.y)),
                     ToRgba(kBlue)));
    // The middle of the view shows the clear colour.
    EXPECT_TRUE(Near(shot.At(c.width / 2, c.height / 2), ToRgba(list.clearColor)));
    // The portrait case has no bar pixels, since its window already has the view's shape, and
    // skips this loop.
    for (Vec2 bar : c.barPixels)
      EXPECT_TRUE(Near(shot.At(static_cast<int>(bar.x), static_cast<int>(bar.y)),
                       ToRgba(FrameRenderer::kLetterboxColor)))
          << "at " << bar.x << "," << bar.y;
  });
}

// The expected pixels are the portrait ones moved by the bar size. 800 px of width leave (800 -
// 540) / 2 = 130 px at each side, so red moves from x 366 to 496; 1200 px of height leave 120 px
// above and below, so it moves from y 288 to 408. The label becomes part of the test's name, so it
// has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    WindowShapes, ScreenshotTest,
    ::testing::Values(ShotCase{"portrait", 540, 960, {366, 288}, {50, 50}, {}},
                      ShotCase{"wide", 800, 960, {496, 288}, {180, 50}, {{5, 480}, {794, 10}}},
                      ShotCase{"tall", 540, 1200, {366, 408}, {50, 170}, {{270, 5}, {10, 1195}}}),
    [](const auto& info) { return std::string(info.param.what); });

// List order is the draw order here. The shapes share one centre and shrink from 192 px to 96 px
// to 50 px, so stepping outward from the middle uncovers them one after another.
TEST_F(FrameTest, LaterItemsCoverEarlierOnesAndAlphaBlends) {
  ForEachPainter([&] {
    auto platform = Headless();
    RenderList list;
    list.clearColor = kBlack;
    list.items.push_back(RectItem(RenderSpace::World, {0, 0}, {2, 2}, kRed));
    list.items.push_back(RectItem(RenderSpace::World, {0, 0}, {1, 1}, Color{0, 0, 1, 0.5f}));
    // Overlay positions are in canvas units like the Canvas space: (540, 960) is the middle of the
    // 1080x1920 canvas and so the window pixel (270, 480).
    RenderItem overlay = RectItem(RenderSpace::Overlay, {540, 960}, {100, 100}, kWhite);
    list.items.push_back(overlay);
    const Image shot = Shoot(*platform, list);
    EXPECT_TRUE(Near(shot.At(270 - 70, 480), {255, 0, 0, 255}));    // red alone
    // Alpha 0.5 takes half of each colour: red drops from 255 to about 127 and blue rises from 0
    // to about 128, while the picture itself stays opaque.
    EXPECT_TRUE(Near(shot.At(270 - 40, 480), {127, 0, 128, 255}));  // half blue over red
    EXPECT_TRUE(Near(shot.At(270, 480), {255, 255, 255, 255}));     // the overlay on top
    EXPECT_TRUE(Near(shot.At(270 + 150, 480), {0, 0, 0, 255}));     // clear colour
  });
}

// The rectangle is 20 * 96 = 1920 px wide and would cover the 800 px window from side to side, so
// the bars keep their colour just if world drawing is cut at the view.
TEST_F(FrameTest, WorldItemsDoNotSpillOntoTheBars) {
  ForEachPainter([&] {
    auto platform = Headless(800, 960);
    RenderList list;
    list.items.push_back(
        RectItem(RenderSpace::World, {0, 0}, {20, 1}, kRed));  // far wider than the view
    const Image shot = Shoot(*platform, list);
    // The view spans x 130 to 670. These samples sit one or two pixels either side of its edges,
    // so a cut that is off by a few pixels fails too.
    EXPECT_TRUE(Near(shot.At(131, 480), ToRgba(kRed)));
    EXPECT_TRUE(Near(shot.At(128, 480), ToRgba(FrameRenderer::kLetterboxColor)));
    EXPECT_TRUE(Near(shot.At(672, 480), ToRgba(FrameRenderer::kLetterboxColor)));
  });
}

TEST_F(FrameTest, RotatedAndFilledRectangles) {
  ForEachPainter([&] {
    auto platform = Headless();
    RenderList list;
    list.clearColor = kBlack;
    // The full bar is 192x48 px around (270, 288), from x 174 to 366. A fill of 0.25 keeps the
    // first 48 px, up to x 222, so 190 is red and 250 is empty.
    RenderItem bar = RectItem(RenderSpace::World, {0, 2}, {2, 0.5f}, kRed);
    bar.fillAmount = 0.25f;  // the left quarter: x from -1 to -0.5
    list.items.push_back(bar);
    // Upright, the bar is 48 px wide and 192 px tall around (270, 672). The sample 80 px above the
    // centre is on it just because it was turned, and the one 80 px to the right is off it for the
    // same reason.
    RenderItem standing = RectItem(RenderSpace::World, {0, -2}, {2, 0.5f}, kBlue);
    standing.rotation = 90;  // a wide bar turned upright
    list.items.push_back(standing);
    // Half the diagonal of a 96 px square is about 68 px, so 58 px straight up or right is inside
    // the diamond but would be outside the unturned square. The point (43, 43) is the reverse:
    // inside the square's 48 px half side, but 43 + 43 = 86 is beyond 68.
    RenderItem diamond = RectItem(RenderSpace::World, {1.5f, 0}, {1, 1}, kWhite);
    diamond.rotation = 45;  // a square on its corner: taller than it was, its old corners empty
    list.items.push_back(diamond);
    const Image shot = Shoot(*platform, list);
    EXPECT_TRUE(Near(shot.At(414, 480 - 58), ToRgba(kWhite)));       // 0.6 units up
    EXPECT_TRUE(Near(shot.At(414 + 58, 480), ToRgba(kWhite)));       // 0.6 units right
    EXPECT_TRUE(Near(shot.At(414 + 43, 480 - 43), ToRgba(kBlack)));  // where a corner was
    EXPECT_TRUE(Near(shot.At(414 - 43, 480 + 43), ToRgba(kBlack)));
    EXPECT_TRUE(Near(shot.At(270 - 80, 288), ToRgba(kRed)));
    EXPECT_TRUE(Near(shot.At(270 - 20, 288), ToRgba(kBlack)));
    EXPECT_TRUE(Near(shot.At(270, 672 - 80), ToRgba(kBlue)));
    EXPECT_TRUE(Near(shot.At(270 + 80, 672), ToRgba(kBlack)));
  });
}

// Runs from the refusals to the success on one platform, so the failed attempts must not spoil the
// later save.
TEST_F(FrameTest, ScreenshotNeedsADrawnFrameAndAWritablePlace) {
  auto platform = Headless();
  engine::LogCapture log;
  EXPECT_FALSE(platform->SaveScreenshot(dir_ / "early.png"));
  EXPECT_FALSE(fs::exists(dir_ / "early.png"));
  // An empty list still counts as a drawn frame, so from here on a failed save is due to the path.
  platform->Render(RenderList{});
  EXPECT_FALSE(platform->SaveScreenshot(dir_ / "missing_folder" / "shot.png"));
  // The log is read after both refusals, so exactly one of this message may have appeared by then.
  EXPECT_EQ(log.CountContaining("could not be written", engine::LogLevel::Error), 1);
  EXPECT_TRUE(platform->SaveScreenshot(dir_ / "shot.png"));
  EXPECT_TRUE(LoadImageFile(dir_ / "shot.png"));
}

// The disk fills up part-way through a screenshot (here the process may put no more than 512
// bytes into a file, far less than a frame's PNG): the failed write is one line in the log, no
// part of the file is left, and the next screenshot, with room again, is written.
TEST_F(FrameTest, ScreenshotOnAFullDiskIsReportedAndLeavesNoPartialFile) {
  const fs::path full = dir_ / "full.png";
  const fs::path after = dir_ / "after.png";
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // No test macros in the child: each bit of the exit code is one thing that went wrong.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit room = limit;
    limit.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &limit);
    auto platform = Headless();
    platform->Render(RenderList{});
    engine::LogCapture log;
    int wrong = 0;
    if (platform->SaveScreenshot(full)) wrong |= 1;
    if (fs::exists(full)) wrong |= 2;
    if (log.CountContaining("", engine::LogLevel::Warning) != 1 ||
        log.CountContaining("could not be written", engine::LogLevel::Error) != 1)
      wrong |= 4;
    setrlimit(RLIMIT_FSIZE, &room);
    if (!platform->SaveScreenshot(after)) wrong |= 8;
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int wrong = WEXITSTATUS(status);
  EXPECT_EQ(wrong & 1, 0) << "the failed screenshot was reported as written";
  EXPECT_EQ(wrong & 2, 0) << "a partial file was left";
  EXPECT_EQ(wrong & 4, 0) << "not exactly one error line";
  EXPECT_EQ(wrong & 8, 0) << "the next screenshot failed";
  EXPECT_FALSE(fs::exists(full));
  EXPECT_TRUE(LoadImageFile(after));
}

// Covers a zero width, a negative height and a width far too large, each with an otherwise
// ordinary other side. Create has to return nothing and explain itself through the error string.
TEST(PlatformOptionsTest, RefusesAnImpossibleWindowSize) {
  for (auto [w, h] : {std::pair{0, 960}, {540, -1}, {100000, 960}}) {
    PlatformOptions options;
    options.headless = true;
    options.width = w;
    options.height = h;
    std::string error;
    EXPECT_FALSE(Platform::Create(options, &error));
    EXPECT_NE(error.find("window size"), std::string::npos) << error;
  }
}

// ---- headless by itself

class EnvironmentGuard {
 public:
  // Keeps the name pointers as they are, so they must outlive the guard; string literals do.
  explicit EnvironmentGuard(std::vector<const char*> names) {
    for (const char* n : names) {
      // The value is copied because a later setenv or unsetenv may invalidate the pointer getenv
      // returned. An unset variable is stored as nullopt, which keeps it apart from one set to an
      // empty string.
      const char* v = std::getenv(n);
      saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
    }
  }
  ~EnvironmentGuard() {
    // A variable that was unset is removed again rather than set to an empty string.
    for (auto& [n, v] : saved_) v ? setenv(n, v->c_str(), 1) : unsetenv(n);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(FrameTest, WithoutADisplayRunsHeadlessAndSaysSoOnce) {
  // Declared before the platforms, so it is destroyed after them and they never see the restored
  // values.
  EnvironmentGuard env({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  engine::LogCapture log;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  auto first = Platform::Create(PlatformOptions{});
  // SDL's dummy driver has no real display, so asking for it must also count as headless. The
  // notice is counted after both creations and may appear once in total.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto second = Platform::Create(PlatformOptions{});
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->headless());
  EXPECT_TRUE(second->headless());
  EXPECT_EQ(first->width(), 540);
  EXPECT_EQ(first->height(), 960);
  EXPECT_EQ(log.CountContaining("running headless", engine::LogLevel::Info), 1);
  // Headless is a full frame: it draws and shoots like a window.
  const Image shot = Shoot(*first, RenderList{});
  EXPECT_TRUE(Near(shot.At(10, 10), ToRgba(RenderList{}.clearColor)));
}

// ---- events: the mouse as the finger, window size, background, quit

class PlatformEventsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    platform = Headless();
    platform->onAppStateChanged = [this](bool foreground) { states.push_back(foreground); };
    // Empties the queue after the platform is created, so events left by start-up or by an earlier
    // test don't reach the first PumpEvents.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // The event is zeroed first so unused fields hold no garbage. SDL_PushEvent copies it, which is
  // why a local variable will do.
  static void Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  static void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  static void Window(Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
  }
  // One frame as the game loop runs it.
  bool Frame() {
    const bool running = platform->PumpEvents(tw.world());
    tw.Step();
    return running;
  }

  heelwell::testing::TestWorld tw;
  std::unique_ptr<Platform> platform;
  std::vector<bool> states;
};

TEST_F(PlatformEventsTest, LeftButtonIsTheFingerInWindowPixels) {
  engine::PointerInput& pointer = tw.world().pointer();
  Button(SDL_MOUSEBUTTONDOWN, 100, 200);
  ASSERT_TRUE(platform->PumpEvents(tw.world()));
  EXPECT_TRUE(pointer.WentDown());
  EXPECT_EQ(pointer.screenPosition, (Vec2{100, 200}));
  tw.Step();

  Motion(150, 260);
  // Sent from (0, 0) on purpose: had the right button counted as the finger, the position checked
  // below would have jumped there.
  Button(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT);  // not the finger
  platform->PumpEvents(tw.world());
  EXPECT_TRUE(pointer.down);
  EXPECT_FALSE(pointer.WentDown());
  EXPECT_EQ(pointer.screenPosition, (Vec2{150, 260}));
  tw.Step();

  Button(SDL_MOUSEBUTTONUP, 160, 270);
  platform->PumpEvents(tw.world());
  EXPECT_TRUE(pointer.WentUp());
  EXPECT_EQ(pointer.screenPosition, (Vec2{160, 270}));
}

// Both events arrive in one pump, yet the release is held back until the next one. Otherwise the
// press would be gone before the world had a frame to see it.
TEST_F(PlatformEventsTest, AQuickClickInsideOneFrameIsSeenAsPressThenRelease) {
  engine::PointerInput& pointer = tw.world().pointer();
  Button(SDL_MOUSEBUTTONDOWN, 40, 50);
  Button(SDL_MOUSEBUTTONUP, 40, 50);
  platform->PumpEvents(tw.world());
  EXPECT_TRUE(pointer.WentDown());
  tw.Step();
  platform->PumpEvents(tw.world());
  EXPECT_TRUE(pointer.WentUp());
  tw.Step();
  // The release lasts a single frame: a third pump without new events shows neither a held finger
  // nor another release.
  platform->PumpEvents(tw.world());
  EXPECT_FALSE(pointer.down);
  EXPECT_FALSE(pointer.WentUp());
}

TEST_F(PlatformEventsTest, WindowSizeReachesTheWorldAndTheFrame) {
  Frame();
  EXPECT_EQ(tw.world().screenWidth(), 540);
  EXPECT_EQ(tw.world().screenHeight(), 960);
  // The new size must reach the world's screen size and the picture's mapping alike, so red is
  // expected at the same (496, 288) as in the wide screenshot case.
  Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 960);
  Frame();
  EXPECT_EQ(tw.world().screenWidth(), 800);
  EXPECT_EQ(tw.world().screenHeight(), 960);
  RenderList list;
  list.items.push_back(RectItem(RenderSpace::World, {1, 2}, {1, 1}, kRed));
  const Image shot = Shoot(*platform, list);
  EXPECT_EQ(shot.width, 800);
  EXPECT_TRUE(Near(shot.At(496, 288), ToRgba(kRed)));
  EXPECT_TRUE(Near(shot.At(5, 480), ToRgba(FrameRenderer::kLetterboxColor)));
}

TEST_F(PlatformEventsTest, MinimisingIsGoingAwayReportedOncePerChangeAndFocusIsNot) {
  std::vector<bool> focus;
  platform->onFocusChanged = [&](bool focused) { focus.push_back(focused); };
  Window(SDL_WINDOWEVENT_FOCUS_LOST);  // another window in front: not the background
  Frame();
  EXPECT_TRUE(states.empty());
  Window(SDL_WINDOWEVENT_MINIMIZED);
  Frame();
  Window(SDL_WINDOWEVENT_HIDDEN);  // still away: nothing new
  Frame();
  EXPECT_EQ(states, (std::vector<bool>{false}));
  Window(SDL_WINDOWEVENT_RESTORED);
  Frame();
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);  // twice: reported once
  Frame();
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
  EXPECT_EQ(focus, (std::vector<bool>{false, true}));
}

// A page hidden and shown again between two frames (the browser draws nothing while it is
// hidden): both changes are reported, in order, whatever else came in the same pump.
TEST_F(PlatformEventsTest, AwayAndBackWithinOneFrameIsReportedAsBoth) {
  const struct {
    const char* what;
    std::vector<Uint8> events;
    std::vector<bool> states;
  } cases[] = {
      {"hidden, shown", {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}, {false, true}},
      {"shown first, then hidden, shown",
       {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
       {false, true}},
      {"minimised, restored, hidden",
       {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_HIDDEN},
       {false}},
      {"shown only", {SDL_WINDOWEVENT_SHOWN}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    states.clear();
    for (const Uint8 event : c.events) Window(event);
    Frame();
    EXPECT_EQ(states, c.states);
    // Back in the foreground for the next case.
    Window(SDL_WINDOWEVENT_SHOWN);
    Frame();
  }
}

TEST_F(PlatformEventsTest, TheGamesKeysAreNamedOncePerPressForTheFrameTheyCameIn) {
  auto key = [](SDL_Keycode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  };
  key(SDLK_ESCAPE);
  key(SDLK_ESCAPE, KMOD_NONE, 1);  // held down: no second press
  key(SDLK_m);
  key(SDLK_m, KMOD_LCTRL);  // not the game's
  key(SDLK_F12);
  key(SDLK_AC_BACK);  // a phone's back key
  key(SDLK_F11);      // the window's own
  key(SDLK_a);
  Frame();
  EXPECT_EQ(platform->keys(), (std::vector<std::string>{"Escape", "M", "F12", "Escape"}));
  Frame();
  EXPECT_TRUE(platform->keys().empty()) << "only the frame they came in";
}

TEST_F(PlatformEventsTest, GoingAwayLiftsAHeldFinger) {
  engine::PointerInput& pointer = tw.world().pointer();
  Button(SDL_MOUSEBUTTONDOWN, 10, 10);
  Frame();
  Window(SDL_WINDOWEVENT_FOCUS_LOST);  // the release happens in another program
  // No button-up event is pushed, so the release seen here can come just from the loss of focus.
  // Step is left out because it would clear the edge before the check.
  platform->PumpEvents(tw.world());
  EXPECT_TRUE(pointer.WentUp());
}

TEST_F(PlatformEventsTest, QuitStopsTheLoop) {
  EXPECT_TRUE(Frame());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(Frame());
  // The quit event was consumed by the previous pump, so the platform has to remember the request
  // by itself.
  EXPECT_FALSE(Frame());  // and stays asked
}

}  // namespace
}  // namespace heelwell::backend::testing
