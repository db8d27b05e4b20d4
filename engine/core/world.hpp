#pragma once
// The world: owns every GameObject and runs the frame.
//
// One frame (Step), each step over objects in creation order:
//   1. the frame clock moves; callbacks that services posted to the main-thread queue
//   2. a scene load requested in an earlier frame
//   3. Start for components that have not started
//   4. pointer routing (systems)
//   5. physics: trigger contacts (systems)
//   6. Update
//   7. due invocations and timed sequences
//   8. LateUpdate
//   9. destruction of what was marked
//  10. commit of the settings store, end-of-frame systems (the render list)
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/assets.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/main_thread_queue.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world_system.hpp"
#include "engine/util/log.hpp"
#include "engine/util/random.hpp"

namespace heelwell::engine {

class SceneManager;
class ContentLibrary;
class SettingsStore;
class World;

// A world's scene manager and content library. They live in engine/content, which builds on this
// folder; that folder installs how they are made (once, from a static object of its own, as
// components register themselves), so that core knows them by name only.
class WorldContent {
 public:
  using Maker = std::unique_ptr<WorldContent> (*)(World& world);
  // Every world made after this has its scenes and content made by `make`.
  static void Install(Maker make);
  virtual ~WorldContent() = default;
  virtual SceneManager& scenes() = 0;
  virtual ContentLibrary& content() = 0;
  // Step 2 of a frame: the scene load requested in an earlier frame.
  virtual void ProcessPendingLoad() = 0;
};

// The pointer as the backend (or a test) saw it this frame and the one before.
struct PointerInput {
  Vec2 screenPosition{};  // window pixels, origin top-left
  bool down = false;
  bool wasDown = false;
  bool WentDown() const { return down && !wasDown; }
  bool WentUp() const { return !down && wasDown; }
};

struct WorldOptions {
  std::filesystem::path contentRoot;
  SettingsStore* store = nullptr;  // required; owned by the caller
  uint64_t seed = Random::kDefaultSeed;
  int screenWidth = 540;
  int screenHeight = 960;
};

class World {
 public:
  explicit World(WorldOptions options);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- objects
  GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr);
  // Deep copy of a tree (authored fields copied, references inside the tree remapped); the copy
  // keeps the original's active state. Awake/OnEnable of an active copy run before it returns.
  GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
  // Copies several trees as one (references across them are remapped too).
  std::vector<GameObject*> InstantiateAll(std::span<GameObject* const> originals,
                                          GameObject* parent, bool asTemplates = false);
  // Deferred to the end of the frame; children go with their parent.
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // A template object: never active, never run; used for loaded templates and scenes.
  GameObject* CreateTemplateObject(std::string name, GameObject* parent = nullptr);
  void DestroyNow(GameObject* object);
  void DestroyTreesNow(std::span<GameObject* const> roots);

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  GameObject* FindByName(std::string_view name) const;  // first live object with this name
  // Live objects that belong to the running game (templates excluded).
  size_t ObjectCount() const;
  std::vector<GameObject*> RootObjects() const;
  // Every object, templates included, in creation order.
  template <class F>
  void ForEachObject(F&& f) const {
    for (const auto& go : objects_) f(*go);
  }

  // ---- frame
  void Step(float unscaledDt);
  float fixedStep = 1.0f / 60.0f;
  void StepFixed() { Step(fixedStep); }
  // Calmer looks for players who ask for less motion: looping tweens rest at their start, other
  // tweens run four times as fast, a shine sweeps once, particles burst as a still picture.
  bool reducedMotion = false;
  // Larger text: labels with a box are drawn this many times their size where they fit it (never
  // smaller than their own size).
  float textScale = 1;
  // Called at the start of every step with the unscaled clock already moved, before the posted
  // callbacks run: services that count their delays on the game's clock deliver what fell due,
  // so that it reaches the game in this frame.
  void SetFrameClock(std::function<void(double unscaledTime)> onStep) {
    frameClock_ = std::move(onStep);
  }

  // Runs a game callback; an exception is logged with the component type and object name.
  template <class F>
  void Guard(const Component* c, const char* what, F&& f);
  void ReportException(const Component* c, const char* what, const char* message);

  // ---- services of the world
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Scheduler& scheduler() { return scheduler_; }
  MainThreadQueue& mainThread() { return mainThread_; }
  Random& random() { return random_; }
  SettingsStore& store() { return *store_; }
  AssetLibrary& assets() { return assets_; }
  SceneManager& scenes() { return *scenes_; }
  ContentLibrary& content() { return *content_; }
  PointerInput& pointer() { return pointer_; }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void SetScreenSize(int w, int h) {
    screenWidth_ = w;
    screenHeight_ = h;
  }
  const std::filesystem::path& contentRoot() const { return contentRoot_; }
  // Where the world's objects and components are made.
  ObjectPool& objectPool() { return pool_; }

