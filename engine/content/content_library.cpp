/*
 * Builds template objects in the world from JSON text and keeps the roots of each file that loaded
 * without error. Load looks in the cache, reads the file and hands the text to Parse, whose
 * FileLoader makes the objects in one pass and fills in their components in a second. A reference
 * to a template comes back into LoadTemplate during that work, so loads nest, and loading_ stops a
 * file from reaching itself. Errors collect in a list local to each parse; a single entry is
 * enough to destroy what the file made.
 */
#include "engine/content/content_library.hpp"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/content/content_check.hpp"
#include "engine/content/content_file.hpp"
#include "engine/core/world.hpp"

namespace heelwell::engine {

using nlohmann::json;

namespace {

// A component already made whose fields wait for the second pass. `fields` points into the parsed
// document, which must outlive the loader's run, and is null when the component has none; `path`
// is its place in the file for errors.
struct PendingComponent {
  Component* component;
  const json* fields;
  std::string path;
};

class FileLoader {
 public:
  FileLoader(World& world, ContentLibrary& library, std::string file,
             std::vector<ContentError>& errors)
      : world_(world), library_(library), errors_(errors) {
    // ctx_ holds pointers to members and lambdas that capture this, so the loader must stay where
    // it was built.
    ctx_.file = std::move(file);
    ctx_.errors = &errors_;
    ctx_.assets = &world.assets();
    ctx_.findText = [this](const std::string& key) { return library_.strings().Find(key); };
    ctx_.deferred = &deferred_;
    ctx_.findObject = [this](int64_t id) -> GameObject* {
      auto it = ids_.find(id);
      return it == ids_.end() ? nullptr : it->second;
    };
    // Only the first error of the nested file is handed on, as the reason the reference failed.
    ctx_.loadTemplate = [this](const std::string& path, std::string* error) -> GameObject* {
      std::vector<ContentError> nested;
      GameObject* root = library_.LoadTemplate(path, &nested);
      if (!root && !nested.empty()) *error = nested.front().ToString();
      return root;
    };
  }

  // Makes the objects first and reads component fields after, so a reference may name an object
  // that stands later in the file: object 0 can refer to id 7 even if that is the last one. The
  // work put off in deferred_ runs once the fields are read, and the content checks come last.
  // Errors do not end the run, so one load can report many; only a missing objects array stops it
  // at once.
  std::vector<GameObject*> Run(const json& doc) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
      ctx_.Error("expected an object with an \"objects\" array");
      return {};
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects") {
        auto g = ctx_.Push(it.key());
        ctx_.Error("unknown key '" + it.key() + "'");
      }
    const json& objects = doc["objects"];
    std::vector<GameObject*> roots;
    for (size_t i = 0; i < objects.size(); ++i) {
      auto g = ctx_.Push("objects/" + std::to_string(i));
      if (GameObject* go = CreateObject(objects[i], nullptr)) roots.push_back(go);
    }
    for (PendingComponent& p : pending_) ReadFields(p);
    for (auto& check : deferred_) check();
    for (PendingComponent& p : pending_) RunChecks(*p.component);
    return roots;
  }

  std::vector<GameObject*>& created() { return created_; }

 private:
  // Makes the object, then its children under it. A bad key or value is reported and the object
  // still made, since Parse destroys it later; null comes back only for a value that is not a JSON
  // object.
  GameObject* CreateObject(const json& o, GameObject* parent) {
    if (!o.is_object()) {
      ctx_.Error("expected an object description");
      return nullptr;
    }
    static const std::set<std::string> kKeys = {"id",         "name",     "tag",      "active",
                                                "layer",      "position", "rotation", "scale",
                                                "components", "children"};
    for (auto it = o.begin(); it != o.end(); ++it)
      if (!kKeys.count(it.key())) {
        auto g = ctx_.Push(it.key());
        ctx_.Error("unknown key '" + it.key() + "' of an object");
      }
    std::string name =
        o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "Object";
    GameObject* go = world_.CreateTemplateObject(name, parent);
    created_.push_back(go);
    // The first object with an id keeps it; a second is an error, as a reference could not tell
    // them apart.
    if (o.contains("id")) {
      auto g = ctx_.Push("id");
      if (!o["id"].is_number_integer())
        ctx_.Error("expected an integer id");
      else if (!ids_.emplace(o["id"].get<int64_t>(), go).second)
        ctx_.Error(Str("duplicate object id ", o["id"].get<int64_t>()));
    }
    ReadValue(o, "tag", [&](const ContentNode& n) {
      std::string tag;
      Codec<std::string>::Read(n, tag, ctx_);
      go->SetTag(tag);
    });
    ReadValue(o, "active", [&](const ContentNode& n) {
      bool active = true;
      Codec<bool>::Read(n, active, ctx_);
      go->SetActive(active);
    });
    ReadValue(o, "layer", [&](const ContentNode& n) { Codec<int32_t>::Read(n, go->layer, ctx_); });
    ReadTransform(o, go->transform());
    if (o.contains("components")) {
      auto g = ctx_.Push("components");
      const json& comps = o["components"];
      if (!comps.is_array())
        ctx_.Error("expected an array of components");
      else
        for (size_t i = 0; i < comps.size(); ++i) {
          auto gi = ctx_.Push(std::to_string(i));
          CreateComponent(comps[i], *go);
        }
    }
    if (o.contains("children")) {
      auto g = ctx_.Push("children");
      const json& kids = o["children"];
      if (!kids.is_array())
        ctx_.Error("expected an array of child objects");
      else
        for (size_t i = 0; i < kids.size(); ++i) {
          auto gi = ctx_.Push(std::to_string(i));
          CreateObject(kids[i], go);
        }
    }
    return go;
  }

