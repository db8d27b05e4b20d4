#include "engine/core/world.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/store/settings_store.hpp"

namespace heelwell::engine {
namespace {

WorldContent::Maker& ContentMaker() {
  static WorldContent::Maker make = nullptr;
  return make;
}

std::unique_ptr<WorldContent> MakeContent(World& world) {
  if (!ContentMaker()) {
    Log::Error("a world needs engine/content linked in whole: it makes the scenes and the content");
    std::abort();
  }
  return ContentMaker()(world);
}

}  // namespace

void WorldContent::Install(Maker make) {
  ContentMaker() = make;
}

World::World(WorldOptions options)
    : contentRoot_(std::move(options.contentRoot)),
      store_(options.store),
      scheduler_(*this),
      random_(options.seed),
      screenWidth_(options.screenWidth),
      screenHeight_(options.screenHeight),
      parts_(MakeContent(*this)),
      scenes_(&parts_->scenes()),
      content_(&parts_->content()) {}

World::~World() {
  destroying_ = true;
  scheduler_.Clear();
  DestroyTreesNow(RootObjects());
  // OnDisable and OnDestroy callbacks run by the line above may have scheduled something new, so
  // the scheduler is emptied a second time.
  scheduler_.Clear();
  // DestroyTreesNow still reports each object to the systems, so they must outlive it.
  systems_.clear();
  objects_.clear();  // templates last; they never woke, so no callbacks
}

// ---- objects
// -------------------------------------------------------------------------------------

GameObject* World::NewObject(std::string name, GameObject* parent, bool isTemplate) {
  {
    const ObjectPool::Scope inWorld(pool_);
    objects_.push_back(
        std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), isTemplate)));
  }
  GameObject* go = objects_.back().get();
  if (parent) {
    go->parent_ = parent;
    parent->children_.push_back(go);
  }
  return go;
}

GameObject* World::CreateGameObject(std::string name, GameObject* parent) {
  // A child of a template becomes a template too, and Activate then returns without doing
  // anything.
  GameObject* go = NewObject(std::move(name), parent, parent && parent->isTemplate());
  Activate(*go);
  return go;
}

GameObject* World::CreateTemplateObject(std::string name, GameObject* parent) {
  return NewObject(std::move(name), parent, true);
}

GameObject* World::Instantiate(const GameObject& original, GameObject* parent) {
  GameObject* const originals[] = {const_cast<GameObject*>(&original)};
  return InstantiateAll(originals, parent).front();
}

std::vector<GameObject*> World::InstantiateAll(std::span<GameObject* const> originals,
                                               GameObject* parent, bool asTemplates) {
  CopyContext ctx;
  std::vector<std::pair<const Component*, Component*>> copies;
  std::function<GameObject*(const GameObject&, GameObject*)> copyTree = [&](const GameObject& src,
                                                                            GameObject* dstParent) {
    GameObject* dst =
        NewObject(src.name_, dstParent, asTemplates || (dstParent && dstParent->isTemplate()));
    dst->tag_ = src.tag_;
    dst->layer = src.layer;
    dst->activeSelf_ = src.activeSelf_;
    Transform& to = dst->transform();
    const Transform& from = src.transform();
    to.localPosition_ = from.localPosition_;
    to.localEulerAngles_ = from.localEulerAngles_;
    to.localScale_ = from.localScale_;
    ctx.remap[&src] = dst;
    for (const auto& c : src.components_) {
      if (!c || c->destroyMarked_ || !c->type_->create) continue;
      std::unique_ptr<Component> made;
      {
        const ObjectPool::Scope inWorld(pool_);
        made = c->type_->create();
      }
      made->enabled_ = c->enabled_;
      Component* copy = dst->Attach(std::move(made), *c->type_);
      ctx.remap[c.get()] = copy;
      copies.emplace_back(c.get(), copy);
    }
    for (GameObject* child : std::vector<GameObject*>(src.children_))
      if (!child->destroyMarked_) copyTree(*child, dst);
    return dst;
  };

  std::vector<GameObject*> roots;
  for (GameObject* original : originals) roots.push_back(copyTree(*original, parent));
  for (auto& [src, dst] : copies)
    for (const FieldDesc& f : src->type_->fields)
      f.copy(static_cast<const void*>(src), static_cast<void*>(dst), ctx);
  if (!asTemplates)
    for (GameObject* root : roots) Activate(*root);
  return roots;
}

