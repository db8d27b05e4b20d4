#pragma once
// The simulated ad network on screen: its full-screen ad as a card over everything (with the
// close button once the close is offered, and a rewarded ad's countdown) and its visible banners
// at their anchors; and the player's taps on them, which never reach the game below.
//
// Taps (a press and its release):
//   full-screen ad shown   every press is the ad's. Released on the offered close button: the ad
//                          closes. Released elsewhere on the ad: a click on the ad.
//   a banner under the     the banner's; released over the same banner: a click on it
//   press, no full screen
//   anything else          the interface's pointer handling, as without ads
// The back key, while a full-screen ad is shown, is the ad's too (TakeBackKey).
#include <cstdint>
#include <string>

#include "engine/core/math.hpp"
#include "engine/input/ui_raycaster.hpp"
#include "engine/render/render_list.hpp"
#include "engine/ui/screen_overlay.hpp"
#include "services/ads/simulated_ad_network.hpp"

namespace heelwell::engine {
class Sprite;
}

namespace heelwell::game {

class AdOverlay : public engine::ScreenOverlay {
 public:
  // Sizes of the card's parts, in canvas pixels.
  static constexpr float kCloseButtonSize = 132;
  static constexpr float kCloseHitSize = 190;  // a fingertip's worth around the button
  static constexpr float kMargin = 36;

  explicit AdOverlay(services::SimulatedAdNetwork& network) : network_(network) {}

  // Puts the overlay into a world whose visuals are installed: drawn after everything else and
  // asked for presses before the interface. The network must outlive the world. Idempotent.
  static AdOverlay& Install(engine::World& world, services::SimulatedAdNetwork& network);

  // Adds this frame's items (RenderSpace::Overlay, canvas pixels, y down) to `list`.
  void Draw(engine::RenderList& list) const override;

  // Where things are, in canvas pixels of a canvas of `canvasSize`.
  static engine::Rect CloseButtonRect(engine::Vec2 canvasSize);
  static engine::Rect CloseHitRect(engine::Vec2 canvasSize);
  // A banner of `size` (density-independent pixels; the screen is `screenWidthDp` wide) at its
  // anchor.
  static engine::Rect BannerRect(const services::AdSize& size, services::AdPosition position,
                                 engine::Vec2 canvasSize, int screenWidthDp);
  // "Reward in 3 s", "Reward earned"; empty for other formats.
  static std::string RewardLine(const services::SimulatedAdNetwork::OverlayState& overlay);

  // The phone's back key while a full-screen ad is shown is the ad's: it closes the ad once its
  // close is offered and does nothing before that. False when no full-screen ad is shown.
  bool TakeBackKey();

  bool PointerDown(engine::World& world, engine::Vec2 screenPixel) override;
  void PointerUp(engine::World& world, engine::Vec2 screenPixel) override;

 private:
  enum class Press { None, Close, Card, Banner, Interface };
  // The topmost visible banner at a canvas pixel, or 0.
  uint64_t BannerAt(engine::Vec2 canvasPixel, engine::Vec2 canvasSize) const;

  // The pictures, looked up once when installed; null ones are drawn as plain rectangles.
  struct Art {
    const engine::Sprite* fullScreen = nullptr;
    const engine::Sprite* banner = nullptr;
    const engine::Sprite* mrec = nullptr;
    const engine::Sprite* badge = nullptr;
    const engine::Sprite* close = nullptr;
  };

  services::SimulatedAdNetwork& network_;
  Art art_;
  Press press_ = Press::None;
  uint64_t pressedBanner_ = 0;
};

}  // namespace heelwell::game
