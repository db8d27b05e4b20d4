#include "engine/render/render_system.hpp"

#include <algorithm>
#include <cstring>

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"

namespace heelwell::engine {
namespace {

// Clears an item for reuse, keeping its text storage.
void ResetItem(RenderItem& item) {
  std::string text = std::move(item.text);
  text.clear();
  item = RenderItem{};
  item.text = std::move(text);
}

void CollectPreOrder(GameObject& go, std::vector<Component*>& out) {
  for (const auto& c : go.components()) out.push_back(c.get());
  for (GameObject* child : go.children())
    if (!child->isTemplate()) CollectPreOrder(*child, out);
}

}  // namespace

RenderSystem::RenderSystem() {
  list_.items.reserve(1024);
  worldItems_.items.reserve(1024);
  keys_.reserve(1024);
  sorted_.reserve(1024);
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
    drawers_.push_back({Ref<Component>(&c), r});
  }
}

void RenderSystem::RegisterExisting(World& world) {
  std::vector<Component*> all;
  for (GameObject* root : world.RootObjects()) CollectPreOrder(*root, all);
  for (Component* c : all) Register(*c);
}

int RenderSystem::AddOverlaySource(OverlaySource source) {
  overlays_.emplace_back(nextOverlayId_, std::make_shared<OverlaySource>(std::move(source)));
  return nextOverlayId_++;
}

void RenderSystem::RemoveOverlaySource(int id) {
  for (auto& overlay : overlays_)
    if (overlay.first == id) overlay = {0, nullptr};  // swept after the overlays of a frame ran
  if (!drawingOverlays_) std::erase_if(overlays_, [](const auto& o) { return o.first == 0; });
}

Camera* RenderSystem::MainCamera() const {
  for (const Ref<Camera>& ref : cameras_)
    if (Camera* camera = ref.Get(); camera && camera->isActiveAndEnabled()) return camera;
  return nullptr;
}

template <class T>
void RenderSystem::Prune(std::vector<Ref<T>>& refs) {
  if (std::any_of(refs.begin(), refs.end(), [](const Ref<T>& r) { return !r; }))
    std::erase_if(refs, [](const Ref<T>& r) { return !r; });
}

// Lower sorting order first; within one, the farther (larger z) first; then creation order. The
// order fills the high half (offset so that negative orders come first); the depth the low half,
// its bits turned so that a larger z gives a smaller number. Both zeros are one depth.
uint64_t RenderSystem::PackKey(int order, float depth) {
  if (depth == 0) depth = 0;
  uint32_t bits;
  std::memcpy(&bits, &depth, sizeof bits);  // std::bit_cast, which not every library here has
  const uint32_t ascending = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
  return (static_cast<uint64_t>(static_cast<uint32_t>(order) ^ 0x80000000u) << 32) | ~ascending;
}

void RenderSystem::SortWorldItems() {
  keys_.clear();
  const auto& items = worldItems_.items;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].color.a > 0)
      keys_.push_back({PackKey(items[i].sortingOrder, items[i].depth), static_cast<uint32_t>(i),
                       static_cast<uint32_t>(keys_.size())});
  const size_t n = keys_.size();
  sorted_.resize(n);
  if (lastOrder_.size() == n) {
    for (size_t r = 0; r < n; ++r) sorted_[r] = keys_[lastOrder_[r]];
  } else {
    std::copy(keys_.begin(), keys_.end(), sorted_.begin());
  }
  // Insertion from last frame's order; a big change (a scene just loaded) would make that
  // quadratic, so past a budget of moves it sorts afresh.
  const size_t budget = 4 * n + 64;
  size_t moves = 0;
  for (size_t i = 1; i < n && moves <= budget; ++i) {
    const SortKey x = sorted_[i];
    size_t j = i;
    for (; j > 0 && x < sorted_[j - 1] && ++moves <= budget; --j) sorted_[j] = sorted_[j - 1];
    sorted_[j] = x;
  }
  if (moves > budget) std::sort(sorted_.begin(), sorted_.end());
  lastOrder_.resize(n);
  for (size_t r = 0; r < n; ++r) lastOrder_[r] = sorted_[r].slot;
}

RenderItem& RenderSystem::NextItem() {
  if (used_ < list_.items.size()) return list_.items[used_++];
  ++used_;
  return list_.items.emplace_back();
}

RenderItem& RenderSystem::TakeItem() {
  RenderItem& item = NextItem();
  ResetItem(item);
  return item;
}

// World: every active, enabled renderer adds its items, which are then put in drawing order.
void RenderSystem::AddWorldItems(World& world) {
  worldItems_.items.clear();
  bool dead = false;
  // Each drawer and its object sit in blocks of their own: the ones a few places ahead are asked
  // for early (see World::RunUpdates).
  constexpr size_t kDrawerAhead = 16, kObjectAhead = 8;
  for (size_t i = 0; i < drawers_.size(); ++i) {
    if (i + kDrawerAhead < drawers_.size())
      __builtin_prefetch(drawers_[i + kDrawerAhead].renderable);
    if (i + kObjectAhead < drawers_.size())
      if (const Component* ahead = drawers_[i + kObjectAhead].component.Get())
        __builtin_prefetch(&ahead->transform());
    const Drawer& d = drawers_[i];
    Component* c = d.component.Get();
    if (!c) {
      dead = true;
      continue;
    }
    if (!c->isActiveAndEnabled()) continue;
    world.Guard(c, "CollectRenderItems", [&] { d.renderable->CollectRenderItems(worldItems_); });
  }
  if (dead) std::erase_if(drawers_, [](const Drawer& d) { return !d.component; });

  SortWorldItems();
  const auto& items = worldItems_.items;
  constexpr size_t kAhead = 8;  // the items are read out of order: fetch a few ahead
  for (size_t r = 0; r < sorted_.size(); ++r) {
    if (r + kAhead < sorted_.size()) {
      const char* ahead = reinterpret_cast<const char*>(&items[sorted_[r + kAhead].index]);
      for (size_t line = 0; line < sizeof(RenderItem); line += 64) __builtin_prefetch(ahead + line);
      __builtin_prefetch(ahead + sizeof(RenderItem) - 1);
    }
    RenderItem& item = NextItem();
    item = items[sorted_[r].index];
    item.space = RenderSpace::World;
  }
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