  // The object's "position", "rotation" and "scale"; a number is an angle or a uniform scale.
  void ReadTransform(const json& o, Transform& transform) {
    ReadValue(o, "position", [&](const ContentNode& n) {
      Vec3 v = transform.localPosition();
      Codec<Vec3>::Read(n, v, ctx_);
      transform.SetLocalPosition(v);
    });
    ReadValue(o, "rotation", [&](const ContentNode& n) {
      Vec3 v = transform.localEulerAngles();
      if (n.IsNumber())
        v = {0, 0, static_cast<float>(n.AsNumber())};
      else
        Codec<Vec3>::Read(n, v, ctx_);
      transform.SetLocalEulerAngles(v);
    });
    ReadValue(o, "scale", [&](const ContentNode& n) {
      Vec3 v = transform.localScale();
      // A plain number scales x and y only: 2 becomes {2, 2, 1}.
      if (n.IsNumber()) {
        const float s = static_cast<float>(n.AsNumber());
        v = {s, s, 1};
      } else {
        Codec<Vec3>::Read(n, v, ctx_);
        // With two numbers z is set to 1, whatever the codec left there.
        if (n.IsArray() && n.Size() == 2) v.z = 1;
      }
      transform.SetLocalScale(v);
    });
  }

  template <class F>
  void ReadValue(const json& o, const char* key, F&& f) {
    if (!o.contains(key)) return;
    auto g = ctx_.Push(key);
    f(ContentNode(&o[key]));
  }

  // Adds the component at once but only queues its fields, together with the present error path.
  // Without a known type that can be created there is nothing to add, so the entry is reported and
  // skipped.
  void CreateComponent(const json& c, GameObject& go) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      ctx_.Error("expected a component {\"type\": name, \"fields\": {...}}");
      return;
    }
    for (auto it = c.begin(); it != c.end(); ++it)
      if (it.key() != "type" && it.key() != "fields" && it.key() != "enabled") {
        auto g = ctx_.Push(it.key());
        ctx_.Error("unknown key '" + it.key() + "' of a component");
      }
    const std::string typeName = c["type"].get<std::string>();
    const TypeDesc* type = TypeRegistry::Find(typeName);
    if (!type || !type->create) {
      auto g = ctx_.Push("type");
      ctx_.Error("unknown component type '" + typeName + "'");
      return;
    }
    Component* comp = go.AddComponent(*type);
    if (c.contains("enabled")) {
      auto g = ctx_.Push("enabled");
      bool enabled = true;
      Codec<bool>::Read(ContentNode(&c["enabled"]), enabled, ctx_);
      comp->SetEnabled(enabled);
    }
    const json* fields = c.contains("fields") ? &c["fields"] : nullptr;
    pending_.push_back({comp, fields, ctx_.path});
  }

  // By now the walk has left this component, so its stored path is put back for the errors and the
  // old one restored at the end. Without fields the component keeps the values it was created
  // with.
  void ReadFields(PendingComponent& p) {
    if (!p.fields) return;
    std::string saved = ctx_.path;
    ctx_.path = p.path + "/fields";
    if (!p.fields->is_object()) {
      ctx_.Error("expected an object of field values");
    } else {
      const TypeDesc& type = p.component->type();
      for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        auto g = ctx_.Push(it.key());
        const FieldDesc* f = type.FindField(it.key());
        if (!f) {
          ctx_.Error("unknown field '" + it.key() + "' of " + type.name);
          continue;
        }
        f->read(static_cast<void*>(p.component), ContentNode(&it.value()), ctx_);
      }
    }
    ctx_.path = saved;
  }

  // Runs for components without fields and after failed reads as well, so a check must cope with
  // fields that were never set.
  void RunChecks(const Component& c) {
    if (c.type().checks.empty()) return;
    CheckContext check{ctx_.file, c.gameObject().Path(), c.type().name, &errors_};
    for (const auto& f : c.type().checks) f(c, check);
  }

  World& world_;
  ContentLibrary& library_;
  std::vector<ContentError>& errors_;
  ReadContext ctx_;
  std::map<int64_t, GameObject*> ids_;
  std::vector<PendingComponent> pending_;
  std::vector<std::function<void()>> deferred_;
  std::vector<GameObject*> created_;
};

}  // namespace

