#include "engine/render/render_system.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"

namespace heelwell::engine {
namespace {

// Lists an object's components before those of its children, and leaves out template children with
// everything below them.
void CollectPreOrder(GameObject& go, std::vector<Component*>& out) {
  for (const auto& c : go.components()) out.push_back(c.get());
  for (GameObject* child : go.children())
    if (!child->isTemplate()) CollectPreOrder(*child, out);
}

}  // namespace

RenderSystem::RenderSystem() {
  list_.items.reserve(1024);
}

void RenderSystem::ComponentAttached(Component& c) {
  Register(c);
}

void RenderSystem::Register(Component& c) {
  if (auto* camera = dynamic_cast<Camera*>(&c)) {
    cameras_.emplace_back(camera);
  } else if (canvasPass_ && canvasPass_->Claim(c)) {
    // The interface draws it (canvases, and their elements by walking them in hierarchy order).
  } else if (const auto* r = dynamic_cast<const Renderable*>(&c)) {
    drawers_.push_back({&c, r, c.handle()});
    if (!IsDrawerType(c)) drawerTypes_.push_back(&c.type());
  }
}

bool RenderSystem::IsDrawerType(const Component& c) const {
  return std::find(drawerTypes_.begin(), drawerTypes_.end(), &c.type()) != drawerTypes_.end();
}

void RenderSystem::ObjectDestroyed(GameObject& go) {
  // With no drawer joined (or one already gone this frame) the object is not read at all.
  if (drawerDestroyed_ || drawerTypes_.empty()) return;
  for (const auto& c : go.components())
    if (IsDrawerType(*c)) {
      drawerDestroyed_ = true;
      return;
    }
}

void RenderSystem::ComponentDestroyed(Component& c) {
  if (IsDrawerType(c)) drawerDestroyed_ = true;
}

void RenderSystem::RegisterExisting(World& world) {
  std::vector<Component*> all;
  for (GameObject* root : world.RootObjects()) CollectPreOrder(*root, all);
  for (Component* c : all) Register(*c);
}

// Ids start at 1, which leaves 0 free to mark a removed entry.
int RenderSystem::AddOverlaySource(OverlaySource source) {
  overlays_.emplace_back(nextOverlayId_, std::make_shared<OverlaySource>(std::move(source)));
  return nextOverlayId_++;
}

void RenderSystem::RemoveOverlaySource(int id) {
  for (auto& overlay : overlays_)
    if (overlay.first == id) overlay = {0, nullptr};  // swept after the overlays of a frame ran
  // While overlays are being drawn the entry is only blanked, because erasing it would shift the
  // indices Build is looping over.
  if (!drawingOverlays_) std::erase_if(overlays_, [](const auto& o) { return o.first == 0; });
}

Camera* RenderSystem::MainCamera() const {
  for (const Ref<Camera>& ref : cameras_)
    if (Camera* camera = ref.Get(); camera && camera->isActiveAndEnabled()) return camera;
  return nullptr;
}

// Erasing keeps the remaining references in order, which MainCamera relies on to pick the first
// one.
template <class T>
void RenderSystem::Prune(std::vector<Ref<T>>& refs) {
  if (std::any_of(refs.begin(), refs.end(), [](const Ref<T>& r) { return !r; }))
    std::erase_if(refs, [](const Ref<T>& r) { return !r; });
}

// The slot may still hold an item of the last frame, so the caller must overwrite or reset it. A
// later call can grow the vector and invalidate the reference.
RenderItem& RenderSystem::NextItem() {
  if (used_ < list_.items.size()) return list_.items[used_++];
  ++used_;
  return list_.items.emplace_back();
}

RenderItem& RenderSystem::TakeItem() {
  RenderItem& item = NextItem();
  ResetRenderItem(item);
  return item;
}

// World: every active, enabled renderer adds its items, which are then put in drawing order.
void RenderSystem::AddWorldItems(World& world) {
  if (drawerDestroyed_) {
    std::erase_if(drawers_, [](const Drawer& d) { return !HandleTable::Resolve(d.handle); });
    drawerDestroyed_ = false;
  }
  worldItems_.Begin(list_.items, used_, list_.canvasSize);
  // Renderers and their objects lie in creation order (see object_pool.hpp), but apart: the ones
  // a few places ahead are asked for early, the renderer first and, once it has arrived, its
  // object.
  constexpr size_t kDrawerAhead = 32, kObjectAhead = 16;
  const size_t count = drawers_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kDrawerAhead < count) {
      const char* ahead = reinterpret_cast<const char*>(drawers_[i + kDrawerAhead].component);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    if (i + kObjectAhead < count)
      __builtin_prefetch(&drawers_[i + kObjectAhead].component->gameObject());
    const Drawer& d = drawers_[i];
    Component* c = d.component;
    if (!c->isActiveAndEnabled()) continue;
    world.Guard(c, "CollectRenderItems", [&] { d.renderable->CollectRenderItems(worldItems_); });
  }
  used_ += worldItems_.Finish();
}

// Overlays last, above everything. A source may add or remove sources while it runs.
void RenderSystem::AddOverlays(World& world) {
  drawingOverlays_ = true;
  for (size_t o = 0; o < overlays_.size(); ++o) {
    if (!overlays_[o].second) continue;
    const std::shared_ptr<OverlaySource> source = overlays_[o].second;  // kept while it runs
    const size_t before = list_.items.size();
    world.Guard(nullptr, "overlay", [&] { (*source)(list_); });
    for (size_t i = before; i < list_.items.size(); ++i)
      list_.items[i].space = RenderSpace::Overlay;
  }
  drawingOverlays_ = false;
  std::erase_if(overlays_, [](const auto& o) { return o.first == 0; });
}

void RenderSystem::Build(World& world) {
  used_ = 0;
  Prune(cameras_);

  const RenderList defaults;
  const Camera* camera = MainCamera();
  list_.clearColor = camera ? camera->backgroundColor : defaults.clearColor;
  list_.cameraHalfHeight = camera ? camera->orthographicSize : defaults.cameraHalfHeight;
  list_.cameraCenter = camera ? camera->transform().position().xy() : defaults.cameraCenter;

  AddWorldItems(world);

  // Canvases over the world, each in hierarchy order.
  if (canvasPass_) canvasPass_->Draw(world, *this);
  list_.items.resize(used_);

  AddOverlays(world);
}

}  // namespace heelwell::engine
