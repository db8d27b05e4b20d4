/*
 * Expands a seed into four state words that each draw advances, so the order of calls decides what
 * every caller gets.
 */
#include "engine/util/random.hpp"

namespace heelwell::engine {
namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::Seed(uint64_t seed) {
  seed_ = seed;
  uint64_t x = seed;
  // x advances on each call, so the words differ and even seed 0 avoids the all-zero state, which
  // would stay zero.
  for (auto& s : state_) s = SplitMix(x);
}

// xoshiro256**: small, fast and the same everywhere, unlike the standard distributions.
uint64_t Random::NextU64() {
  const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first: from -2147483648 to 2147483647 the span is 4294967295, too large for int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>(NextU64() % span));
}

float Random::Value01() {
  // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216, below 1.
  return static_cast<float>(NextU64() >> 40) / static_cast<float>(1ull << 24);
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value01();
}

}  // namespace heelwell::engine
