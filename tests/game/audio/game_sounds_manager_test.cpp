/*
 * Drives the effect player made from its content template and judges it by the mixer's trace of
 * started and ended sounds. A table of call sequences runs first, one call per frame in a fresh
 * scene, and a probing effect at the end reveals which state the player was left in. Further tests
 * use the same scene for volume, registration, missing players and the named operations. The last
 * group adds a sound to a scratch copy of the content and plays it by name. Calls are followed by
 * a step before the trace is read, and the probe comes after the other checks because it starts a
 * sound itself.
 */
#include "game/audio/game_sounds_manager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "audio_scene.hpp"
#include "game/audio/sound_script.hpp"
#include "game/state/settings_keys.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::game {
namespace {

using heelwell::testing::EventsOf;
using heelwell::testing::HeardClips;
using heelwell::testing::SoundingClips;
using testing::kGameSoundsManagerTemplate;
using Clips = std::vector<std::string>;

// The player's state, as a new effect reveals it: played once, started looping, or ignored.
enum class State { Idle, LoopRequested, Looping };
// Gives the states as text, so a failed comparison prints their names and not bare numbers.
const char* StateName(State s) {
  return s == State::Idle ? "Idle" : s == State::LoopRequested ? "Loop requested" : "Looping";
}

// Not a gtest fixture itself: the state table makes one as a local variable for each case, while
// GameSoundsManagerTest inherits it beside ::testing::Test.
class GameSounds : public testing::AudioScene {
 public:
  GameSounds() {
    // A template that fails to load leaves player null, which the tests that rely on it assert
    // against before making calls.
    engine::GameObject* go = Spawn(kGameSoundsManagerTemplate);
    player = go ? go->GetComponent<GameSoundsManager>() : nullptr;
    engine::GameObject* tool = world().CreateGameObject("Tool");
    script = tool->AddComponent<SoundScript>();
  }

  // Plays the bubble sound (which no case uses) and says what became of it.
  State Probe() {
    // Remembering the trace length limits the check to sounds started from here on, whatever the
    // case played before.
    const size_t from = mixer().Trace().size();
    // An idle player plays this once, a requested loop turns it into "bubbleSound~", and a looping
    // player ignores it. Probing is not neutral: after a request it starts the loop, so a second
    // probe would report Looping.
    player->BubbleSound();
    Step();
    const Clips heard = HeardClips(mixer(), from);
    if (heard == Clips{"bubbleSound"}) return State::Idle;
    if (heard == Clips{"bubbleSound~"}) return State::LoopRequested;
    EXPECT_EQ(heard, Clips{}) << "a new effect either plays, loops or is ignored";
    return State::Looping;
  }

