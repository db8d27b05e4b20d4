/*
 * Plays one level: hands out its tasks in order, first for the back foot and then, where the level
 * asks for it, for the front foot, while a clock counts down. Start reads the selected level from
 * the settings store and GetLevel creates the task objects; each finished task calls
 * TaskCompeleted, which moves on, changes foot or ends the level. Update drives the clock and the
 * time-out panel apart from the tasks. Completion pays out after a delay. Choice of level, coins
 * and progress pass between scenes through the settings store alone, so Restart and NextLevel only
 * reload the scene.
 */
#include "game/levelplay/game_manager.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/audio/sound_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/levelplay/level_stars.hpp"
#include "game/levelplay/scene_calls.hpp"
#include "game/levelplay/task_script.hpp"
#include "game/state/settings_keys.hpp"
#include "services/analytics/analytics_service.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Ref;
using engine::Str;

namespace {

const engine::Registrar<GameManager> kRegister("GameManager");
const engine::Registrar<GameManager::Level> kRegisterLevel("GameManager.Level");

constexpr char kAnalyticsEvent[] = "LevelProgression";
// The clock's figures while the time runs low: dark red, which reads on the clock's light pill.
constexpr engine::Color kTimeLowColor{0.69f, 0.0f, 0.09f, 1};

using scene::Ads;
using scene::ButtonTap;
using scene::SetActive;
using scene::Sounds;

// Stores that hold numbers far outside the game's range must not make the arithmetic wrap.
int32_t Clamp32(int64_t v) {
  // Callers add or subtract in 64 bits and clamp afterwards: 2147483647 coins plus 100 stays
  // 2147483647 instead of turning negative.
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The invariants of the authored levels that the sequencer relies on without checking.
void CheckTaskList(const std::vector<Ref<GameObject>>& tasks, int level, const char* foot,
                   engine::CheckContext& ctx) {
  // Every entry is looked at, so one run reports all the gaps. The TaskScript has to sit on the
  // root because GetLevel and GetTask ask the task object itself for it, not its children.
  for (size_t i = 0; i < tasks.size(); ++i) {
    const GameObject* task = tasks[i].Get();
    if (!task)
      ctx.Error(Str("level ", level, ": ", foot, " task ", i, " is missing (no template)"));
    else if (!task->GetComponent<TaskScript>())
      ctx.Error(Str("level ", level, ": ", foot, " task ", i, " '", task->name(),
                    "' has no TaskScript on its root"));
  }
}

// The word comes with its leading space, so callers put the number directly in front: 1 gives "1
// entry", 0 and 2 give "0 entries" and "2 entries".
const char* Entries(int count) {
  return count == 1 ? " entry" : " entries";
}

void CheckLevels(const GameManager& gm, engine::CheckContext& ctx) {
  const int count = static_cast<int>(gm.levels.size());
  for (int i = 0; i < count; ++i) {
    const GameManager::Level& level = gm.levels[static_cast<size_t>(i)];
    CheckTaskList(level.objectivesBackFoot, i, "back-foot", ctx);
    // The front-foot list is checked only for levels that switch, since GetLevel creates those
    // tasks only then.
    if (level.willSwitchFootSide) CheckTaskList(level.objectivesFrontFoot, i, "front-foot", ctx);
    // One back-foot task is enough to begin with. Without one, GetTask goes straight to the front
    // foot, so the level then needs both the switch and a task waiting there.
    if (!level.objectivesBackFoot.empty()) continue;
    if (!level.willSwitchFootSide)
      ctx.Error(
          Str("level ", i,
              ": missing a back-foot task (it has none and does not switch to the front foot)"));
    else if (level.objectivesFrontFoot.empty())
      ctx.Error(
          Str("level ", i,
              ": missing a front-foot task (it has no back-foot task and switches to the front "
              "foot, which has none either)"));
  }
  // A level controller plays the game's levels: those of the gameplay scene's own list.
  const LevelCount game = LevelsOf(gm.world());
  // An empty list gets this general message only if the gameplay scene cannot say how many levels
  // there are, or has none itself. Otherwise the loop below names each missing level.
  if (count == 0 && (!game.known() || game.count == 0))
    ctx.Error("levels is empty: the game needs at least one level");
  if (!game.known()) return;
  // With 3 levels here and 5 in the gameplay scene, levels 3 and 4 are reported, one message each.
  for (int i = count; i < game.count; ++i)
    ctx.Error(Str("level ", i, ": missing (levels holds ", count, Entries(count),
                  "; one is needed for each level 0 to ", game.count - 1, ")"));
  if (count > game.count)
    ctx.Error(Str("levels holds ", count, Entries(count), ", but the gameplay scene has ",
                  game.count, " level", game.count == 1 ? "" : "s"));
}

void CheckFrontViewCharacters(const GameManager& gm, engine::CheckContext& ctx) {
  const size_t count = gm.frontViewCharacters.size();
  // The list may be left empty: SwitchToFrontFoot tests the index against its size before it shows
  // a front view. A list that has entries must be complete.
  if (count == 0) return;
  if (count != static_cast<size_t>(keys::kCharacterCount))
    ctx.Error(Str("frontViewCharacters holds ", count, Entries(static_cast<int>(count)),
                  "; one is needed for each of the ", keys::kCharacterCount, " patients"));
  for (size_t i = 0; i < count; ++i)
    if (!gm.frontViewCharacters[i])
      ctx.Error(Str("front-view character ", i, ": missing (no object)"));
}

void CheckCharacters(const GameManager& gm, engine::CheckContext& ctx) {
  const int count = static_cast<int>(gm.characters.size());
  for (int i = count; i < keys::kCharacterCount; ++i)
    ctx.Error(Str("character ", i, ": missing (characters holds ", count, Entries(count),
                  "; one body is needed for each of the ", keys::kCharacterCount, " patients)"));
  const GameObject* group = nullptr;
  for (int i = 0; i < count; ++i) {
    const GameObject* body = gm.characters[static_cast<size_t>(i)].Get();
    if (!body) {
      ctx.Error(Str("character ", i, ": missing (no body object)"));
      // A gap does not end the check; the first body that exists supplies the group the later ones
      // are compared with.
      continue;
    }
    // The sequencer hides the active body by hiding the parent of the first one.
    if (!group) {
      group = body->parent();
      if (!group)
        ctx.Error(Str("character ", i, " '", body->name(), "' has no character group (no parent)"));
      // Without a group there is nothing to compare the other bodies with, so the check ends after
      // one message.
      if (!group) return;
    } else if (body->parent() != group) {
      ctx.Error(Str("character ", i, " '", body->name(), "' is not in the character group '",
                    group->name(), "'"));
    }
  }
}

}  // namespace

// The time has to be at least 1. It becomes the starting value of the clock, and with 0 the first
// frame that counts would already take it below zero and open the time-out panel.
void GameManager::Level::Describe(engine::TypeInfo<Level>& t) {
  t.Field("objectivesBackFoot", &Level::objectivesBackFoot)
      .Field("willSwitchFootSide", &Level::willSwitchFootSide)
      .Field("levelCompletionTime", &Level::levelCompletionTime, engine::AtLeast(1))
      .Field("disableDefaultFeed", &Level::disableDefaultFeed)
      .Field("hideBanner", &Level::hideBanner)
      .Field("objectivesFrontFoot", &Level::objectivesFrontFoot);
}

void GameManager::Describe(engine::TypeInfo<GameManager>& t) {
  t.Field("FrontFoot", &GameManager::FrontFoot)
      .Field("BackFoot", &GameManager::BackFoot)
      .Field("currentTasksListFrontFoot", &GameManager::currentTasksListFrontFoot)
      .Field("currentTasksListBackFoot", &GameManager::currentTasksListBackFoot)
      .Field("levelIndex", &GameManager::levelIndex)
      .Field("characters", &GameManager::characters)
      .Field("taskIndex", &GameManager::taskIndex)
      .Field("switchedToFrontFoot", &GameManager::switchedToFrontFoot)
      .Field("levels", &GameManager::levels)
      .Field("levelCompletePanel", &GameManager::levelCompletePanel)
      .Field("levelFailPanel", &GameManager::levelFailPanel)
      .Field("pausePanel", &GameManager::pausePanel)
      .Field("loading", &GameManager::loading)
      .Field("timeoutPanel", &GameManager::timeoutPanel)
      .Field("outOfCashPanel", &GameManager::outOfCashPanel)
      .Field("progressPanel", &GameManager::progressPanel)
      .Field("fireworks", &GameManager::fireworks)
      .Field("levelCompleted", &GameManager::levelCompleted)
      .Field("currentTime", &GameManager::currentTime)
      .Field("timeCounterText", &GameManager::timeCounterText)
      .Field("progressBarImage", &GameManager::progressBarImage)
      .Field("runningTime", &GameManager::runningTime)
      .Field("frontViewCharacters", &GameManager::frontViewCharacters)
      .Field("clockPanel", &GameManager::clockPanel)
      .Method("InitializeGame", &GameManager::InitializeGame)
      .Method("GetLevel", &GameManager::GetLevel)
      .Method("GetTask", &GameManager::GetTask)
      .Method("TaskCompeleted", &GameManager::TaskCompeleted)
      .Method("SwitchToFrontFoot", &GameManager::SwitchToFrontFoot)
      .Method("AddTime", &GameManager::AddTime)
      .Method("AddTimeByCoins", &GameManager::AddTimeByCoins)
      .Method("AddTimeByAd", &GameManager::AddTimeByAd)
      .Method("AddCoins", &GameManager::AddCoins)
      .Method("AddCoinsByAd", &GameManager::AddCoinsByAd)
      .Method("LevelFailed", &GameManager::LevelFailed)
      .Method("LevelCompleted", &GameManager::LevelCompleted)
      .Method("Pause", &GameManager::Pause)
      .Method("Resume", &GameManager::Resume)
      .Method("GotoMenu", &GameManager::GotoMenu)
      .Method("Restart", &GameManager::Restart)
      .Method("NextLevel", &GameManager::NextLevel)
      .Method("MoreGames", &GameManager::MoreGames)
      .Check([](const GameManager& gm, engine::CheckContext& ctx) {
        CheckLevels(gm, ctx);
        CheckCharacters(gm, ctx);
        CheckFrontViewCharacters(gm, ctx);
      });
}

// ---- creation and start ------------------------------------------------------------------------

void GameManager::Awake() {
  // Only the first GameManager claims these two pointers. A second one that wakes while they are
  // set leaves them alone, so rewards keep going to the first.
  if (!instance) {
    instance = this;
    RewardReceiver::current = this;  // the rewarded ads pay into the live level
  }
  // Sounds and Ads can come back null, so each use in this class tests the pointer and the level
  // plays on without them.
  if (SoundManager* sounds = Sounds()) sounds->SetMusicVolume(kMusicVolume);
  if (AdsInappManager* ads = Ads()) ads->ShowBanner();
}

void GameManager::Start() {
  // The setting is read once, so a change during play takes effect when the scene is next loaded.
  relaxed_ = world().store().GetInt(keys::kRelaxedMode) != 0;
  if (relaxed_) SetActive(clockPanel, false);
  // InitializeGame has to come first, since GetLevel works from the levelIndex it reads.
  InitializeGame();
  GetLevel();
  // The body is switched on even in a level that hides the character group. It stays invisible
  // there, because an active object below an inactive parent does not show.
  const int character = world().store().GetInt(keys::kSelectedCharacter);
  if (character >= 0 && character < static_cast<int>(characters.size()))
    SetActive(characters[static_cast<size_t>(character)], true);
  else
    engine::Log::Error(Str("GameManager: no body for character ", character));
  LogLevelEvent("LevelStarted");
}

// ---- task sequencer ----------------------------------------------------------------------------

void GameManager::InitializeGame() {
  // The stored number is taken as it is. CurrentLevel tests its range at each use, so a bad value
  // leads to a logged error and not to a read outside the list.
  levelIndex = world().store().GetInt(keys::kSelectedLevel);
  taskIndex = 0;
}

const GameManager::Level* GameManager::CurrentLevel() const {
  // Null stands for a level that does not exist, and the callers have to expect it. The pointer
  // leads into the levels vector and holds only while that is not resized.
  if (levelIndex < 0 || levelIndex >= static_cast<int>(levels.size())) return nullptr;
  return &levels[static_cast<size_t>(levelIndex)];
}

int GameManager::LastLevel() const {
  // Five levels give 4. An empty list gives 0 instead of -1, so the values that UnlockNextLevel
  // and NextLevel store never become negative through it.
  return std::max(0, static_cast<int>(levels.size()) - 1);
}

GameObject* GameManager::CharacterGroup() const {
  // All bodies share one parent, which CheckCharacters makes sure of, so hiding that one object
  // hides whichever body is active.
  GameObject* first = characters.empty() ? nullptr : characters.front().Get();
  return first ? first->parent() : nullptr;
}

void GameManager::GetLevel() {
  const Level* level = CurrentLevel();
  if (!level) {
    engine::Log::Error(Str("GameManager: no level ", levelIndex, " in levels"));
    return;
  }
  currentTime = static_cast<float>(level->levelCompletionTime);
  // A missing template is passed over and the tasks after it move up: if entry 1 of three is
  // missing, entry 2 becomes task 1. CheckTaskList reports such gaps in the content.
  for (const Ref<GameObject>& tmpl : level->objectivesBackFoot)
    if (const GameObject* t = tmpl.Get())
      currentTasksListBackFoot.emplace_back(world().Instantiate(*t));
  // GetTask returns at once for such a level, so no tool is switched on for its tasks from here,
  // and the usual feet and bodies are out of sight.
  if (level->disableDefaultFeed) {
    if (GameObject* front = FrontFoot.Get(); front && front->parent())
      front->parent()->SetActive(false);
    if (GameObject* group = CharacterGroup()) group->SetActive(false);
  }
  // Awake has already asked for the banner. This runs later, from Start, and takes it away again
  // for this level.
  if (level->hideBanner)
    if (AdsInappManager* ads = Ads()) ads->HideBanner();
  if (level->willSwitchFootSide) {
    for (const Ref<GameObject>& tmpl : level->objectivesFrontFoot) {
      const GameObject* t = tmpl.Get();
      if (!t) continue;
      GameObject* task = world().Instantiate(*t);
      // Front-foot tasks are created together with the others but stay off until SwitchToFrontFoot
      // turns them all on at once.
      task->SetActive(false);
      // The parts are preset while the task is off. When the whole list comes on later, every foot
      // part shows but no tool does, and GetTask then switches on the tool of the current task
      // alone.
      if (TaskScript* script = task->GetComponent<TaskScript>()) {
        SetActive(script->footData, true);
        SetActive(script->toolData, false);
      }
      currentTasksListFrontFoot.emplace_back(task);
    }
  }
  // Both lists have to be filled by now, because without back-foot tasks this call moves to the
  // front foot immediately.
  GetTask();
}

void GameManager::GetTask() {
  const Level* level = CurrentLevel();
  if (!level || level->disableDefaultFeed) return;
  std::vector<Ref<GameObject>>* list = &currentTasksListFrontFoot;
  if (!switchedToFrontFoot) {
    // SwitchToFrontFoot calls back into this method, but with switchedToFrontFoot set, so this
    // branch is not taken a second time.
    if (currentTasksListBackFoot.empty()) {
      SwitchToFrontFoot();
      return;
    }
    list = &currentTasksListBackFoot;
  }
  // An index outside the list is logged and nothing changes. This is also where a switch to an
  // empty front-foot list ends up.
  if (taskIndex < 0 || taskIndex >= static_cast<int>(list->size())) {
    engine::Log::Error(Str("GameManager: level ", levelIndex, " has no task ", taskIndex,
                           " on the ", switchedToFrontFoot ? "front" : "back", " foot"));
    return;
  }
  // The lists hold Refs to objects that may be destroyed at any time, so both the task and its
  // script are tested before use.
  GameObject* task = (*list)[static_cast<size_t>(taskIndex)].Get();
  TaskScript* script = task ? task->GetComponent<TaskScript>() : nullptr;
  if (!script) {
    engine::Log::Error(Str("GameManager: task ", taskIndex, " of level ", levelIndex,
                           " is gone or has no TaskScript"));
    return;
  }
  SetActive(script->toolData, true);
}

void GameManager::TaskCompeleted(GameObject* go) {
  engine::Log::Info("Task Completed");
  // The finished object is destroyed, but its entry stays in the list. The size and the positions
  // of the other tasks stay the same, which the index arithmetic below relies on.
  if (go) world().Destroy(go);
  const auto& list = switchedToFrontFoot ? currentTasksListFrontFoot : currentTasksListBackFoot;
  // With three tasks, index 2 is the last, as 2 >= 3 - 1. The size is made signed before 1 is
  // taken off, so an empty list gives -1 and ends this foot at once; unsigned arithmetic would
  // wrap to a huge number.
  if (taskIndex >= static_cast<int>(list.size()) - 1) {
    const Level* level = CurrentLevel();
    // Only the last back-foot task can lead to the switch. Once on the front foot, the end of the
    // list completes the level.
    if (!switchedToFrontFoot && level && level->willSwitchFootSide)
      SwitchToFrontFoot();
    else
      LevelCompleted();
    return;
  }
  ++taskIndex;
  GetTask();
}

void GameManager::SwitchToFrontFoot() {
  SetActive(BackFoot, false);
  SetActive(FrontFoot, true);
  // The task that led here may have been marked for destruction a moment ago and still be
  // reachable, so it is passed over. The others are only hidden.
  for (const Ref<GameObject>& task : currentTasksListBackFoot)
    if (GameObject* go = task.Get(); go && !go->markedForDestroy()) go->SetActive(false);
  for (const Ref<GameObject>& task : currentTasksListFrontFoot) SetActive(task, true);
  // Index and flag are set before GetTask runs. With the flag still false and no back-foot tasks,
  // GetTask would call this method again, without end.
  taskIndex = 0;
  switchedToFrontFoot = true;
  // The bodies seen from behind go as a group, and the front view of the same character takes
  // their place if the scene has one.
  if (GameObject* group = CharacterGroup()) group->SetActive(false);
  const Level* level = CurrentLevel();
  const int character = world().store().GetInt(keys::kSelectedCharacter);
  if (level && !level->disableDefaultFeed && character >= 0 &&
      character < static_cast<int>(frontViewCharacters.size()))
    SetActive(frontViewCharacters[static_cast<size_t>(character)], true);
  GetTask();
}

// ---- clock and coins ---------------------------------------------------------------------------

void GameManager::Update() {
  if (levelCompleted) return;
  if (currentTime >= 0) {
    // A full-screen ad (or the panel before it) covers the level: the player can do nothing.
    const AdsInappManager* ads = Ads();
    // Without an advertising manager nothing can cover the screen, so runningTime alone decides.
    if (runningTime && !(ads && ads->CoversScreen())) currentTime -= world().time().deltaTime;
    if (relaxed_ && currentTime < 0) currentTime = 0;  // the hidden clock never runs out
    // The cast drops the fraction: 59.9 shows as 59, and a value just below zero still shows as 0
    // before the next frame reports the time-out.
    if (engine::Text* label = timeCounterText.Get())
      label->text = Str(static_cast<int64_t>(currentTime));
    // ShowTimeLow is called only when the state changes, so the alert sounds once each time the
    // clock runs low, not in every frame. An AddTime that lifts the clock above the limit brings
    // the old colour back.
    if (const bool low = !relaxed_ && currentTime <= kLowTimeSeconds; low != timeLow_)
      ShowTimeLow(low);
  } else {
    Timeout();
  }
}

void GameManager::ShowTimeLow(bool low) {
  // The state is noted before the label is looked up. Otherwise a scene without a label would call
  // this method again in every frame.
  timeLow_ = low;
  engine::Text* label = timeCounterText.Get();
  if (!label) return;
  if (low) {
    // The normal colour is saved on the way into the low state. This needs calls to alternate: a
    // second call with true would save the dark red as the normal colour.
    clockColor_ = label->color;
    label->color = kTimeLowColor;
    if (GameSoundsManager* sounds = GameSoundsManager::Play.Get()) sounds->AlertSound();
  } else {
    label->color = clockColor_;
  }
}

void GameManager::Timeout() {
  // Update calls this in each frame while the time is below zero, so it has to be harmless to
  // repeat.
  SetActive(timeoutPanel, true);
}

void GameManager::AddTime(int seconds) {
  // The clock is set to the given seconds, not raised by them: with 12 left, a call with 30 gives
  // 30, not 42. The new value is also what keeps the panel closed, since Update opens it again
  // while the time is below zero.
  currentTime = static_cast<float>(seconds);
  SetActive(timeoutPanel, false);
}

void GameManager::AddTimeByCoins() {
  // DeductMoney takes the whole price or nothing, so a refused purchase leaves the coins as they
  // were.
  if (DeductMoney(kExtraTimePrice))
    AddTime(kExtraTimeSeconds);
  else
    SetActive(outOfCashPanel, true);
}

void GameManager::AddTimeByAd() {
  // The kind of reward is stored before the ad is requested, so it is in place whenever the reward
  // comes to be paid.
  world().store().SetString(keys::kRewardType, keys::kRewardTime);
  if (AdsInappManager* ads = Ads())
    ads->FetchAndCheckRewardedAd("");
  else
    engine::Log::Warning("GameManager: no advertising manager for a time reward");
}

void GameManager::AddCoinsByAd() {
  world().store().SetString(keys::kRewardType, keys::kRewardCoins);
  if (AdsInappManager* ads = Ads())
    ads->FetchAndCheckRewardedAd(keys::kRewardCoins);
  else
    engine::Log::Warning("GameManager: no advertising manager for a coin reward");
}

bool GameManager::DeductMoney(int amount) {
  engine::SettingsStore& store = world().store();
  const int32_t coins = store.GetInt(keys::kTotalCoins);
  // A balance equal to the price is enough: 100 coins less 100 leaves 0 and returns true.
  if (coins < amount) return false;
  store.SetInt(keys::kTotalCoins, Clamp32(int64_t{coins} - amount));
  return true;
}

void GameManager::AddCoins(int v) {
  engine::SettingsStore& store = world().store();
  store.SetInt(keys::kTotalCoins, Clamp32(int64_t{store.GetInt(keys::kTotalCoins)} + v));
}

// ---- outcomes ----------------------------------------------------------------------------------

void GameManager::LevelFailed() {
  SetActive(levelFailPanel, true);
  SetActive(timeoutPanel, false);
  SetActive(outOfCashPanel, false);
  if (SoundManager* sounds = Sounds()) sounds->LevelFailed();
  StartSequence(InterstitialSequence());
  // A failure is recorded at once, while a completed level is recorded only at the end of
  // CompleteSequence.
  LogLevelEvent("LevelFailed");
}

void GameManager::LevelCompleted() {
  const Level* level = CurrentLevel();
  // The stars are worked out now and kept in a member, because the clock goes on during the delay
  // in CompleteSequence and a later reading could give fewer.
  starsEarned = StarsFor(currentTime, level ? level->levelCompletionTime : 0);
  PlayFireworks();
  StartSequence(CompleteSequence());
}

void GameManager::PlayFireworks() {
  SetActive(fireworks, true);
  if (SoundManager* sounds = Sounds()) sounds->LevelComplete();
}

engine::Sequence GameManager::CompleteSequence() {
  co_await engine::Wait(kCompleteDelay);  // the clock keeps running meanwhile
  StartSequence(InterstitialSequence());
  // The progress is written only after the delay. If the scene is left before that, the level
  // counts neither as completed nor as paid.
  UnlockNextLevel();
  AddCoins(kLevelCompleteCoins);
  RecordStars(world().store(), levelIndex, starsEarned);
  SetActive(levelCompletePanel, true);
  // Up to this line Update still counts down and PauseIfPlaying can still pause; from here on both
  // leave the finished level alone.
  levelCompleted = true;
  LogLevelEvent("LevelCompleted");
}

engine::Sequence GameManager::InterstitialSequence() {
  co_await engine::Wait(0);  // a later frame, never at once
  if (AdsInappManager* ads = Ads()) ads->ShowInterstitial();
  co_await engine::Wait(kInterstitialRest);
}

void GameManager::UnlockNextLevel() {
  engine::SettingsStore& store = world().store();
  const int32_t unlocked = store.GetInt(keys::kUnlockedLevels);
  // Only the newest level unlocks another. With level 2 unlocked, completing level 2 stores 3,
  // while playing level 1 again changes nothing.
  if (store.GetInt(keys::kSelectedLevel) == unlocked)
    store.SetInt(keys::kUnlockedLevels, Clamp32(int64_t{unlocked} + 1));
  // Completing the last of five levels raises the number from 4 to 5, and this brings it back to
  // 4. It also corrects a stored number that was already too high.
  if (store.GetInt(keys::kUnlockedLevels) > LastLevel()) {
    store.SetInt(keys::kUnlockedLevels, LastLevel());
    store.Save();
  }
}

void GameManager::LogLevelEvent(const char* parameterName) {
  // The number is the stored index, which counts from 0, so the first level is recorded as
  // "Level0".
  const std::string value = Str("Level", world().store().GetInt(keys::kSelectedLevel));
  services::AnalyticsService* analytics = world().GetService<services::AnalyticsService>();
  if (!analytics) {
    engine::Log::Warning(Str("GameManager: no analytics service; ", kAnalyticsEvent, " ",
                             parameterName, " ", value, " not recorded"));
    return;
  }
  analytics->LogEvent(kAnalyticsEvent, parameterName, value);
}

// ---- pause and leaving -------------------------------------------------------------------------

void GameManager::Pause() {
  ButtonTap();
  SetActive(pausePanel, true);
  StartSequence(InterstitialSequence());
  // The cleared flag also tells PauseIfPlaying that the level is paused already.
  runningTime = false;  // only the countdown stops; the time scale stays
}

void GameManager::PauseIfPlaying() {
  // A panel counts as up only if its parents are active too. An empty Ref counts as not up, so a
  // scene may do without some of these panels.
  auto up = [](const engine::Ref<engine::GameObject>& panel) {
    const engine::GameObject* go = panel.Get();
    return go && go->activeInHierarchy();
  };
  // Another open panel already holds the player, so a pause on top of it would add a second panel,
  // a tap sound and another interstitial.
  if (levelCompleted || !runningTime || up(pausePanel) || up(levelFailPanel) || up(timeoutPanel) ||
      up(levelCompletePanel) || up(loading))
    return;
  Pause();
}

void GameManager::Resume() {
  ButtonTap();
  // This undoes what Pause did to the clock. The time that was left is kept, so the countdown goes
  // on from the same value.
  runningTime = true;
  world().time().timeScale = 1;
  SetActive(pausePanel, false);
}

void GameManager::GotoMenu() {
  ButtonTap();
  world().time().timeScale = 1;
  // The menu is found by its place: it has to come directly before the gameplay scene in the build
  // order. From index 2 this loads scene 1.
  StartSequence(LoadSceneWithAd(world().scenes().activeSceneBuildIndex() - 1));
}

engine::Sequence GameManager::LoadSceneWithAd(int index) {
  world().time().timeScale = 1;
  // The loading panel covers the wait before the change of scene. Despite the method's name, no ad
  // is requested here.
  SetActive(loading, true);
  co_await engine::Wait(kMenuDelay);
  world().scenes().LoadScene(index);
}

void GameManager::Restart() {
  ButtonTap();
  world().time().timeScale = 1;
  SetActive(loading, true);
  // The stored level is not touched, so the reloaded scene reads the same number and begins that
  // level afresh.
  world().scenes().LoadScene(world().scenes().activeSceneBuildIndex());
}

void GameManager::NextLevel() {
  ButtonTap();
  world().time().timeScale = 1;
  engine::SettingsStore& store = world().store();
  // Only the store is changed. The running level keeps its levelIndex, and InitializeGame picks up
  // the new number after the reload below.
  store.SetInt(keys::kSelectedLevel, Clamp32(int64_t{store.GetInt(keys::kSelectedLevel)} + 1));
  // After the last level the game goes back to the first: of five levels, 4 becomes 5, which is
  // above 4, and 0 is stored.
  if (store.GetInt(keys::kSelectedLevel) > LastLevel()) {
    store.SetInt(keys::kSelectedLevel, 0);
    store.Save();
  }
  world().scenes().LoadScene(world().scenes().activeSceneBuildIndex());
}

void GameManager::MoreGames() {
  ButtonTap();
  if (AdsInappManager* ads = Ads())
    ads->MoreGames();
  else
    engine::Log::Warning("GameManager: no advertising manager for the publisher's page");
}

}  // namespace heelwell::game
