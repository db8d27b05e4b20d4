// The settings panel in the running game, worked with the pointer as a player works it: the gear
// on the main screen opens it, the sliders set the music and the effects as they are heard (on
// top of the sound button, which keeps working as before), relaxed mode takes the clock out of
// the levels while coins are still paid, the language button goes through the listed languages,
// Escape closes the panel, and a second game on the same data folder finds every choice again.
#include "game/menus/settings_panel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "engine/audio/audio_install.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/null_audio_device.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/menus/main_menu_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "support/audio_trace.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::game {
namespace {

using engine::SoundGroup;
using engine::Vec2;

bool Shown(const engine::Ref<engine::GameObject>& object) {
  return object.Get() && object->activeInHierarchy();
}

class SettingsPanelTest : public ::testing::Test {
 protected:
  // A game on the test's data folder, at the main screen of the menu.
  void StartAtMenu() {
    game_.reset();
    app::AppOptions options;
    options.headless = true;
    options.dataDir = dir_->path();
    options.ads = "fill=0";  // no full-screen ad holds the walk up
    std::string error;
    game_ = app::GameRuntime::Create(options, &error);
    ASSERT_NE(game_, nullptr) << error;
    ASSERT_TRUE(testing::TapButton(*game_, "SplashManager", "Tapped"));
    ASSERT_TRUE(Until([] {
      const MainMenuManager* menu = MainMenuManager::instance.Get();
      return menu && Shown(menu->menu) && !Shown(menu->loadingPanel);
    }));
  }
  bool Until(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) game_->Frame();
    return done();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_->Frame();
  }
  void Tap(const char* component, const char* method) {
    ASSERT_TRUE(testing::TapButton(*game_, component, method, 5)) << component << "." << method;
  }
  SettingsPanel& OpenPanel() {
    Tap("SettingsPanel", "Open");
    SettingsPanel* panel = SettingsPanel::instance.Get();
    EXPECT_TRUE(panel && panel->IsOpen()) << "the gear opens the panel";
    return *panel;
  }

  // The window pixel at `fraction` of a slider's track, halfway up it.
  Vec2 Along(const engine::Slider& slider, float fraction) {
    engine::World& world = game_->world();
    auto* render = world.GetSystem<engine::RenderSystem>();
    const Vec2 canvas = render->list().canvasSize;
    const engine::Rect r = engine::CanvasLayout::PlacementOf(slider.gameObject(), canvas).rect;
    const engine::Camera* camera = render->MainCamera();
    const engine::Rect view =
        engine::Camera::Letterbox(world.screenWidth(), world.screenHeight(),
                                  camera ? camera->aspect : engine::Camera::kAspect);
    return {view.x + (r.x + fraction * r.width) * view.width / canvas.x,
            view.y + (r.y + r.height / 2) * view.height / canvas.y};
  }
  // A finger put down at `from` of the track, moved to `to` in a few frames and lifted there.
  void Drag(const engine::Slider& slider, float from, float to) {
    engine::PointerInput& pointer = game_->world().pointer();
    constexpr int kSteps = 6;
    pointer.down = true;
    for (int i = 0; i <= kSteps; ++i) {
      pointer.screenPosition = Along(slider, from + (to - from) * static_cast<float>(i) / kSteps);
      game_->Frame();
    }
    pointer.down = false;
    game_->Frame();
  }
  void TapTrack(const engine::Slider& slider, float at) { Drag(slider, at, at); }

  engine::SettingsStore& store() { return game_->store(); }
  engine::Mixer& mixer() { return game_->audio().GetMixer(); }
  // The gain at which the latest start of `clip` is heard in the block mixed last.
  float Heard(const char* clip) {
    auto* device = dynamic_cast<engine::NullAudioDevice*>(game_->audio().Device());
    const engine::AudioClip* found = game_->audio().FindClip(clip);
    if (!device || !found) return -1;
    return testing::GainInLastBlock(mixer(), device->Output(), *found);
  }

  // A fresh data folder: a first start (the game that used the previous one must be gone).
  void FreshDataFolder() {
    game_.reset();
    dir_ = std::make_unique<testing::ScratchDir>("heelwell-settings");
  }

  std::unique_ptr<testing::ScratchDir> dir_ =
      std::make_unique<testing::ScratchDir>("heelwell-settings");
  std::unique_ptr<app::GameRuntime> game_;
};

