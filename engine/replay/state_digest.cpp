#include "engine/replay/state_digest.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <numeric>
#include <utility>

#include "engine/content/scene_manager.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/fnv1a.hpp"

namespace heelwell::engine {
namespace {

// Siblings up to this many are numbered by comparing each with those before it; more are sorted
// first, so a parent of many equally named particles stays linear-logarithmic.
constexpr size_t kSmallSiblingCount = 16;

void AppendName(std::string& out, std::string_view name, bool root) {
  if (root && (name == "world" || name == "store")) out += '\\';
  for (char c : name) {
    if (c == '/' || c == ':' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
}

void AppendIndex(std::string& out, uint32_t n) {
  if (n == 0) return;
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, n).ptr;
  out += '[';
  out.append(text, end);
  out += ']';
}

// Where the key's place ends: the first ':' that is not escaped.
size_t PlaceEnd(std::string_view key) {
  for (size_t i = 0; i < key.size(); ++i) {
    if (key[i] == '\\')
      ++i;
    else if (key[i] == ':')
      return i;
  }
  return std::string_view::npos;
}

// The checksum's hash, a word at a time: keys are most of a digest's bytes, and byte-at-a-time
// FNV-1a over them took three times as long as taking the digest. Words are read little-endian,
// so the result is the same on every machine.
class WordHash {
 public:
  void Mix(uint64_t word) {
    h_ = (h_ ^ word) * Fnv1a64::kPrime;
    h_ ^= h_ >> 32;  // lets the high bits of a word reach the low bits of the hash
  }
  void Add(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
      uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word |= uint64_t{p[i]} << (8 * i);
      Mix(word);
    }
    uint64_t tail = uint64_t{n} << 56;
    for (size_t i = 0; i < n; ++i) tail |= uint64_t{p[i]} << (8 * i);
    Mix(tail);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = Fnv1a64::kOffset;
};

// Walks the world once for its paths, then once more for its values. Its buffers are kept from
// one capture to the next, so a digest taken every few frames allocates nothing once warm.
class Builder final : public ValueSink {
 public:
  void Run(World& world, StateDigest& out);

  void Bytes(const void* data, size_t size) override { hash_.Add(data, size); }
  void ObjectRef(const GameObject* object) override;
  void ComponentRef(const Component* component) override;

 private:
  struct Node {
    const GameObject* object;
    uint32_t pathOffset;
    uint32_t pathLength;
  };

  void Visit(const std::vector<GameObject*>& siblings, uint32_t parentOffset, uint32_t parentLength,
             bool roots);
  void NumberSiblings(const std::vector<GameObject*>& siblings, size_t base);
  std::string_view Path(const Node& node) const {
    return std::string_view(paths_).substr(node.pathOffset, node.pathLength);
  }
  void PathElsewhere(const GameObject& object);
  // The parts of Run: one object of the running game, then the world's clock, random numbers,
  // scenes and store.
  void DigestObject(const Node& node, StateDigest& out);
  void DigestWorld(World& world, StateDigest& out);
  void BeginKey(std::string_view place, std::string_view what) {
    key_.assign(place);
    key_ += ':';
    key_ += what;
    hash_.Reset();
  }
  void EndKey(StateDigest& out) { out.Add(key_, hash_.value()); }

  std::string paths_;
  std::vector<Node> nodes_;                                        // every object, in walk order
  std::vector<std::pair<const GameObject*, uint32_t>> byAddress_;  // node index by object
  std::vector<uint32_t> occurrence_;  // place among equally named siblings, per walk depth
  std::vector<uint32_t> order_;
  std::string key_;
  std::string elsewhere_;
  Fnv1a64 hash_;
};

void Builder::NumberSiblings(const std::vector<GameObject*>& siblings, size_t base) {
  const size_t count = siblings.size();
  occurrence_.resize(base + count);
  if (count <= kSmallSiblingCount) {
    for (size_t j = 0; j < count; ++j) {
      uint32_t n = 0;
      for (size_t i = 0; i < j; ++i) n += siblings[i]->name() == siblings[j]->name();
      occurrence_[base + j] = n;
    }
    return;
  }
  order_.resize(count);
  std::iota(order_.begin(), order_.end(), 0u);
  std::sort(order_.begin(), order_.end(), [&](uint32_t x, uint32_t y) {
    const int c = siblings[x]->name().compare(siblings[y]->name());
    return c != 0 ? c < 0 : x < y;
  });
  uint32_t n = 0;
  for (size_t k = 0; k < count; ++k) {
    const bool sameAsBefore =
        k > 0 && siblings[order_[k]]->name() == siblings[order_[k - 1]]->name();
    n = sameAsBefore ? n + 1 : 0;
    occurrence_[base + order_[k]] = n;
  }
}

void Builder::Visit(const std::vector<GameObject*>& siblings, uint32_t parentOffset,
                    uint32_t parentLength, bool roots) {
  const size_t base = occurrence_.size();
  NumberSiblings(siblings, base);
  for (size_t j = 0; j < siblings.size(); ++j) {
    const GameObject* object = siblings[j];
    const auto offset = static_cast<uint32_t>(paths_.size());
    // Room first: the parent's path is copied from this same buffer.
    paths_.reserve(paths_.size() + parentLength + 2 * object->name().size() + 16);
    if (!roots) {
      paths_.append(paths_.data() + parentOffset, parentLength);
      paths_ += '/';
    }
    AppendName(paths_, object->name(), roots);
    AppendIndex(paths_, occurrence_[base + j]);
    const auto length = static_cast<uint32_t>(paths_.size() - offset);
    nodes_.push_back({object, offset, length});
    Visit(object->children(), offset, length, false);
  }
  occurrence_.resize(base);
}

// An object outside the running game's trees: a template, which is never run and so keeps its
// place. Named like the others, from its own root.
void Builder::PathElsewhere(const GameObject& object) {
  if (const GameObject* parent = object.parent()) {
    PathElsewhere(*parent);
    elsewhere_ += '/';
    AppendName(elsewhere_, object.name(), false);
    uint32_t n = 0;
    for (const GameObject* sibling : parent->children()) {
      if (sibling == &object) break;
      n += sibling->name() == object.name();
    }
    AppendIndex(elsewhere_, n);
  } else {
    AppendName(elsewhere_, object.name(), false);
  }
}

void Builder::ObjectRef(const GameObject* object) {
  if (!object) {
    U32(0);
    return;
  }
  auto it =
      std::lower_bound(byAddress_.begin(), byAddress_.end(), object,
                       [](const auto& entry, const GameObject* o) { return entry.first < o; });
  if (it != byAddress_.end() && it->first == object) {
    U32(1);
    Text(Path(nodes_[it->second]));
    return;
  }
  elsewhere_.clear();
  PathElsewhere(*object);
  U32(object->isTemplate() ? 2 : 3);
  Text(elsewhere_);
}

void Builder::ComponentRef(const Component* component) {
  if (!component) {
    U32(0);
    return;
  }
  const GameObject& owner = component->gameObject();
  ObjectRef(&owner);
  uint32_t index = 0;
  for (const auto& c : owner.components()) {
    if (c.get() == component) break;
    ++index;
  }
  U32(index);
}

void Builder::Run(World& world, StateDigest& out) {
  out.Clear();
  paths_.clear();
  nodes_.clear();
  byAddress_.clear();
  occurrence_.clear();

  Visit(world.RootObjects(), 0, 0, true);
  for (size_t i = 0; i < nodes_.size(); ++i)
    byAddress_.emplace_back(nodes_[i].object, static_cast<uint32_t>(i));
  std::sort(byAddress_.begin(), byAddress_.end());

  for (const Node& node : nodes_) DigestObject(node, out);
  DigestWorld(world, out);
}

void Builder::DigestObject(const Node& node, StateDigest& out) {
  const GameObject& object = *node.object;
  const std::string_view place = Path(node);
  BeginKey(place, "active");
  Bool(object.activeSelf());
  EndKey(out);

  BeginKey(place, "transform");
  const Transform& t = object.transform();
  for (const Vec3& v : {t.localPosition(), t.localEulerAngles(), t.localScale()}) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }
  EndKey(out);

  const auto& components = object.components();
  for (size_t m = 0; m < components.size(); ++m) {
    const Component& component = *components[m];
    const TypeDesc& type = component.type();
    uint32_t repeat = 0;
    for (size_t i = 0; i < m; ++i) repeat += &components[i]->type() == &type;

    BeginKey(place, type.name);
    AppendIndex(key_, repeat);
    Bool(component.enabled());
    EndKey(out);

    const size_t typeEnd = key_.size();
    for (const FieldDesc& field : type.fields) {
      if (!field.digest) continue;
      key_.resize(typeEnd);
      key_ += '.';
      key_ += field.name;
      hash_.Reset();
      field.digest(static_cast<const void*>(&component), *this);
      EndKey(out);
    }
  }
}

void Builder::DigestWorld(World& world, StateDigest& out) {
  const Time& time = world.time();
  BeginKey("world", "clock");
  Float(time.timeScale);
  Float(time.deltaTime);
  Float(time.unscaledDeltaTime);
  Double(time.time);
  Double(time.unscaledTime);
  U64(time.frameCount);
  EndKey(out);

  BeginKey("world", "random");
  U64(world.random().seed());
  for (uint64_t word : world.random().state()) U64(word);
  EndKey(out);

  BeginKey("world", "scenes");
  I32(world.scenes().activeSceneBuildIndex());
  Bool(world.scenes().loadPending());
  I32(world.scenes().loadsCompleted());
  U64(world.scheduler().RunningSequences());
  EndKey(out);

  for (const StoreEntry& entry : world.store().Entries()) {
    BeginKey("store", entry.key);
    U32(static_cast<uint32_t>(entry.kind));
    Text(entry.value);
    EndKey(out);
  }
}

// The world is run on the main thread only; one builder per thread keeps that honest.
thread_local Builder tBuilder;

}  // namespace

StateDigest StateDigest::Of(World& world) {
  StateDigest digest;
  digest.Capture(world);
  return digest;
}

void StateDigest::Capture(World& world) {
  tBuilder.Run(world, *this);
}

void StateDigest::Clear() {
  keys_.clear();
  slots_.clear();
}

void StateDigest::Add(std::string_view key, uint64_t hash) {
  slots_.push_back({static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key.size()), hash});
  keys_.append(key);
}

