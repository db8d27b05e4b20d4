#pragma once
// Reflection, described once per type: the authored fields and the callable methods.
//
// A component (or a plain record such as a level description) states its fields and methods in
// a static `Describe(TypeInfo<T>&)`. The content loader, Instantiate (which copies authored fields
// and remaps references inside the copied tree), invocation by name, authored events and the
// content checks all read that one table. Register a component type with a static
// `Registrar<T> reg("Name");` in its .cpp file.
//
// Supported field types: bool, int32_t, float, std::string, enums (with DescribeEnum, see below),
// Vec2, Vec3, Color, Ref<GameObject>, Ref<C> for components, const A* for assets, std::vector of
// any of these, records with their own Describe, and Event (an authored list of calls). Each codec
// also feeds a value to the state digest (engine/replay), which compares a replayed session with
// its recording.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/content_node.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace heelwell::engine {

class Asset;
class AssetLibrary;
class Component;
class GameObject;
class World;

// ---- Errors and contexts ---------------------------------------------------------------------

struct ContentError {
  std::string file;
  std::string path;     // JSON path, e.g. /objects/0/components/1/fields/taskType
  std::string message;  // what was expected
  std::string ToString() const { return file + ": " + path + ": " + message; }
};

// State of one content file while its fields are read.
struct ReadContext {
  std::string file;
  std::string path;
  std::vector<ContentError>* errors = nullptr;
  std::function<GameObject*(int64_t id)> findObject;
  std::function<GameObject*(const std::string& templatePath, std::string* error)> loadTemplate;
  AssetLibrary* assets = nullptr;
  // The text of a key in the string tables of the content, or null when they have none.
  std::function<const std::string*(const std::string& key)> findText;
  // Checks that need every object and component in place (event targets) run after all reads.
  std::vector<std::function<void()>>* deferred = nullptr;

  void Error(const std::string& message) const;
  // Extends the JSON path for the lifetime of the returned guard.
  struct PathGuard {
    ReadContext& ctx;
    size_t oldSize;
    ~PathGuard() { ctx.path.resize(oldSize); }
  };
  PathGuard Push(const std::string& segment) {
    size_t old = path.size();
    path += "/" + segment;
    return PathGuard{*this, old};
  }
};

// Old-to-new object map used when a tree is copied.
struct CopyContext {
  std::unordered_map<const Object*, Object*> remap;
  template <class T>
  Ref<T> Map(const Ref<T>& ref) const {
    T* old = ref.Get();
    if (!old) return ref;
    auto it = remap.find(old);
    return it == remap.end() ? ref : Ref<T>(static_cast<T*>(it->second));
  }
};

// Findings of the content checks, attached to an object and a component.
struct CheckContext {
  std::string file;
  std::string objectPath;  // names from the root, e.g. Level3/Tool/Spray
  std::string component;
  std::vector<ContentError>* errors = nullptr;
  void Missing(const std::string& what) const;
  void Error(const std::string& message) const;
};

// The values a number field may take (both ends included, or above `min` alone with `aboveMin`);
// a value outside is a content error of the file, as a wrong type is.
struct Range {
  double min;
  double max = 1e300;
  bool aboveMin = false;
  bool Holds(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
  std::string Expected() const;  // "a number from 1 to 3600", "1 or more", "more than 0"
};
inline Range AtLeast(double min) {
  return {min};
}
inline Range Above(double min) {
  return {min, 1e300, true};
}
inline Range Between(double min, double max) {
  return {min, max};
}

// ---- Enums -----------------------------------------------------------------------------------

// An enum is described by an ADL-found free function returning its names:
//   inline const EnumDesc& DescribeEnum(SprayScript::Type*) { static EnumDesc d{...}; return d; }
struct EnumDesc {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  const std::pair<std::string, int>* FindName(const std::string& n) const;
  const char* NameOf(int v) const;
};

// ---- Method arguments ------------------------------------------------------------------------

enum class ArgKind { None, Int, Float, Bool, String, Object };
using Arg = std::variant<std::monostate, int32_t, float, bool, std::string, Ref<GameObject>>;

struct MethodDesc {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
};

// An authored event: a list of calls (target object, component type, method, argument).
struct EventCall {
  Ref<GameObject> target;
  std::string component;
  std::string method;
  Arg arg;
};

class Event {
 public:
  std::vector<EventCall> calls;
  // Runs every authored call, then every listener added from code; each under the world's guard.
  void Raise() const;
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

// ---- Field values for the state digest ---------------------------------------------------------

// Takes a field's value in a form that is the same in every run and on every machine: numbers by
// their bits (little-endian, every NaN alike), texts by their bytes after their length, and
// references by where the object sits, never by handle or address, since handle numbers depend on
// everything the process made before.
class ValueSink {
 public:
  virtual void Bytes(const void* data, size_t size) = 0;
  // A referenced object or component; null for an empty reference.
  virtual void ObjectRef(const GameObject* object) = 0;
  virtual void ComponentRef(const Component* component) = 0;

