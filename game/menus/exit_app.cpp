#include "game/menus/exit_app.hpp"

#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "services/app/app_service.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<ExitApp> kRegister("ExitApp");
}  // namespace

void ExitApp::Describe(engine::TypeInfo<ExitApp>&) {}

void ExitApp::Start() {
  StartSequence(ExitSeq());
}

engine::Sequence ExitApp::ExitSeq() {
  co_await engine::Wait(kQuitDelay);
  // Whatever the last frames wrote reaches the disk before the window closes.
  world().store().Save();
  if (services::AppService* app = world().GetService<services::AppService>())
    app->Quit();
  else
    engine::Log::Warning("ExitApp: no application service to quit");
}

}  // namespace heelwell::game
