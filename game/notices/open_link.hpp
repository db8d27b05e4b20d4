#pragma once
// The publisher's pages and the store pages, opened outside the game through the platform's app
// service. A page that cannot be opened (a refused address, no opener installed, or an opener
// that finds no browser) is answered with a short notice instead of nothing.
#include <string_view>

namespace heelwell::engine {
class World;
}

namespace heelwell::game {

inline constexpr char kLinkFailedNotice[] = "notice.link_failed";  // a key of the string tables

// Opens `url`; false, with the notice shown, when it cannot be opened.
bool OpenLink(engine::World& world, std::string_view url);
// The notice for pages that the desktop failed to open after all; once a frame is enough.
void NoticeFailedLinks(engine::World& world);

}  // namespace heelwell::game
