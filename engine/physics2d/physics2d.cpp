#include "engine/physics2d/physics2d.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/world.hpp"

namespace heelwell::engine {

namespace {

Collider2D* ResolveCollider(HandleId id) {
  Object* o = HandleTable::Resolve(id);
  return o ? static_cast<Collider2D*>(static_cast<Component*>(o)) : nullptr;
}

void JoinExisting(Physics2D& physics, GameObject& go) {
  for (const auto& c : go.components())
    if (auto* collider = dynamic_cast<Collider2D*>(c.get()))
      if (collider->awoken() && collider->isActiveAndEnabled()) physics.Join(*collider);
  for (GameObject* child : go.children()) JoinExisting(physics, *child);
}

}  // namespace

// ---- joining and leaving
// -------------------------------------------------------------------------

void Physics2D::Join(Collider2D& collider) {
  if (collider.bodySlot_ >= 0) return;
  WorldShape::Kind kind;
  if (dynamic_cast<const BoxCollider2D*>(&collider))
    kind = WorldShape::Kind::Box;
  else if (dynamic_cast<const CircleCollider2D*>(&collider))
    kind = WorldShape::Kind::Circle;
  else
    return;  // a shape this system does not know
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(bodies_.size());
    bodies_.emplace_back();
  }
  bodies_[slot] = Body{&collider, collider.handle(), kind, {}, ++joinCounter_};
  collider.bodySlot_ = static_cast<int32_t>(slot);
  joined_.push_back(slot);
}

void Physics2D::Leave(Collider2D& collider) {
  if (collider.bodySlot_ < 0) return;
  const auto slot = static_cast<uint32_t>(collider.bodySlot_);
  collider.bodySlot_ = -1;
  bodies_[slot].collider = nullptr;
  pendingFree_.push_back(slot);

  // The ends are reported now, while the receivers can still see the tag as it is.
  const HandleId h = collider.handle();
  std::vector<Contact> ended;
  for (Contact& c : contacts_) {
    if (!c.alive || (c.a != h && c.b != h)) continue;
    c.alive = false;
    ended.push_back(c);
  }
  for (const Contact& c : ended) Report(c, true);
}

void Physics2D::ObjectDestroyed(GameObject& go) {
  // Normally the colliders left in their OnDisable; this covers any that did not.
  for (const auto& c : go.components())
    if (auto* collider = dynamic_cast<Collider2D*>(c.get())) Leave(*collider);
}

// ---- the step
// ------------------------------------------------------------------------------------

WorldShape Physics2D::ShapeOf(const Collider2D& c, WorldShape::Kind kind) const {
  if (kind == WorldShape::Kind::Circle)
    return WorldShape::Of(static_cast<const CircleCollider2D&>(c));
  return WorldShape::Of(static_cast<const BoxCollider2D&>(c));
}

void Physics2D::RefreshAndSort() {
  if (!pendingFree_.empty()) {
    std::erase_if(order_, [&](const Entry& e) { return bodies_[e.body].collider == nullptr; });
    freeSlots_.insert(freeSlots_.end(), pendingFree_.begin(), pendingFree_.end());
    pendingFree_.clear();
  }
  for (uint32_t slot : joined_)
    if (bodies_[slot].collider) order_.push_back(Entry{0, 0, 0, 0, slot, false});
  joined_.clear();

  // Colliders and their objects lie all over the heap; fetching a few ahead hides most of the
  // wait for memory, which is most of the cost of a large resting scene.
  constexpr size_t kAhead = 8;
  const size_t count = order_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count) __builtin_prefetch(bodies_[order_[i + 2 * kAhead].body].collider);
    if (i + kAhead < count) {
      const Collider2D* ahead = bodies_[order_[i + kAhead].body].collider;
      __builtin_prefetch(&ahead->transform());
    }
    Entry& e = order_[i];
    Body& b = bodies_[e.body];
    b.shape = ShapeOf(*b.collider, b.kind);
    const Rect& r = b.shape.bounds;
    e.minX = r.x;
    e.maxX = r.x + r.width;
    e.minY = r.y;
    e.maxY = r.y + r.height;
    e.trigger = b.collider->isTrigger;
  }

  // Last frame's order is nearly right; insertion sort repairs it in about linear time. A big
  // change (a scene just loaded) would make that quadratic, so past a budget it sorts afresh.
  const size_t n = order_.size();
  size_t moves = 0;
  const size_t budget = 4 * n + 64;
  bool tooMany = false;
  for (size_t i = 1; i < n && !tooMany; ++i) {
    const Entry x = order_[i];
    size_t j = i;
    while (j > 0 && order_[j - 1].minX > x.minX) {
      order_[j] = order_[j - 1];
      --j;
      if (++moves > budget) {
        tooMany = true;
        break;
      }
    }
    order_[j] = x;
  }
  if (tooMany)
    std::sort(order_.begin(), order_.end(),
              [](const Entry& a, const Entry& b) { return a.minX < b.minX; });
}

