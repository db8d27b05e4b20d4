#pragma once
// The rating dialog: one to five stars, then the rate button (this game's store page) or the
// close button; before a choice the "not now" button closes it without rating. One for the
// whole run: made by the first scene that holds it, it survives scene changes, and a later copy
// destroys its own object at once.
//
// States:
//   closed        `rateUs` inactive
//   open          OpenRating: star animation running, stars 3 to 5 empty, the not-now button,
//                 no rate or close button (stars 1 and 2 keep their picture: filled after any
//                 earlier close)
//   star chosen   StarSelected(i): animation stopped, stars 1 to i + 1 filled, the others empty,
//                 the hints on stars 3 to 5 hidden, rate and close buttons shown in place of the
//                 not-now button
//   closed again  RateUs (store page, then close), CloseRateUs or NotNow; stars 1 and 2 filled
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/sprite.hpp"

namespace heelwell::game {

class Rating : public engine::Component {
 public:
  static constexpr int kStarCount = 5;

  // The registered rating dialog.
  static inline engine::Ref<Rating> instance;

  // Fields in declared order (authored).
  engine::Ref<engine::GameObject> rateUs;              // the dialog itself
  std::vector<engine::Ref<engine::GameObject>> Stars;  // five star buttons, each with an Image
  const engine::Sprite* filled = nullptr;
  const engine::Sprite* Empty = nullptr;
  engine::Ref<engine::Animator> StarAnima;       // the stars' animation
  engine::Ref<engine::GameObject> rateUsButton;  // carries a Tween, played on a choice
  engine::Ref<engine::GameObject> CloseButton;
  engine::Ref<engine::GameObject> notNowButton;  // closes the dialog before a star is chosen

  static void Describe(engine::TypeInfo<Rating>& t);
  void Awake() override;

  void OpenRating();
  // The player chose i + 1 stars (i from 0 to 4).
  void StarSelected(int i);
  // Opens this game's store page and closes the dialog.
  void RateUs();
  void CloseRateUs();
  // The player leaves without rating.
  void NotNow();

 private:
  void DisableAllStars();
  void SetStar(int index, const engine::Sprite* sprite);
};

}  // namespace heelwell::game
