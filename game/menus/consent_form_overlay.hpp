#pragma once
// The consent facility's form on screen: a card over everything with the facility's title and
// message and its two answers, and the player's presses on them, which never reach the game.
//
// Presses (a press and its release) while a form is shown:
//   released on the accept button, pressed there too     the facility's Accept
//   released on the decline button, pressed there too    the facility's Decline
//   anything else                                        nothing (the form is modal)
// Without a form every press goes on to the handlers below (ads, then the interface).
#include "engine/core/math.hpp"
#include "engine/input/ui_raycaster.hpp"
#include "engine/render/render_list.hpp"
#include "engine/ui/screen_overlay.hpp"
#include "services/consent/consent_facility.hpp"

namespace heelwell::engine {
class Sprite;
}

namespace heelwell::game {

class ConsentFormOverlay : public engine::ScreenOverlay {
 public:
  explicit ConsentFormOverlay(services::ConsentFacility& facility) : facility_(facility) {}

  // Puts the overlay into a world whose visuals are installed: drawn after the overlays already
  // installed and asked for presses before their handlers. The facility must outlive the world.
  // Idempotent.
  static ConsentFormOverlay& Install(engine::World& world, services::ConsentFacility& facility);

  // Where things are, in canvas pixels (origin top left) of a canvas of `canvasSize`.
  static engine::Rect CardRect(engine::Vec2 canvasSize);
  static engine::Rect AcceptButtonRect(engine::Vec2 canvasSize);
  static engine::Rect DeclineButtonRect(engine::Vec2 canvasSize);
  // The window pixel at the centre of a canvas rectangle of this world's view (where a finger
  // presses the accept or decline button).
  static engine::Vec2 ScreenCenter(engine::World& world, const engine::Rect& canvasRect);

  // Adds this frame's items (RenderSpace::Overlay) to `list` while a form is shown.
  void Draw(engine::RenderList& list) const override;

  bool PointerDown(engine::World& world, engine::Vec2 screenPixel) override;
  void PointerUp(engine::World& world, engine::Vec2 screenPixel) override;

 private:
  enum class Press { None, Accept, Decline, Form, Below };
  Press ButtonAt(engine::World& world, engine::Vec2 screenPixel) const;

  struct Art {
    const engine::Sprite* dim = nullptr;
    const engine::Sprite* card = nullptr;
    const engine::Sprite* title = nullptr;
    const engine::Sprite* accept = nullptr;
    const engine::Sprite* decline = nullptr;
    const engine::Sprite* shield = nullptr;
  };

  services::ConsentFacility& facility_;
  Art art_;
  Press press_ = Press::None;
};

}  // namespace heelwell::game