TEST_F(SettingsPanelTest, TheGearCoversNothingElseOnTheMainScreen) {
  StartAtMenu();
  const Vec2 canvas = game_->world().GetSystem<engine::RenderSystem>()->list().canvasSize;
  auto rectOf = [&](const engine::GameObject& go) {
    return engine::CanvasLayout::PlacementOf(go, canvas).rect;
  };
  auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
  };
  const engine::Button* gear = nullptr;
  std::vector<const engine::GameObject*> others;
  for (engine::GameObject* root : game_->world().RootObjects())
    for (engine::Button* b : root->GetComponentsInChildren<engine::Button>()) {
      const bool opens = !b->onClick.calls.empty() && b->onClick.calls[0].method == "Open" &&
                         b->onClick.calls[0].component == "SettingsPanel";
      if (opens)
        gear = b;
      else if (b->gameObject().activeInHierarchy())
        others.push_back(&b->gameObject());
    }
  ASSERT_NE(gear, nullptr);
  // The cross-promotion icon shows up on the main screen once its pictures are in, and swells.
  if (const engine::GameObject* icon = game_->world().FindByName("CrossPromoIcon"))
    others.push_back(icon);
  ASSERT_GT(others.size(), 5u);
  engine::Rect around = rectOf(gear->gameObject());
  around = {around.x - 12, around.y - 12, around.width + 24, around.height + 24};
  for (const engine::GameObject* other : others)
    EXPECT_FALSE(overlap(around, rectOf(*other))) << other->Path();
  EXPECT_TRUE(app::ButtonPixel(*game_, "SettingsPanel", "Open")) << "nothing is drawn over it";
}

TEST_F(SettingsPanelTest, TheSlidersSetTheMusicAndTheEffectsAsHeardOnTopOfTheSoundButton) {
  StartAtMenu();
  SettingsPanel& panel = OpenPanel();
  engine::Slider& music = *panel.musicSlider.Get();
  engine::Slider& effects = *panel.effectsSlider.Get();
  EXPECT_EQ(music.value, 1) << "first start: full volume";
  EXPECT_EQ(effects.value, 1);
  Frames(60);  // the tap of the gear has died away
  EXPECT_NEAR(Heard("music"), 1.0f, 0.02f);

  Drag(music, 1.0f, 0.25f);  // from the knob at the right end
  EXPECT_NEAR(store().GetFloat(keys::kMusicVolumeSetting, -1), 0.25f, 0.01f);
  EXPECT_NEAR(mixer().GroupGain(SoundGroup::Music), 0.25f, 0.01f);
  EXPECT_EQ(mixer().GroupGain(SoundGroup::Effects), 1) << "the music alone";
  Frames(10);
  EXPECT_NEAR(Heard("music"), 0.25f, 0.02f) << "the music is heard at a quarter";

  Drag(effects, 1.0f, 0.5f);
  EXPECT_NEAR(store().GetFloat(keys::kEffectsVolumeSetting, -1), 0.5f, 0.01f);
  EXPECT_NEAR(mixer().GroupGain(SoundGroup::Effects), 0.5f, 0.01f);
  EXPECT_NEAR(mixer().GroupGain(SoundGroup::Music), 0.25f, 0.01f);

  Drag(music, 0.25f, -0.5f);  // on past the left end: silence, so the tap below is heard alone
  EXPECT_EQ(store().GetFloat(keys::kMusicVolumeSetting, -1), 0);
  Frames(10);
  Tap("SettingsPanel", "Close");
  EXPECT_FALSE(panel.IsOpen());
  EXPECT_NEAR(Heard("buttonTap"), 0.5f, 0.02f) << "the close button's tap at half volume";

  // The sound button still switches everything off and on through the master volume, and leaves
  // the player's two volumes alone.
  struct Press {
    float master;
  };
  for (const Press press : {Press{0}, Press{1}}) {
    Tap("MainMenuManager", "SoundToggle");
    EXPECT_EQ(engine::AudioListener::Volume(game_->world()), press.master);
    EXPECT_EQ(store().GetFloat(keys::kSoundVolume, -1), press.master);
    EXPECT_EQ(mixer().GroupGain(SoundGroup::Music), 0);
    EXPECT_NEAR(mixer().GroupGain(SoundGroup::Effects), 0.5f, 0.01f);
  }
}