std::optional<uint64_t> StateDigest::Find(std::string_view key) const {
  for (size_t i = 0; i < size(); ++i) {
    const Entry e = (*this)[i];
    if (e.key == key) return e.hash;
  }
  return std::nullopt;
}

uint64_t StateDigest::Checksum() const {
  WordHash h;
  for (size_t i = 0; i < size(); ++i) {
    const Entry e = (*this)[i];
    h.Mix(e.key.size());
    h.Add(e.key);
    h.Mix(e.hash);
  }
  return h.value();
}

bool operator==(const StateDigest& a, const StateDigest& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const StateDigest::Entry x = a[i], y = b[i];
    if (x.hash != y.hash || x.key != y.key) return false;
  }
  return true;
}

std::string DescribeDigestKey(std::string_view key) {
  const size_t end = PlaceEnd(key);
  if (end == std::string_view::npos) return std::string(key);
  const std::string_view place = key.substr(0, end), what = key.substr(end + 1);
  if (place == "store") return "store value " + std::string(what);
  if (place == "world") return "world " + std::string(what);
  std::string out = "object " + std::string(place) + ", ";
  if (what == "active")
    out += "active flag";
  else if (what == "transform")
    out += "transform";
  else if (what.find('.') != std::string_view::npos)
    out += "field " + std::string(what);
  else
    out += "enabled flag of " + std::string(what);
  return out;
}

std::optional<std::string> FirstDifference(const StateDigest& a, const StateDigest& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const StateDigest::Entry x = a[i], y = b[i];
    if (x.key == y.key) {
      if (x.hash != y.hash) return DescribeDigestKey(x.key);
      continue;
    }
    // The two walks part here: an object or value that one of them lacks, or the same ones in
    // another order.
    if (!b.Find(x.key)) return DescribeDigestKey(x.key) + " (only in the first)";
    if (!a.Find(y.key)) return DescribeDigestKey(y.key) + " (only in the second)";
    return DescribeDigestKey(x.key) + " (in another order)";
  }
  if (a.size() > common) return DescribeDigestKey(a[common].key) + " (only in the first)";
  if (b.size() > common) return DescribeDigestKey(b[common].key) + " (only in the second)";
  return std::nullopt;
}

}  // namespace heelwell::engine
