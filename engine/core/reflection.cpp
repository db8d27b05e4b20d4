/*
 * Holds the registry of type descriptions and the codecs that turn content nodes into field
 * values. ReadRecord finds the field for each key and calls its reader; bad input adds an error
 * with the current path to the context and reading goes on, so one pass can report several
 * mistakes. A basic value that fails to read keeps what it held before. Events name their
 * component and method as text: both are checked against the registry when the event is read and
 * looked up again each time it is raised.
 */
#include "engine/core/reflection.hpp"

#include <limits>

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"

namespace heelwell::engine {

// ---- registry
// ------------------------------------------------------------------------------------

namespace {
// The vector owns the descriptions and the maps only point to them. Each description is a heap
// object of its own, so those pointers stay valid when the vector grows.
struct Registry {
  std::vector<std::unique_ptr<TypeDesc>> types;
  std::unordered_map<std::type_index, TypeDesc*> byType;
  std::unordered_map<std::string, TypeDesc*> byName;
};
// Built on first use, so registration also works from static initialisers, whatever order the
// source files are initialised in.
Registry& TheRegistry() {
  static Registry r;
  return r;
}
}  // namespace

TypeDesc* TypeRegistry::FindMutable(std::type_index type) {
  auto& r = TheRegistry();
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

// Adds a description, or with null only rebuilds the name map. Both ways it returns the last type
// in the list, so a null call needs at least one type registered before. The rebuild also picks up
// names changed after their type was added; where two types share a name, the later one wins.
TypeDesc& TypeRegistry::Insert(std::unique_ptr<TypeDesc> desc) {
  auto& r = TheRegistry();
  if (desc) {
    r.types.push_back(std::move(desc));
    // desc has been moved from by now, so key and pointer come from the stored description.
    r.byType[r.types.back()->type] = r.types.back().get();
  }
  r.byName.clear();
  for (auto& t : r.types) r.byName[t->name] = t.get();
  return *r.types.back();
}

const TypeDesc* TypeRegistry::Find(const std::string& name) {
  auto& r = TheRegistry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

const TypeDesc* TypeRegistry::Find(std::type_index type) {
  return FindMutable(type);
}

std::vector<const TypeDesc*> TypeRegistry::All() {
  std::vector<const TypeDesc*> out;
  for (auto& t : TheRegistry().types) out.push_back(t.get());
  return out;
}

// Searches this description's own list, not its bases, and returns a pointer into it, which is
// good only while that list is unchanged.
const FieldDesc* TypeDesc::FindField(const std::string& n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodDesc* TypeDesc::FindMethod(const std::string& n) const {
  for (const auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

// Goes through the bases recursively, so indirect bases count too. Types are compared by address,
// which relies on there being one description per type.
bool TypeDesc::IsA(const TypeDesc& other) const {
  if (this == &other) return true;
  for (const TypeDesc* b : bases)
    if (b->IsA(other)) return true;
  return false;
}

// ---- errors
// --------------------------------------------------------------------------------------

std::string Range::Expected() const {
  // A maximum of 1e300 or more stands for no upper bound, and the text then names the lower bound
  // only.
  if (max < 1e300) return Str("a number from ", min, " to ", max);
  return aboveMin ? Str("more than ", min) : Str(min, " or more");
}

// Without an error list the message is dropped. An empty path means the top of the content and is
// shown as "/".
void ReadContext::Error(const std::string& message) const {
  if (errors) errors->push_back({file, path.empty() ? "/" : path, message});
}

void CheckContext::Missing(const std::string& what) const {
  Error("missing " + what);
}

void CheckContext::Error(const std::string& message) const {
  if (errors) errors->push_back({file, objectPath, component + ": " + message});
}

// Returns the entry rather than its number, so that an unknown name can be told from one whose
// value is 0.
const std::pair<std::string, int>* EnumDesc::FindName(const std::string& n) const {
  for (const auto& v : values)
    if (v.first == n) return &v;
  return nullptr;
}

// The "?" is needed because ReadEnum accepts numbers that have no name. If several names share a
// value, the first listed is returned.
const char* EnumDesc::NameOf(int v) const {
  for (const auto& e : values)
    if (e.second == v) return e.first.c_str();
  return "?";
}

// ---- basic codecs
// --------------------------------------------------------------------------------

namespace {
void Expected(const ContentNode& n, ReadContext& ctx, const char* what) {
  ctx.Error(Str("expected ", what, ", found ", n.KindName()));
}

// out needs room for maxCount floats. It may be partly written when a later element turns out not
// to be a number, so callers pass a local array and copy it to the real value only on true.
bool ReadFloats(const ContentNode& n, ReadContext& ctx, float* out, size_t minCount,
                size_t maxCount, const char* what) {
  if (!n.IsArray() || n.Size() < minCount || n.Size() > maxCount) {
    Expected(n, ctx, what);
    return false;
  }
  for (size_t i = 0; i < n.Size(); ++i) {
    ContentNode e = n.At(i);
    if (!e.IsNumber()) {
      Expected(n, ctx, what);
      return false;
    }
    out[i] = static_cast<float>(e.AsNumber());
  }
  return true;
}
}  // namespace

void Codec<bool>::Read(const ContentNode& n, bool& v, ReadContext& ctx) {
  if (n.IsBool())
    v = n.AsBool();
  else
    Expected(n, ctx, "a boolean");
}

void Codec<int32_t>::Read(const ContentNode& n, int32_t& v, ReadContext& ctx) {
  if (!n.IsInteger()) return Expected(n, ctx, "an integer");
  // Compared in 64 bits before narrowing: 3000000000 is reported here, where a bare cast would
  // turn it into -1294967296.
  int64_t x = n.AsInteger();
  if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
    return ctx.Error(Str("integer ", x, " is outside the 32-bit range"));
  v = static_cast<int32_t>(x);
}

void Codec<float>::Read(const ContentNode& n, float& v, ReadContext& ctx) {
  if (n.IsNumber())
    v = static_cast<float>(n.AsNumber());
  else
    Expected(n, ctx, "a number");
}

void Codec<std::string>::Read(const ContentNode& n, std::string& v, ReadContext& ctx) {
  if (n.IsString())
    v = n.AsString();
  else
    Expected(n, ctx, "a string");
}

void Codec<Vec2>::Read(const ContentNode& n, Vec2& v, ReadContext& ctx) {
  float f[2] = {v.x, v.y};
  if (ReadFloats(n, ctx, f, 2, 2, "an array of 2 numbers")) v = {f[0], f[1]};
}

// With two numbers z becomes 0 rather than keeping its old value: [3, 4] reads as (3, 4, 0).
void Codec<Vec3>::Read(const ContentNode& n, Vec3& v, ReadContext& ctx) {
  float f[3] = {v.x, v.y, 0};
  if (ReadFloats(n, ctx, f, 2, 3, "an array of 2 or 3 numbers"))
    v = {f[0], f[1], n.Size() > 2 ? f[2] : 0};
}

void Codec<Color>::Read(const ContentNode& n, Color& v, ReadContext& ctx) {
  if (n.IsString()) {  // "#RRGGBB" or "#RRGGBBAA"
    std::string s = n.AsString();
    // Turns the two digits at i into a fraction of 255. std::stoi throws on text it cannot parse,
    // so this is called only after ok has confirmed that every character is a hex digit.
    auto hex = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
              s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) return ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\" or [r, g, b, a]");
    // "#FF8000" gives (1, 0.502, 0) with alpha 1, as it has no fourth pair.
    v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    return;
  }
  float f[4] = {1, 1, 1, 1};
  if (ReadFloats(n, ctx, f, 3, 4, "a colour [r, g, b] or [r, g, b, a] or \"#RRGGBB\""))
    v = {f[0], f[1], f[2], n.Size() > 3 ? f[3] : 1.0f};
}

// ---- references, enums, arrays, records
// ----------------------------------------------------------

namespace detail {

// Text must match a listed name exactly, including case; otherwise the error lists the accepted
// names and v is left as it was.
void ReadEnum(const ContentNode& n, int& v, const EnumDesc& desc, ReadContext& ctx) {
  if (n.IsString()) {
    if (const auto* e = desc.FindName(n.AsString())) {
      v = e->second;
      return;
    }
    std::string names;
    for (const auto& e : desc.values) names += (names.empty() ? "" : ", ") + e.first;
    ctx.Error("unknown " + desc.name + " name '" + n.AsString() + "' (expected one of " + names +
              ")");
    return;
  }
  if (n.IsInteger()) {  // a number outside the named values is allowed: it simply has no effect
    v = static_cast<int>(n.AsInteger());
    return;
  }
  Expected(n, ctx, ("a " + desc.name + " name or number").c_str());
}

// Null is returned both for an explicit null and for a failure. isNull tells them apart: it is
// true only for the explicit null, while each failure has already been reported here, so callers
// need not report it again. If an object has both keys, "ref" is used and "template" is ignored.
GameObject* ReadObjectRef(const ContentNode& n, ReadContext& ctx, bool* isNull) {
  *isNull = false;
  if (n.IsNull()) {
    *isNull = true;
    return nullptr;
  }
  if (n.IsObject() && n.Has("ref")) {
    ContentNode id = n.Get("ref");
    if (!id.IsInteger()) {
      ctx.Error("expected an object id in \"ref\"");
      return nullptr;
    }
    // Without a findObject callback no id can be resolved, and each one is reported as undefined.
    GameObject* go = ctx.findObject ? ctx.findObject(id.AsInteger()) : nullptr;
    if (!go)
      ctx.Error(
          Str("reference to object id ", id.AsInteger(), ", which this file does not define"));
    return go;
  }
  if (n.IsObject() && n.Has("template")) {
    ContentNode path = n.Get("template");
    if (!path.IsString()) {
      ctx.Error("expected a template path in \"template\"");
      return nullptr;
    }
    // Filled by the loader; its reason, if it gives one, is appended to the message below.
    std::string error;
    GameObject* go = ctx.loadTemplate ? ctx.loadTemplate(path.AsString(), &error) : nullptr;
    if (!go)
      ctx.Error("template '" + path.AsString() + "' could not be loaded" +
                (error.empty() ? "" : ": " + error));
    return go;
  }
  ctx.Error(
      Str("expected an object reference {\"ref\": id} or {\"template\": path} or null, found ",
          n.KindName()));
  return nullptr;
}

// Gives the first component, in the object's order, whose type is the wanted one or derives from
// it. go must not be null.
Component* FindComponentOfType(GameObject* go, const TypeDesc& type) {
  for (const auto& c : go->components())
    if (c->type().IsA(type)) return c.get();
  return nullptr;
}

// A null result has already been reported. With no asset store in the context, every name counts
// as unknown.
const Asset* ReadAsset(const ContentNode& n, std::type_index type, const char* typeName,
                       ReadContext& ctx) {
  if (!n.IsString()) {
    Expected(n, ctx, (std::string("a ") + typeName + " name").c_str());
    return nullptr;
  }
  const Asset* a = ctx.assets ? ctx.assets->Find(type, n.AsString()) : nullptr;
  if (!a) ctx.Error(std::string("unknown ") + typeName + " '" + n.AsString() + "'");
  return a;
}

// count receives the number of elements, or the largest size_t when the node is no array, so a
// caller can tell bad input from an empty array. It is set before the first element is read.
void ReadArrayElements(const ContentNode& n, ReadContext& ctx,
                       const std::function<void(const ContentNode&, ReadContext&)>& each,
                       size_t* count) {
  if (!n.IsArray()) {
    Expected(n, ctx, "an array");
    *count = static_cast<size_t>(-1);
    return;
  }
  *count = n.Size();
  for (size_t i = 0; i < n.Size(); ++i) {
    // Puts the index on the error path for this element, so a mistake in the third one is reported
    // under 2.
    auto guard = ctx.Push(std::to_string(i));
    each(n.At(i), ctx);
  }
}

// Only keys present in the content are read, so fields left out keep the values the record already
// had. An unknown key is reported and the remaining keys are still read.
void ReadRecord(const ContentNode& n, void* record, const TypeDesc& desc, ReadContext& ctx) {
  if (!n.IsObject()) return Expected(n, ctx, ("an object (" + desc.name + ")").c_str());
  for (const std::string& key : n.Keys()) {
    auto guard = ctx.Push(key);
    const FieldDesc* f = desc.FindField(key);
    if (!f) {
      ctx.Error("unknown field '" + key + "' of " + desc.name);
      continue;
    }
    // The record is untyped here: it must be of the type desc describes, since the field's reader
    // depends on that.
    f->read(record, n.Get(key), ctx);
  }
}

}  // namespace detail

// An explicit null clears the reference, while a failed lookup leaves the old one in place.
void Codec<Ref<GameObject>>::Read(const ContentNode& n, Ref<GameObject>& v, ReadContext& ctx) {
  bool isNull = false;
  GameObject* go = detail::ReadObjectRef(n, ctx, &isNull);
  if (isNull)
    v = nullptr;
  else if (go)
    v = Ref<GameObject>(go);
}

// ---- events
// ----------------------------------------------------------------------------------------

namespace {

// The argument of an event call, read as the kind its method takes.
void ReadCallArg(const ContentNode& arg, ArgKind kind, EventCall& out, ReadContext& ctx) {
  // The method's declared kind picks the codec, so out.arg holds the alternative that matches the
  // method, whatever the content looked like. If the codec reports an error, the local default is
  // stored.
  switch (kind) {
    case ArgKind::None:
      if (arg.Exists()) ctx.Error(out.component + "." + out.method + " takes no argument");
      break;
    case ArgKind::Int: {
      int32_t x = 0;
      Codec<int32_t>::Read(arg, x, ctx);
      out.arg = x;
      break;
    }
    case ArgKind::Float: {
      float x = 0;
      Codec<float>::Read(arg, x, ctx);
      out.arg = x;
      break;
    }
    case ArgKind::Bool: {
      bool x = false;
      Codec<bool>::Read(arg, x, ctx);
      out.arg = x;
      break;
    }
    case ArgKind::String: {
      std::string x;
      Codec<std::string>::Read(arg, x, ctx);
      out.arg = x;
      break;
    }
    case ArgKind::Object: {
      Ref<GameObject> x;
      Codec<Ref<GameObject>>::Read(arg, x, ctx);
      out.arg = x;
      break;
    }
  }
}

// The target's components are all in place only once the whole file is read: whether it has the
// call's component is checked then.
void CheckTargetLater(const EventCall& out, const TypeDesc& callType, ReadContext& ctx) {
  const TypeDesc* type = &callType;
  // The check runs after the caller's path guards are gone, so the path is copied. The context and
  // the type are held by pointer and must still exist when the deferred checks run.
  std::string path = ctx.path;
  ReadContext* c = &ctx;
  // A handle rather than a pointer: if the target is deleted before the check runs, Get returns
  // null and the check is skipped.
  Ref<GameObject> t = out.target;
  std::string compName = out.component;
  ctx.deferred->push_back([c, path, t, type, compName] {
    GameObject* go = t.Get();
    if (go && !detail::FindComponentOfType(go, *type)) {
      // Error reports at the context's current path, so the call's own path is put in for the one
      // message and the previous path is restored after it.
      std::string saved = c->path;
      c->path = path + "/target";
      c->Error("the target object '" + go->name() + "' has no " + compName + " component");
      c->path = saved;
    }
  });
}

}  // namespace

// Replaces the calls rather than adding to them; content that is not an array leaves the old ones.
// A call without a usable target, component or method is reported and dropped, and the others are
// kept.
void Codec<Event>::Read(const ContentNode& n, Event& v, ReadContext& ctx) {
  if (!n.IsArray())
    return Expected(n, ctx, "an array of calls {\"target\", \"component\", \"method\"}");
  v.calls.clear();
  for (size_t i = 0; i < n.Size(); ++i) {
    auto guard = ctx.Push(std::to_string(i));
    ContentNode call = n.At(i);
    if (!call.IsObject()) {
      Expected(call, ctx, "a call {\"target\", \"component\", \"method\"}");
      continue;
    }
    // A misspelt key is reported, but the call is still read, so its other mistakes show up in the
    // same pass.
    for (const std::string& key : call.Keys())
      if (key != "target" && key != "component" && key != "method" && key != "arg") {
        auto g = ctx.Push(key);
        ctx.Error("unknown key '" + key + "' of an event call");
      }
    EventCall out;
    GameObject* target = nullptr;
    {
      // The block ends this guard before the component and method are read, so their errors are
      // not placed under "target".
      auto g = ctx.Push("target");
      bool isNull = false;
      target = detail::ReadObjectRef(call.Get("target"), ctx, &isNull);
      if (isNull) ctx.Error("an event call needs a target object");
    }
    ContentNode comp = call.Get("component"), method = call.Get("method");
    if (!comp.IsString() || !method.IsString()) {
      ctx.Error("an event call needs \"component\" and \"method\" strings");
      continue;
    }
    out.component = comp.AsString();
    out.method = method.AsString();
    const TypeDesc* type = TypeRegistry::Find(out.component);
    if (!type) {
      auto g = ctx.Push("component");
      ctx.Error("unknown component type '" + out.component + "'");
      continue;
    }
    // Looked up on the type the content names, so a method that only a derived component has must
    // be called through the derived type's name.
    const MethodDesc* m = type->FindMethod(out.method);
    if (!m) {
      auto g = ctx.Push("method");
      ctx.Error("component " + out.component + " has no method '" + out.method + "'");
      continue;
    }
    {
      auto g = ctx.Push("arg");
      ReadCallArg(call.Get("arg"), m->arg, out, ctx);
    }
    // Tested only now so that a call with a bad target still has its component, method and
    // argument checked.
    if (!target) continue;
    out.target = Ref<GameObject>(target);
    // Must come before the push, which moves out's strings away.
    if (ctx.deferred) CheckTargetLater(out, *type, ctx);
    v.calls.push_back(std::move(out));
  }
}

// Both the target and an object argument are passed through the context's mapping, since either
// may refer to an object that is being copied. Only calls are copied; d keeps its own listeners.
void Codec<Event>::Copy(const Event& s, Event& d, CopyContext& ctx) {
  d.calls = s.calls;
  for (auto& call : d.calls) {
    call.target = ctx.Map(call.target);
    if (auto* obj = std::get_if<Ref<GameObject>>(&call.arg)) *obj = ctx.Map(*obj);
  }
}

// The number of calls and the index of each argument's alternative are written as well as the
// values, so an integer 0 and a float 0 do not digest alike. Listeners are not part of the digest.
void Codec<Event>::Digest(const Event& v, ValueSink& s) {
  s.U64(v.calls.size());
  for (const EventCall& call : v.calls) {
    s.ObjectRef(call.target.Get());
    s.Text(call.component);
    s.Text(call.method);
    s.U32(static_cast<uint32_t>(call.arg.index()));
    if (const auto* i = std::get_if<int32_t>(&call.arg))
      s.I32(*i);
    else if (const auto* f = std::get_if<float>(&call.arg))
      s.Float(*f);
    else if (const auto* b = std::get_if<bool>(&call.arg))
      s.Bool(*b);
    else if (const auto* t = std::get_if<std::string>(&call.arg))
      s.Text(*t);
    else if (const auto* o = std::get_if<Ref<GameObject>>(&call.arg))
      s.ObjectRef(o->Get());
  }
}

// Runs the calls in order, then the listeners. A call whose component or method cannot be found is
// logged and skipped, and the rest still run.
void Event::Raise() const {
  for (const EventCall& call : calls) {
    GameObject* go = call.target.Get();
    if (!go) continue;  // the target is gone: the call is skipped, as with any destroyed listener
    const TypeDesc* type = TypeRegistry::Find(call.component);
    Component* c = type ? detail::FindComponentOfType(go, *type) : nullptr;
    // Searched on the component's actual type, which may be derived from the one the call names.
    const MethodDesc* m = c ? c->type().FindMethod(call.method) : nullptr;
    if (!m) {
      Log::Error(Str("event call ", call.component, ".", call.method, " on '", go->name(),
                     "' has no target"));
      continue;
    }
    go->world().Guard(c, call.method.c_str(), [&] { m->call(*c, call.arg); });
  }
  // Iterates over a copy, so a listener may add or remove listeners without breaking the loop.
  // Such changes count from the next Raise: one removed meanwhile is still called this time.
  for (const auto& listener : std::vector<std::function<void()>>(listeners_)) {
    // Caught for each listener separately, so one that throws a std::exception does not keep the
    // later ones from running.
    try {
      listener();
    } catch (const std::exception& e) {
      Log::Error(Str("exception in an event listener: ", e.what()));
    }
  }
}

}  // namespace heelwell::engine
