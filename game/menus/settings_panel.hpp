#pragma once
// The main menu's settings panel, opened by the gear button: the music and effects volumes (two
// sliders), relaxed mode (levels without the clock) and the language. Every choice is stored at
// once (game/state/settings_keys.hpp); the volumes reach the sound at once, relaxed mode the next
// level, the language the texts (which follow the stored choice).
//
//   Open               button tap, the cross-promotion icon hidden, the panel up with the stored
//                      values on its controls
//   slider moved       its volume stored and heard (on top of the sound button's master volume)
//   ToggleRelaxed      button tap, relaxed mode flipped, its check mark shown while it is on
//   NextLanguage       button tap, the next language (after the last one: the system's), its
//                      own name shown
//   ToggleTapMode,     button tap, the setting flipped, its check mark shown while it is on;
//   ToggleReducedMotion, ToggleLargeText   reduced motion shows the system's wish until the
//                      player flips it (then stored); each acts from the next frame on
//   Close, or Escape   button tap, the panel down, the cross-promotion icon back
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/widgets.hpp"
#include "game/menus/language_list.hpp"

namespace heelwell::game {

class SettingsPanel : public engine::Component {
 public:
  // The settings panel of the menu being shown.
  static inline engine::Ref<SettingsPanel> instance;

  // Fields in declared order (authored).
  engine::Ref<engine::GameObject> panel;  // the panel itself, inactive as authored
  engine::Ref<engine::Slider> musicSlider;
  engine::Ref<engine::Slider> effectsSlider;
  engine::Ref<engine::GameObject> relaxedMark;  // active while relaxed mode is on
  engine::Ref<engine::Text> languageText;       // the chosen language's name
  engine::Ref<engine::GameObject> tapModeMark;  // active while each of these is on
  engine::Ref<engine::GameObject> reducedMotionMark;
  engine::Ref<engine::GameObject> largeTextMark;
  // The key of the text shown while the system's language is followed ("System").
  std::string systemLanguageKey = "menu.settings_panel.system_language";

  static void Describe(engine::TypeInfo<SettingsPanel>& t);
  void Awake() override;
  void OnDestroy() override;

  void Open();
  void Close();
  bool IsOpen() const;
  // Handlers of the sliders' onValueChanged: the slider's value is the new volume.
  void MusicChanged();
  void EffectsChanged();
  void ToggleRelaxed();
  void NextLanguage();
  void ToggleTapMode();
  void ToggleReducedMotion();
  void ToggleLargeText();

 private:
  void ShowStoredValues();
  void ShowLanguage(std::string_view code);
  // Flips the int setting `key` from what the game uses now (`on`); its mark shows the new value.
  void Toggle(const char* key, bool on, const engine::Ref<engine::GameObject>& mark);
};

}  // namespace heelwell::game
