#include "engine/physics2d/physics2d.hpp"

#include <algorithm>
#include <bit>
#include <iterator>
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
    near_.emplace_back();
    movedMark_.push_back(0);
    firstContact_.push_back(kNoContact);
  }
  if (!IsColliderType(collider)) colliderTypes_.push_back(&collider.type());
  Body& b = bodies_[slot];
  b = Body{};
  near_[slot] = Near{};
  near_[slot].object = &collider.gameObject();
  b.collider = &collider;
  b.handle = collider.handle();
  b.joinSeq = ++joinCounter_;
  b.kind = kind;
  firstContact_[slot] = kNoContact;
  collider.bodySlot_ = static_cast<int32_t>(slot);
  collider.gameObject().WatchMoves(+1);
  movedMark_[slot] = kStale;
  moved_.push_back(slot);
}

void Physics2D::Leave(Collider2D& collider) {
  if (collider.bodySlot_ < 0) return;
  const auto slot = static_cast<uint32_t>(collider.bodySlot_);
  collider.bodySlot_ = -1;
  bodies_[slot].collider = nullptr;
  collider.gameObject().WatchMoves(-1);
  grid_.Remove(slot);
  pendingFree_.push_back(slot);

  // The ends are reported now, while the receivers can still see the tag as it is. The list is
  // the system's, borrowed while this runs (a receiver may make another collider leave). An
  // object on its way out hears nothing and causes nothing, so its contacts just end.
  const bool silent = collider.gameObject().markedForDestroy();
  std::vector<Contact> ended = std::move(endedScratch_);
  ended.clear();
  for (uint32_t k = firstContact_[slot]; k != kNoContact;) {
    Contact& c = contacts_[k];
    const int side = c.slotA == slot ? 0 : 1;
    k = contactLinks_[k][side];
    if (!c.alive) continue;
    c.alive = false;
    if (!silent) ended.push_back(c);
  }
  for (const Contact& c : ended) Report(c, true);
  endedScratch_ = std::move(ended);
}

void Physics2D::Refresh(const Collider2D& collider) {
  if (collider.bodySlot_ >= 0) MarkMoved(static_cast<uint32_t>(collider.bodySlot_));
}

// Whether a component is of a type whose colliders have joined: only those can hold a body, and
// the type is compared instead of cast for every component of what moves or goes.
bool Physics2D::IsColliderType(const Component& c) const {
  return std::find(colliderTypes_.begin(), colliderTypes_.end(), &c.type()) != colliderTypes_.end();
}

void Physics2D::ObjectDestroyed(GameObject& go) {
  // Normally the colliders left in their OnDisable; this covers any that did not. When nothing
  // is joined (the whole scene going), the object is not read again.
  if (JoinedCount() == 0) return;
  for (const auto& c : go.components())
    if (IsColliderType(*c)) Leave(static_cast<Collider2D&>(*c));
}

void Physics2D::ComponentDestroyed(Component& c) {
  // The same for a collider deleted on its own: no body may outlive its collider.
  if (IsColliderType(c)) Leave(static_cast<Collider2D&>(c));
}

// ---- the step
// ------------------------------------------------------------------------------------

WorldShape Physics2D::ShapeOf(const Collider2D& c, WorldShape::Kind kind) const {
  if (kind == WorldShape::Kind::Circle)
    return WorldShape::Of(static_cast<const CircleCollider2D&>(c));
  return WorldShape::Of(static_cast<const BoxCollider2D&>(c));
}

Collider2D* Physics2D::ColliderIn(uint32_t slot) const {
  // A joined collider exists (it leaves before it is deleted); one that left may be gone, so its
  // handle is asked. The slot is not reused before the next step.
  const Body& b = bodies_[slot];
  return b.collider ? b.collider : ResolveCollider(b.handle);
}

void Physics2D::MarkMoved(uint32_t slot) {
  if (movedMark_[slot] == kResting) moved_.push_back(slot);
  movedMark_[slot] = kStale;
}

void Physics2D::TakeMovedShape(uint32_t slot) {
  // Taken at once, while what the world says moved is still in the cache; the object and its
  // colliders are not read again for the pairs.
  if (movedMark_[slot] == kResting) moved_.push_back(slot);
  TakeShape(slot);
  movedMark_[slot] = kTaken;
}

