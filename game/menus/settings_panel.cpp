#include "game/menus/settings_panel.hpp"

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/audio/volume_settings.hpp"
#include "game/crosspromo/cross_promo.hpp"
#include "game/menus/game_language.hpp"
#include "game/menus/menu_calls.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

using menus::ButtonTap;
using menus::SetActive;

namespace {

const engine::Registrar<SettingsPanel> kRegister("SettingsPanel");

void CheckPanel(const SettingsPanel& s, engine::CheckContext& ctx) {
  if (!s.panel) ctx.Missing("panel (the settings panel)");
  if (!s.musicSlider) ctx.Missing("musicSlider (the music volume's slider)");
  if (!s.effectsSlider) ctx.Missing("effectsSlider (the effects volume's slider)");
  if (!s.relaxedMark) ctx.Missing("relaxedMark (the check mark of relaxed mode)");
  if (!s.languageText) ctx.Missing("languageText (the label of the chosen language)");
}

}  // namespace

void SettingsPanel::Describe(engine::TypeInfo<SettingsPanel>& t) {
  t.Field("panel", &SettingsPanel::panel)
      .Field("musicSlider", &SettingsPanel::musicSlider)
      .Field("effectsSlider", &SettingsPanel::effectsSlider)
      .Field("relaxedMark", &SettingsPanel::relaxedMark)
      .Field("languageText", &SettingsPanel::languageText)
      .Field("systemLanguageKey", &SettingsPanel::systemLanguageKey)
      .Method("Open", &SettingsPanel::Open)
      .Method("Close", &SettingsPanel::Close)
      .Method("MusicChanged", &SettingsPanel::MusicChanged)
      .Method("EffectsChanged", &SettingsPanel::EffectsChanged)
      .Method("ToggleRelaxed", &SettingsPanel::ToggleRelaxed)
      .Method("NextLanguage", &SettingsPanel::NextLanguage)
      .Check(CheckPanel);
}

void SettingsPanel::Awake() {
  instance = this;
}

void SettingsPanel::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

bool SettingsPanel::IsOpen() const {
  const engine::GameObject* go = panel.Get();
  return go && go->activeInHierarchy();
}

void SettingsPanel::ShowStoredValues() {
  // The fields directly: showing what is stored changes nothing, so no slider reports a change.
  if (engine::Slider* slider = musicSlider.Get()) slider->value = StoredMusicSetting(world());
  if (engine::Slider* slider = effectsSlider.Get()) slider->value = StoredEffectsSetting(world());
  engine::SettingsStore& store = world().store();
  SetActive(relaxedMark, store.GetInt(keys::kRelaxedMode) != 0);
  ShowLanguage(store.GetString(keys::kLanguage));
}

void SettingsPanel::ShowLanguage(std::string_view code) {
  const engine::StringTables& strings = world().content().strings();
  if (engine::Text* label = languageText.Get())
    label->text = LanguageName(strings.languages(), code, strings.Get(systemLanguageKey));
}

void SettingsPanel::Open() {
  ButtonTap();
  if (CrossPromo::i) CrossPromo::HideCrossPromotionIcon();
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
  const bool relaxed = store.GetInt(keys::kRelaxedMode) == 0;
  store.SetInt(keys::kRelaxedMode, relaxed ? 1 : 0);
  SetActive(relaxedMark, relaxed);
}

void SettingsPanel::NextLanguage() {
  ButtonTap();
  engine::SettingsStore& store = world().store();
  const std::string next =
      game::NextLanguage(world().content().strings().languages(), store.GetString(keys::kLanguage));
  store.SetString(keys::kLanguage, next);
  // The panel's own texts change with the language while it is open.
  if (GameLanguage* language = world().GetSystem<GameLanguage>()) language->FollowChoice(world());
  ShowLanguage(next);
}

}  // namespace heelwell::game
