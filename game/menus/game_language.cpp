/*
 * Turns a wanted language code into the one the engine uses. Install keeps the system's code for
 * later and applies the first language; FollowChoice compares the store with the last choice seen
 * and does nothing while they match. Both end in Apply, which tries its candidates in order until
 * UseLanguage accepts one.
 */
#include "game/menus/game_language.hpp"

#include <cstdlib>
#include <memory>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/ui/language.hpp"
#include "engine/util/log.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

std::string SystemLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable with a value decides, even when it names the C locale: LC_ALL=C with
    // LANG=de_DE.UTF-8 gives an empty result.
    if (!value || !*value) continue;
    const std::string locale(value);
    return locale == "C" || locale.rfind("C.", 0) == 0 || locale == "POSIX" ? std::string()
                                                                            : locale;
  }
  return {};
}

GameLanguage& GameLanguage::Install(engine::World& world, const std::string& forced,
                                    std::string system) {
  GameLanguage* follower = world.GetSystem<GameLanguage>();
  if (!follower)
    follower = world.AddSystem(std::unique_ptr<GameLanguage>(new GameLanguage(std::move(system))));
  // Recorded even when a language is forced, so FollowChoice leaves the forced one alone until the
  // stored choice changes.
  follower->seenChoice_ = world.store().GetString(keys::kLanguage);
  follower->Apply(world, forced.empty() ? follower->seenChoice_ : forced);
  return *follower;
}

void GameLanguage::FollowChoice(engine::World& world) {
  std::string choice = world.store().GetString(keys::kLanguage);
  if (choice == seenChoice_) return;
  seenChoice_ = std::move(choice);
  Apply(world, seenChoice_);
}

void GameLanguage::Apply(engine::World& world, std::string_view wanted) {
  const engine::StringTables& strings = world.content().strings();
  if (strings.empty()) return;
  for (std::string_view code : {wanted, std::string_view(system_)}) {
    if (!code.empty() && engine::UseLanguage(world, code)) return;
  }
  engine::UseLanguage(world, strings.languages().front().code);
}

}  // namespace heelwell::game