  // The world owns both components. UnloadSceneObjects() ends the player, so a test that goes on
  // using this pointer after that call must assign it again.
  GameSoundsManager* player = nullptr;
  SoundScript* script = nullptr;
};

// ---- The state table: sequences of calls and what they lead to -------------------------------

struct Call {
  const char* label;
  // The scene is a parameter because the table of calls is built before any scene exists.
  std::function<void(GameSounds&)> run;
};
Call SetLoop(bool stat) {
  return {stat ? "SetLoop(true)" : "SetLoop(false)",
          [stat](GameSounds& g) { g.player->SetLoop(stat); }};
}
// Takes the operation as a member pointer, so any effect method without arguments can become a
// table entry.
Call Effect(const char* label, void (GameSoundsManager::*op)()) {
  return {label, [op](GameSounds& g) { (g.player->*op)(); }};
}
Call StopAll() {
  return {"StopAllSounds", [](GameSounds& g) { g.player->StopAllSounds(); }};
}
// SoundScript.PlaySound with its authored clip and loop flag.
Call Script(const char* clip, bool loop1) {
  return {"SoundScript.PlaySound", [clip, loop1](GameSounds& g) {
            // The clip is looked up when the call runs, since it belongs to the scene's assets. A
            // null name stands for a tool on which no clip was chosen.
            g.script->selectClip = clip ? g.Clip(clip) : nullptr;
            g.script->loop1 = loop1;
            g.script->PlaySound();
          }};
}
// Sets only the second clip and flag, so a sequence that used Script() before keeps its first pair
// and shows that the two do not mix.
Call Script2(const char* clip, bool loop2) {
  return {"SoundScript.PlaySound2", [clip, loop2](GameSounds& g) {
            g.script->selectClip2 = clip ? g.Clip(clip) : nullptr;
            g.script->loop2 = loop2;
            g.script->PlaySound2();
          }};
}
Call ScriptStop() {
  return {"SoundScript.StopAllSounds", [](GameSounds& g) { g.script->StopAllSounds(); }};
}

// These constants have to stand above kStateCases: objects in one source file are initialized from
// top to bottom, and the table copies them.
const Call kDrill = Effect("DrillSound", &GameSoundsManager::DrillSound);
const Call kShower = Effect("ShowerSound", &GameSoundsManager::ShowerSound);
const Call kScan = Effect("ScanSound", &GameSoundsManager::ScanSound);
const Call kToolPick = Effect("ToolPickSound", &GameSoundsManager::ToolPickSound);
const Call kToolComplete = Effect("ToolCompleteSound", &GameSoundsManager::ToolCompleteSound);

struct StateCase {
  // Also becomes the gtest case name, so it must be unique and consist of letters, digits or
  // underscores.
  const char* name;
  std::vector<Call> calls;  // one frame each
  Clips heard;              // every sound started, in order ("~": looping)
  Clips sounding;           // still sounding after the last call
  State state;
};

// Take RequestedEffectStopsTheSourceAndLoops: the shower plays once, SetLoop(true) starts nothing,
// and the drill then cuts the shower off and loops. Heard is therefore shower, drill~ and sounding
// is drill~ alone. In IdleEffectsOverlap the shower still sounds a call later, so its absence here
// comes from being stopped and not from having ended.
const StateCase kStateCases[] = {
    {"StartsIdle", {}, {}, {}, State::Idle},
    {"IdleEffectsOverlap", {kShower, kScan}, {"shower", "scan"}, {"shower", "scan"}, State::Idle},
    {"SetLoopRequestsLooping", {SetLoop(true)}, {}, {}, State::LoopRequested},
    {"SetLoopFalseCancelsTheRequest", {SetLoop(true), SetLoop(false)}, {}, {}, State::Idle},
    {"RequestedEffectStopsTheSourceAndLoops",
     {kShower, SetLoop(true), kDrill},
     {"shower", "drill~"},
     {"drill~"},
     State::Looping},
    {"LoopingIgnoresAToolPick",
     {SetLoop(true), kDrill, kToolPick},
     {"drill~"},
     {"drill~"},
     State::Looping},
    {"SetLoopFalseWhileLoopingKeepsTheLoop",
     {SetLoop(true), kDrill, SetLoop(false), kScan},
     {"drill~"},
     {"drill~"},
     State::Looping},
    {"StopAllSoundsEndsTheLoop", {SetLoop(true), kDrill, StopAll()}, {"drill~"}, {}, State::Idle},
    {"StopAllSoundsCancelsARequest", {SetLoop(true), StopAll()}, {}, {}, State::Idle},
    {"StopAllSoundsSilencesOneShots",
     {kShower, kScan, StopAll()},
     {"shower", "scan"},
     {},
     State::Idle},
    {"ToolCompleteEndsTheLoopAndPlaysOnce",
     {SetLoop(true), kDrill, kToolComplete},
     {"drill~", "toolComplete"},
     {"toolComplete"},
     State::Idle},
    {"ToolCompleteIgnoresARequest",
     {SetLoop(true), kToolComplete},
     {"toolComplete"},
     {"toolComplete"},
     State::Idle},
    {"ScriptWithLoopGoesFromIdleToLoopingInOneCall",
     {Script("drill", true)},
     {"drill~"},
     {"drill~"},
     State::Looping},
    {"ScriptWithoutLoopWhileLoopingIsNotHeard",
     {Script("drill", true), Script("scan", false)},
     {"drill~"},
     {"drill~"},
     State::Looping},
    {"ScriptToolCompleteWithLoopPlaysOnceAndLeavesIdle",
     {Script("toolComplete", true)},
     {"toolComplete"},
     {"toolComplete"},
     State::Idle},
    {"ScriptToolCompleteEndsAScriptLoop",
     {Script("shower", true), Script("toolComplete", true)},
     {"shower~", "toolComplete"},
     {"toolComplete"},
     State::Idle},
    {"Script2UsesItsOwnClipAndFlag",
     {Script("scan", false), Script2("earBudTool", true)},
     {"scan", "earBudTool~"},
     {"earBudTool~"},
     State::Looping},
    {"ScriptStopEndsTheLoop", {Script("drill", true), ScriptStop()}, {"drill~"}, {}, State::Idle},
    {"ScriptWithoutAChoicePlaysNothingButSetsTheFlag",
     {Script(nullptr, true)},
     {},
     {},
     State::LoopRequested},
};

// gtest finds this by argument-dependent lookup and prints the case name. Otherwise it would fall
// back to dumping the struct's bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
  *os << c.name;
}

class GameSoundsStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(GameSoundsStateTest, CallsLeadToWhatIsHeardAndToTheState) {
  const StateCase& c = GetParam();
  // Each case gets a new scene, so no loop or request carries over from the case before it.
  GameSounds g;
  ASSERT_NE(g.player, nullptr);
  g.Step();
  std::string sequence;
  for (const Call& call : c.calls) {
    // Collects the labels for the trace message below, so a failure names the whole sequence and
    // not only the case.
    sequence += std::string(" ") + call.label;
    call.run(g);
    g.Step();
  }
  SCOPED_TRACE("calls:" + sequence);
  // Both lists are read before Probe(), whose bubble sound would otherwise add to them.
  EXPECT_EQ(HeardClips(g.mixer()), c.heard);
  EXPECT_EQ(SoundingClips(g.mixer()), c.sounding);
  EXPECT_STREQ(StateName(g.Probe()), StateName(c.state));
}

// Names each case after its table entry in place of gtest's running number, so one can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(States, GameSoundsStateTest, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Edge cases -----------------------------------------------------------------------------

class GameSoundsManagerTest : public ::testing::Test, public GameSounds {};

TEST_F(GameSoundsManagerTest, TwoOneShotsInOneFrameBothPlayToTheirEnd) {
  ASSERT_NE(player, nullptr);
  Step();
  player->PimplePopSound();
  player->SplatSound();
  Step();
  // These are snapshots taken after one frame. They do not grow later, which is why pop is still
  // expected to hold a single event after the half second.
  const auto pop = EventsOf(mixer(), "pimplePop");
  const auto splat = EventsOf(mixer(), "splat");
  ASSERT_FALSE(pop.empty());
  ASSERT_FALSE(splat.empty());
  EXPECT_EQ(pop[0].frame, splat[0].frame) << "started together";
  EXPECT_GT(Peak(), 0.0f);
  StepSeconds(0.5f);
  ASSERT_EQ(pop.size(), 1u);
  for (const char* clip : {"pimplePop", "splat"}) {
    const auto events = EventsOf(mixer(), clip);
    // Two events mean one start and one end. The reason Ended tells a sound that ran out from one
    // that was cut off by a stop.
    ASSERT_EQ(events.size(), 2u) << clip;
    EXPECT_EQ(events[1].reason, engine::MixerEvent::Reason::Ended) << clip << " played to its end";
  }
}

TEST_F(GameSoundsManagerTest, ToolCompleteWithTheLoopFlagPlaysOnceAndLeavesThePlayerIdle) {
  ASSERT_NE(player, nullptr);
  script->selectClip = Clip("toolComplete");
  script->loop1 = true;
  script->CallMethod("PlaySound");  // as the tool's authored event does
  // The wait lets the sound run out by itself. The first event must not be looping in spite of
  // loop1, and the second must be a natural end.
  StepSeconds(1.5f);                // longer than the completion sound
  const auto events = EventsOf(mixer(), "toolComplete");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[0].loop);
  EXPECT_EQ(events[1].reason, engine::MixerEvent::Reason::Ended);
  EXPECT_EQ(SoundingClips(mixer()), Clips{});
  // Idle here also shows that the loop flag was not left behind as a request, which would have
  // turned the probe into a loop.
  EXPECT_EQ(Probe(), State::Idle);
}

TEST_F(GameSoundsManagerTest, ALaterPlayerIsNotRegisteredWhileTheFirstLivesButIsAfterIt) {
  ASSERT_NE(player, nullptr);
  Step();
  // A Ref reads as empty once its object is destroyed, so the check below can tell that the second
  // player is still alive. A raw pointer could not.
  engine::Ref<engine::GameObject> second(Spawn(kGameSoundsManagerTemplate));
  Step();
  EXPECT_EQ(GameSoundsManager::Play.Get(), player);
  EXPECT_TRUE(second) << "not destroyed either";

  world().UnloadSceneObjects();  // the gameplay scene is loaded again
  EXPECT_FALSE(GameSoundsManager::Play) << "the player does not survive its scene";
  // No step comes between spawning and the check, so registration has to happen while the instance
  // is being made.
  GameSoundsManager* next = Spawn(kGameSoundsManagerTemplate)->GetComponent<GameSoundsManager>();
  EXPECT_EQ(GameSoundsManager::Play.Get(), next);
}