void Physics2D::MarkMovedTree(const GameObject& go) {
  if (go.moveWatchers() == 0) return;
  for (const auto& c : go.components())
    if (IsColliderType(*c))
      if (const auto& collider = static_cast<const Collider2D&>(*c); collider.bodySlot_ >= 0)
        TakeMovedShape(static_cast<uint32_t>(collider.bodySlot_));
  for (const GameObject* child : go.children()) MarkMovedTree(*child);
}

void Physics2D::TakeMoves(World& world) {
  world.TakeMovedObjects(movedObjects_);
  movedTrees_.clear();
  for (const Ref<GameObject>& ref : movedObjects_)
    if (const GameObject* go = ref.Get()) movedTrees_.push_back(go);
  // What is read of each object is asked for a few objects ahead (nothing here runs a callback,
  // so the objects stay), the lists of components before the components.
  constexpr size_t kObjectsAhead = 8, kComponentsAhead = 4;
  const size_t count = movedTrees_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kObjectsAhead < count) {
      const GameObject* later = movedTrees_[i + kObjectsAhead];
      __builtin_prefetch(later);
      __builtin_prefetch(&later->components());
    }
    if (i + kComponentsAhead < count) {
      const auto& components = movedTrees_[i + kComponentsAhead]->components();
      for (size_t c = 0; c < components.size() && c < 4; ++c)
        __builtin_prefetch(components[c].get());
    }
    MarkMovedTree(*movedTrees_[i]);
  }
}

void Physics2D::Near::Keep(const WorldShape& shape) {
  bounds = shape.bounds;
  kind = shape.kind;
  if (kind == WorldShape::Kind::Circle) {
    points[0] = shape.center;
    points[1] = {shape.radius, 0};
  } else {
    std::copy(std::begin(shape.corners), std::end(shape.corners), points);
  }
}

WorldShape Physics2D::Near::Shape() const {
  WorldShape shape;
  shape.kind = kind;
  shape.bounds = bounds;
  if (kind == WorldShape::Kind::Circle) {
    shape.center = points[0];
    shape.radius = points[1].x;
  } else {
    std::copy(std::begin(points), std::end(points), shape.corners);
  }
  return shape;
}

void Physics2D::TakeShape(uint32_t slot) {
  const Body& b = bodies_[slot];
  Near& n = near_[slot];
  n.Keep(ShapeOf(*b.collider, b.kind));
  n.trigger = b.collider->isTrigger();
  grid_.Place(slot, n.bounds);
}

