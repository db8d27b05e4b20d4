#pragma once
// Short notices to the player ("Finish level 3 first"): one line in a dark pill above the banner
// strip (or, where a button of the screen lies there, at the first place clear of every button),
// for a few seconds of the game's unscaled clock; a newer notice replaces the one shown.
// Drawn over everything, it takes no presses. It belongs to the world rather than a scene, so a
// notice raised as the scene changes is read in the next one.
#include <string>

#include "engine/core/math.hpp"
#include "engine/render/render_list.hpp"
#include "engine/ui/screen_overlay.hpp"

namespace heelwell::engine {
class Sprite;
class World;
}  // namespace heelwell::engine

namespace heelwell::game {

class NoticeOverlay : public engine::ScreenOverlay {
 public:
  static constexpr float kSeconds = 2.5f;

  // Puts the overlay into a world whose visuals are installed, over the overlays already there.
  // Idempotent.
  static NoticeOverlay& Install(engine::World& world);
  // Shows `text` on the world's notice overlay (logged as well); without one it is only logged.
  static void Show(engine::World& world, std::string text);

  // The notice on screen now; empty when there is none.
  std::string Current() const;
  // The pill's usual place, in canvas pixels of a canvas of `canvasSize`.
  static engine::Rect PillRect(engine::Vec2 canvasSize);
  // Where the pill is drawn over the interface items of `list`: its usual place unless it would
  // hide a button there, then the first of its other places that hides none.
  static engine::Rect PillRectOver(const engine::RenderList& list);

  void Draw(engine::RenderList& list) const override;
  bool PointerDown(engine::World& world, engine::Vec2 screenPixel) override;
  void PointerUp(engine::World& world, engine::Vec2 screenPixel) override;

 private:
  explicit NoticeOverlay(engine::World& world) : world_(world) {}

  engine::World& world_;
  const engine::Sprite* pill_ = nullptr;
  std::string text_;
  double shownUntil_ = 0;  // the world's unscaled time
};

}  // namespace heelwell::game
