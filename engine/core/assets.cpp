/*
 * Finds assets by type and name: those owned here first, then borrowed ones, then newly made ones,
 * which are kept.
 */
#include "engine/core/assets.hpp"

namespace heelwell::engine {

const Asset* AssetLibrary::Find(std::type_index type, const std::string& name) {
  auto& byName = assets_[type];
  if (auto it = byName.find(name); it != byName.end()) return it->second.get();
  if (auto lookup = lookups_.find(type); lookup != lookups_.end())
    if (const Asset* borrowed = lookup->second(name)) return borrowed;
  auto finder = finders_.find(type);
  if (finder == finders_.end()) return nullptr;
  std::unique_ptr<Asset> made = finder->second(name);
  // A failure is not remembered, so the next request runs the finder again.
  if (!made) return nullptr;
  return AddAsset(type, std::move(made));
}

const Asset* AssetLibrary::AddAsset(std::type_index type, std::unique_ptr<Asset> asset) {
  auto& byName = assets_[type];
  // On a taken name try_emplace keeps the first asset.
  auto [it, inserted] = byName.try_emplace(asset->name(), std::move(asset));
  return it->second.get();
}

}  // namespace heelwell::engine
