#pragma once
// Trigger contacts between 2D colliders, and point queries for pointer routing.
//
// Design. Colliders join the system while they are enabled and their object is active (their
// OnEnable/OnDisable). A collider keeps its world shape and bounds until it moves: the world
// lists the objects whose pose or parent changed (their descendants move with them), and a
// collider's own setters say when its shape changed. Each physics step:
//   1. the colliders that joined or moved since the last step get their world shape anew and
//      their place in the broadphase grid (engine/physics2d/broadphase_grid.hpp), where resting
//      colliders sit untouched;
//   2. each of them asks the grid for what it may touch and tests those exactly; a pair in which
//      neither side moved keeps last frame's answer, so a resting scene costs nothing per frame;
//   3. the overlapping pairs in which at least one collider is a trigger form this frame's
//      contact set, sorted by the order in which the colliders joined (not by their handles,
//      whose numbers depend on what the process did before, so two games in one process would
//      hear their contacts in different orders); merged against last frame's set it gives the
//      exits (pairs that stopped overlapping), reported first, then a stay for every pair of
//      this frame. A collider that leaves and joins again shows as an exit and a new pair.
// Reports go to every enabled component of both objects: OnTriggerStay2D(other collider),
// OnTriggerExit2D(other collider). The exits of a deactivated object reach its own enabled
// components too, so a detector that is put away in mid-contact does not keep a stale contact.
//
// The traps, and what the game relies on:
//   - switching a collider off or deactivating its object reports the exits of its contacts at
//     once, from inside its OnDisable, so the receivers judge the tag current at that moment;
//   - an object marked for destruction gets no report and causes none: its contacts end
//     silently, and a pair with it is skipped for the rest of the frame it was marked in;
//   - two colliders on the same object never touch each other.
// Scratch buffers live across frames, so a steady scene allocates nothing per frame.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/world_system.hpp"
#include "engine/physics2d/broadphase_grid.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/physics2d/shape2d.hpp"

namespace heelwell::engine {

class Physics2D : public WorldSystem {
 public:
  void PhysicsStep(World& world) override;
  void ObjectDestroyed(GameObject& go) override;
  void ComponentDestroyed(Component& c) override;

  // Called by Collider2D when it starts and stops taking part, and when its shape changed.
  void Join(Collider2D& collider);
  void Leave(Collider2D& collider);
  void Refresh(const Collider2D& collider);

  // Joined colliders whose shape contains the world point (shapes as they are now), in the
  // order they joined. Asks the grid, after bringing the shapes of what moved since the last
  // step up to date (those still count as moved for the next step's pairs).
  void OverlapPointAll(World& world, Vec2 point, std::vector<Collider2D*>& out);
  // Whether the pair was reported as touching in the last physics step and has not ended since.
  bool IsTouching(const Collider2D& a, const Collider2D& b) const;
  size_t ContactCount() const;
  size_t JoinedCount() const { return bodies_.size() - freeSlots_.size() - pendingFree_.size(); }

 private:
  static constexpr uint32_t kNoContact = UINT32_MAX;
  bool IsColliderType(const Component& c) const;
  // What the system keeps of a joined collider, in arrays by slot: what a report and a join need,
  // apart from what the search for pairs reads (Near), so that each stays in as few cache lines
  // as it can when the scene is large.
  struct Body {
    Collider2D* collider = nullptr;  // null: slot free, or its collider left (slot not yet reused)
    HandleId handle;                 // kept after it left, until the slot is reused
    uint64_t joinSeq = 0;
    WorldShape::Kind kind = WorldShape::Kind::Box;
  };
  // What the search for pairs reads of every body the grid offers, in one cache line: its bounds
  // and object, and its shape as last taken (a box's corners, or a circle's centre and radius).
  struct alignas(64) Near {
    Rect bounds;
    GameObject* object = nullptr;
    Vec2 points[4]{};
    WorldShape::Kind kind = WorldShape::Kind::Box;
    bool trigger = false;
    void Keep(const WorldShape& shape);
    WorldShape Shape() const;
  };
  struct Contact {
    uint64_t seqA = 0, seqB = 0;  // when a and b joined; seqA < seqB
    uint32_t slotA = 0, slotB = 0;
    bool alive = true;
  };
  static bool KeyLess(const Contact& x, const Contact& y) {
    return x.seqA != y.seqA ? x.seqA < y.seqA : x.seqB < y.seqB;
  }
  static Contact PairOf(const Body& x, uint32_t xSlot, const Body& y, uint32_t ySlot) {
    return x.joinSeq < y.joinSeq ? Contact{x.joinSeq, y.joinSeq, xSlot, ySlot, true}
                                 : Contact{y.joinSeq, x.joinSeq, ySlot, xSlot, true};
  }

