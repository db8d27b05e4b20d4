#pragma once
// A test world with the game's sound managers made from their content templates.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/content_library.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/audio/sound_manager.hpp"
#include "support/audio_trace.hpp"
#include "support/test_world.hpp"

namespace heelwell::game::testing {

inline constexpr char kSoundManagerTemplate[] = "templates/audio/sound_manager.json";
inline constexpr char kGameSoundsManagerTemplate[] = "templates/audio/game_sounds_manager.json";

class AudioScene : public heelwell::testing::TestWorld {
 public:
  explicit AudioScene(std::filesystem::path contentRoot = heelwell::testing::TestContentDir())
      : TestWorld(std::move(contentRoot)) {
    // Handles of an earlier test's managers read empty already; this only makes it plain.
    SoundManager::instance = nullptr;
    GameSoundsManager::Play = nullptr;
  }

  // An instance of a content template, as a scene that holds it would make it.
  engine::GameObject* Spawn(const std::string& templatePath) {
    std::vector<engine::ContentError> errors;
    engine::GameObject* original = world().content().LoadTemplate(templatePath, &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    return original ? world().Instantiate(*original) : nullptr;
  }

  // The effect of the sound list named `name`, as content naming it reads it.
  const engine::AudioClip* Clip(const std::string& name) {
    return world().assets().Find<engine::AudioClip>(name);
  }

  float GainOf(const char* clip) {
    return heelwell::testing::GainInLastBlock(mixer(), audioDevice().Output(),
                                              *audio().FindClip(clip));
  }
  float Peak() const { return heelwell::testing::Peak(audioDevice_->Output()); }
};

}  // namespace heelwell::game::testing
