#pragma once
// Builds each frame's render list at the end of the frame: world items sorted by sorting order,
// depth (larger z further back) and creation order (built in place, see world_items.hpp); then
// every canvas in hierarchy order (canvases by their sorting order); then the overlays (ad and
// consent forms) on top.
//
// It learns of renderers and cameras once, when they are attached, and keeps them in creation
// order, so that a frame never searches the world or casts to find what draws. The canvases are
// the interface's (engine/ui), which draws them through a CanvasPass; this folder knows nothing
// of the interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/world_system.hpp"
#include "engine/render/render_list.hpp"
#include "engine/render/world_items.hpp"

namespace heelwell::engine {

class Camera;
class Component;
class RenderSystem;
struct TypeDesc;

// The interface's part of the frame's list: what it claims is no world item, and it adds its
// canvases' items after the world items and before the overlays.
class CanvasPass {
 public:
  virtual ~CanvasPass() = default;
  // Whether `c` is the pass's to draw; asked once for each component, as it is attached.
  virtual bool Claim(Component& c) = 0;
  // Adds this frame's items, each taken with render.TakeItem().
  virtual void Draw(World& world, RenderSystem& render) = 0;
};

class RenderSystem : public WorldSystem {
 public:
  using OverlaySource = std::function<void(RenderList&)>;

  RenderSystem();

  // The list built at the end of the last frame.
  const RenderList& list() const { return list_; }
  // Builds the list now (the end of every frame does so by itself).
  void Build(World& world);

  // Adds items after everything else each frame, in the order the sources were added; the items
  // are overlays (canvas pixels). Returns an id for RemoveOverlaySource.
  int AddOverlaySource(OverlaySource source);
  void RemoveOverlaySource(int id);

  // The first enabled camera of an active object, in creation order; null when there is none.
  Camera* MainCamera() const;

  // The pass that draws the interface (not owned; it outlives every frame the system builds).
  // Set it before RegisterExisting, so that what it claims is never taken for a world item.
  void SetCanvasPass(CanvasPass* pass) { canvasPass_ = pass; }
  // For the canvas pass while it draws: the list's next item, cleared (its text storage kept),
  // and giving back the item just taken when it shows nothing.
  RenderItem& TakeItem();
  void GiveBackItem() { --used_; }

  // Registers what already existed when the system was added.
  void RegisterExisting(World& world);

  void EndOfFrame(World& world) override { Build(world); }
  void ComponentAttached(Component& c) override;
  void ObjectDestroyed(GameObject& go) override;
  void ComponentDestroyed(Component& c) override;

 private:
  // A world renderer, read directly each frame; the handle is only asked, to drop the destroyed
  // ones, in a frame after something that draws was destroyed.
  struct Drawer {
    Component* component;
    const Renderable* renderable;
    HandleId handle;
  };
  RenderItem& NextItem();
  // The parts of Build: the world's items in drawing order, then the overlays above everything.
  void AddWorldItems(World& world);
  void AddOverlays(World& world);
  void Register(Component& c);
  template <class T>
  static void Prune(std::vector<Ref<T>>& refs);

  bool IsDrawerType(const Component& c) const;

  CanvasPass* canvasPass_ = nullptr;
  std::vector<Drawer> drawers_;
  std::vector<const TypeDesc*> drawerTypes_;  // the types of what drawers_ holds
  bool drawerDestroyed_ = false;
  std::vector<Ref<Camera>> cameras_;
  std::vector<std::pair<int, std::shared_ptr<OverlaySource>>> overlays_;
  int nextOverlayId_ = 1;
  bool drawingOverlays_ = false;

  RenderList list_;
  size_t used_ = 0;  // items of list_ filled this frame
  WorldItems worldItems_;
};

}  // namespace heelwell::engine
