/*
 * Turns a Sound value into a call of one playback method on the shared GameSoundsManager. The
 * table kEffects drives everything: its index is the enum value, its names feed the reflection
 * description and SoundName, and its method pointers feed playback. PlaySound and PlaySound2 hand
 * their own clip and loop fields to PlayWithLoop, which sets the player's loop flag before it
 * starts the clip.
 */
#include "game/audio/sound_script.hpp"

#include <array>

#include "engine/util/log.hpp"
#include "game/audio/game_sounds_manager.hpp"

namespace heelwell::game {

namespace {

const engine::Registrar<SoundScript> kRegister("SoundScript");

using Operation = void (GameSoundsManager::*)();

// One row of the table. A new Sound needs a row at the index of its value and a larger
// kSoundCount; with the count raised but no row added, the last entry would hold a null name and a
// null method.
struct Effect {
  const char* name;
  Operation operation;
};

// Indexed by the value of Sound.
constexpr std::array<Effect, SoundScript::kSoundCount> kEffects{{
    {"alert", &GameSoundsManager::AlertSound},
    {"scan", &GameSoundsManager::ScanSound},
    {"whoosh", &GameSoundsManager::WhooshSound},
    {"laser", &GameSoundsManager::LaserSound},
    {"scratch", &GameSoundsManager::ScratchSound},
    {"splat", &GameSoundsManager::SplatSound},
    {"dropper", &GameSoundsManager::DropperSound},
    {"drill", &GameSoundsManager::DrillSound},
    {"perfumeSpray", &GameSoundsManager::PerfumeSpraySound},
    {"toolComplete", &GameSoundsManager::ToolCompleteSound},
    {"scissorsCut", &GameSoundsManager::ScissorsCutSound},
    {"earBudTool", &GameSoundsManager::EarbudSound},
    {"toolPick", &GameSoundsManager::ToolPickSound},
    {"pimplePop", &GameSoundsManager::PimplePopSound},
    {"shower", &GameSoundsManager::ShowerSound},
    {"stitch", &GameSoundsManager::StitchSound},
    {"cut", &GameSoundsManager::CutSound},
    {"footOpen", &GameSoundsManager::FootOpenSound},
    {"boneFix", &GameSoundsManager::BoneFixSound},
    {"metalSound", &GameSoundsManager::MetalSound},
    {"bubbleSound", &GameSoundsManager::BubbleSound},
}};

// The enum can hold any 32-bit number, so the range is checked before the table is indexed: 20
// finds the "bubbleSound" row, while -1 and 21 give null.
const Effect* FindEffect(SoundScript::Sound sound) {
  const auto index = static_cast<int32_t>(sound);
  if (index < 0 || index >= SoundScript::kSoundCount) return nullptr;
  return &kEffects[static_cast<size_t>(index)];
}

GameSoundsManager* Player() {
  GameSoundsManager* player = GameSoundsManager::Play.Get();
  if (!player) engine::Log::Warning("SoundScript: no sound-effect player in this scene");
  return player;
}

}  // namespace

// The argument is never read; its type alone selects this overload. The description is built on
// the first call and shared by reference afterwards.
const engine::EnumDesc& DescribeEnum(SoundScript::Sound*) {
  static const engine::EnumDesc d = [] {
    engine::EnumDesc desc{"Sound", {}};
    for (size_t i = 0; i < kEffects.size(); ++i)
      desc.values.emplace_back(kEffects[i].name, static_cast<int>(i));
    return desc;
  }();
  return d;
}

const char* SoundName(SoundScript::Sound sound) {
  const Effect* effect = FindEffect(sound);
  return effect ? effect->name : nullptr;
}

void SoundScript::Describe(engine::TypeInfo<SoundScript>& t) {
  t.Field("selectClip", &SoundScript::selectClip)
      .Field("loop1", &SoundScript::loop1)
      .Field("selectClip2", &SoundScript::selectClip2)
      .Field("loop2", &SoundScript::loop2)
      .Method("PlaySound", &SoundScript::PlaySound)
      .Method("PlaySound2", &SoundScript::PlaySound2)
      .Method("StopAllSounds", &SoundScript::StopAllSounds);
}

// Does not call SetLoop, so the clip starts under whatever loop setting the player already has.
void SoundScript::PlayEffect(Sound sound) {
  GameSoundsManager* player = Player();
  const Effect* effect = FindEffect(sound);
  if (player && effect) (player->*(effect->operation))();
}

// The flag is set before the clip is looked up, so a value without a name still changes it.
void SoundScript::PlayWithLoop(Sound sound, bool loopRequested) {
  GameSoundsManager* player = Player();
  if (!player) return;
  player->SetLoop(loopRequested);  // also while a loop plays: only the flag changes then
  if (const Effect* effect = FindEffect(sound)) (player->*(effect->operation))();
}

void SoundScript::PlaySound() {
  PlayWithLoop(selectClip, loop1);
}
void SoundScript::PlaySound2() {
  PlayWithLoop(selectClip2, loop2);
}

void SoundScript::StopAllSounds() {
  if (GameSoundsManager* player = Player()) player->StopAllSounds();
}

}  // namespace heelwell::game
