// The publisher's and the store's pages from the menu and the rating dialog, on a desktop that
// cannot open them: the player is told so instead of seeing nothing happen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/menus/menus_fixture.hpp"
#include "game/menus/rating.hpp"
#include "game/notices/open_link.hpp"
#include "services/app/desktop_app_service.hpp"
#include "support/scoped_variable.hpp"

namespace heelwell::game {
namespace {

using testing::MenusWorld;

struct LinkCase {
  const char* name;
  std::function<void(MenusWorld&)> tap;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}

const LinkCase kLinks[] = {
    {"MoreGames", [](MenusWorld& w) { w.Tap("MainMenuManager", "MoreGames"); }},
    {"Privacy", [](MenusWorld& w) { w.Tap("MainMenuManager", "Privacy"); }},
    {"RateUs",
     [](MenusWorld& w) {
       w.Tap("MainMenuManager", "RateUs");
       w.TapObject(*Rating::instance->Stars[4].Get());
       w.Tap("Rating", "RateUs");
     }},
};

// A window's desktop, whose opener is `program`.
services::DesktopAppService::Config Desktop(const char* program) {
  services::DesktopAppService::Config config;
  config.applicationIdentifier = MenusWorld::kApplicationId;
  config.openerProgram = program;
  return config;
}

class PageLink : public ::testing::TestWithParam<LinkCase> {
 protected:
  // Plays the tap on a desktop with this opener; the notice once the opener has ended.
  std::string NoticeAfterTap(const char* program) {
    services::DesktopAppService desktop(Desktop(program));
    MenusWorld w;
    w.StartMenu();
    w.world().SetService<services::AppService>(&desktop);
    GetParam().tap(w);
    desktop.WaitForOpeners();
    w.Step();
    const std::string notice = w.Notice();
    w.world().SetService<services::AppService>(&w.app());
    return notice;
  }
  const heelwell::testing::ScopedVariable display{"DISPLAY",
                                                  ":0"};  // no opener here is an X client
};

TEST_P(PageLink, ThatOpensSaysNothing) {
  EXPECT_EQ(NoticeAfterTap("true"), "");
}

TEST_P(PageLink, WithNoOpenerInstalledSaysItCouldNotBeOpened) {
  EXPECT_EQ(NoticeAfterTap("heelwell-no-such-opener"),
            "The page could not be opened on this device");
}

TEST_P(PageLink, WhoseOpenerFindsNoBrowserSaysItCouldNotBeOpened) {
  EXPECT_EQ(NoticeAfterTap("false"), "The page could not be opened on this device");
}

INSTANTIATE_TEST_SUITE_P(Links, PageLink, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace heelwell::game