  void U64(uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    Bytes(b, sizeof b);
  }
  void U32(uint32_t v) {
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    Bytes(b, sizeof b);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bool(bool v) {
    const unsigned char b = v ? 1 : 0;
    Bytes(&b, 1);
  }
  void Float(float v) {
    uint32_t bits = 0x7fc00000u;  // NaN payloads differ between processors
    if (v == v) std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  void Double(double v) {
    uint64_t bits = 0x7ff8000000000000ull;
    if (v == v) std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
  }
  void Text(std::string_view s) {
    U64(s.size());
    Bytes(s.data(), s.size());
  }

 protected:
  ~ValueSink() = default;
};

// ---- Field codecs ----------------------------------------------------------------------------

template <class T, class = void>
struct Codec;  // Read(node, value, ctx), Copy(src, dst, copyCtx), Digest(value, sink), Name()

struct FieldDesc {
  std::string name;
  std::string typeName;
  std::function<void(void* object, const ContentNode& node, ReadContext& ctx)> read;
  std::function<void(const void* src, void* dst, CopyContext& ctx)> copy;
  std::function<void(const void* object, ValueSink& sink)> digest;
};

struct TypeDesc {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // empty for records
  std::vector<FieldDesc> fields;
  std::vector<MethodDesc> methods;
  std::vector<std::function<void(const Component&, CheckContext&)>> checks;
  std::vector<const TypeDesc*> bases;
  // Whether the type has an Update or LateUpdate of its own (the world calls only those).
  bool updates = true, lateUpdates = true;

  const FieldDesc* FindField(const std::string& n) const;
  const MethodDesc* FindMethod(const std::string& n) const;
  bool IsA(const TypeDesc& other) const;
};

// Field functions get a `void*` that is a `Component*` for components and the record itself for
// records; CastTo turns it back into the described type.
template <class T>
T* CastTo(void* p) {
  if constexpr (std::is_base_of_v<Component, T>)
    return static_cast<T*>(static_cast<Component*>(p));
  else
    return static_cast<T*>(p);
}
template <class T>
const T* CastTo(const void* p) {
  if constexpr (std::is_base_of_v<Component, T>)
    return static_cast<const T*>(static_cast<const Component*>(p));
  else
    return static_cast<const T*>(p);
}

template <class T>
class TypeInfo {
 public:
  explicit TypeInfo(TypeDesc& desc) : desc_(desc) {}

  template <class M>
  TypeInfo& Field(const std::string& name, M T::*member) {
    desc_.fields.push_back(
        FieldDesc{name, Codec<M>::Name(),
                  [member](void* obj, const ContentNode& node, ReadContext& ctx) {
                    Codec<M>::Read(node, CastTo<T>(obj)->*member, ctx);
                  },
                  [member](const void* src, void* dst, CopyContext& ctx) {
                    Codec<M>::Copy(CastTo<T>(src)->*member, CastTo<T>(dst)->*member, ctx);
                  },
                  [member](const void* obj, ValueSink& sink) {
                    Codec<M>::Digest(CastTo<T>(obj)->*member, sink);
                  }});
    return *this;
  }

  // A field whose value also sets other state of the object once it is read (`after`).
  template <class M>
  TypeInfo& Field(const std::string& name, M T::*member, void (*after)(T&, ReadContext&)) {
    Field(name, member);
    auto read = std::move(desc_.fields.back().read);
    desc_.fields.back().read = [read = std::move(read), after](void* obj, const ContentNode& node,
                                                               ReadContext& ctx) {
      read(obj, node, ctx);
      after(*CastTo<T>(obj), ctx);
    };
    return *this;
  }

  // A number field that must lie in `range`.
  template <class M>
  requires std::is_arithmetic_v<M> TypeInfo& Field(const std::string& name, M T::*member,
                                                   Range range) {
    Field(name, member);
    auto read = std::move(desc_.fields.back().read);
    desc_.fields.back().read = [read = std::move(read), member, range](
                                   void* obj, const ContentNode& node, ReadContext& ctx) {
      read(obj, node, ctx);
      const double value = static_cast<double>(CastTo<T>(obj)->*member);
      if (node.IsNumber() && !range.Holds(value))
        ctx.Error("expected " + range.Expected() + ", found " + node.Dump());
    };
    return *this;
  }

  TypeInfo& Method(const std::string& name, void (T::*fn)()) {
    desc_.methods.push_back(
        {name, ArgKind::None, [fn](Component& c, const Arg&) { (Self(c).*fn)(); }});
    return *this;
  }
  TypeInfo& Method(const std::string& name, void (T::*fn)(int)) {
    desc_.methods.push_back({name, ArgKind::Int, [fn](Component& c, const Arg& a) {
                               (Self(c).*fn)(ArgAs<int32_t>(a));
                             }});
    return *this;
  }
  TypeInfo& Method(const std::string& name, void (T::*fn)(float)) {
    desc_.methods.push_back({name, ArgKind::Float,
                             [fn](Component& c, const Arg& a) { (Self(c).*fn)(ArgAs<float>(a)); }});
    return *this;
  }
  TypeInfo& Method(const std::string& name, void (T::*fn)(bool)) {
    desc_.methods.push_back(
        {name, ArgKind::Bool, [fn](Component& c, const Arg& a) { (Self(c).*fn)(ArgAs<bool>(a)); }});
    return *this;
  }
  TypeInfo& Method(const std::string& name, void (T::*fn)(const std::string&)) {
    desc_.methods.push_back({name, ArgKind::String, [fn](Component& c, const Arg& a) {
                               (Self(c).*fn)(ArgAs<std::string>(a));
                             }});
    return *this;
  }
  TypeInfo& Method(const std::string& name, void (T::*fn)(GameObject*)) {
    desc_.methods.push_back({name, ArgKind::Object, [fn](Component& c, const Arg& a) {
                               (Self(c).*fn)(ArgAs<Ref<GameObject>>(a).Get());
                             }});
    return *this;
  }

  // A content check, run by the loader on every instance of T in a file after it is read.
  TypeInfo& Check(std::function<void(const T&, CheckContext&)> check) {
    desc_.checks.push_back(
        [check](const Component& c, CheckContext& ctx) { check(static_cast<const T&>(c), ctx); });
    return *this;
  }

  // Takes the fields, methods and checks of a described base class.
  template <class B>
  TypeInfo& Base();

 private:
  static T& Self(Component& c) { return static_cast<T&>(c); }
  template <class V>
  static V ArgAs(const Arg& a) {
    if (const V* v = std::get_if<V>(&a)) return *v;
    return V{};
  }
  TypeDesc& desc_;
};

// ---- The type registry -----------------------------------------------------------------------

class TypeRegistry {
 public:
  static const TypeDesc* Find(const std::string& name);
  static const TypeDesc* Find(std::type_index type);
  static std::vector<const TypeDesc*> All();
  // Registers (or returns the already registered) description of T.
  template <class T>
  static const TypeDesc& Of();
  template <class T>
  static const TypeDesc& Register(const std::string& name);

 private:
  static TypeDesc* FindMutable(std::type_index type);
  static TypeDesc& Insert(std::unique_ptr<TypeDesc> desc);
};

template <class T>
struct Registrar {
  explicit Registrar(const char* name) { TypeRegistry::Register<T>(name); }
};

template <class T>
concept Described = requires(TypeInfo<T>& t) {
  T::Describe(t);
};

// Whether T declares Update (or LateUpdate) itself or below Component: the member pointer's type
// names the class that declares it. One that cannot be seen from here counts as declared.
template <class T>
constexpr bool DeclaresUpdate() {
  if constexpr (requires { &T::Update; })
    return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  else
    return true;
}
template <class T>
constexpr bool DeclaresLateUpdate() {
  if constexpr (requires { &T::LateUpdate; })
    return !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
  else
    return true;
}

template <class T>
const TypeDesc& TypeRegistry::Of() {
  if (TypeDesc* d = FindMutable(typeid(T))) return *d;
  auto desc = std::make_unique<TypeDesc>();
  desc->name = typeid(T).name();
  desc->type = typeid(T);
  if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> &&
                !std::is_abstract_v<T>) {
    desc->create = [] { return std::unique_ptr<Component>(new T()); };
  }
  if constexpr (std::is_base_of_v<Component, T>) {
    desc->updates = DeclaresUpdate<T>();
    desc->lateUpdates = DeclaresLateUpdate<T>();
  }
  TypeDesc& inserted = Insert(std::move(desc));
  if constexpr (Described<T>) {
    TypeInfo<T> info(inserted);
    T::Describe(info);
  }
  return inserted;
}

template <class T>
const TypeDesc& TypeRegistry::Register(const std::string& name) {
  const TypeDesc& d = Of<T>();
  const_cast<TypeDesc&>(d).name = name;
  Insert(nullptr);  // refreshes the by-name index
  return d;
}

template <class T>
template <class B>
TypeInfo<T>& TypeInfo<T>::Base() {
  static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<B, T>,
                "Base<B> is for component classes");
  const TypeDesc& base = TypeRegistry::Of<B>();
  desc_.bases.push_back(&base);
  for (const FieldDesc& f : base.fields) {
    desc_.fields.push_back(
        FieldDesc{f.name, f.typeName, f.read, f.copy,
                  f.digest});  // components pass Component*, which both types cast from
  }
  for (const MethodDesc& m : base.methods) desc_.methods.push_back(m);
  for (const auto& check : base.checks) desc_.checks.push_back(check);
  return *this;
}

// ---- Codecs for the supported field types ------------------------------------------------------

template <>
struct Codec<bool> {
  static std::string Name() { return "bool"; }
  static void Read(const ContentNode& n, bool& v, ReadContext& ctx);
  static void Copy(const bool& s, bool& d, CopyContext&) { d = s; }
  static void Digest(const bool& v, ValueSink& s) { s.Bool(v); }
};
template <>
struct Codec<int32_t> {
  static std::string Name() { return "int"; }
  static void Read(const ContentNode& n, int32_t& v, ReadContext& ctx);
  static void Copy(const int32_t& s, int32_t& d, CopyContext&) { d = s; }
  static void Digest(const int32_t& v, ValueSink& s) { s.I32(v); }
};
template <>
struct Codec<float> {
  static std::string Name() { return "float"; }
  static void Read(const ContentNode& n, float& v, ReadContext& ctx);
  static void Copy(const float& s, float& d, CopyContext&) { d = s; }
  static void Digest(const float& v, ValueSink& s) { s.Float(v); }
};
template <>
struct Codec<std::string> {
  static std::string Name() { return "string"; }
  static void Read(const ContentNode& n, std::string& v, ReadContext& ctx);
  static void Copy(const std::string& s, std::string& d, CopyContext&) { d = s; }
  static void Digest(const std::string& v, ValueSink& s) { s.Text(v); }
};
template <>
struct Codec<Vec2> {
  static std::string Name() { return "Vec2"; }
  static void Read(const ContentNode& n, Vec2& v, ReadContext& ctx);
  static void Copy(const Vec2& s, Vec2& d, CopyContext&) { d = s; }
  static void Digest(const Vec2& v, ValueSink& s) {
    s.Float(v.x);
    s.Float(v.y);
  }
};
template <>
struct Codec<Vec3> {
  static std::string Name() { return "Vec3"; }
  static void Read(const ContentNode& n, Vec3& v, ReadContext& ctx);
  static void Copy(const Vec3& s, Vec3& d, CopyContext&) { d = s; }
  static void Digest(const Vec3& v, ValueSink& s) {
    s.Float(v.x);
    s.Float(v.y);
    s.Float(v.z);
  }
};
template <>
struct Codec<Color> {
  static std::string Name() { return "Color"; }
  static void Read(const ContentNode& n, Color& v, ReadContext& ctx);
  static void Copy(const Color& s, Color& d, CopyContext&) { d = s; }
  static void Digest(const Color& v, ValueSink& s) {
    s.Float(v.r);
    s.Float(v.g);
    s.Float(v.b);
    s.Float(v.a);
  }
};
template <>
struct Codec<Event> {
  static std::string Name() { return "Event"; }
  static void Read(const ContentNode& n, Event& v, ReadContext& ctx);
  static void Copy(const Event& s, Event& d, CopyContext& ctx);
  // The authored calls; listeners added from code are closures and say nothing stable.
  static void Digest(const Event& v, ValueSink& s);
};

template <class E>
concept DescribedEnum = std::is_enum_v<E> && requires(E* e) {
  { DescribeEnum(e) } -> std::convertible_to<const EnumDesc&>;
};

namespace detail {
void ReadEnum(const ContentNode& n, int& v, const EnumDesc& desc, ReadContext& ctx);
// Reads {"ref": id} (or null) and returns the object, or null with an error reported.
GameObject* ReadObjectRef(const ContentNode& n, ReadContext& ctx, bool* isNull);
Component* FindComponentOfType(GameObject* go, const TypeDesc& type);
const Asset* ReadAsset(const ContentNode& n, std::type_index type, const char* typeName,
                       ReadContext& ctx);
void ReadArrayElements(const ContentNode& n, ReadContext& ctx,
                       const std::function<void(const ContentNode&, ReadContext&)>& each,
                       size_t* count);
void ReadRecord(const ContentNode& n, void* record, const TypeDesc& desc, ReadContext& ctx);
}  // namespace detail

template <DescribedEnum E>
struct Codec<E> {
  static std::string Name() { return DescribeEnum(static_cast<E*>(nullptr)).name; }
  static void Read(const ContentNode& n, E& v, ReadContext& ctx) {
    int raw = static_cast<int>(v);
    detail::ReadEnum(n, raw, DescribeEnum(static_cast<E*>(nullptr)), ctx);
    v = static_cast<E>(raw);
  }
  static void Copy(const E& s, E& d, CopyContext&) { d = s; }
  static void Digest(const E& v, ValueSink& s) { s.I32(static_cast<int32_t>(v)); }
};

template <>
struct Codec<Ref<GameObject>> {
  static std::string Name() { return "GameObject"; }
  static void Read(const ContentNode& n, Ref<GameObject>& v, ReadContext& ctx);
  static void Copy(const Ref<GameObject>& s, Ref<GameObject>& d, CopyContext& ctx) {
    d = ctx.Map(s);
  }
  static void Digest(const Ref<GameObject>& v, ValueSink& s) { s.ObjectRef(v.Get()); }
};

// A reference to a component: {"ref": id} names the object, the first component of type C on it.
template <class C>
requires std::is_base_of_v<Component, C>
struct Codec<Ref<C>> {
  static std::string Name() { return TypeRegistry::Of<C>().name; }
  static void Read(const ContentNode& n, Ref<C>& v, ReadContext& ctx) {
    bool isNull = false;
    GameObject* go = detail::ReadObjectRef(n, ctx, &isNull);
    if (isNull) {
      v = nullptr;
      return;
    }
    if (!go) return;
    Component* c = detail::FindComponentOfType(go, TypeRegistry::Of<C>());
    if (!c) {
      ctx.Error("the referenced object has no " + Name() + " component");
      return;
    }
    v = Ref<C>(static_cast<C*>(c));
  }
  static void Copy(const Ref<C>& s, Ref<C>& d, CopyContext& ctx) { d = ctx.Map(s); }
  static void Digest(const Ref<C>& v, ValueSink& s) { s.ComponentRef(v.Get()); }
};

// A reference to an asset (sprite, audio clip) by its name.
template <class A>
requires std::is_base_of_v<Asset, A>
struct Codec<const A*> {
  static std::string Name() { return A::kTypeName; }
  static void Read(const ContentNode& n, const A*& v, ReadContext& ctx) {
    if (n.IsNull()) {
      v = nullptr;
      return;
    }
    v = static_cast<const A*>(detail::ReadAsset(n, typeid(A), A::kTypeName, ctx));
  }
  static void Copy(const A* const& s, const A*& d, CopyContext&) { d = s; }
  // By name: assets are made on first request, so their addresses differ from run to run.
  static void Digest(const A* const& v, ValueSink& s) {
    s.Bool(v != nullptr);
    if (v) s.Text(v->name());
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static std::string Name() { return "list of " + Codec<T>::Name(); }
  static void Read(const ContentNode& n, std::vector<T>& v, ReadContext& ctx) {
    size_t count = 0;
    std::vector<T> out;
    detail::ReadArrayElements(
        n, ctx,
        [&](const ContentNode& e, ReadContext& c) {
          out.emplace_back();
          Codec<T>::Read(e, out.back(), c);
        },
        &count);
    if (count == out.size()) v = std::move(out);
  }
  static void Copy(const std::vector<T>& s, std::vector<T>& d, CopyContext& ctx) {
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) Codec<T>::Copy(s[i], d[i], ctx);
  }
  static void Digest(const std::vector<T>& v, ValueSink& s) {
    s.U64(v.size());
    for (const T& e : v) Codec<T>::Digest(e, s);
  }
};

// A plain record with its own Describe (not a component).
template <class R>
requires(Described<R> && !std::is_base_of_v<Component, R>) struct Codec<R> {
  static std::string Name() { return TypeRegistry::Of<R>().name; }
  static void Read(const ContentNode& n, R& v, ReadContext& ctx) {
    detail::ReadRecord(n, &v, TypeRegistry::Of<R>(), ctx);
  }
  static void Copy(const R& s, R& d, CopyContext& ctx) {
    for (const FieldDesc& f : TypeRegistry::Of<R>().fields) f.copy(&s, &d, ctx);
  }
  static void Digest(const R& v, ValueSink& s) {
    for (const FieldDesc& f : TypeRegistry::Of<R>().fields) f.digest(&v, s);
  }
};

}  // namespace heelwell::engine
