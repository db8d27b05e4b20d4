// Fullscreen on an X display that no window manager looks after (a bare X server of its own, made
// for the test): F11's switch makes the window cover the display and brings it back to where it
// was, and the frame the game draws always has the window's real size, neither cropped nor blank.
// Skipped where no X server can be started (Xvfb) or the window's size read (xwininfo).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "backend/platform.hpp"
#include "support/test_world.hpp"

extern char** environ;

namespace heelwell::backend {
namespace {

namespace fs = std::filesystem;

constexpr int kDisplayWidth = 1366, kDisplayHeight = 768;
constexpr char kTitle[] = "heelwell-fullscreen-test";

std::optional<std::string> OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// The GL driver that SDL's renderer loads for this display keeps a little memory to the end, and
// is unloaded when the window closes, before the leak check at exit could name what leaked. Kept
// loaded, its leaks carry its name, which tests/lsan-suppressions.txt leaves out.
void KeepGlDriversLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.ends_with("_dri.so"))
          static_cast<std::vector<std::string>*>(found)->emplace_back(name);
        return 0;
      },
      &drivers);
  for (const std::string& driver : drivers)
    dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

class FullscreenWithoutWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> xvfb = OnPath("Xvfb");
    if (!xvfb || !OnPath("xwininfo")) GTEST_SKIP() << "needs Xvfb and xwininfo";
    // A display number of our own: the first whose socket is free.
    for (int n = 90; n < 140 && display_.empty(); ++n)
      if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
          !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        display_ = ":" + std::to_string(n);
    if (display_.empty()) GTEST_SKIP() << "no free X display number";
    const std::string screen =
        std::to_string(kDisplayWidth) + "x" + std::to_string(kDisplayHeight) + "x24";
    const char* argv[] = {xvfb->c_str(),  display_.c_str(), "-screen", "0",
                          screen.c_str(), "-nolisten",      "tcp",     nullptr};
    ASSERT_EQ(
        posix_spawn(&server_, xvfb->c_str(), nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(socket); })) << "Xvfb did not start";
    // The suite runs with SDL's dummy driver; this test wants the X server of its own.
    for (auto& [name, value] : saved_)
      if (const char* old = std::getenv(name)) value = old;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    replacedEnvironment_ = true;
  }
  void TearDown() override {
    platform_.reset();
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    if (replacedEnvironment_)
      for (auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }

  // Polls `done` while the window's events are taken in, for at most ten seconds: the X server
  // answers in its own time.
  bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      if (platform_) platform_->PumpEvents(tw_.world());
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }
  // The window's size as the X server has it.
  std::pair<int, int> RealSize() const {
    const std::string command =
        "xwininfo -display " + display_ + " -name " + kTitle + " 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) return {0, 0};
    int w = 0, h = 0;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
      std::sscanf(line, "  Width: %d", &w);
      std::sscanf(line, "  Height: %d", &h);
    }
    pclose(out);
    return {w, h};
  }
  // The frame is drawn at the window's real size.
  bool DrawsAtRealSize(std::pair<int, int> size) {
    return RealSize() == size && platform_->width() == size.first &&
           platform_->height() == size.second;
  }

  std::string display_;
  pid_t server_ = 0;
  bool replacedEnvironment_ = false;
  std::pair<const char*, std::optional<std::string>> saved_[2] = {{"DISPLAY", {}},
                                                                  {"SDL_VIDEODRIVER", {}}};
  heelwell::testing::TestWorld tw_;
  std::unique_ptr<Platform> platform_;
};

TEST_F(FullscreenWithoutWindowManager, TheWindowCoversTheDisplayAndComesBack) {
  PlatformOptions options;
  options.title = kTitle;
  std::string error;
  platform_ = Platform::Create(options, &error);
  ASSERT_NE(platform_, nullptr) << error;
  ASSERT_FALSE(platform_->headless());
  KeepGlDriversLoaded();
  ASSERT_TRUE(WaitFor([&] { return RealSize().first > 0; })) << "the window never showed";
  const std::pair<int, int> windowed = RealSize();
  ASSERT_LT(windowed.first, kDisplayWidth);

  platform_->SetFullscreen(true);
  EXPECT_TRUE(WaitFor([&] {
    return DrawsAtRealSize({kDisplayWidth, kDisplayHeight});
  })) << "fullscreen: the window is "
      << RealSize().first << "x" << RealSize().second << ", the frame " << platform_->width() << "x"
      << platform_->height();
  EXPECT_TRUE(platform_->fullscreen());

  platform_->SetFullscreen(false);
  EXPECT_TRUE(WaitFor([&] { return DrawsAtRealSize(windowed); }))
      << "back: the window is " << RealSize().first << "x" << RealSize().second << ", the frame "
      << platform_->width() << "x" << platform_->height();
  EXPECT_FALSE(platform_->fullscreen());
}

}  // namespace
}  // namespace heelwell::backend
