// Opening a damaged settings store file: whatever the bytes on disk, the store opens, reads give
// values or defaults, writes commit, and the damaged file is set aside rather than lost.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/store/sqlite_store.hpp"
#include "engine/util/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const fs::path dir =
      fs::temp_directory_path() / ("heelwell-store-fuzz-" + std::to_string(getpid()));
  static bool quiet =
      (heelwell::engine::Log::SetStderrLevel(static_cast<heelwell::engine::LogLevel>(4)), true);
  (void)quiet;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "settings.db";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    auto store = heelwell::engine::SqliteStore::Open(file);
    store->GetInt("TotalCoins");
    store->GetFloat("SoundVolume", 1.0f);
    store->GetString("RewardType");
    store->SetInt("TotalCoins", store->GetInt("TotalCoins") + 50);
    store->CommitFrame();
    store->Save();
  }
  auto reopened = heelwell::engine::SqliteStore::Open(file);
  if (reopened->persistent() && reopened->GetInt("TotalCoins") == 0 &&
      reopened->HasKey("TotalCoins") == false)
    __builtin_trap();  // a committed write was lost
  fs::remove_all(dir);
  return 0;
}