std::vector<GameObject*> ContentLibrary::Parse(const std::string& name, const std::string& text,
                                               std::vector<ContentError>* errors) {
  std::vector<ContentError> local;
  // Measured before the parse, which would otherwise build the whole deep document first; 100 open
  // levels pass and the 101st is refused.
  if (std::string deep = JsonNestingProblem(text); !deep.empty()) {
    if (errors) errors->push_back({name, "/", deep});
    return {};
  }
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    local.push_back({name, "/", std::string("not valid JSON: ") + e.what()});
    if (errors) errors->insert(errors->end(), local.begin(), local.end());
    return {};
  }
  FileLoader loader(world_, *this, name, local);
  std::vector<GameObject*> roots = loader.Run(doc);
  if (!local.empty()) {
    // Roots first: destroying a root frees its children, which `created()` also lists.
    std::vector<GameObject*> doomed;
    // Gathered before the first destruction, since a freed child could no longer be asked for its
    // parent.
    for (GameObject* go : loader.created())
      if (!go->parent()) doomed.push_back(go);
    for (GameObject* go : doomed) world_.DestroyNow(go);
    if (errors) errors->insert(errors->end(), local.begin(), local.end());
    return {};
  }
  return roots;
}

std::vector<GameObject*> ContentLibrary::LoadText(const std::string& name, const std::string& text,
                                                  std::vector<ContentError>* errors) {
  return Parse(name, text, errors);
}

// The pointer stays good while later files load, as map nodes do not move and nothing here takes
// an entry out. A failed file is not cached, so asking again reads it again.
const std::vector<GameObject*>* ContentLibrary::Load(const std::string& relativePath,
                                                     std::vector<ContentError>* errors) {
  if (auto it = cache_.find(relativePath); it != cache_.end()) return &it->second;
  auto fail = [&](const std::string& message) -> const std::vector<GameObject*>* {
    if (errors) errors->push_back({relativePath, "/", message});
    return nullptr;
  };
  // Reached when a file still being parsed is asked for again: a refers to b and b back to a.
  // Without this the two would load each other without end.
  if (loading_.count(relativePath)) return fail("the template refers to itself");
  std::string text, error;
  if (!ReadContentFile(world_.contentRoot(), relativePath, &text, &error)) return fail(error);
  loading_.insert(relativePath);
  std::vector<ContentError> local;
  std::vector<GameObject*> roots = Parse(relativePath, text, &local);
  loading_.erase(relativePath);
  // The error list decides, not the roots, since a file with an empty objects array is valid and
  // gives none.
  if (!local.empty()) {
    if (errors) errors->insert(errors->end(), local.begin(), local.end());
    return nullptr;
  }
  return &(cache_[relativePath] = std::move(roots));
}

GameObject* ContentLibrary::LoadTemplate(const std::string& relativePath,
                                         std::vector<ContentError>* errors) {
  const std::vector<GameObject*>* roots = Load(relativePath, errors);
  if (!roots) return nullptr;
  // A file with two roots stays in the cache as loaded; each use of it as a template reports this
  // again.
  if (roots->size() != 1) {
    if (errors)
      errors->push_back(
          {relativePath, "/objects", "a template file holds exactly one root object"});
    return nullptr;
  }
  return roots->front();
}

std::vector<std::string> ContentLibrary::BuildScenes(std::vector<ContentError>* errors) {
  std::string text, error;
  if (!ReadContentFile(world_.contentRoot(), "build.json", &text, &error) ||
      !(error = JsonNestingProblem(text)).empty()) {
    if (errors) errors->push_back({"build.json", "/", error});
    return {};
  }
  try {
    json doc = json::parse(text);
    std::vector<std::string> scenes;
    // A missing key or an entry that is not a string throws, so one bad entry gives up the whole
    // list; skipping it would shift the build index of the scenes after it.
    for (const auto& s : doc.at("scenes")) scenes.push_back(s.get<std::string>());
    return scenes;
  } catch (const std::exception& e) {
    if (errors)
      errors->push_back(
          {"build.json", "/scenes", std::string("expected {\"scenes\": [paths]}: ") + e.what()});
    return {};
  }
}

StringTables& ContentLibrary::strings() {
  if (!stringsLoaded_) {
    // Set before the read, so tables that failed are not read again and their errors are listed
    // once.
    stringsLoaded_ = true;
    strings_.Load(world_.contentRoot(), &stringErrors_);
  }
  return strings_;
}

std::vector<ContentError> ContentLibrary::StringErrors() {
  strings();  // read on first use
  // A copy, so the inconsistencies added below do not pile up in stringErrors_ from call to call.
  std::vector<ContentError> errors = stringErrors_;
  for (ContentError& fault : strings_.Inconsistencies()) errors.push_back(std::move(fault));
  return errors;
}

std::vector<ContentError> ContentLibrary::CheckAll() {
  ContentCheck check(world_);
  check.Step(SIZE_MAX);
  return check.errors();
}

}  // namespace heelwell::engine
