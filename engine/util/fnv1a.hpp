#pragma once
// FNV-1a, 64 bits: a hash that is the same in every build and on every machine, unlike std::hash,
// for digests and checks that are compared between runs or stored in files.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace heelwell::engine {

class Fnv1a64 {
 public:
  static constexpr uint64_t kOffset = 0xcbf29ce484222325ull;
  static constexpr uint64_t kPrime = 0x100000001b3ull;

  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = state_;
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kPrime;
    state_ = h;
  }
  void Add(std::string_view text) { Add(text.data(), text.size()); }
  // Eight bytes, little-endian, so the result does not depend on the machine's byte order.
  void AddU64(uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    Add(b, sizeof b);
  }
  uint64_t value() const { return state_; }
  void Reset() { state_ = kOffset; }

  static uint64_t Of(std::string_view text) {
    Fnv1a64 h;
    h.Add(text);
    return h.value();
  }

 private:
  uint64_t state_ = kOffset;
};

}  // namespace heelwell::engine
