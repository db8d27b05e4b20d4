#include "game/audio/game_sounds_manager.hpp"

#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/audio/volume.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<GameSoundsManager> kRegister("GameSoundsManager");
}  // namespace

void GameSoundsManager::Describe(engine::TypeInfo<GameSoundsManager>& t) {
  using G = GameSoundsManager;
  t.Field("alert", &G::alert)
      .Field("scan", &G::scan)
      .Field("whoosh", &G::whoosh)
      .Field("laser", &G::laser)
      .Field("scratch", &G::scratch)
      .Field("splat", &G::splat)
      .Field("dropper", &G::dropper)
      .Field("drill", &G::drill)
      .Field("perfumeSpray", &G::perfumeSpray)
      .Field("toolComplete", &G::toolComplete)
      .Field("scissorsCut", &G::scissorsCut)
      .Field("earBudTool", &G::earBudTool)
      .Field("toolPick", &G::toolPick)
      .Field("pimplePop", &G::pimplePop)
      .Field("shower", &G::shower)
      .Field("stitch", &G::stitch)
      .Field("cut", &G::cut)
      .Field("footOpen", &G::footOpen)
      .Field("boneFix", &G::boneFix)
      .Field("metalSound", &G::metalSound)
      .Field("bubbleSound", &G::bubbleSound)
      .Method("StopAllSounds", &G::StopAllSounds)
      .Method("SetLoop", &G::SetLoop)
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
        if (!player.GetComponent<engine::AudioSource>())
          ctx.Missing("an AudioSource on the player's own object");
      });
}

void GameSoundsManager::Awake() {
  // The scene that holds the player brings a new one on every load; the old one is gone by then,
  // so its handle reads empty and the new one takes its place.
  if (!Play) Play = this;
  sm = GetComponent<engine::AudioSource>();
  if (engine::AudioSource* source = sm.Get())
    source->SetVolume(ClampVolume(world().store().GetFloat(keys::kSoundVolume, 1.0f)));
  else
    engine::Log::Warning(engine::Str("GameSoundsManager on '", gameObject().name(),
                                     "' has no AudioSource; effects stay silent"));
}

void GameSoundsManager::PlayOnce(const engine::AudioClip* clip) {
  if (loopPlaying) return;
  engine::AudioSource* source = sm.Get();
  if (!source) return;
  source->loop = loop;
  if (!loop) {
    source->PlayOneShot(clip);
    return;
  }
  source->Stop();
  source->clip = clip;
  source->Play();
  loopPlaying = true;
}

void GameSoundsManager::StopAllSounds() {
  loop = false;
  loopPlaying = false;
  if (engine::AudioSource* source = sm.Get()) source->Stop();
}

void GameSoundsManager::SetLoop(bool stat) {
  loop = stat;
}

void GameSoundsManager::AlertSound() {
  PlayOnce(alert);
}
void GameSoundsManager::ScanSound() {
  PlayOnce(scan);
}
void GameSoundsManager::WhooshSound() {
  PlayOnce(whoosh);
}
void GameSoundsManager::LaserSound() {
  PlayOnce(laser);
}
void GameSoundsManager::ScratchSound() {
  PlayOnce(scratch);
}
void GameSoundsManager::SplatSound() {
  PlayOnce(splat);
}
void GameSoundsManager::DropperSound() {
  PlayOnce(dropper);
}
void GameSoundsManager::DrillSound() {
  PlayOnce(drill);
}
void GameSoundsManager::PerfumeSpraySound() {
  PlayOnce(perfumeSpray);
}

void GameSoundsManager::ToolCompleteSound() {
  StopAllSounds();
  PlayOnce(toolComplete);
}

void GameSoundsManager::ScissorsCutSound() {
  PlayOnce(scissorsCut);
}
void GameSoundsManager::EarbudSound() {
  PlayOnce(earBudTool);
}
void GameSoundsManager::ToolPickSound() {
  PlayOnce(toolPick);
}
void GameSoundsManager::PimplePopSound() {
  PlayOnce(pimplePop);
}
void GameSoundsManager::ShowerSound() {
  PlayOnce(shower);
}
void GameSoundsManager::StitchSound() {
  PlayOnce(stitch);
}
void GameSoundsManager::CutSound() {
  PlayOnce(cut);
}
void GameSoundsManager::FootOpenSound() {
  PlayOnce(footOpen);
}
void GameSoundsManager::BoneFixSound() {
  PlayOnce(boneFix);
}
void GameSoundsManager::MetalSound() {
  PlayOnce(metalSound);
}
void GameSoundsManager::BubbleSound() {
  PlayOnce(bubbleSound);
}

}  // namespace heelwell::game
