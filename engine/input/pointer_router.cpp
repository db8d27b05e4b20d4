/*
 * Turns the pointer's down and up edges into calls on whichever side owns the press. A press is
 * offered to the interface, then to the collider that TopmostAt picks from the physics overlap,
 * and the owner is kept in pressed_ or interfacePress_, not both, until the release. Callbacks run
 * under World::Guard, so one that throws does not stop the rest.
 */
#include "engine/input/pointer_router.hpp"

#include <memory>

#include "engine/core/world.hpp"
#include "engine/input/pointer_space.hpp"
#include "engine/input/ui_raycaster.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace heelwell::engine {

namespace {

int SortingOrderOf(const GameObject& go) {
  for (const GameObject* g = &go; g; g = g->parent())
    if (const auto* sprite = g->GetComponent<SpriteRenderer>()) return sprite->sortingOrder;
  return 0;
}

template <class F>
void ToEnabledComponents(GameObject& go, const char* what, F&& call) {
  // A callback may delete the object or change its component list, so both are checked again
  // before each index. The count is taken once: components added by a callback wait for the next
  // event.
  const Ref<GameObject> keep(&go);
  const size_t count = go.components().size();
  for (size_t i = 0; i < count; ++i) {
    if (!keep || i >= go.components().size()) return;
    Component* c = go.components()[i].get();
    if (c && c->enabled() && c->awoken()) go.world().Guard(c, what, [&] { call(*c); });
  }
}

}  // namespace

Collider2D* PointerRouter::TopmostAt(World& world, Vec2 point) {
  Physics2D* physics = world.GetSystem<Physics2D>();
  if (!physics) return nullptr;
  std::vector<Collider2D*> hits;
  physics->OverlapPointAll(world, point, hits);
  Collider2D* best = nullptr;
  int bestOrder = 0;
  float bestZ = 0;
  for (Collider2D* c : hits) {  // in the order they were switched on: later wins a full tie
    if (c->gameObject().markedForDestroy()) continue;
    const int order = SortingOrderOf(c->gameObject());
    const float z = c->transform().position().z;
    // With orders 2, 2, 1 and z 0, -1, -5, the second hit wins: order is compared before z.
    if (!best || order > bestOrder || (order == bestOrder && z <= bestZ)) {
      best = c;
      bestOrder = order;
      bestZ = z;
    }
  }
  return best;
}

void PointerRouter::PointerStep(World& world) {
  const PointerInput& pointer = world.pointer();
  UiPointerHandler* ui = world.GetService<UiPointerHandler>();

  if (pointer.WentUp()) {
    if (interfacePress_) {
      interfacePress_ = false;
      if (ui) ui->PointerUp(world, pointer.screenPosition);
    } else if (GameObject* go = pressed_.Get(); go && !go->markedForDestroy()) {
      // Cleared before the callbacks, so pressedObject() is already null inside OnMouseUp.
      pressed_.Reset();
      ToEnabledComponents(*go, "OnMouseUp", [](Component& c) { c.OnMouseUp(); });
    }
    pressed_.Reset();
  }

  if (!pointer.WentDown()) return;
  pressed_.Reset();
  interfacePress_ = false;
  if (ui && ui->PointerDown(world, pointer.screenPosition)) {
    interfacePress_ = true;
    return;
  }
  Collider2D* hit = TopmostAt(world, ScreenToWorldPoint(world, pointer.screenPosition));
  if (!hit) return;
  GameObject& go = hit->gameObject();
  // Set before the callbacks, so OnMouseDown can already see its object through pressedObject().
  pressed_ = &go;
  ToEnabledComponents(go, "OnMouseDown", [](Component& c) { c.OnMouseDown(); });
}

PointerRouter& InstallInput(World& world) {
  InstallPhysics(world);
  // AddSystem does not look for duplicates; a second router would deliver each press twice.
  if (auto* router = world.GetSystem<PointerRouter>()) return *router;
  return *world.AddSystem(std::make_unique<PointerRouter>());
}

}  // namespace heelwell::engine