void World::Destroy(GameObject* object) {
  if (!object || object->destroyMarked_) return;
  // The children are marked at once too: from now on the whole tree counts as destroyed.
  std::vector<GameObject*> tree;
  DestroySubtree(*object, tree);
  for (GameObject* go : tree) go->destroyMarked_ = true;
  // Only the top of the tree is queued; DestroyTreesNow gathers the objects below it again.
  pendingObjectDestroy_.push_back(object);
}

void World::Destroy(Component* component) {
  if (!component || component->destroyMarked_) return;
  // The component stays in its object until FlushDestroyed; the mark makes DeliverActivation and
  // RunStarts pass over it until then.
  component->destroyMarked_ = true;
  pendingComponentDestroy_.push_back(component);
}

void World::TakeMovedObjects(std::vector<Ref<GameObject>>& out) {
  out.clear();
  out.swap(moved_);
  for (const Ref<GameObject>& ref : out)
    if (GameObject* go = ref.Get()) go->transform().movedNoted_ = 0;
}

// Scans in creation order and finds inactive objects too; null when nothing matches.
GameObject* World::FindByName(std::string_view name) const {
  for (const auto& go : objects_)
    if (!go->isTemplate() && !go->destroyMarked_ && go->name() == name) return go.get();
  return nullptr;
}

// Unlike FindByName, this still counts objects that are marked but not yet freed.
size_t World::ObjectCount() const {
  return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(),
                                           [](const auto& go) { return !go->isTemplate(); }));
}

std::vector<GameObject*> World::RootObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& go : objects_)
    if (!go->parent_ && !go->isTemplate()) roots.push_back(go.get());
  return roots;
}

void World::MarkSurvivesSceneLoad(GameObject& go) {
  go.root().survivesSceneLoad_ = true;
}

void World::UnloadSceneObjects() {
  std::vector<GameObject*> doomed;
  for (GameObject* root : RootObjects())
    if (!root->survivesSceneLoad_) doomed.push_back(root);
  DestroyTreesNow(doomed);
}

// ---- activation
// ----------------------------------------------------------------------------------

void World::OnComponentAttached(Component& c) {
  GameObject& go = c.gameObject();
  if (go.isTemplate()) return;
  unstarted_.push_back(&c);
  if (c.type_->updates) updaters_.push_back(&c);
  if (c.type_->lateUpdates) lateUpdaters_.push_back(&c);
  for (auto& [t, s] : systems_) s->ComponentAttached(c);
  if (go.activeInHierarchy()) {
    c.awoken_ = true;
    Guard(&c, "Awake", [&] { c.Awake(); });
    if (c.enabled_ && go.activeInHierarchy() && !c.destroyMarked_) EnableCallbacks(c);
  }
}

void World::OnEnabledChanged(Component& c) {
  if (!c.gameObject().activeInHierarchy() || !c.awoken_) return;
  if (c.enabled_)
    EnableCallbacks(c);
  else
    DisableCallbacks(c);
}

void World::OnActiveSelfChanged(GameObject& go) {
  ++hierarchyChanges_;
  Activate(go);
}

void World::Activate(GameObject& root) {
  if (root.isTemplate()) return;
  const bool parentActive = root.parent_ ? root.parent_->activeInHierarchy_ : true;
  std::vector<GameObject*> changed;
  SetHierarchyActive(root, parentActive, changed);
  // Handles, because a callback may destroy objects later in the list.
  std::vector<Ref<GameObject>> refs(changed.begin(), changed.end());
  for (auto& ref : refs) {
    GameObject* go = ref.Get();
    if (!go) continue;
    if (go->activeInHierarchy_)
      DeliverActivation(*go);
    else
      DeliverDeactivation(*go);
  }
}

void World::SetHierarchyActive(GameObject& go, bool parentActive,
                               std::vector<GameObject*>& changed) {
  const bool now = parentActive && go.activeSelf_;
  if (now != go.activeInHierarchy_) {
    go.activeInHierarchy_ = now;
    for (const auto& c : go.components_) c->objectActive_ = now;
    changed.push_back(&go);
  }
  for (GameObject* child : go.children_) SetHierarchyActive(*child, now, changed);
}

void World::DeliverActivation(GameObject& go) {
  // Components added by a callback lie beyond this count and get their Awake from
  // OnComponentAttached instead. The second bound in the loop covers a list that shrinks.
  const size_t count = go.components_.size();
  for (size_t i = 0; i < count && i < go.components_.size(); ++i) {
    // A callback may deactivate the object midway; the remaining components then wait for the next
    // activation.
    if (!go.activeInHierarchy_) return;
    Component& c = *go.components_[i];
    if (c.destroyMarked_) continue;
    if (!c.awoken_) {
      c.awoken_ = true;
      Guard(&c, "Awake", [&] { c.Awake(); });
    }
    if (c.enabled_ && go.activeInHierarchy_) EnableCallbacks(c);
  }
}

