#pragma once
// Scenes by build index. A load requested in one frame is carried out at the start of the next:
// every object that does not survive scene loads is destroyed, then the scene's objects are made.
// A scene file that cannot be loaded leaves the current scene as it is (its errors are logged)
// and is reported to the load-failure handler, which may ask for another scene.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace heelwell::engine {

class GameObject;
class World;

class SceneManager {
 public:
  explicit SceneManager(World& world) : world_(world) {}

  void LoadScene(int buildIndex);
  int activeSceneBuildIndex() const { return active_; }
  int sceneCount();
  bool loadPending() const { return pending_.has_value(); }
  void DontDestroyOnLoad(GameObject& object);
  // Called with the build index of a scene that could not be loaded; replaces the handler before.
  void SetLoadFailedHandler(std::function<void(int buildIndex)> handler) {
    onLoadFailed_ = std::move(handler);
  }
  // Counts finished scene loads (the soak run reads the object count after each).
  int loadsCompleted() const { return loadsCompleted_; }

  // Called by the world in step 2 of a frame.
  void ProcessPendingLoad();

 private:
  World& world_;
  std::optional<int> pending_;
  int active_ = -1;
  int loadsCompleted_ = 0;
  std::vector<std::string> scenes_;
  bool scenesRead_ = false;
  std::function<void(int)> onLoadFailed_;
  const std::vector<std::string>& Scenes();
};

}  // namespace heelwell::engine