void Physics2D::TestPair(const Entry& x, const Entry& y) {
  if (x.maxY < y.minY || y.maxY < x.minY) return;
  const Body& bx = bodies_[x.body];
  const Body& by = bodies_[y.body];
  if (&bx.collider->gameObject() == &by.collider->gameObject()) return;
  if (!bx.shape.Overlaps(by.shape)) return;
  fresh_.push_back(PairOf(bx, by));
}

void Physics2D::Sweep() {
  fresh_.clear();
  activeTriggers_.clear();
  activeSolids_.clear();
  if (std::none_of(order_.begin(), order_.end(), [](const Entry& e) { return e.trigger; })) return;
  // Entries come in order of their left edge; an active entry whose right edge lies left of the
  // new one's left edge can never meet a later one. Solids are only tested against triggers, so
  // the solid list is scanned (and pruned) only when a trigger arrives.
  auto scan = [&](std::vector<Entry>& active, const Entry& e) {
    for (size_t k = 0; k < active.size();) {
      if (active[k].maxX < e.minX) {
        active[k] = active.back();
        active.pop_back();
        continue;
      }
      TestPair(active[k], e);
      ++k;
    }
  };
  for (const Entry& e : order_) {
    scan(activeTriggers_, e);
    if (e.trigger) {
      scan(activeSolids_, e);
      activeTriggers_.push_back(e);
    } else {
      activeSolids_.push_back(e);
    }
  }
  std::sort(fresh_.begin(), fresh_.end(), KeyLess);
}

void Physics2D::PhysicsStep(World&) {
  RefreshAndSort();
  Sweep();

  // Last frame's pairs that are not in this frame's set have ended.
  exits_.clear();
  size_t i = 0, j = 0;
  while (i < contacts_.size()) {
    const Contact& c = contacts_[i];
    if (!c.alive) {
      ++i;
    } else if (j == fresh_.size() || KeyLess(c, fresh_[j])) {
      exits_.push_back(c);
      ++i;
    } else if (KeyLess(fresh_[j], c)) {
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  contacts_.swap(fresh_);

  for (const Contact& c : exits_) Report(c, true);
  for (size_t k = 0; k < contacts_.size(); ++k)
    if (contacts_[k].alive) Report(contacts_[k], false);
  std::erase_if(contacts_, [](const Contact& c) { return !c.alive; });
}

void Physics2D::Report(const Contact& contact, bool exit) {
  // Callbacks may switch colliders off or destroy objects between two reports; each report
  // checks again that both sides are there and not on their way out.
  const Contact c = contact;
  for (int side = 0; side < 2; ++side) {
    Collider2D* self = ResolveCollider(side == 0 ? c.a : c.b);
    Collider2D* other = ResolveCollider(side == 0 ? c.b : c.a);
    if (!self || !other) return;
    if (self->gameObject().markedForDestroy() || other->gameObject().markedForDestroy()) return;
    if (!exit && (self->bodySlot_ < 0 || other->bodySlot_ < 0)) return;
    Deliver(self->gameObject(), *other, exit);
  }
}

void Physics2D::Deliver(GameObject& receiver, Collider2D& other, bool exit) {
  World& world = receiver.world();
  const Ref<Collider2D> otherRef(&other);
  const size_t count = receiver.components().size();
  for (size_t i = 0; i < count && i < receiver.components().size(); ++i) {
    Component* c = receiver.components()[i].get();
    if (!c || !c->enabled() || !c->awoken()) continue;
    Collider2D* o = otherRef.Get();
    if (!o) return;
    if (exit)
      world.Guard(c, "OnTriggerExit2D", [&] { c->OnTriggerExit2D(*o); });
    else
      world.Guard(c, "OnTriggerStay2D", [&] { c->OnTriggerStay2D(*o); });
  }
}

// ---- queries
// -------------------------------------------------------------------------------------

void Physics2D::OverlapPointAll(Vec2 point, std::vector<Collider2D*>& out) const {
  out.clear();
  std::vector<std::pair<uint64_t, Collider2D*>> hits;
  for (const Body& b : bodies_)
    if (b.collider && ShapeOf(*b.collider, b.kind).Contains(point))
      hits.emplace_back(b.joinSeq, b.collider);
  std::sort(hits.begin(), hits.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& h : hits) out.push_back(h.second);
}

bool Physics2D::IsTouching(const Collider2D& a, const Collider2D& b) const {
  if (a.bodySlot_ < 0 || b.bodySlot_ < 0) return false;
  const Contact key = PairOf(bodies_[static_cast<uint32_t>(a.bodySlot_)],
                             bodies_[static_cast<uint32_t>(b.bodySlot_)]);
  auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key, KeyLess);
  return it != contacts_.end() && !KeyLess(key, *it) && it->alive;
}

size_t Physics2D::ContactCount() const {
  return static_cast<size_t>(
      std::count_if(contacts_.begin(), contacts_.end(), [](const Contact& c) { return c.alive; }));
}

Physics2D& InstallPhysics(World& world) {
  Physics2D* physics = world.GetSystem<Physics2D>();
  if (!physics) {
    physics = world.AddSystem(std::make_unique<Physics2D>());
    for (GameObject* root : world.RootObjects()) JoinExisting(*physics, *root);
  }
  return *physics;
}

}  // namespace heelwell::engine
