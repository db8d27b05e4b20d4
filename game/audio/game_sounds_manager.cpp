/*
 * Plays the gameplay effects through one audio source, either as overlapping one-shots or as a
 * single loop that shuts out later effects. A named operation goes to PlayEffect, which finds the
 * clip by name, then to PlayClip, which treats the tool-complete effect specially, and last to
 * PlayOnce, which decides by the two loop flags. SetLoop only arms the next effect, so it has to
 * be called before the play call. A started loop holds the player until StopAllSounds clears both
 * flags.
 */
#include "game/audio/game_sounds_manager.hpp"

#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/audio/volume.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<GameSoundsManager> kRegister("GameSoundsManager");
// The effect that ends a tool's work: it always plays once, over whatever looped before.
constexpr char kToolComplete[] = "toolComplete";
}  // namespace

void GameSoundsManager::Describe(engine::TypeInfo<GameSoundsManager>& t) {
  using G = GameSoundsManager;
  t.Method("StopAllSounds", &G::StopAllSounds)
      .Method("SetLoop", &G::SetLoop)
      .Method("PlayEffect", &G::PlayEffect)
      .Method("AlertSound", &G::AlertSound)
      .Method("ScanSound", &G::ScanSound)
      .Method("WhooshSound", &G::WhooshSound)
      .Method("LaserSound", &G::LaserSound)
      .Method("ScratchSound", &G::ScratchSound)
      .Method("SplatSound", &G::SplatSound)
      .Method("DropperSound", &G::DropperSound)
      .Method("DrillSound", &G::DrillSound)
      .Method("PerfumeSpraySound", &G::PerfumeSpraySound)
      .Method("ToolCompleteSound", &G::ToolCompleteSound)
      .Method("ScissorsCutSound", &G::ScissorsCutSound)
      .Method("EarbudSound", &G::EarbudSound)
      .Method("ToolPickSound", &G::ToolPickSound)
      .Method("PimplePopSound", &G::PimplePopSound)
      .Method("ShowerSound", &G::ShowerSound)
      .Method("StitchSound", &G::StitchSound)
      .Method("CutSound", &G::CutSound)
      .Method("FootOpenSound", &G::FootOpenSound)
      .Method("BoneFixSound", &G::BoneFixSound)
      .Method("MetalSound", &G::MetalSound)
      .Method("BubbleSound", &G::BubbleSound)
      .Check([](const GameSoundsManager& player, engine::CheckContext& ctx) {
        // Awake looks for the source with the same call, so a player that passes this check gets
        // its `sm`.
        if (!player.GetComponent<engine::AudioSource>())
          ctx.Missing("an AudioSource on the player's own object");
      });
}

void GameSoundsManager::Awake() {
  // The scene that holds the player brings a new one on every load; the old one is gone by then,
  // so its handle reads empty and the new one takes its place.
  if (!Play) Play = this;
  // Runs whether or not this player was registered above, so an unregistered one still has a
  // source and a volume of its own.
  sm = GetComponent<engine::AudioSource>();
  if (engine::AudioSource* source = sm.Get())
    source->SetVolume(ClampVolume(world().store().GetFloat(keys::kSoundVolume, 1.0f)));
  else
    engine::Log::Warning(engine::Str("GameSoundsManager on '", gameObject().name(),
                                     "' has no AudioSource; effects stay silent"));
}

void GameSoundsManager::PlayOnce(const engine::AudioClip* clip) {
  // Within this class only StopAllSounds lowers the flag, so a request for another loop is dropped
  // here as well.
  if (loopPlaying) return;
  engine::AudioSource* source = sm.Get();
  if (!source) return;
  // Written on every play, because StopAllSounds lowers the player's flags but leaves the source's
  // own loop flag as the last effect set it.
  source->loop = loop;
  if (!loop) {
    source->PlayOneShot(clip);
    return;
  }
  // A loop takes over the source's main clip, so what the source is playing is cut off first.
  source->Stop();
  source->clip = clip;
  source->Play();
  // Raised only once a loop has started: with no source the method has returned by now, and the
  // player is not locked.
  loopPlaying = true;
}

void GameSoundsManager::StopAllSounds() {
  // Both flags go down before the source is looked up, so the player returns to idle even without
  // one.
  loop = false;
  loopPlaying = false;
  if (engine::AudioSource* source = sm.Get()) source->Stop();
}

void GameSoundsManager::SetLoop(bool stat) {
  loop = stat;
}

void GameSoundsManager::PlayEffect(const std::string& name) {
  const engine::AudioClip* clip = world().assets().Find<engine::AudioClip>(name);
  if (!clip) {
    engine::Log::Warning(engine::Str("GameSoundsManager: no sound '", name, "' in the sound list"));
    return;
  }
  PlayClip(clip);
}

void GameSoundsManager::PlayClip(const engine::AudioClip* clip) {
  if (!clip) return;
  // Compared by clip name, so a clip handed over directly gets the same treatment as one found by
  // PlayEffect. With a drill loop running (loop and loopPlaying both true), this lowers both
  // flags; PlayOnce then passes its guard and takes the one-shot branch.
  if (clip->name() == kToolComplete) StopAllSounds();
  PlayOnce(clip);
}

void GameSoundsManager::AlertSound() {
  PlayEffect("alert");
}
void GameSoundsManager::ScanSound() {
  PlayEffect("scan");
}
void GameSoundsManager::WhooshSound() {
  PlayEffect("whoosh");
}
void GameSoundsManager::LaserSound() {
  PlayEffect("laser");
}
void GameSoundsManager::ScratchSound() {
  PlayEffect("scratch");
}
void GameSoundsManager::SplatSound() {
  PlayEffect("splat");
}
void GameSoundsManager::DropperSound() {
  PlayEffect("dropper");
}
void GameSoundsManager::DrillSound() {
  PlayEffect("drill");
}
void GameSoundsManager::PerfumeSpraySound() {
  PlayEffect("perfumeSpray");
}

void GameSoundsManager::ToolCompleteSound() {
  PlayEffect(kToolComplete);  // which stops all effects first
}

void GameSoundsManager::ScissorsCutSound() {
  PlayEffect("scissorsCut");
}
void GameSoundsManager::EarbudSound() {
  // The name in the sound list differs from the method's name; a mismatch here would play nothing
  // and log a warning.
  PlayEffect("earBudTool");
}
void GameSoundsManager::ToolPickSound() {
  PlayEffect("toolPick");
}
void GameSoundsManager::PimplePopSound() {
  PlayEffect("pimplePop");
}
void GameSoundsManager::ShowerSound() {
  PlayEffect("shower");
}
void GameSoundsManager::StitchSound() {
  PlayEffect("stitch");
}
void GameSoundsManager::CutSound() {
  PlayEffect("cut");
}
void GameSoundsManager::FootOpenSound() {
  PlayEffect("footOpen");
}
void GameSoundsManager::BoneFixSound() {
  PlayEffect("boneFix");
}
void GameSoundsManager::MetalSound() {
  PlayEffect("metalSound");
}
void GameSoundsManager::BubbleSound() {
  PlayEffect("bubbleSound");
}

}  // namespace heelwell::game
