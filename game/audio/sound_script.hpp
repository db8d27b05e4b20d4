#pragma once
// Plays an effect chosen in the content by name, through the registered sound-effect player
// (GameSoundsManager::Play); put on tools and targets and called by their authored events.
#include <cstdint>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class SoundScript : public engine::Component {
 public:
  // The 21 effects, one per clip of the player, in its clip order. Names are the content's.
  enum class Sound : int32_t {
    alert = 0,
    scan = 1,
    whoosh = 2,
    laser = 3,
    scratch = 4,
    splat = 5,
    dropper = 6,
    drill = 7,
    perfumeSpray = 8,
    toolComplete = 9,
    scissorsCut = 10,
    earBudTool = 11,
    toolPick = 12,
    pimplePop = 13,
    shower = 14,
    stitch = 15,
    cut = 16,
    footOpen = 17,
    boneFix = 18,
    metalSound = 19,
    bubbleSound = 20,
  };
  static constexpr int kSoundCount = 21;

  // Fields in declared order.
  Sound selectClip = Sound::alert;
  bool loop1 = false;
  Sound selectClip2 = Sound::alert;
  bool loop2 = false;

  static void Describe(engine::TypeInfo<SoundScript>& t);

  // Sets the player's loop request to loop1 (even while a loop plays), then plays selectClip; a
  // value without a name plays nothing.
  void PlaySound();
  // The same with selectClip2 and loop2.
  void PlaySound2();
  void StopAllSounds();

  // Calls the player's clip operation for `sound` (nothing for a value without a name).
  static void PlayEffect(Sound sound);

 private:
  static void PlayWithLoop(Sound sound, bool loopRequested);
};

const engine::EnumDesc& DescribeEnum(SoundScript::Sound*);
// The effect's name as the content writes it, or null for a value without a name.
const char* SoundName(SoundScript::Sound sound);

}  // namespace heelwell::game