  WorldShape ShapeOf(const Collider2D& c, WorldShape::Kind kind) const;
  // The collider of a slot that took part in this step: the joined one, else (it left since) the
  // one its handle still finds.
  Collider2D* ColliderIn(uint32_t slot) const;
  void MarkMoved(uint32_t slot);       // its shape is to be taken anew
  void TakeMovedShape(uint32_t slot);  // moved with its object: the shape is taken now
  void MarkMovedTree(const GameObject& go);
  void TakeMoves(World& world);
  void TakeShape(uint32_t slot);
  void TakeMovedInSlotOrder();
  void FindPairsOfMoved();
  void SortFresh();
  void MergeKeptPairs();
  void UnindexContacts();
  void IndexContacts();
  void Report(const Contact& contact, bool exit);
  // Asks the memory for what reporting the pair will read of its objects: their component lists
  // (stage 0), the lists' arrays (1), the components (2).
  void PrefetchReceivers(const Contact& contact, int stage) const;
  // Tells the receiver's enabled components; false when one of them deleted the receiver.
  bool Deliver(GameObject& receiver, uint32_t selfSlot, uint32_t otherSlot, bool exit);

  std::vector<Body> bodies_;
  std::vector<Near> near_;  // beside bodies_, slot for slot
  // Whether a body is listed in moved_ (joined or moved since the last step), and whether its
  // shape is as it is now.
  static constexpr uint8_t kResting = 0, kStale = 1, kTaken = 2;
  std::vector<uint8_t> movedMark_;
  std::vector<uint32_t> freeSlots_;
  std::vector<uint32_t> pendingFree_;  // freed at the next step, so a slot is not reused in between
  std::vector<uint32_t> moved_;        // bodies marked moved since the last step
  std::vector<uint32_t> stepMoved_;    // scratch: the moved bodies this step works on
  std::vector<uint64_t> slotBits_;     // scratch: putting many moved slots in order
  std::vector<Ref<GameObject>> movedObjects_;  // scratch: what the world says moved
  std::vector<const GameObject*> movedTrees_;  // scratch: those that are still there
  BroadphaseGrid grid_;
  std::vector<Contact> contacts_;               // current set, sorted
  std::vector<Contact> endedScratch_;           // lent to Leave
  std::vector<const TypeDesc*> colliderTypes_;  // the types of the colliders that ever joined
  // Each body's pairs in contacts_ as a list in set order, so a leaving collider finds its own
  // without looking at the others': firstContact_[slot] is its first pair, contactLinks_[k]
  // holds the next pair of contacts_[k]'s side a and of its side b.
  std::vector<uint32_t> firstContact_;
  std::vector<std::array<uint32_t, 2>> contactLinks_;
  std::vector<Contact> fresh_;  // scratch: this step's overlaps of moved bodies, then the set
  std::vector<Contact> next_;   // scratch: this step's set
  std::vector<Contact> exits_;  // scratch: this step's ends
  std::vector<std::pair<uint64_t, Collider2D*>> hits_;  // scratch: a point query's
  uint64_t joinCounter_ = 0;
};

// Adds the physics system to the world; colliders that are already enabled and active join at
// once. Safe to call twice. (InstallInput adds it together with the pointer router.)
Physics2D& InstallPhysics(World& world);

}  // namespace heelwell::engine