TEST_F(GameSoundsManagerTest, EffectVolumeIsTheStoredSoundVolumeWhenThePlayerIsCreated) {
  ASSERT_NE(player, nullptr);
  // The volume is read when a player is created, and the fixture has already made one. That one
  // has to go before the store is changed and a new one spawned.
  world().UnloadSceneObjects();
  store().SetFloat(game::keys::kSoundVolume, 0.0f);
  player = Spawn(kGameSoundsManagerTemplate)->GetComponent<GameSoundsManager>();
  Step();
  player->ShowerSound();
  Step(2);
  // Shows that the effect was started, so the zero peak below comes from the volume and not from a
  // sound that never played.
  EXPECT_EQ(HeardClips(mixer()), Clips{"shower"});
  EXPECT_EQ(Peak(), 0.0f);
  store().SetFloat(game::keys::kSoundVolume, 1.0f);
  player->ShowerSound();
  Step(2);
  EXPECT_EQ(Peak(), 0.0f) << "a later setting reaches the effects only through the listener";
}

// A store that was edited or damaged: the effects take the volume within 0..1, as the music does.
TEST_F(GameSoundsManagerTest, StoredSoundVolumeOutsideZeroToOneIsClamped) {
  // Values above the range become 1, those below it 0, and 0.25 stays as it is. NaN needs a row of
  // its own because it compares false with both bounds; it must come out as 0.
  const struct {
    float stored;
    float effects;
  } cases[] = {{5.0f, 1.0f},
               {1.5f, 1.0f},
               {-2.0f, 0.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f},
               {std::numeric_limits<float>::infinity(), 1.0f},
               {0.25f, 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Every row needs a new player, because an existing one keeps the volume it was created with.
    world().UnloadSceneObjects();
    store().SetFloat(game::keys::kSoundVolume, c.stored);
    player = Spawn(kGameSoundsManagerTemplate)->GetComponent<GameSoundsManager>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetComponent<engine::AudioSource>()->volume, c.effects);
  }
}

// The tool sounds of the shipped game: each named operation plays the effect of its name.
TEST_F(GameSoundsManagerTest, EveryEffectOperationPlaysItsOwnClipByName) {
  using Operation = void (GameSoundsManager::*)();
  // The names are those of the sound list and need not match the method: EarbudSound plays
  // "earBudTool", for example. A new operation needs a row here to be covered.
  const std::pair<const char*, Operation> kOperations[] = {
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
  };
  ASSERT_NE(player, nullptr);
  for (const auto& [name, operation] : kOperations) {
    SCOPED_TRACE(name);
    // Taken anew for each row, so effects still sounding from earlier rows do not count.
    size_t from = mixer().Trace().size();
    // Through a local: GCC 12's vptr check of `(player->*operation)()` reads the wrong address.
    GameSoundsManager& sounds = *player;
    (sounds.*operation)();
    Step();
    EXPECT_EQ(HeardClips(mixer(), from), Clips{name});
    // Moved forward so that the second check sees only the sound started by PlayEffect and not the
    // one from the method call.
    from = mixer().Trace().size();
    player->PlayEffect(name);
    Step();
    EXPECT_EQ(HeardClips(mixer(), from), Clips{name}) << "the same by its name";
  }
}

TEST_F(GameSoundsManagerTest, ANameTheSoundListLacksPlaysNothing) {
  ASSERT_NE(player, nullptr);
  // The capture has to exist before the call, or the warning would be missed. Exactly one is
  // expected for the single call.
  engine::LogCapture log;
  player->PlayEffect("noSuchSound");
  Step();
  EXPECT_EQ(HeardClips(mixer()), Clips{});
  EXPECT_EQ(log.CountContaining("no sound 'noSuchSound'", engine::LogLevel::Warning), 1);
}

TEST_F(GameSoundsManagerTest, SoundScriptWithoutAPlayerDoesNothing) {
  world().Destroy(&player->gameObject());
  Step();
  // A valid clip is chosen on purpose: the silence must come from the absent player and not from
  // an empty choice.
  script->selectClip = Clip("alert");
  script->PlaySound();
  script->StopAllSounds();
  Step();
  EXPECT_EQ(HeardClips(mixer()), Clips{});
}

