#pragma once
// Settings store kept in an SQLite file in the player's data folder, read from a cache in memory.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/store/settings_store.hpp"
#include "engine/store/written_set.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace heelwell::engine {

// The game is the only writer of its store (it holds its data folder's FolderLock before it opens
// the store, and a second copy stops before it gets here), so every value is loaded once when the
// store opens and reads never touch the file, and the set-up below may remove and rename the files
// beside the store: nobody else has them open. A frame's writes are collected and committed in one
// transaction at the end of the frame, so a crash or a kill loses at most the frame that was
// running and never leaves half a frame on disk.
class SqliteStore final : public SettingsStore {
 public:
  // Never fails: a file that cannot be read is moved aside and a fresh store is started; if no
  // store file can be made at all, the values are kept in memory for this run. Both are logged.
  // A new store file is made whole beside its place and renamed there, so a kill while it is made
  // (the very first start) leaves no store or a complete one; a write that a kill cut short is
  // rolled back before the file is read.
  // A file that turns out damaged only when it is written goes aside the same way, and the fresh
  // store receives every value the game holds, so no committed write is lost.
  static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file);

  ~SqliteStore() override;  // NOLINT(bugprone-exception-escape): std::bad_alloc only, see .cpp
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  std::vector<StoreEntry> Entries() const override;

  // Commits the pending writes and also pushes them through to the disk itself (not only to the
  // operating system), for the few moments the game insists on a save.
  void Save() override;
  void CommitFrame() override;

  // A commit writes its keys this many to a statement, and the rest one at a time: a burst costs
  // a fraction of the statement runs of one key each, and a frame of a few writes prepares and
  // binds no more than it needs.
  static constexpr size_t kRowsPerStatement = 32;

  // False when no store file could be made and the values live only as long as this run.
  bool persistent() const { return db_ != nullptr; }
  const std::filesystem::path& file() const { return file_; }

 private:
  struct DbCloser {
    void operator()(sqlite3* db) const;
  };
  struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;
  // NeedsRecovery: a write cut short must be rolled back before the file can be read.
  enum class OpenResult { Ok, Unreadable, Failed, NeedsRecovery };

  explicit SqliteStore(std::filesystem::path file);

  using Cache = Values;

  static OpenResult Classify(int code, bool schemaStep);
  static OpenResult Probe(const std::filesystem::path& file, std::string& error, Cache& salvage);
  static OpenResult Recover(const std::filesystem::path& file, std::string& error);
  // Probe, with Recover first where a write was cut short; what could be read goes to `salvage`.
  static OpenResult ProbeOrRecover(const std::filesystem::path& file, std::string& error,
                                   Cache* salvage);
  // Keys of the rows that could not be read, which stay in the file as they are.
  static int LoadRows(sqlite3_stmt* load, Cache& out, std::vector<std::string>& unreadable);
  static bool Prepare(sqlite3* db, const char* sql, Statement& out, std::string& error);
  // Asks for the write-ahead log (a file that keeps another journal is named and used as it is);
  // SQLITE_OK, or the code of the failure.
  static int UseWriteAheadLog(sqlite3* db, const std::filesystem::path& file, std::string& error);
  OpenResult TryOpen(std::string& error, Cache* salvage = nullptr);
  bool Commit();
  int CommitPending(std::string& message);
  bool StartAfresh(const std::string& reason);
  // A write of the cache's entry `it`, and every cached value written anew (a fresh store).
  template <class V>
  void Write(std::string_view key, V&& value);
  void MarkAllPending();
  bool HasPending() const { return !written_.empty() || !deleted_.empty(); }
  void ClearPending();
  void CloseDatabase();

  std::filesystem::path file_;
  // Statements are declared after the connection so they are finalized before it closes.
  std::unique_ptr<sqlite3, DbCloser> db_;
  // upsertRows_ writes kRowsPerStatement keys at once, upsert_ one.
  Statement begin_, commit_, rollback_, upsert_, upsertRows_, erase_;
  // Committed values plus the pending writes: what the game reads.
  Cache cache_;
  // The cache entries written since the last commit, in the order first written, so a burst
  // costs no allocation or further search per write; and the keys deleted since then and not
  // written again.
  std::vector<Cache::iterator> written_;
  WrittenSet writtenSet_;  // the entries of written_
  std::set<std::string, std::less<>> deleted_;
  // Only the first failure of a run of failed commits is logged, so a full disk does not flood the
  // log every frame.
  bool commitFailing_ = false;
};

}  // namespace heelwell::engine
