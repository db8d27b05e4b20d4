/*
 * Runs a small gameplay scene for tests and reads its state back as text. The constructor gives
 * the world its recording analytics; the lasting managers, if wanted, are installed next, and
 * StartLevel then loads the scene. From there the helpers reach the controller through
 * GameManager::instance, report finished tasks to it and step a frame so that the world acts on
 * the report. A helper that finds its precondition unmet throws, which GoogleTest turns into a
 * failure of the running test.
 */
#include "support/gameplay_fixture.hpp"

#include <gtest/gtest.h>

#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "game/levelplay/task_script.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::testing {

using engine::GameObject;
using game::GameManager;

namespace {
const engine::Registrar<TaskReporter> kRegisterReporter("TaskReporter");

// Null counts as not shown, and an inactive parent hides its children here, whereas activeSelf in
// Snapshot looks at the object's own switch alone.
bool Shown(const GameObject* go) {
  return go && go->activeInHierarchy();
}
}  // namespace

void TaskReporter::Describe(engine::TypeInfo<TaskReporter>& t) {
  t.Field("reportObject", &TaskReporter::reportObject).Method("Report", &TaskReporter::Report);
}

void TaskReporter::Report() {
  if (GameManager* gm = GameManager::instance.Get()) gm->TaskCompeleted(reportObject.Get());
}

GameplayWorld::GameplayWorld() : TestWorld(std::string(HEELWELL_TEST_FIXTURE_DIR) + "/gameplay") {
  world_->SetService<services::AnalyticsService>(&analytics_);
}

// The world goes first: the advertising manager lets go of its ads while the service exists.
GameplayWorld::~GameplayWorld() {
  // world_ belongs to the base class, so it would otherwise be destroyed after analytics_ and
  // ads_, which it was given by address.
  world_.reset();
}

game::AdsInappManager& GameplayWorld::InstallAds() {
  world_->SetService<services::AdService>(&ads_);
  GameObject* go = world_->CreateGameObject("AdsManager");
  auto* manager = go->AddComponent<game::AdsInappManager>();
  adLoadingPanel_ = world_->CreateGameObject("LoadingAdPanel", go);
  adLoadingPanel_->SetActive(false);
  GameObject* noAd = world_->CreateGameObject("NoAdAvailablePanel", go);
  noAd->SetActive(false);
  manager->loadingAdPanel = adLoadingPanel_;
  manager->noAdAvailablePanel = noAd;
  manager->admobBannerID = "unit/banner";
  manager->admobInterstitialID1 = "unit/interstitial";
  manager->admobRewardedID = "unit/rewarded";
  manager->admobAppOpenAdID = "unit/app-open";
  // The panels and unit ids are set before this first frame, in which the manager starts; its
  // initialization can then be answered, and the second Step lets it take the answer in.
  Step();
  ads_.CompleteInitialization(
      {{"HouseAds", services::AdapterStatus{services::AdapterState::Ready, "house", 0}}});
  Step();
  return *manager;
}

void GameplayWorld::ReadyInterstitial() {
  if (!ads_.SucceedInterstitialLoad()) throw std::runtime_error("no interstitial load to answer");
  Step();
}

game::SoundManager& GameplayWorld::InstallSounds() {
  auto* manager = world_->CreateGameObject("SoundManager")->AddComponent<game::SoundManager>();
  Step();  // registers itself when it starts
  return *manager;
}

void GameplayWorld::StartLevel(int level, int character) {
  store_.SetInt(game::keys::kSelectedLevel, level);
  store_.SetInt(game::keys::kSelectedCharacter, character);
  world_->scenes().LoadScene(kGameplayScene);
  Step();
}

GameManager& GameplayWorld::manager() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) throw std::runtime_error("no level controller is running");
  return *gm;
}

GameObject& GameplayWorld::Object(std::string_view name) {
  GameObject* go = world_->FindByName(name);
  if (!go) throw std::runtime_error("no object named " + std::string(name));
  return *go;
}

GameObject* GameplayWorld::CurrentTask() {
  GameManager& gm = manager();
  const auto& list =
      gm.switchedToFrontFoot ? gm.currentTasksListFrontFoot : gm.currentTasksListBackFoot;
  // A position past the end, such as 3 in a list of three, gives null just as a destroyed task
  // does.
  if (gm.taskIndex < 0 || gm.taskIndex >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(gm.taskIndex)].Get();
}

void GameplayWorld::Report(GameObject* go) {
  manager().TaskCompeleted(go);
  Step();
}

void GameplayWorld::FinishLevel() {
  // Looks the task up afresh each round, as a report moves the controller on. The bound of 32
  // rounds turns a level that never completes into the exception below instead of an endless loop.
  for (int guard = 0; guard < 32 && !Shown(manager().fireworks.Get()); ++guard) {
    GameObject* task = CurrentTask();
    if (!task) throw std::runtime_error("the level waits for a task that is gone");
    task->GetComponent<TaskReporter>()->Report();
    Step();
  }
  if (!Shown(manager().fireworks.Get())) throw std::runtime_error("the level did not complete");
}

std::string GameplayWorld::Snapshot() {
  GameManager& gm = manager();
  std::string out;
  auto add = [&out](const std::string& token) { out += (out.empty() ? "" : " ") + token; };
  if (Shown(gm.BackFoot.Get())) add("back");
  if (Shown(gm.FrontFoot.Get())) add("front");
  for (size_t i = 0; i < gm.characters.size(); ++i)
    if (Shown(gm.characters[i].Get())) add("body" + std::to_string(i));
  auto tasks = [&](const std::vector<engine::Ref<GameObject>>& list, char foot) {
    for (size_t i = 0; i < list.size(); ++i) {
      std::string token = foot + std::to_string(i) + ":";
      const GameObject* task = list[i].Get();
      if (!task) {
        add(token + "x");
        continue;
      }
      // The marks add up: the second back-foot task, itself hidden but with its artwork still
      // active, reads b1:-f, while a destroyed one stops at b1:x.
      if (!task->activeSelf()) token += "-";
      if (const auto* script = task->GetComponent<game::TaskScript>()) {
        if (script->footData && script->footData->activeSelf()) token += "f";
        if (script->toolData && script->toolData->activeSelf()) token += "t";
      }
      add(token);
    }
  };
  tasks(gm.currentTasksListBackFoot, 'b');
  tasks(gm.currentTasksListFrontFoot, 'f');
  if (Shown(gm.fireworks.Get())) add("fireworks");
  return out;
}

std::vector<std::string> GameplayWorld::LevelEvents() const {
  std::vector<std::string> out;
  for (const auto& e : analytics_.Events())
    if (e.name == "LevelProgression") out.push_back(e.parameterName + "=" + e.value);
  return out;
}

}  // namespace heelwell::testing
