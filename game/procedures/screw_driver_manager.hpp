#pragma once
// The screw procedure's manager: keeps the holes of the rod that are still open, and when the
// last one receives its screw swaps the screws tray for the screwdriver tray (whose tool then
// completes the task).
//
// A hole: a tagged 2D collider with three children at least: 0 the screw shown in place
// (authored inactive), 1 left alone here, 2 the open-hole marker that goes when it is filled.
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class ScrewDriverManager : public engine::Component {
 public:
  static constexpr size_t kScrewInPlaceChild = 0;
  static constexpr size_t kOpenMarkerChild = 2;

  // Fields in declared order.
  std::vector<engine::Ref<engine::GameObject>> rodScrews;  // open holes; shrinks, never grows
  engine::Ref<engine::GameObject> screwsTray;
  engine::Ref<engine::GameObject> screwDriverTray;

  static void Describe(engine::TypeInfo<ScrewDriverManager>& t);

  // The hole has received a screw: its marker goes and it leaves the list; the trays are
  // swapped when that empties the list.
  void ScewReached(engine::GameObject* hole);
  void EnableScrewDriver();
  bool IsOpen(const engine::GameObject* hole) const;
};

}  // namespace heelwell::game
