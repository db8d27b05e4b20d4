#pragma once
// A digest of the whole game state, to find where a replayed session parts from its recording.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace heelwell::engine {

class World;

// An ordered table of keys, each with a 64-bit hash of the value found there:
//
//   Canvas/Panel/Button[1]:active               the object's own active flag
//   Canvas/Panel/Button[1]:transform            local position, rotation and scale
//   Canvas/Panel/Button[1]:Button               the component's enabled flag
//   Canvas/Panel/Button[1]:Button.interactable  a described field of the component
//   world:clock  world:random  world:scenes     game clock, random source, scene loading and
//                                               the count of running sequences
//   store:TotalCoins                            a settings store value
//
// Every object of the running game is taken (root objects in the world's order, then each one's
// children in order, inactive ones too), and each of its components in order. An object is named
// by the names from its root; the second and later siblings of one name carry their place among
// the equally named ones ([1], [2], ...), as does a component type that repeats on one object.
// '/', ':', '[' and '\' in names are escaped with '\', and so is a root object called "world" or
// "store", so no two places share a key. Values are hashed exactly (floats by their bits) and
// references by the path of what they point at, so the digest depends on the game state alone:
// two runs that reach the same state have the same digest, whatever else the process did.
class StateDigest {
 public:
  struct Entry {
    std::string_view key;
    uint64_t hash;
  };

  // The digest of the world now, its settings store included. Only reads the world (which gives
  // its store and random source to non-const callers only).
  static StateDigest Of(World& world);
  // The same, into this digest: keeps its storage, so a digest taken every few frames allocates
  // nothing once warm.
  void Capture(World& world);

  void Clear();
  // Appends an entry; for readers that rebuild a stored digest.
  void Add(std::string_view key, uint64_t hash);

  size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  Entry operator[](size_t i) const {
    return {std::string_view(keys_).substr(slots_[i].keyOffset, slots_[i].keyLength),
            slots_[i].hash};
  }
  // Linear: for tests and reports, not for every frame.
  std::optional<uint64_t> Find(std::string_view key) const;

  // Order-sensitive 64-bit hash of every key and hash; the same on every machine and build.
  uint64_t Checksum() const;

  friend bool operator==(const StateDigest& a, const StateDigest& b);

 private:
  struct Slot {
    uint32_t keyOffset;
    uint32_t keyLength;
    uint64_t hash;
  };
  std::string keys_;  // every key, one after the other
  std::vector<Slot> slots_;
};

// The first place where the two digests disagree, in the order of `a`, as one line:
//   "object Canvas/Panel/Button[2], field Button.interactable"
//   "object Foot, active flag"  "object Foot, transform"  "object Foot, enabled flag of Sprite"
//   "store value TotalCoins"  "world clock"
// with " (only in the first)" or " (only in the second)" for a key that one of them lacks.
// Empty when they are equal.
std::optional<std::string> FirstDifference(const StateDigest& a, const StateDigest& b);

// The place a key names, as FirstDifference writes it: "object Foot, transform".
std::string DescribeDigestKey(std::string_view key);

}  // namespace heelwell::engine