void World::DeliverDeactivation(GameObject& go) {
  for (size_t i = 0; i < go.components_.size(); ++i) {
    Component& c = *go.components_[i];
    DisableCallbacks(c);
    // Comes after OnDisable, so a sequence started by that callback is stopped as well. Pending
    // invocations are left alone.
    scheduler_.StopSequencesOf(c);
  }
}

void World::EnableCallbacks(Component& c) {
  if (c.callbacksEnabled_) return;
  // Changed before the call, so a nested request to enable returns at once and OnEnable and
  // OnDisable strictly alternate.
  c.callbacksEnabled_ = true;
  Guard(&c, "OnEnable", [&] { c.OnEnable(); });
}

void World::DisableCallbacks(Component& c) {
  // Also covers components that never woke, whose flag was never set.
  if (!c.callbacksEnabled_) return;
  c.callbacksEnabled_ = false;
  Guard(&c, "OnDisable", [&] { c.OnDisable(); });
}

// ---- frame
// ---------------------------------------------------------------------------------------

void World::Step(float unscaledDt) {
  time_.Advance(unscaledDt);
  if (frameClock_) frameClock_(time_.unscaledTime);  // 1
  mainThread_.RunAll();
  parts_->ProcessPendingLoad();                          // 2
  RunStarts();                                           // 3
  for (auto& [t, s] : systems_) s->PointerStep(*this);   // 4
  for (auto& [t, s] : systems_) s->PhysicsStep(*this);   // 5
  if (!moved_.empty()) TakeMovedObjects(movedScratch_);  // what no system took
  RunUpdates(false);                                     // 6
  scheduler_.RunDue();                                   // 7
  RunUpdates(true);                                      // 8
  FlushDestroyed();                                      // 9
  if (store_) store_->CommitFrame();                     // 10
  for (auto& [t, s] : systems_) s->EndOfFrame(*this);
  pointer_.wasDown = pointer_.down;
}

