/*
 * Keeps the list of scenes and swaps the running scene for another in two steps: LoadScene only
 * notes the index, and ProcessPendingLoad does the work later. The swap loads the new file before
 * it unloads the old objects.
 */
#include "engine/content/scene_manager.hpp"

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"

namespace heelwell::engine {

const std::vector<std::string>& SceneManager::Scenes() {
  if (!scenesRead_) {
    std::vector<ContentError> errors;
    scenes_ = world_.content().BuildScenes(&errors);
    for (const auto& e : errors) Log::Error(e.ToString());
    // Set even after a failed read: the list is then empty, and every later LoadScene is refused.
    scenesRead_ = true;
  }
  return scenes_;
}

int SceneManager::sceneCount() {
  return static_cast<int>(Scenes().size());
}

void SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    Log::Error(Str("LoadScene: no scene with build index ", buildIndex));
    return;
  }
  // A second request before the load replaces the first.
  pending_ = buildIndex;
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
  world_.MarkSurvivesSceneLoad(object);
}

void SceneManager::ProcessPendingLoad() {
  if (!pending_) return;
  const int index = *pending_;
  // Cleared before the load, so a scene the failure handler asks for stays pending for the next
  // call.
  pending_.reset();
  std::vector<ContentError> errors;
  const std::vector<GameObject*>* roots = world_.content().Load(Scenes()[index], &errors);
  if (!roots) {
    for (const auto& e : errors) Log::Error(e.ToString());
    Log::Error(Str("scene ", index, " could not be loaded; the current scene stays"));
    if (onLoadFailed_) onLoadFailed_(index);
    return;
  }
  world_.UnloadSceneObjects();
  active_ = index;
  world_.InstantiateAll(*roots, nullptr);
  ++loadsCompleted_;
}

}  // namespace heelwell::engine
