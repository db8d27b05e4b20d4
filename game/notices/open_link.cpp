/*
 * Passes addresses to the app service and turns failures into one notice, whether the service
 * refuses at once or reports the failure later.
 */
#include "game/notices/open_link.hpp"

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"
#include "game/notices/notice_overlay.hpp"
#include "services/app/app_service.hpp"

namespace heelwell::game {

bool OpenLink(engine::World& world, std::string_view url) {
  services::AppService* app = world.GetService<services::AppService>();
  if (!app) engine::Log::Error("no app service to open a page with");
  // A missing service and a refused address both fall through to the same notice.
  if (app && app->OpenUrl(url)) return true;
  NoticeOverlay::Show(world, world.content().strings().Get(kLinkFailedNotice));
  return false;
}

void NoticeFailedLinks(engine::World& world) {
  // However many failures one call takes, a single notice is raised.
  if (services::AppService* app = world.GetService<services::AppService>())
    if (!app->TakeFailedOpens().empty())
      NoticeOverlay::Show(world, world.content().strings().Get(kLinkFailedNotice));
}

}  // namespace heelwell::game
