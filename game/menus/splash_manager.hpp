#pragma once
// The splash screen's controller: the player's tap raises the loading overlay and, after
// `timeToLoadNextScene` seconds of game time, loads the scene after this one (the main menu).
//
// Frames of a tap (game time):
//   Tapped             button tap, loading overlay up, the wait starts
//   + wait             the next scene is requested; it is made at the start of the next frame
// A second tap during the wait starts a second wait and load request, as the first did.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/sequence.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::game {

class SplashManager : public engine::Component {
 public:
  // Fields in declared order (authored).
  engine::Ref<engine::GameObject> loadingPanel;  // overlay shown after the tap
  float timeToLoadNextScene = 1.0f;              // seconds between the tap and the load
  engine::Ref<engine::Image> loadingBar;         // authored; no operation uses it
  // The privacy notice, hidden from the start once the player has ticked it (optional).
  engine::Ref<engine::GameObject> privacyNotice;

  static void Describe(engine::TypeInfo<SplashManager>& t);
  void Start() override;

  // The tap on the splash screen: start loading the main menu.
  void Tapped();
  // The privacy notice's accept button: the tap sound, and the tick is kept for later runs (the
  // content hides the notice).
  void AcceptGdpr();
  // The publisher's privacy page.
  void Privacy();

 private:
  engine::Sequence LoadNextScene();
};

}  // namespace heelwell::game