TEST_F(SettingsPanelTest, RelaxedModeHidesTheClockWhichNeverRunsOutAndCoinsArePaidAsUsual) {
  struct Case {
    const char* what;
    int toggles;
    bool relaxed;
  };
  const Case cases[] = {
      {"switched on", 1, true},
      {"switched on and off again: the level as always", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshDataFolder();
    StartAtMenu();
    SettingsPanel& panel = OpenPanel();
    EXPECT_FALSE(Shown(panel.relaxedMark)) << "off at first";
    for (int i = 0; i < c.toggles; ++i) Tap("SettingsPanel", "ToggleRelaxed");
    EXPECT_EQ(store().GetInt(keys::kRelaxedMode, -1), c.relaxed ? 1 : 0);
    EXPECT_EQ(Shown(panel.relaxedMark), c.relaxed) << "the check mark says it";
    Tap("SettingsPanel", "Close");
    game_.reset();

    std::string error;
    game_ = testing::GameInLevel(dir_->path(), 0, &error);
    ASSERT_NE(game_, nullptr) << error;
    GameManager* gm = GameManager::instance.Get();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(Shown(gm->clockPanel), !c.relaxed) << "the clock on the screen";
    const int coins = store().GetInt(keys::kTotalCoins);
    const float levelTime = gm->currentTime;
    bool timedOut = false;
    for (int i = 0; i < static_cast<int>((levelTime + 10) * 60) && !timedOut; ++i) {
      game_->Frame();
      timedOut = Shown(gm->timeoutPanel);
    }
    EXPECT_EQ(timedOut, !c.relaxed) << "left alone for longer than the level's time";
    if (!c.relaxed) continue;
    EXPECT_EQ(gm->currentTime, 0) << "the hidden clock stops at 0";

    app::AutoplayOptions hands;
    hands.marginSeconds = 0;
    const app::AutoplayLevel played = app::PlayCurrentLevel(*game_, hands);
    ASSERT_TRUE(played.completed) << "the level can still be finished";
    EXPECT_TRUE(Shown(gm->levelCompletePanel));
    EXPECT_FALSE(Shown(gm->timeoutPanel));
    EXPECT_EQ(store().GetInt(keys::kTotalCoins), coins + GameManager::kLevelCompleteCoins);
  }
}

TEST_F(SettingsPanelTest, TheLanguageButtonGoesThroughTheListAndEscapeClosesThePanel) {
  StartAtMenu();
  SettingsPanel& panel = OpenPanel();
  const engine::Text& shown = *panel.languageText.Get();
  EXPECT_EQ(shown.text, "System") << "first start: the system's language";
  EXPECT_EQ(store().GetString(keys::kLanguage, "unset"), "unset") << "nothing stored by looking";
  struct Step {
    const char* stored;
    const char* shown;
    const char* play;  // the menu's Play button, behind the panel, in that language
  };
  const Step steps[] = {{"en", "English", "Play"},
                        {"de", "Deutsch", "Spielen"},
                        {"es", "Espa\xc3\xb1ol", "Jugar"},
                        {"", "System", "Play"},  // the tests' system speaks no listed language
                        {"en", "English", "Play"}};
  const engine::Text& play =
      *game_->world().FindByName("PlayButton")->GetComponentInChildren<engine::Text>(true);
  for (const Step& step : steps) {
    Tap("SettingsPanel", "NextLanguage");
    EXPECT_EQ(store().GetString(keys::kLanguage, "unset"), step.stored);
    EXPECT_EQ(shown.text, step.shown);
    EXPECT_EQ(play.text, step.play) << "the screen speaks the language chosen at once";
  }

  const MainMenuManager& menu = *MainMenuManager::instance.Get();
  game_->ApplyKey("Escape");
  Frames(5);
  EXPECT_FALSE(panel.IsOpen()) << "Escape closes the panel";
  EXPECT_FALSE(Shown(menu.exitPanel)) << "and does nothing else";
  EXPECT_TRUE(Shown(menu.menu));
  game_->ApplyKey("Escape");
  Frames(5);
  EXPECT_TRUE(Shown(menu.exitPanel)) << "on the main screen Escape asks about leaving, as before";
}

TEST_F(SettingsPanelTest, EveryChoiceSurvivesARestart) {
  StartAtMenu();
  {
    SettingsPanel& panel = OpenPanel();
    TapTrack(*panel.musicSlider.Get(), 0.3f);
    TapTrack(*panel.effectsSlider.Get(), 0.6f);
    Tap("SettingsPanel", "ToggleRelaxed");
    Tap("SettingsPanel", "NextLanguage");
    Tap("SettingsPanel", "NextLanguage");
    for (const char* toggle : {"ToggleTapMode", "ToggleReducedMotion", "ToggleLargeText"})
      Tap("SettingsPanel", toggle);
    Tap("SettingsPanel", "Close");
  }
  Frames(30);
  game_.reset();

  app::AppOptions options;
  options.headless = true;
  options.dataDir = dir_->path();
  std::string error;
  game_ = app::GameRuntime::Create(options, &error);
  ASSERT_NE(game_, nullptr) << error;
  game_->Frame();
  EXPECT_NEAR(mixer().GroupGain(SoundGroup::Music), 0.3f, 0.01f) << "heard so from the splash on";
  EXPECT_NEAR(mixer().GroupGain(SoundGroup::Effects), 0.6f, 0.01f);
  game_.reset();

  StartAtMenu();
  Frames(300);  // the menu runs a while (the cross-promotion tidies the store meanwhile)
  SettingsPanel& panel = OpenPanel();
  EXPECT_NEAR(panel.musicSlider->value, 0.3f, 0.01f);
  EXPECT_NEAR(panel.effectsSlider->value, 0.6f, 0.01f);
  EXPECT_TRUE(Shown(panel.relaxedMark));
  EXPECT_EQ(panel.languageText->text, "Deutsch");
  EXPECT_EQ(store().GetString(keys::kLanguage), "de");
  EXPECT_EQ(store().GetInt(keys::kRelaxedMode), 1);
  for (const auto& [key, mark] : {std::pair{keys::kTapMode, panel.tapModeMark},
                                  std::pair{keys::kReducedMotion, panel.reducedMotionMark},
                                  std::pair{keys::kLargeText, panel.largeTextMark}}) {
    EXPECT_EQ(store().GetInt(key), 1) << key;
    EXPECT_TRUE(Shown(mark)) << key;
  }
  EXPECT_TRUE(game_->world().reducedMotion);
}

}  // namespace
}  // namespace heelwell::game