void Physics2D::TakeMovedInSlotOrder() {
  // Marks made from now on (by the reports' receivers) belong to the next step.
  stepMoved_.clear();
  stepMoved_.swap(moved_);
  std::erase_if(stepMoved_, [&](uint32_t slot) { return bodies_[slot].collider == nullptr; });
  // Slots follow the order in which colliders joined, which is mostly the order in which a scene
  // made them, and so their place in it: in slot order, neighbouring queries read neighbouring
  // memory. The world lists moves in the order they were made, often that order already. Many
  // moved bodies are put in order through a bit per slot, a few by sorting.
  if (std::is_sorted(stepMoved_.begin(), stepMoved_.end())) return;
  if (stepMoved_.size() * 32 < bodies_.size()) {
    std::sort(stepMoved_.begin(), stepMoved_.end());
    return;
  }
  slotBits_.assign((bodies_.size() + 63) / 64, 0);
  for (uint32_t slot : stepMoved_) slotBits_[slot / 64] |= uint64_t{1} << (slot % 64);
  stepMoved_.clear();
  for (size_t w = 0; w < slotBits_.size(); ++w)
    for (uint64_t bits = slotBits_[w]; bits != 0; bits &= bits - 1)
      stepMoved_.push_back(
          static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
}

void Physics2D::FindPairsOfMoved() {
  // In slot order, each moved body tests what the grid says it may touch (taking its shape first
  // if that is not done yet). Of two moved bodies the one in the higher slot finds the pair, when
  // the other already stands where it is now; pairs of two resting bodies are not looked at.
  fresh_.clear();
  const size_t joined = JoinedCount();
  for (uint32_t m : stepMoved_) {
    if (movedMark_[m] == kStale) {
      TakeShape(m);
      movedMark_[m] = kTaken;
    }
    const Body& bm = bodies_[m];
    const Near& nm = near_[m];
    const WorldShape sm = nm.Shape();
    auto visit = [&](uint32_t o) {
      if (o >= m && movedMark_[o] != kResting) return;  // itself, or one that finds the pair later
      const Near& no = near_[o];
      if (!nm.trigger && !no.trigger) return;
      if (no.object == nm.object || !BoundsOverlap(nm.bounds, no.bounds)) return;
      if (sm.Overlaps(no.Shape())) fresh_.push_back(PairOf(bm, m, bodies_[o], o));
    };
    if (!grid_.QueryOverlapping(nm.bounds, joined, visit))
      for (uint32_t o = 0; o < bodies_.size(); ++o)
        if (bodies_[o].collider) visit(o);
  }
  SortFresh();
}

void Physics2D::SortFresh() {
  std::sort(fresh_.begin(), fresh_.end(), KeyLess);
}

void Physics2D::MergeKeptPairs() {
  // This frame's set: last frame's pairs of two bodies that did not move, and the pairs found
  // for the moved ones, in key order.
  next_.clear();
  size_t j = 0;
  for (const Contact& c : contacts_) {
    if (!c.alive || movedMark_[c.slotA] != kResting || movedMark_[c.slotB] != kResting) continue;
    while (j < fresh_.size() && KeyLess(fresh_[j], c)) next_.push_back(fresh_[j++]);
    next_.push_back(c);
  }
  next_.insert(next_.end(), fresh_.begin() + static_cast<ptrdiff_t>(j), fresh_.end());
}

void Physics2D::PhysicsStep(World& world) {
  freeSlots_.insert(freeSlots_.end(), pendingFree_.begin(), pendingFree_.end());
  pendingFree_.clear();
  TakeMoves(world);
  TakeMovedInSlotOrder();
  FindPairsOfMoved();
  MergeKeptPairs();
  for (uint32_t slot : stepMoved_) movedMark_[slot] = kResting;

  // Last frame's pairs that are not in this frame's set have ended.
  exits_.clear();
  size_t i = 0, j = 0;
  while (i < contacts_.size()) {
    const Contact& c = contacts_[i];
    if (!c.alive) {
      ++i;
    } else if (j == next_.size() || KeyLess(c, next_[j])) {
      exits_.push_back(c);
      ++i;
    } else if (KeyLess(next_[j], c)) {
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  UnindexContacts();
  contacts_.swap(next_);
  IndexContacts();

  for (const Contact& c : exits_) Report(c, true);
  // The receivers of a large scene's stays lie far apart in memory: what a report reads of them
  // is asked for some pairs ahead, step by step (each step reads what the one before brought).
  constexpr size_t kObjectsAhead = 12, kListsAhead = 8, kComponentsAhead = 4;
  for (size_t k = 0; k < contacts_.size(); ++k) {
    if (k + kObjectsAhead < contacts_.size()) PrefetchReceivers(contacts_[k + kObjectsAhead], 0);
    if (k + kListsAhead < contacts_.size()) PrefetchReceivers(contacts_[k + kListsAhead], 1);
    if (k + kComponentsAhead < contacts_.size())
      PrefetchReceivers(contacts_[k + kComponentsAhead], 2);
    if (contacts_[k].alive) Report(contacts_[k], false);
  }
  if (std::any_of(contacts_.begin(), contacts_.end(), [](const Contact& c) { return !c.alive; })) {
    UnindexContacts();
    std::erase_if(contacts_, [](const Contact& c) { return !c.alive; });
    IndexContacts();
  }
}

void Physics2D::UnindexContacts() {
  for (const Contact& c : contacts_) firstContact_[c.slotA] = firstContact_[c.slotB] = kNoContact;
}

void Physics2D::IndexContacts() {
  // Built from the last pair back, so each body's list runs in set order.
  contactLinks_.resize(contacts_.size());
  for (size_t k = contacts_.size(); k-- > 0;) {
    const Contact& c = contacts_[k];
    uint32_t& firstOfA = firstContact_[c.slotA];
    uint32_t& firstOfB = firstContact_[c.slotB];
    contactLinks_[k] = {firstOfA, firstOfB};
    firstOfA = firstOfB = static_cast<uint32_t>(k);
  }
}

void Physics2D::Report(const Contact& contact, bool exit) {
  // Callbacks may switch colliders off or destroy objects between two reports; each report
  // checks again that both sides are there and not on their way out.
  // A stay needs both still joined (a pair whose side left in between has had its exit).
  const Contact c = contact;
  for (int side = 0; side < 2; ++side) {
    const uint32_t selfSlot = side == 0 ? c.slotA : c.slotB;
    const uint32_t otherSlot = side == 0 ? c.slotB : c.slotA;
    if (!exit && (!bodies_[selfSlot].collider || !bodies_[otherSlot].collider)) return;
    if (!ColliderIn(selfSlot) || !ColliderIn(otherSlot)) return;
    GameObject& self = *near_[selfSlot].object;
    if (self.markedForDestroy() || near_[otherSlot].object->markedForDestroy()) return;
    if (!Deliver(self, selfSlot, otherSlot, exit)) return;
  }
}

void Physics2D::PrefetchReceivers(const Contact& c, int stage) const {
  for (const uint32_t slot : {c.slotA, c.slotB}) {
    if (!bodies_[slot].collider) continue;  // only a joined collider's object is sure to be there
    const GameObject* go = near_[slot].object;
    const auto& components = go->components();
    if (stage == 0) {
      __builtin_prefetch(&components);
    } else if (stage == 1) {
      __builtin_prefetch(components.data());
    } else {
      for (size_t i = 0; i < components.size() && i < 4; ++i)
        __builtin_prefetch(components[i].get());
    }
  }
}

bool Physics2D::Deliver(GameObject& receiver, uint32_t selfSlot, uint32_t otherSlot, bool exit) {
  World& world = receiver.world();
  const HandleId receiverHandle = receiver.handle();
  // A callback may delete the receiver itself. It is there while its collider is joined (a
  // collider leaves before its object goes); else its handle says.
  auto receiverThere = [&] {
    return bodies_[selfSlot].collider != nullptr || HandleTable::Resolve(receiverHandle) != nullptr;
  };
  const size_t count = receiver.components().size();
  for (size_t i = 0; i < count && i < receiver.components().size(); ++i) {
    Component* c = receiver.components()[i].get();
    if (!c || !c->enabled() || !c->awoken()) continue;
    Collider2D* o = ColliderIn(otherSlot);
    if (!o) return true;
    if (exit)
      world.Guard(c, "OnTriggerExit2D", [&] { c->OnTriggerExit2D(*o); });
    else
      world.Guard(c, "OnTriggerStay2D", [&] { c->OnTriggerStay2D(*o); });
    if (!receiverThere()) return false;
  }
  return true;
}

// ---- queries
// -------------------------------------------------------------------------------------

void Physics2D::OverlapPointAll(World& world, Vec2 point, std::vector<Collider2D*>& out) {
  TakeMoves(world);
  for (uint32_t slot : moved_)
    if (bodies_[slot].collider && movedMark_[slot] == kStale) {
      TakeShape(slot);
      movedMark_[slot] = kTaken;
    }
  out.clear();
  hits_.clear();
  auto visit = [&](uint32_t slot) {
    const Body& b = bodies_[slot];
    if (b.collider && near_[slot].Shape().Contains(point))
      hits_.emplace_back(b.joinSeq, b.collider);
  };
  if (!grid_.Query(Rect{point.x, point.y, 0, 0}, JoinedCount(), visit))
    for (uint32_t slot = 0; slot < bodies_.size(); ++slot) visit(slot);
  std::sort(hits_.begin(), hits_.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& h : hits_) out.push_back(h.second);
}

bool Physics2D::IsTouching(const Collider2D& a, const Collider2D& b) const {
  if (a.bodySlot_ < 0 || b.bodySlot_ < 0) return false;
  const auto sa = static_cast<uint32_t>(a.bodySlot_), sb = static_cast<uint32_t>(b.bodySlot_);
  const Contact key = PairOf(bodies_[sa], sa, bodies_[sb], sb);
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
