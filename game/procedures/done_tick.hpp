#pragma once
// Seen as well as heard: a tick over a target the moment a tool has finished it (as the tool's
// completion sound plays), staying a little under a second and fading out in its last third.
// Drawn above the foot and the tools; nothing moves, nothing blinks.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class DoneTick : public engine::Component {
 public:
  static constexpr float kSeconds = 0.9f;
  static constexpr int kSortingOrder = 500;
  static constexpr char kObjectName[] = "DoneTick";

  // A tick over `target`, at the place it has now.
  static void Show(engine::GameObject& target);

  static void Describe(engine::TypeInfo<DoneTick>&) {}
  void Update() override;

 private:
  float left_ = kSeconds;
};

}  // namespace heelwell::game