  // Engine systems by type (physics, pointer routing, rendering); the world owns them.
  template <class S>
  S* AddSystem(std::unique_ptr<S> system);
  template <class S>
  S* GetSystem() const;

  // Outside services by interface type; not owned (the app or the test owns them).
  template <class I>
  void SetService(I* service) {
    services_[typeid(I)] = service;
  }
  template <class I>
  I* GetService() const {
    auto it = services_.find(typeid(I));
    return it == services_.end() ? nullptr : static_cast<I*>(it->second);
  }

  // ---- objects that moved
  // Objects whose local pose or parent changed since the moved objects were last taken, each
  // once, in the order they first moved (their descendants moved with them).
  void TakeMovedObjects(std::vector<Ref<GameObject>>& out);

  // ---- used by GameObject and the content loader
  void NoteMoved(GameObject& go) { moved_.emplace_back(&go); }
  void OnComponentAttached(Component& c);
  void OnEnabledChanged(Component& c);
  void OnActiveSelfChanged(GameObject& go);
  void MarkSurvivesSceneLoad(GameObject& go);
  // Destroys every live object that does not survive scene loads, at once.
  void UnloadSceneObjects();
  // Activation pass for a freshly attached or instantiated subtree.
  void Activate(GameObject& root);

 private:
  void SetHierarchyActive(GameObject& go, bool parentActive, std::vector<GameObject*>& changed);
  void DeliverActivation(GameObject& go);
  void DeliverDeactivation(GameObject& go);
  void EnableCallbacks(Component& c);
  void DisableCallbacks(Component& c);
  void RunStarts();
  void RunUpdates(bool late);
  void FlushDestroyed();
  void DestroySubtree(GameObject& go, std::vector<GameObject*>& out);
  void DoomSubtree(GameObject& go, std::vector<Ref<GameObject>>& out);
  void RunDestroyCallbacks(const std::vector<Ref<GameObject>>& doomed);
  std::vector<size_t> NotifyDestroyed(const std::vector<Ref<GameObject>>& doomed,
                                      const std::vector<size_t>& rootAt, uint16_t batch);
  static void UnlinkRoots(const std::vector<Ref<GameObject>>& doomed,
                          const std::vector<size_t>& rootAt);
  void ForgetBehaviours(uint16_t batch);
  void DeleteBatch(uint16_t batch);
  static void PrefetchAhead(const std::vector<Component*>& list, size_t i, size_t count);
  GameObject* NewObject(std::string name, GameObject* parent, bool isTemplate);

  ObjectPool pool_;  // first, so that it outlives every object of the world
  std::filesystem::path contentRoot_;
  SettingsStore* store_;
  Time time_;
  Scheduler scheduler_;
  MainThreadQueue mainThread_;
  std::function<void(double)> frameClock_;
  Random random_;
  AssetLibrary assets_;
  PointerInput pointer_;
  int screenWidth_, screenHeight_;
  std::unique_ptr<WorldContent> parts_;  // owns what the two below point to
  SceneManager* scenes_;
  ContentLibrary* content_;

  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
  // Live (non-template) components in creation order: those not started yet, and those whose
  // type has an Update or a LateUpdate; a frame visits only these.
  std::vector<Component*> unstarted_, updaters_, lateUpdaters_;
  std::vector<GameObject*> pendingObjectDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  bool behavioursDirty_ = false;
  bool inComponentPass_ = false;  // Start, Update or LateUpdate is going through its list
  std::vector<Ref<GameObject>> moved_, movedScratch_;
  std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems_;
  std::map<std::type_index, void*> services_;
  bool destroying_ = false;
  uint16_t deleteBatch_ = 0;       // the number of the last batch DestroyTreesNow began
  uint64_t hierarchyChanges_ = 0;  // counts the objects that changed parent or active state
};

// ---- templates ---------------------------------------------------------------------------------

template <class F>
void World::Guard(const Component* c, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ReportException(c, what, e.what());
  } catch (...) {
    ReportException(c, what, "unknown exception");
  }
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  for (const auto& go : objects_) {
    if (go->isTemplate() || go->markedForDestroy()) continue;
    if (!includeInactive && !go->activeInHierarchy()) continue;
    if (T* t = go->GetComponent<T>()) return t;
  }
  return nullptr;
}

template <class S>
S* World::AddSystem(std::unique_ptr<S> system) {
  S* raw = system.get();
  systems_.emplace_back(typeid(S), std::move(system));
  return raw;
}

template <class S>
S* World::GetSystem() const {
  for (const auto& [type, system] : systems_)
    if (type == typeid(S)) return static_cast<S*>(system.get());
  return nullptr;
}

}  // namespace heelwell::engine
