#pragma once
// The exit scene's only behaviour: 1.5 s of game time after it starts, the settings store is
// committed and the application is asked to quit (the main loop ends after that frame).
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/sequence.hpp"

namespace heelwell::game {

class ExitApp : public engine::Component {
 public:
  static constexpr float kQuitDelay = 1.5f;

  static void Describe(engine::TypeInfo<ExitApp>& t);
  void Start() override;

 private:
  engine::Sequence ExitSeq();
};

}  // namespace heelwell::game