// A new sound is one entry in the sound list: no code names it, and a tool's SoundScript, the
// effect player and the menus' sound manager all play it by its name.
class NewSound : public ::testing::Test {
 protected:
  // Returns the root of a full copy of the test content with one more sound in its list. The
  // original directory is only read, so other tests do not see the extra entry.
  static std::filesystem::path ContentWithChime(const std::filesystem::path& dir) {
    const std::filesystem::path content = dir / "content";
    // The recursive option is needed because a plain copy of a directory leaves out its
    // subdirectories.
    std::filesystem::copy(heelwell::testing::TestContentDir(), content,
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path list = content / "sounds" / "sounds.json";
    nlohmann::json sounds = nlohmann::json::parse(heelwell::testing::ReadWholeFile(list));
    sounds["sounds"].push_back(nlohmann::json::parse(R"({
      "name": "chime", "about": "a bell struck once", "duration": 0.6,
      "layers": [{"wave": "sine", "freq": 1320, "adsr": [0.005, 0.2, 0.3, 0.3]}]})"));
    heelwell::testing::WriteWholeFile(list, sounds.dump(2));
    return content;
  }
  // A fixture member, so it outlives the scene, which is a local of the test body and reads its
  // content from here.
  heelwell::testing::ScratchDir dir;
};

TEST_F(NewSound, OneEntryInTheSoundListIsHeardWhereverItIsNamed) {
  testing::AudioScene scene(ContentWithChime(dir.path()));
  engine::GameObject* go = scene.Spawn(kGameSoundsManagerTemplate);
  ASSERT_NE(go, nullptr);
  GameSoundsManager* player = go->GetComponent<GameSoundsManager>();
  scene.Step();

  // A tool as an author writes it.
  std::vector<engine::ContentError> errors;
  // The path only names the text given here and need not exist on disk. The fields leave out the
  // loop flag, so the chime is expected once, without "~".
  const std::vector<engine::GameObject*> roots =
      scene.world().content().LoadText("templates/procedures/bell.json",
                                       R"({"objects": [{"id": 1, "name": "Bell", "components": [
          {"type": "SoundScript", "fields": {"selectClip": "chime"}}]}]})",
                                       &errors);
  for (const auto& e : errors) ADD_FAILURE() << e.ToString();
  ASSERT_EQ(roots.size(), 1u);
  engine::GameObject* bell = scene.world().Instantiate(*roots[0]);
  bell->GetComponent<SoundScript>()->PlaySound();
  scene.Step();
  EXPECT_EQ(HeardClips(scene.mixer()), Clips{"chime"});
  // The trace shows only that a sound started; the peak shows that the new entry also produced
  // samples.
  EXPECT_GT(scene.Peak(), 0.0f) << "heard, not only started";

  engine::GameObject* menu = scene.Spawn(testing::kSoundManagerTemplate);
  ASSERT_NE(menu, nullptr);
  scene.Step();

  // Effect player and menu manager are driven in turn in the same scene, each measured from its
  // own trace position, so one cannot pass on the other's sound.
  for (const auto& play : std::vector<std::function<void()>>{
           [&] { player->PlayEffect("chime"); },
           [&] { menu->GetComponent<SoundManager>()->PlayEffect("chime"); }}) {
    const size_t from = scene.mixer().Trace().size();
    play();
    scene.Step();
    EXPECT_EQ(HeardClips(scene.mixer(), from), Clips{"chime"});
  }
}

TEST_F(NewSound, ANameTheListLacksIsAContentErrorOfTheFileThatWritesIt) {
  // This scene uses the unchanged content, so the same tool text now names a sound that does not
  // exist. The error has to come from loading alone, as nothing is instantiated or played.
  testing::AudioScene scene;
  std::vector<engine::ContentError> errors;
  scene.world().content().LoadText("templates/procedures/bell.json",
                                   R"({"objects": [{"id": 1, "name": "Bell", "components": [
          {"type": "SoundScript", "fields": {"selectClip": "chime"}}]}]})",
                                   &errors);
  // Exactly one error, checked before indexing. It must point to the tool's file and field rather
  // than to the sound list, so an author finds the place to correct.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, "templates/procedures/bell.json");
  EXPECT_NE(errors[0].path.find("selectClip"), std::string::npos) << errors[0].path;
  EXPECT_NE(errors[0].message.find("'chime'"), std::string::npos) << errors[0].message;
}

}  // namespace
}  // namespace heelwell::game