void World::RunStarts() {
  // Components created by a Start start in this same pass.
  if (unstarted_.empty()) return;
  const bool wasInPass = inComponentPass_;
  inComponentPass_ = true;
  for (size_t i = 0; i < unstarted_.size(); ++i) {
    Component* c = unstarted_[i];
    if (!c || c->started_ || !c->awoken_ || c->destroyMarked_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    Guard(c, "Start", [&] { c->Start(); });
  }
  inComponentPass_ = wasInPass;
  std::erase_if(unstarted_, [](const Component* c) { return !c || c->started_; });
}

// Components and their objects lie in creation order (see object_pool.hpp), but in runs of their
// own, so a pass over many still waits on memory: the ones a few places ahead are asked for
// early, the component first and, once it has arrived, its object's transform.
void World::PrefetchAhead(const std::vector<Component*>& list, size_t i, size_t count) {
  constexpr size_t kComponentAhead = 32, kObjectAhead = 16;
  if (i + kComponentAhead < count && list[i + kComponentAhead]) {
    const char* c = reinterpret_cast<const char*>(list[i + kComponentAhead]);
    __builtin_prefetch(c);
    __builtin_prefetch(c + sizeof(Component) - 1);  // its flags may lie in the next line
  }
  if (i + kObjectAhead < count && list[i + kObjectAhead])
    __builtin_prefetch(&list[i + kObjectAhead]->gameObject_->transform());
}

void World::RunUpdates(bool late) {
  // Components created during this pass wait for their Start in the next frame.
  const std::vector<Component*>& list = late ? lateUpdaters_ : updaters_;
  const size_t count = list.size();
  const bool wasInPass = inComponentPass_;
  inComponentPass_ = true;
  for (size_t i = 0; i < count; ++i) {
    PrefetchAhead(list, i, count);
    Component* c = list[i];
    if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
    if (late)
      Guard(c, "LateUpdate", [&] { c->LateUpdate(); });
    else
      Guard(c, "Update", [&] { c->Update(); });
  }
  inComponentPass_ = wasInPass;
}

// Appends parents before children, which is also the order in which OnDestroy reaches them.
void World::DestroySubtree(GameObject& go, std::vector<GameObject*>& out) {
  out.push_back(&go);
  for (GameObject* child : go.children_) DestroySubtree(*child, out);
}

// Marks a tree as destroyed and keeps a handle to each of its objects, in one visit of each.
void World::DoomSubtree(GameObject& go, std::vector<Ref<GameObject>>& out) {
  go.destroyMarked_ = true;
  out.emplace_back(&go);
  for (GameObject* child : go.children_) DoomSubtree(*child, out);
}

void World::DestroyNow(GameObject* object) {
  if (!object) return;
  GameObject* const one[] = {object};
  DestroyTreesNow(one);
}

namespace {

// A scene's objects no longer fit the cache when it is torn down, so each pass over them asks for
// what it reads a few objects ahead: the object first, then the list of its components (a block
// of its own), then the components.
constexpr size_t kObjectAhead = 24, kListAhead = 16, kComponentsAhead = 8;
// The passes that do little with each object ask further ahead.
constexpr size_t kFarAhead = 64;

void PrefetchObject(const GameObject* go) {
  if (!go) return;
  __builtin_prefetch(go);
  __builtin_prefetch(reinterpret_cast<const char*>(go) + sizeof(GameObject) / 2);
}

template <class ObjectAt>
void PrefetchObjectsAhead(ObjectAt&& objectAt, size_t i, size_t count) {
  if (i + kObjectAhead < count) PrefetchObject(objectAt(i + kObjectAhead));
  if (i + kListAhead < count)
    if (const GameObject* go = objectAt(i + kListAhead))
      __builtin_prefetch(go->components().data());
  if (i + kComponentsAhead < count)
    if (const GameObject* go = objectAt(i + kComponentsAhead))
      for (const auto& c : go->components()) __builtin_prefetch(c.get());
}

}  // namespace

// Destroys whole trees in one pass, so a scene unload or the world's end stays linear in the
// number of objects.
void World::DestroyTreesNow(std::span<GameObject* const> roots) {
  if (++deleteBatch_ == 0) ++deleteBatch_;
  const uint16_t batch = deleteBatch_;
  std::vector<Ref<GameObject>> doomed;
  std::vector<size_t> rootAt;  // where each root's tree begins in `doomed`
  rootAt.reserve(roots.size());
  doomed.reserve(roots.size());
  for (size_t i = 0; i < roots.size(); ++i) {
    if (i + kObjectAhead < roots.size()) PrefetchObject(roots[i + kObjectAhead]);
    GameObject* root = roots[i];
    if (root) {
      rootAt.push_back(doomed.size());
      DoomSubtree(*root, doomed);
    }
  }
  RunDestroyCallbacks(doomed);
  UnlinkRoots(doomed, NotifyDestroyed(doomed, rootAt, batch));
  ForgetBehaviours(batch);
  DeleteBatch(batch);
  // Outside the frame's passes over them (objects destroyed between frames, or by a system or a
  // sequence) the lists close their gaps now, so that many destroys between frames stay linear.
  if (behavioursDirty_ && !inComponentPass_) {
    for (auto* list : {&unstarted_, &updaters_, &lateUpdaters_}) std::erase(*list, nullptr);
    behavioursDirty_ = false;
  }
}

// Callbacks first, while every object of the trees still exists; a callback may delete some, so
// each object is looked up by its handle when its turn comes.
void World::RunDestroyCallbacks(const std::vector<Ref<GameObject>>& doomed) {
  const size_t count = doomed.size();
  const auto live = [&](size_t i) { return doomed[i].Get(); };
  for (size_t i = 0; i < count; ++i) {
    PrefetchObjectsAhead(live, i, count);
    GameObject* go = doomed[i].Get();
    if (!go) continue;
    for (auto& c : go->components_) {
      if (go->activeInHierarchy_) DisableCallbacks(*c);
      scheduler_.StopSequencesOf(*c);
    }
    for (auto& c : go->components_)
      if (c->awoken_) Guard(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
  }
}

// Then the systems hear of each object the callbacks left, and it joins the batch deleted below
// (a number rather than a set, so that the sweeps read each object once, in order). Returns where
// in `doomed` the roots that still hang under a parent are, or every root if a report moved an
// object meanwhile.
std::vector<size_t> World::NotifyDestroyed(const std::vector<Ref<GameObject>>& doomed,
                                           const std::vector<size_t>& rootAt, uint16_t batch) {
  const uint64_t hierarchyChanges = hierarchyChanges_;
  std::vector<size_t> attached;
  const size_t count = doomed.size();
  for (size_t i = 0, nextRoot = 0; i < count; ++i) {
    if (i + kObjectAhead < count) PrefetchObject(doomed[i + kObjectAhead].Get());
    const bool isRoot = nextRoot < rootAt.size() && rootAt[nextRoot] == i;
    if (isRoot) ++nextRoot;
    GameObject* go = doomed[i].Get();
    if (!go) continue;
    for (auto& [t, s] : systems_) s->ObjectDestroyed(*go);
    if (!doomed[i].Get()) continue;  // a report to a game callback may delete it
    go->deleteBatch_ = batch;
    if (isRoot && go->parent_) attached.push_back(i);
  }
  return hierarchyChanges_ == hierarchyChanges ? attached : rootAt;
}

void World::UnlinkRoots(const std::vector<Ref<GameObject>>& doomed,
                        const std::vector<size_t>& rootAt) {
  for (size_t i = 0; i < rootAt.size(); ++i) {
    if (i + kFarAhead < rootAt.size())
      if (const GameObject* later = doomed[rootAt[i + kFarAhead]].Get())
        __builtin_prefetch(&later->parent_);
    if (GameObject* root = doomed[rootAt[i]].Get()) {
      if (root->parent_) std::erase(root->parent_->children_, root);
      root->parent_ = nullptr;
    }
  }
}

// The components of the batch leave the frame's lists (their places are closed up later).
void World::ForgetBehaviours(uint16_t batch) {
  for (auto* list : {&unstarted_, &updaters_, &lateUpdaters_}) {
    const size_t size = list->size();
    for (size_t i = 0; i < size; ++i) {
      if (i + 2 * kFarAhead < size && (*list)[i + 2 * kFarAhead])
        __builtin_prefetch(&(*list)[i + 2 * kFarAhead]->gameObject_);
      if (i + kFarAhead < size && (*list)[i + kFarAhead])
        __builtin_prefetch(&(*list)[i + kFarAhead]->gameObject_->deleteBatch_);
      Component*& c = (*list)[i];
      if (c && c->gameObject_->deleteBatch_ == batch) {
        c = nullptr;
        behavioursDirty_ = true;
      }
    }
  }
}

// The batch is deleted in one pass that keeps the other objects in order.
void World::DeleteBatch(uint16_t batch) {
  const size_t total = objects_.size();
  const auto doomedAt = [&](size_t i) -> const GameObject* {
    const GameObject* go = objects_[i].get();
    return go->deleteBatch_ == batch ? go : nullptr;
  };
  size_t kept = 0;
  for (size_t i = 0; i < total; ++i) {
    if (i + kFarAhead / 2 < total) __builtin_prefetch(&objects_[i + kFarAhead / 2]->deleteBatch_);
    PrefetchObjectsAhead(doomedAt, i, total);
    if (objects_[i]->deleteBatch_ == batch)
      objects_[i].reset();
    else if (kept++ != i)
      objects_[kept - 1] = std::move(objects_[i]);
  }
  objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(kept), objects_.end());
}

void World::FlushDestroyed() {
  // OnDestroy may mark more; keep going until nothing is pending.
  while (!pendingObjectDestroy_.empty() || !pendingComponentDestroy_.empty()) {
    std::vector<Component*> comps;
    comps.swap(pendingComponentDestroy_);
    for (Component* c : comps) {
      Ref<Component> ref(c);
      if (!ref) continue;
      GameObject& go = c->gameObject();
      if (go.activeInHierarchy_) DisableCallbacks(*c);
      scheduler_.StopSequencesOf(*c);
      if (c->awoken_) Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
      if (!ref) continue;
      for (auto& [t, s] : systems_) s->ComponentDestroyed(*c);
      for (auto* list : {&unstarted_, &updaters_, &lateUpdaters_})
        std::replace(list->begin(), list->end(), c, static_cast<Component*>(nullptr));
      behavioursDirty_ = true;
      std::erase_if(go.components_, [c](const auto& p) { return p.get() == c; });
    }
    std::vector<Ref<GameObject>> marked(pendingObjectDestroy_.begin(), pendingObjectDestroy_.end());
    pendingObjectDestroy_.clear();
    std::vector<GameObject*> roots;
    for (auto& ref : marked)
      if (GameObject* go = ref.Get()) roots.push_back(go);
    // A marked object inside another marked tree goes with that tree.
    std::erase_if(roots, [&](GameObject* go) {
      for (GameObject* p = go->parent_; p; p = p->parent_)
        if (std::find(roots.begin(), roots.end(), p) != roots.end()) return true;
      return false;
    });
    DestroyTreesNow(roots);
  }
  if (behavioursDirty_) {
    for (auto* list : {&unstarted_, &updaters_, &lateUpdaters_}) std::erase(*list, nullptr);
    behavioursDirty_ = false;
  }
}

void World::ReportException(const Component* c, const char* what, const char* message) {
  if (c) {
    Log::Error(Str("exception in ", c->type().name, ".", what, " on '", c->gameObject().name(),
                   "': ", message));
  } else {
    Log::Error(Str("exception in ", what, ": ", message));
  }
}

}  // namespace heelwell::engine
