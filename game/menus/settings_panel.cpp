/*
 * Connects the controls of a settings panel to the settings store. The store holds the truth:
 * opening copies its values onto the sliders, marks and language label, and each handler writes
 * its change back at once, so closing has nothing to save. The toggles and the language step
 * update their own mark or label after writing, while the sliders already show what the player
 * set. The registered instance lets the back key ask whether the panel is open and close it.
 */
#include "game/menus/settings_panel.hpp"

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/audio/volume_settings.hpp"
#include "game/crosspromo/cross_promo.hpp"
#include "game/menus/game_language.hpp"
#include "game/menus/menu_calls.hpp"
#include "game/state/access_settings.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

using menus::ButtonTap;
using menus::SetActive;

namespace {

const engine::Registrar<SettingsPanel> kRegister("SettingsPanel");

// Reports each unset reference separately, so one run lists them all. The language key is not
// checked, as it has a default.
void CheckPanel(const SettingsPanel& s, engine::CheckContext& ctx) {
  if (!s.panel) ctx.Missing("panel (the settings panel)");
  if (!s.musicSlider) ctx.Missing("musicSlider (the music volume's slider)");
  if (!s.effectsSlider) ctx.Missing("effectsSlider (the effects volume's slider)");
  if (!s.relaxedMark) ctx.Missing("relaxedMark (the check mark of relaxed mode)");
  if (!s.languageText) ctx.Missing("languageText (the label of the chosen language)");
  if (!s.tapModeMark) ctx.Missing("tapModeMark (the check mark of tap mode)");
  if (!s.reducedMotionMark) ctx.Missing("reducedMotionMark (the check mark of reduced motion)");
  if (!s.largeTextMark) ctx.Missing("largeTextMark (the check mark of large text)");
}

}  // namespace

// The quoted names stand apart from the C++ identifiers: renaming a member does not rename its
// string.
void SettingsPanel::Describe(engine::TypeInfo<SettingsPanel>& t) {
  t.Field("panel", &SettingsPanel::panel)
      .Field("musicSlider", &SettingsPanel::musicSlider)
      .Field("effectsSlider", &SettingsPanel::effectsSlider)
      .Field("relaxedMark", &SettingsPanel::relaxedMark)
      .Field("languageText", &SettingsPanel::languageText)
      .Field("tapModeMark", &SettingsPanel::tapModeMark)
      .Field("reducedMotionMark", &SettingsPanel::reducedMotionMark)
      .Field("largeTextMark", &SettingsPanel::largeTextMark)
      .Field("systemLanguageKey", &SettingsPanel::systemLanguageKey)
      .Method("Open", &SettingsPanel::Open)
      .Method("Close", &SettingsPanel::Close)
      .Method("MusicChanged", &SettingsPanel::MusicChanged)
      .Method("EffectsChanged", &SettingsPanel::EffectsChanged)
      .Method("ToggleRelaxed", &SettingsPanel::ToggleRelaxed)
      .Method("NextLanguage", &SettingsPanel::NextLanguage)
      .Method("ToggleTapMode", &SettingsPanel::ToggleTapMode)
      .Method("ToggleReducedMotion", &SettingsPanel::ToggleReducedMotion)
      .Method("ToggleLargeText", &SettingsPanel::ToggleLargeText)
      .Check(CheckPanel);
}

void SettingsPanel::Awake() {
  instance = this;
}

void SettingsPanel::OnDestroy() {
  // Clears the registration only while it is still this panel's; if another panel has woken in the
  // meantime, its entry stays.
  if (instance.Get() == this) instance = nullptr;
}

bool SettingsPanel::IsOpen() const {
  const engine::GameObject* go = panel.Get();
  // False also when the panel is active itself but sits under an inactive parent.
  return go && go->activeInHierarchy();
}

