// Which addresses the game may open on which platform, and how they reach the desktop.
#include "services/app/desktop_app_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/util/log.hpp"
#include "services/app/process_spawn.hpp"
#include "support/scoped_variable.hpp"

namespace heelwell::services {
namespace {

namespace fs = std::filesystem;

// The three flags are the expected answer of OpenUrl for this address on each platform.
struct UrlCase {
  const char* name;
  std::string url;
  bool android;
  bool ios;
  bool desktop;
};

class OpenUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenUrlTest, OpensOnlyAllowedAddressesAndLogsRefusals) {
  const UrlCase& c = GetParam();
  // Each platform gets its own service, list and log capture, so the counts below belong to one
  // call of OpenUrl.
  for (auto [platform, allowed] :
       {std::pair{Platform::Android, c.android}, std::pair{Platform::IOS, c.ios},
        std::pair{Platform::Desktop, c.desktop}}) {
    std::vector<std::string> handedOver;
    DesktopAppService::Config config;
    config.platform = platform;
    // The opener stands in for the desktop's program and reports success, so a false from OpenUrl
    // can only come from the check of the address.
    config.opener = [&](const std::string& url) {
      handedOver.push_back(url);
      return true;
    };
    DesktopAppService app(config);
    engine::LogCapture log;
    EXPECT_EQ(app.OpenUrl(c.url), allowed) << PlatformName(platform);
    if (allowed) {
      EXPECT_EQ(handedOver, std::vector<std::string>{c.url}) << PlatformName(platform);
      EXPECT_EQ(app.OpenedUrls(), std::vector<std::string>{c.url}) << PlatformName(platform);
    } else {
      EXPECT_TRUE(handedOver.empty()) << PlatformName(platform);
      EXPECT_TRUE(app.OpenedUrls().empty()) << PlatformName(platform);
      EXPECT_EQ(log.CountContaining("app: refused to open", engine::LogLevel::Error), 1)
          << PlatformName(platform);
      // Matters for the NewLine row, whose address contains a line break. Logged raw, its second
      // half would look like a log entry of its own.
      EXPECT_EQ(log.CountContaining("\n"), 0) << "a refused address must not break the log line";
    }
  }
}

// Only http and https pass everywhere, and itms-apps passes on iOS alone; market is refused even
// on Android. "--help" is in the list because an opener program could take it for an option. The
// name of each row becomes part of the test name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenUrlTest,
    ::testing::Values(
        UrlCase{"Https", "https://example.com/privacy-policy", true, true, true},
        UrlCase{"HttpWithQuery", "http://store.example.com/store/apps/developer?id=Some+Studio",
                true, true, true},
        UrlCase{"SchemeInCapitals", "HTTPS://EXAMPLE.COM/", true, true, true},
        UrlCase{"StoreLinkOnIosOnly", "itms-apps://apps.example.com/us/developer/some-studio/id123",
                false, true, false},
        UrlCase{"Javascript", "javascript:alert(1)", false, false, false},
        UrlCase{"File", "file:///etc/passwd", false, false, false},
        UrlCase{"OtherAppScheme", "market://details?id=com.example.game", false, false, false},
        UrlCase{"Empty", "", false, false, false},
        UrlCase{"NoScheme", "example.com/page", false, false, false},
        UrlCase{"OptionLike", "--help", false, false, false},
        UrlCase{"NoHost", "https:///path", false, false, false},
        UrlCase{"Space", "https://example.com/a b", false, false, false},
        UrlCase{"NewLine", "https://example.com/\nforged log line", false, false, false},
        UrlCase{"Tab", "https://example.com/\tx", false, false, false},
        UrlCase{"Delete", "https://example.com/\x7f", false, false, false},
        UrlCase{"NonAscii", "https://ex\xC3\xA4mple.com/", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopAppServiceTest, HeadlessRecordsAndLogsButOpensNothing) {
  bool opened = false;
  DesktopAppService::Config config;
  config.headless = true;
  // The assignment is also the return value, so the opener would both leave a trace and report
  // success if it were called.
  config.opener = [&](const std::string&) { return opened = true; };
  DesktopAppService app(config);
  engine::LogCapture log;
  EXPECT_TRUE(app.OpenUrl("https://example.com/a"));
  EXPECT_TRUE(app.OpenUrl("https://example.com/b"));
  EXPECT_FALSE(opened);
  // Headless mode still answers true and keeps the addresses in call order, so a test can check
  // what would have been opened.
  EXPECT_EQ(app.OpenedUrls(),
            (std::vector<std::string>{"https://example.com/a", "https://example.com/b"}));
  EXPECT_EQ(log.CountContaining("headless", engine::LogLevel::Info), 2);
}

TEST(DesktopAppServiceTest, AnOpenerThatFailsAtOnceMakesOpenUrlFalse) {
  DesktopAppService::Config config;
  config.opener = [](const std::string&) { return false; };
  DesktopAppService app(config);
  EXPECT_FALSE(app.OpenUrl("https://example.com/a"));
  // OpenedUrls lists the addresses that passed the check, whether or not the opener managed to
  // show them.
  EXPECT_EQ(app.OpenedUrls(), std::vector<std::string>{"https://example.com/a"})
      << "the address was accepted, only its opening failed";
}

// Separates two moments of failure. A program that cannot be started makes OpenUrl return false at
// once; one that starts and then ends with an error is known only later, through TakeFailedOpens.
struct OpenerCase {
  const char* name;
  const char* program;  // the desktop's opener
  bool handedOver;      // OpenUrl's answer
  bool failsLater;      // reported by TakeFailedOpens once it has ended
};

class DesktopOpener : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(DesktopOpener, SaysWhenThePageCouldNotBeOpened) {
  const OpenerCase& c = GetParam();
  // OpenUrl refuses to start a program when there is no display, so one is set here to give the
  // same result on a machine without a desktop.
  const testing::ScopedVariable display("DISPLAY", ":0");  // the program is no X client
  DesktopAppService::Config config;
  config.openerProgram = c.program;
  DesktopAppService app(config);
  engine::LogCapture log;
  const std::string url = "https://example.com/privacy";
  EXPECT_EQ(app.OpenUrl(url), c.handedOver);
  // The program runs beside the test. Without this wait, TakeFailedOpens could be asked before the
  // program has ended and would find no failure yet.
  app.WaitForOpeners();
  const std::vector<std::string> failed = app.TakeFailedOpens();
  // An opener that never started is not listed here, because OpenUrl has already told the caller.
  EXPECT_EQ(failed, c.failsLater ? std::vector<std::string>{url} : std::vector<std::string>{});
  EXPECT_TRUE(app.TakeFailedOpens().empty()) << "each failure is told once";
  EXPECT_EQ(log.CountContaining("could not open " + url), c.failsLater ? 1 : 0);
}

// "true" and "false" are the standard commands that do nothing but exit with 0 and 1, so they act
// as an opener that works and one that finds no browser.
INSTANTIATE_TEST_SUITE_P(Programs, DesktopOpener,
                         ::testing::Values(OpenerCase{"OpensThePage", "true", true, false},
                                           OpenerCase{"FindsNoBrowser", "false", true, true},
                                           OpenerCase{"IsNotInstalled", "heelwell-no-such-opener",
                                                      false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopAppServiceTest, WithoutADisplayNothingCanBeOpened) {
  const testing::ScopedVariable display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  DesktopAppService::Config config;
  // This program would succeed if started, so the false below can only come from the missing
  // display. Both variables are unset because either X11 or Wayland would do.
  config.openerProgram = "true";
  DesktopAppService app(config);
  EXPECT_FALSE(app.OpenUrl("https://example.com/a"));
}

TEST(DesktopAppServiceTest, PlatformIdentifierAndQuit) {
  DesktopAppService::Config config;
  config.applicationIdentifier = "com.example.heelwell";
  DesktopAppService app(config);
  EXPECT_EQ(app.RunningPlatform(), Platform::Android) << "the game's target is the default";
  EXPECT_EQ(app.ApplicationIdentifier(), "com.example.heelwell");
  EXPECT_FALSE(app.QuitRequested());
  // Quit only raises a flag that the caller has to poll; the service itself ends nothing.
  app.Quit();
  EXPECT_TRUE(app.QuitRequested());

  EXPECT_EQ(ParsePlatform("ios"), Platform::IOS);
  EXPECT_EQ(ParsePlatform("desktop"), Platform::Desktop);
  EXPECT_EQ(ParsePlatform("android"), Platform::Android);
  EXPECT_EQ(ParsePlatform("Windows"), std::nullopt);
}

TEST(ProcessSpawnTest, ArgumentReachesTheProgramUninterpreted) {
  // The random number keeps runs at the same time out of each other's folder, which matters
  // because the entries are counted below.
  fs::path dir =
      fs::temp_directory_path() / ("heelwell_spawn_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  // A shell would split this, run the substitutions and the second command.
  fs::path target = dir / "a b;touch pwned $(touch subst) `touch tick` &&x";
  // touch creates a file named exactly like its argument, so the file name shows what the program
  // received.
  pid_t child = SpawnProgram("touch", target.string());
  ASSERT_GT(child, 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // ReapIfFinished returns false while the child still runs, so the loop polls it, and the
  // deadline keeps a stuck child from hanging the test.
  while (!ReapIfFinished(child) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(fs::exists(target));
  int entries =
      static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  // One entry means the argument stayed whole. Split at the blank, it would have created a file
  // named "a" in this folder instead.
  EXPECT_EQ(entries, 1);
  // The commands inside the name use relative paths, so their files would appear in the working
  // directory, not in dir.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("subst"));
  fs::remove_all(dir);
}

TEST(ProcessSpawnTest, MissingProgramFailsWithALoggedError) {
  engine::LogCapture log;
  // A missing program is reported by SpawnProgram itself with -1, so the caller gets no child to
  // wait for.
  EXPECT_EQ(SpawnProgram("heelwell-no-such-program", "https://example.com/"), -1);
  EXPECT_EQ(log.CountContaining("cannot start", engine::LogLevel::Error), 1);
}

}  // namespace
}  // namespace heelwell::services
