#pragma once
// A marker the content may put on bandage pictures and tools; it has no behaviour of its own,
// and nothing in the bandage procedure depends on it.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class FirstAidBandage : public engine::Component {
 public:
  static void Describe(engine::TypeInfo<FirstAidBandage>&) {}
};

}  // namespace heelwell::game
