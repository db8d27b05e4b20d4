#pragma once
// Assets referenced by name from content: sprites, audio clips. Identity is equality: two fields
// hold the same sprite exactly when they point to the same asset object.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace heelwell::engine {

class Asset {
 public:
  explicit Asset(std::string name) : name_(std::move(name)) {}
  virtual ~Asset() = default;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Owns every asset of the running game, by type and name. A type can have a finder that makes
// an asset on first request (sprites are files found by name under the art folder).
class AssetLibrary {
 public:
  using Finder = std::function<std::unique_ptr<Asset>(const std::string& name)>;

  const Asset* Find(std::type_index type, const std::string& name);
  template <class A>
  const A* Find(const std::string& name) {
    return static_cast<const A*>(Find(typeid(A), name));
  }
  // Adds an asset; a second asset of the same type and name replaces nothing and is dropped.
  template <class A>
  const A* Add(std::unique_ptr<A> asset) {
    return static_cast<const A*>(AddAsset(typeid(A), std::move(asset)));
  }
  void SetFinder(std::type_index type, Finder finder) { finders_[type] = std::move(finder); }
  // For assets that something else owns and must keep alive longer than the library can (the
  // audio system's clips outlive its sound device): found by name, never owned or dropped here.
  using Lookup = std::function<const Asset*(const std::string& name)>;
  void SetLookup(std::type_index type, Lookup lookup) { lookups_[type] = std::move(lookup); }

 private:
  const Asset* AddAsset(std::type_index type, std::unique_ptr<Asset> asset);
  std::map<std::type_index, std::map<std::string, std::unique_ptr<Asset>, std::less<>>> assets_;
  std::map<std::type_index, Finder> finders_;
  std::map<std::type_index, Lookup> lookups_;
};

}  // namespace heelwell::engine
