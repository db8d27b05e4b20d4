#pragma once
// The game's seeded random source: the same seed gives the same run on every machine.
#include <array>
#include <cstdint>

namespace heelwell::engine {

class Random {
 public:
  static constexpr uint64_t kDefaultSeed = 20261222;

  explicit Random(uint64_t seed = kDefaultSeed) { Seed(seed); }
  void Seed(uint64_t seed);
  uint64_t seed() const { return seed_; }
  // Where the generator stands: two runs that drew the same numbers have the same state.
  std::array<uint64_t, 4> state() const { return {state_[0], state_[1], state_[2], state_[3]}; }

  uint64_t NextU64();
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  float Value01();

 private:
  uint64_t seed_ = 0;
  uint64_t state_[4] = {};
};

}  // namespace heelwell::engine
