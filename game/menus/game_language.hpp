#pragma once
// The language the game speaks, by the first of: the language asked for this run (the command
// line's --lang), the player's choice in the settings ("Language"), the system's language, the
// first language of the string tables. A change of the stored choice while the game runs is
// followed at the end of that frame, re-texting what is on screen.
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/world_system.hpp"

namespace heelwell::engine {
class World;
}  // namespace heelwell::engine

namespace heelwell::game {

// The system's language from the environment (LC_ALL, LC_MESSAGES, LANG, as the C library reads
// them), e.g. "de_DE.UTF-8"; empty for the C and POSIX locales.
std::string SystemLanguage();

class GameLanguage : public engine::WorldSystem {
 public:
  // Puts the follower into `world` and applies the language: `forced` (--lang) when not empty,
  // else the stored choice, else `system`. Idempotent.
  static GameLanguage& Install(engine::World& world, const std::string& forced, std::string system);

  // Applies a changed stored choice now (a choice made in a frame is otherwise followed at its
  // end).
  void FollowChoice(engine::World& world);
  void EndOfFrame(engine::World& world) override { FollowChoice(world); }

 private:
  explicit GameLanguage(std::string system) : system_(std::move(system)) {}
  void Apply(engine::World& world, std::string_view wanted);

  std::string system_;
  std::string seenChoice_;
};

}  // namespace heelwell::game
