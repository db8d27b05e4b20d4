/*
 * Drives a star-rating dialog that outlives scene changes. Opening puts the controls into a
 * waiting state, a star choice repaints the row and swaps the buttons, and both ways out without a
 * store page end in the same close step as the one with it. That close step also prepares the star
 * pictures for the next opening, which repaints only part of the row. Star indexes count from 0
 * throughout.
 */
#include "game/menus/rating.hpp"

#include "engine/anim/tween.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/util/log.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/menus/menu_calls.hpp"

namespace heelwell::game {

using engine::GameObject;

namespace {
const engine::Registrar<Rating> kRegister("Rating");
}  // namespace

void Rating::Describe(engine::TypeInfo<Rating>& t) {
  t.Field("rateUs", &Rating::rateUs)
      .Field("Stars", &Rating::Stars)
      .Field("filled", &Rating::filled)
      .Field("Empty", &Rating::Empty)
      .Field("StarAnima", &Rating::StarAnima)
      .Field("rateUsButton", &Rating::rateUsButton)
      .Field("CloseButton", &Rating::CloseButton)
      .Field("notNowButton", &Rating::notNowButton)
      .Method("OpenRating", &Rating::OpenRating)
      .Method("StarSelected", &Rating::StarSelected)
      .Method("RateUs", &Rating::RateUs)
      .Method("CloseRateUs", &Rating::CloseRateUs)
      .Method("NotNow", &Rating::NotNow)
      .Check([](const Rating& rating, engine::CheckContext& ctx) {
        if (!rating.rateUs) ctx.Missing("rateUs (the dialog)");
        if (rating.Stars.size() != kStarCount)
          ctx.Error(engine::Str("Stars must hold the ", kStarCount,
                                " star buttons, in order (it holds ", rating.Stars.size(), ")"));
        // Walks the actual list, not the expected five, so a wrong length and a faulty star are
        // both reported in one pass.
        for (size_t i = 0; i < rating.Stars.size(); ++i) {
          const GameObject* star = rating.Stars[i].Get();
          if (!star || !star->GetComponent<engine::Image>())
            ctx.Error(engine::Str("star ", i, " is missing or has no Image"));
          else if (i >= 2 && star->children().empty())
            ctx.Error(engine::Str("star ", i, " needs a child that a choice hides"));
        }
        if (!rating.filled) ctx.Missing("filled (the filled star picture)");
        if (!rating.Empty) ctx.Missing("Empty (the empty star picture)");
        if (!rating.StarAnima) ctx.Missing("StarAnima (the stars' animation)");
        if (!rating.rateUsButton || !rating.rateUsButton->GetComponent<engine::Tween>())
          ctx.Missing("rateUsButton with a Tween");
        if (!rating.CloseButton) ctx.Missing("CloseButton");
        if (!rating.notNowButton) ctx.Missing("notNowButton (closes the dialog without rating)");
      });
}

void Rating::Awake() {
  // A second copy must leave before it touches the registration, or the surviving dialog would
  // lose its place.
  if (Rating* live = instance.Get(); live && live != this) {
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
  world().scenes().DontDestroyOnLoad(gameObject());
}

void Rating::SetStar(int index, const engine::Sprite* sprite) {
  // OpenRating counts to kStarCount whatever the list holds, so a shorter list relies on this
  // range check.
  if (index < 0 || index >= static_cast<int>(Stars.size())) return;
  if (GameObject* star = Stars[static_cast<size_t>(index)].Get())
    if (auto* image = star->GetComponent<engine::Image>()) image->sprite = sprite;
}

void Rating::OpenRating() {
  if (engine::Animator* anima = StarAnima.Get()) anima->SetEnabled(true);
  menus::SetActive(rateUs, true);
  menus::SetActive(rateUsButton, false);
  menus::SetActive(CloseButton, false);
  menus::SetActive(notNowButton, true);
  // Starts at index 2: the first two stars are left as CloseRateUs painted them.
  for (int i = 2; i < kStarCount; ++i) SetStar(i, Empty);
}

void Rating::StarSelected(int i) {
  if (GameObject* button = rateUsButton.Get())
    if (auto* tween = button->GetComponent<engine::Tween>()) {
      // Rewound first, so a changed choice plays the tween from its beginning again.
      tween->SetPosition(0);
      tween->PlayForward();
    }
  if (engine::Animator* anima = StarAnima.Get()) anima->SetEnabled(false);
  // Emptying the whole row first lets a choice go down as well as up: from i = 4 to i = 1, stars 2
  // to 4 turn empty and only 0 and 1 are filled again.
  DisableAllStars();
  for (int j = 0; j <= i && j < static_cast<int>(Stars.size()); ++j) SetStar(j, filled);
  menus::SetActive(notNowButton, false);
  menus::SetActive(rateUsButton, true);
  menus::SetActive(CloseButton, true);
}

void Rating::DisableAllStars() {
  for (int i = 0; i < static_cast<int>(Stars.size()); ++i) SetStar(i, Empty);
  // The hint is found by position, as child 0, so another child placed before it would be hidden
  // in its stead.
  for (int i = 2; i < static_cast<int>(Stars.size()); ++i)
    if (GameObject* star = Stars[static_cast<size_t>(i)].Get())
      if (GameObject* hint = star->Child(0)) hint->SetActive(false);
}

void Rating::RateUs() {
  menus::ButtonTap();
  if (AdsInappManager* ads = menus::Ads())
    ads->RateUs();
  else
    engine::Log::Warning("Rating: no advertising manager for the store page");
  // Reached without an advertising manager too: the store page is then skipped with a warning, but
  // the dialog still closes.
  CloseRateUs();
}

void Rating::NotNow() {
  CloseRateUs();
}

void Rating::CloseRateUs() {
  menus::ButtonTap();
  menus::SetActive(rateUs, false);
  // After a choice of i = 0, star 1 is empty; without this reset the next opening would show it
  // so.
  SetStar(0, filled);
  SetStar(1, filled);
}

}  // namespace heelwell::game