void SettingsPanel::ShowStoredValues() {
  // The fields directly: showing what is stored changes nothing, so no slider reports a change.
  if (engine::Slider* slider = musicSlider.Get()) slider->value = StoredMusicSetting(world());
  if (engine::Slider* slider = effectsSlider.Get()) slider->value = StoredEffectsSetting(world());
  engine::SettingsStore& store = world().store();
  SetActive(relaxedMark, store.GetInt(keys::kRelaxedMode) != 0);
  ShowLanguage(store.GetString(keys::kLanguage));
  // These three read through the same access functions that the toggles start from, so a mark and
  // the next flip agree on the current state.
  SetActive(tapModeMark, access::TapMode(world()));
  SetActive(reducedMotionMark, access::ReducedMotion(world()));
  SetActive(largeTextMark, access::LargeText(world()));
}

void SettingsPanel::ShowLanguage(std::string_view code) {
  const engine::StringTables& strings = world().content().strings();
  if (engine::Text* label = languageText.Get())
    label->text = LanguageName(strings.languages(), code, strings.Get(systemLanguageKey));
}

void SettingsPanel::Open() {
  ButtonTap();
  if (CrossPromo::i) CrossPromo::HideCrossPromotionIcon();
  // Filled in before the panel is activated, so it never appears with the values of an earlier
  // opening.
  ShowStoredValues();
  SetActive(panel, true);
}

void SettingsPanel::Close() {
  ButtonTap();
  SetActive(panel, false);
  if (CrossPromo::i) CrossPromo::ShowCrossPromotionIcon();
}

void SettingsPanel::MusicChanged() {
  if (const engine::Slider* slider = musicSlider.Get()) SetMusicSetting(world(), slider->value);
}

void SettingsPanel::EffectsChanged() {
  if (const engine::Slider* slider = effectsSlider.Get()) SetEffectsSetting(world(), slider->value);
}

void SettingsPanel::ToggleRelaxed() {
  ButtonTap();
  engine::SettingsStore& store = world().store();
  // Any stored value but 0 counts as on: 0 becomes 1, while 1 or any other value becomes 0.
  const bool relaxed = store.GetInt(keys::kRelaxedMode) == 0;
  store.SetInt(keys::kRelaxedMode, relaxed ? 1 : 0);
  SetActive(relaxedMark, relaxed);
}

void SettingsPanel::NextLanguage() {
  ButtonTap();
  engine::SettingsStore& store = world().store();
  // The game:: prefix is needed: inside this class the plain name finds the member function, which
  // hides the free one.
  const std::string next =
      game::NextLanguage(world().content().strings().languages(), store.GetString(keys::kLanguage));
  // Stored before FollowChoice, which is handed only the world and not the new code.
  store.SetString(keys::kLanguage, next);
  // The panel's own texts change with the language while it is open.
  if (GameLanguage* language = world().GetSystem<GameLanguage>()) language->FollowChoice(world());
  // Comes last because the label for the system's language is itself looked up in the string
  // tables, and should be read after the language has been followed.
  ShowLanguage(next);
}

// Example: reduced motion is on by the system's wish alone, so `on` is true; 0 is stored and the
// mark goes. Flipping the bare store entry would overlook that wish.
void SettingsPanel::Toggle(const char* key, bool on, const engine::Ref<engine::GameObject>& mark) {
  ButtonTap();
  world().store().SetInt(key, on ? 0 : 1);
  SetActive(mark, !on);
}

void SettingsPanel::ToggleTapMode() {
  Toggle(keys::kTapMode, access::TapMode(world()), tapModeMark);
}

void SettingsPanel::ToggleReducedMotion() {
  // The current state is read as an argument, thus before Toggle writes the new one.
  Toggle(keys::kReducedMotion, access::ReducedMotion(world()), reducedMotionMark);
}

void SettingsPanel::ToggleLargeText() {
  Toggle(keys::kLargeText, access::LargeText(world()), largeTextMark);
}

}  // namespace heelwell::game
