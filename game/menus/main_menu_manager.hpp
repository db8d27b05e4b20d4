#pragma once
// The main menu's controller: four exclusive panels (main, character selection, patient details,
// level selection), the coin wallet, the sound toggle, the patient choice, the level choice with
// its locking, the rating dialog, the publisher's links, the exit panel and the cross-promotion
// icon. One per visit of the menu scene.
//
// Frames (game time):
//   created                   music at 1, coins label from "TotalCoins" (not updated again), banner
//   start                     sound-off mark, level locking, analytics check, cross-promotion icon
//   GotoCharacterSelection    icon hidden, loading overlay now; +1.5 s interstitial request (one
//                             frame later); +2.8 s character selection; +3.0 s overlay down
//   SelectLevel(i)            "SelectedLevel" = i now, loading overlay; +1 s interstitial
//                             request; +2 s the gameplay scene (the overlay goes with the scene)
//   LockedLevel(i)            a tap on a locked level button: it shakes, and a notice names the
//                             level to finish first (the newest open one)
//   Exit(true)                icon hidden, the exit scene requested
#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/sequence.hpp"
#include "engine/ui/widgets.hpp"
#include "services/analytics/analytics_service.hpp"

namespace heelwell::game {

class MainMenuManager : public engine::Component {
 public:
  static constexpr int kExitScene = 3;
  static constexpr float kMenuMusicVolume = 1.0f;
  // The way into the character selection: overlay, interstitial, panel, overlay down.
  static constexpr float kCharacterOverlayWait = 1.5f;
  static constexpr float kCharacterPanelWait = 1.3f;
  static constexpr float kCharacterOverlayRest = 0.2f;
  // The way into a level: overlay, interstitial, scene.
  static constexpr float kGameplayInterstitialWait = 1.0f;
  static constexpr float kGameplayLoadWait = 1.0f;
  static constexpr float kInterstitialRest = 1.0f;

  // The registered main menu controller (no other code reads it).
  static inline engine::Ref<MainMenuManager> instance;

  // Fields in declared order (authored, but `app`).
  engine::Ref<engine::GameObject> menu;                // the main panel
  engine::Ref<engine::GameObject> characterSelection;  // one button per patient
  engine::Ref<engine::GameObject> levelSelection;
  engine::Ref<engine::GameObject> patientDetail;
  engine::Ref<engine::GameObject> exitPanel;                    // over the others
  engine::Ref<engine::GameObject> loadingPanel;                 // overlay
  std::vector<engine::Ref<engine::GameObject>> patientDetails;  // one view per patient
  std::vector<engine::Ref<engine::GameObject>> levelButtons;    // Button and ShineEffect each
  engine::Ref<engine::GameObject> soundStop;                    // active while the sound is off
  engine::Ref<engine::Text> coinsText;

  static void Describe(engine::TypeInfo<MainMenuManager>& t);
  void Awake() override;
  void Start() override;

  // ---- panels and characters
  void OpenPanel(engine::GameObject* panel);
  void GotoMenu();
  void GotoCharacterSelection();
  void SelectCharacter(int index);
  void GotoPatientDetails();
  void SoundToggle();
  void RateUs();
  void MoreGames();
  void Privacy();
  void ShowExitPanel();
  void Exit(bool consent);
  // Checks, and where it can fixes, what analytics needs; the answer comes on a worker thread.
  void StartAnalytics();

  // ---- level selection
  void PlayButton();
  void GotoLevelSelection();
  void SelectLevel(int index);
  void LockedLevel(int index);

  // The analytics handle once the check said everything is available; null before or otherwise.
  const services::AnalyticsApp* analyticsApp() const { return app->load(); }

 private:
  void RefreshElements();
  void LevelLocking();
  engine::Sequence GOTOCHARCTERSELECT();
  engine::Sequence InterstitialSequence();
  engine::Sequence LoadGameplay();

  // Written by the analytics check's continuation, which may run after this menu is gone.
  std::shared_ptr<std::atomic<const services::AnalyticsApp*>> app =
      std::make_shared<std::atomic<const services::AnalyticsApp*>>(nullptr);
};

}  // namespace heelwell::game
