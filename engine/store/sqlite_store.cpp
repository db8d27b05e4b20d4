#include "engine/store/sqlite_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;

// How the value column is to be read; stored beside each value so a key written as one type and
// read as another reads as the default, as in every other backend.
enum ValueType : int { kTypeInt = 1, kTypeFloat = 2, kTypeText = 3 };

// A second copy of the game (or a backup tool) holding the file is waited for this long before the
// frame gives up and tries again next frame; long enough for a short lock, short enough not to
// freeze the game.
constexpr int kBusyTimeoutMs = 100;

constexpr const char* kSchemaSql =
    "CREATE TABLE IF NOT EXISTS settings("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
// SQLite's names ignore case, so "Settings" is the table the store would read and must be read
// here too.
constexpr const char* kFindTableSql =
    "SELECT count(*) FROM sqlite_schema WHERE name = 'settings' COLLATE NOCASE";
constexpr const char* kLoadSql = "SELECT key, type, value FROM settings";
constexpr const char* kQuickCheckSql = "PRAGMA quick_check(1)";
// The conflict target checks that "key" really is the primary key of an existing table.
constexpr const char* kUpsertSql =
    "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kEraseSql = "DELETE FROM settings WHERE key = ?1";

// SQLite's own files beside the store; they belong to the store file and move with it.
constexpr const char* kSiblingSuffixes[] = {"-wal", "-shm", "-journal"};
// A new store is made under this name beside its place and renamed there once it is complete.
constexpr const char* kMakingSuffix = ".new";

// The upsert above for `rows` keys at once: key, type and value of row r are ?3r+1 to ?3r+3.
std::string UpsertRowsSql(size_t rows) {
  std::string sql = "INSERT INTO settings(key, type, value) VALUES";
  for (size_t r = 0; r < rows; ++r)
    sql += Str(r ? ", (?" : "(?", 3 * r + 1, ", ?", 3 * r + 2, ", ?", 3 * r + 3, ")");
  sql += " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
  return sql;
}

// Binds a key and its value to the upsert's parameters `first` to `first` + 2. The texts are
// bound where they lie: the cache keeps them in place until the statement has run.
void BindRow(sqlite3_stmt* stmt, int first, const std::string& key,
             const std::variant<int32_t, float, std::string>& value) {
  sqlite3_bind_text(stmt, first, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (const auto* i = std::get_if<int32_t>(&value)) {
    sqlite3_bind_int(stmt, first + 1, kTypeInt);
    sqlite3_bind_int(stmt, first + 2, *i);
  } else if (const auto* f = std::get_if<float>(&value)) {
    sqlite3_bind_int(stmt, first + 1, kTypeFloat);
    sqlite3_bind_double(stmt, first + 2, static_cast<double>(*f));
  } else {
    const auto& s = std::get<std::string>(value);
    sqlite3_bind_int(stmt, first + 1, kTypeText);
    sqlite3_bind_text(stmt, first + 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  }
}

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Nothing SQLite would read is in `file`: it is absent, or empty (a journal or log beside an empty
// database file holds nothing SQLite uses; it removes such a log itself).
bool HoldsNothing(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (ec || status.type() != fs::file_type::regular) return false;
  return fs::file_size(file, ec) == 0 && !ec;
}

// Pushes a file (or a folder's list of names) through to the disk.
bool SyncToDisk(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Makes a new, empty store at `file` so that a kill at any moment leaves either no store there or
// a complete one: the store is made beside its place, its log folded in when it closes, synced and
// renamed into place. The remains of a making cut short, and anything SQLite left beside an empty
// store, are removed first; a journal left there would otherwise be played into the new store.
// Nothing is synced while the store is made: a store cut short under its making name is never
// read, only removed, so one sync of the whole file before the rename, and one of the folder
// after it, are all that puts it on the disk. Its journal lives in memory until the write-ahead
// log takes over, and the table is made in one transaction.
bool MakeStore(const fs::path& file, std::string& error) {
  const fs::path making = WithSuffix(file, kMakingSuffix);
  std::error_code ec;
  fs::remove(making, ec);
  for (const char* suffix : kSiblingSuffixes) {
    fs::remove(WithSuffix(making, suffix), ec);
    fs::remove(WithSuffix(file, suffix), ec);
  }
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(making.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY", nullptr, nullptr,
                      nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchemaSql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) error = Str(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), " [", rc, "]");
  // The last connection to close folds the log into the file and removes it.
  const int closed = sqlite3_close(db);
  if (rc == SQLITE_OK && closed != SQLITE_OK) {
    rc = closed;
    error = Str("could not close the new store: ", sqlite3_errstr(closed), " [", closed, "]");
  }
  if (rc == SQLITE_OK && Exists(WithSuffix(making, "-wal"))) {
    rc = SQLITE_IOERR;
    error = "the new store kept its log";
  }
  if (rc == SQLITE_OK && !SyncToDisk(making, O_RDONLY)) {
    rc = SQLITE_IOERR;
    error = Str("could not sync the new store: ", std::strerror(errno));
  }
  if (rc == SQLITE_OK) {
    fs::rename(making, file, ec);
    if (ec) {
      rc = SQLITE_IOERR;
      error = Str("could not put the new store in place: ", ec.message());
    }
  }
  if (rc != SQLITE_OK) {
    fs::remove(making, ec);
    for (const char* suffix : kSiblingSuffixes) fs::remove(WithSuffix(making, suffix), ec);
    return false;
  }
  // Without this a power cut could still lose the name; a kill cannot.
  if (file.has_parent_path()) SyncToDisk(file.parent_path(), O_RDONLY | O_DIRECTORY);
  return true;
}

// Renames the unreadable store and its SQLite siblings to <name>.corrupt-<stamp>[-n], never over
// an earlier one, so the player's old data stays on the disk for whoever wants to rescue it.
bool MoveAside(const fs::path& file, fs::path& aside, std::string& error) {
  const std::string stamp = ".corrupt-" + Timestamp();
  auto taken = [](const fs::path& base) {
    if (Exists(base)) return true;
    for (const char* suffix : kSiblingSuffixes) {
      if (Exists(WithSuffix(base, suffix))) return true;
    }
    return false;
  };
  aside = WithSuffix(file, stamp);
  for (int n = 1; taken(aside); ++n) aside = WithSuffix(file, Str(stamp, "-", n));

  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  for (const char* suffix : kSiblingSuffixes) {
    const fs::path sibling = WithSuffix(file, suffix);
    if (!Exists(sibling)) continue;
    fs::rename(sibling, WithSuffix(aside, suffix), ec);
    if (ec) {
      // A log left beside the fresh store would be replayed into it; better no file at all.
      error = Str("could not move ", sibling.string(), ": ", ec.message());
      return false;
    }
  }
  return true;
}

// A row the game cannot have written reads as its default and is left in the file as it is, so
// that nothing is lost before someone looks; the game's own write of that key replaces it.
void LogUnreadable(const std::vector<std::string>& unreadable, const fs::path& file) {
  constexpr size_t kKeysNamed = 10;
  for (size_t n = 0; n < unreadable.size() && n < kKeysNamed; ++n) {
    Log::Warning(Str("Settings store: the value of \"", StoreKeyForLog(unreadable[n]), "\" in ",
                     file.string(), " cannot be read; it reads as the default and is kept ",
                     "until the game writes it"));
  }
  if (unreadable.size() > kKeysNamed) {
    Log::Warning(Str("Settings store: ", unreadable.size() - kKeysNamed, " more value(s) in ",
                     file.string(), " cannot be read"));
  }
}

}  // namespace

// close_v2: a connection closed while a statement of a failing step is still alive is freed, with
// its files, as soon as that statement is finalized, instead of staying open for the run.
void SqliteStore::DbCloser::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}
void SqliteStore::StmtFinalizer::operator()(sqlite3_stmt* stmt) const {
  sqlite3_finalize(stmt);
}

SqliteStore::SqliteStore(fs::path file) : file_(std::move(file)) {}

std::unique_ptr<SqliteStore> SqliteStore::Open(const fs::path& file) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(file));
  const std::string name = file.string();
  const char* inMemory = "; the settings are kept in memory for this run";

  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
      Log::Error(Str("Settings store: cannot create the folder of ", name, " (", ec.message(), ")",
                     inMemory));
      return store;
    }
  }

  std::string error;
  Cache salvage;
  OpenResult result = store->TryOpen(error, &salvage);
  if (result == OpenResult::Unreadable) {
    fs::path aside;
    std::string moveError;
    if (!MoveAside(file, aside, moveError)) {
      Log::Error(Str("Settings store: ", name, " cannot be read (", error,
                     ") and cannot be moved aside (", moveError, ")", inMemory));
      return store;
    }
    const std::string reason = error;
    result = store->TryOpen(error);
    if (result == OpenResult::Ok && !salvage.empty()) {
      // Every value of the damaged file could still be read: the fresh store starts with them.
      store->cache_ = std::move(salvage);
      store->MarkAllPending();
      Log::Error(Str("Settings store: ", name, " is damaged (", reason, "); moved it to ",
                     aside.string(), " and started a fresh store with the ", store->cache_.size(),
                     " value(s) it could still read"));
    } else {
      Log::Error(Str("Settings store: ", name, " cannot be read (", reason, "); moved it to ",
                     aside.string(), " and started a fresh store"));
    }
  }
  if (result != OpenResult::Ok) {
    Log::Error(Str("Settings store: cannot open ", name, " (", error, ")", inMemory));
  }
  return store;
}

// The last commit throws nothing but std::bad_alloc (of a path or a log line), after which ending
// the game is right.
SqliteStore::~SqliteStore() {  // NOLINT(bugprone-exception-escape): as above
  Commit();
  CloseDatabase();
}

bool SqliteStore::Prepare(sqlite3* db, const char* sql, Statement& out, std::string& error) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  out.reset(raw);
  if (rc != SQLITE_OK) error = Str(sqlite3_errmsg(db), " [", rc, "]");
  return rc == SQLITE_OK;
}

SqliteStore::OpenResult SqliteStore::Classify(int code, bool schemaStep) {
  // Only damage to the file itself sends it aside. A busy, locked, read-only or failing file is
  // the player's good data that we just cannot reach now: it is left where it is.
  const int primary = code & 0xff;
  const bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ||
                       (schemaStep && primary == SQLITE_ERROR);
  return damaged ? OpenResult::Unreadable : OpenResult::Failed;
}

int SqliteStore::LoadRows(sqlite3_stmt* load, Cache& out, std::vector<std::string>& unreadable) {
  int rc;
  while ((rc = sqlite3_step(load)) == SQLITE_ROW) {
    std::string key(static_cast<const char*>(sqlite3_column_blob(load, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(load, 0)));
    const int type = sqlite3_column_int(load, 1);
    const int stored = sqlite3_column_type(load, 2);
    if (type == kTypeInt && stored == SQLITE_INTEGER) {
      const sqlite3_int64 v = sqlite3_column_int64(load, 2);
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        out.emplace(std::move(key), static_cast<int32_t>(v));
        continue;
      }
    } else if (type == kTypeInt && stored == SQLITE_TEXT) {
      // An integer written as text by something else: its number is what the game had.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(load, 2));
      const auto size = static_cast<size_t>(sqlite3_column_bytes(load, 2));
      if (std::optional<int32_t> v = ParseStoredInt(std::string_view(text ? text : "", size))) {
        out.emplace(std::move(key), *v);
        continue;
      }
    } else if (type == kTypeFloat && (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER)) {
      out.emplace(std::move(key), static_cast<float>(sqlite3_column_double(load, 2)));
      continue;
    } else if (type == kTypeFloat && stored == SQLITE_NULL) {
      // SQLite keeps a NaN as NULL.
      out.emplace(std::move(key), std::numeric_limits<float>::quiet_NaN());
      continue;
    } else if (type == kTypeText && (stored == SQLITE_TEXT || stored == SQLITE_BLOB)) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(load, 2));
      const auto size = static_cast<size_t>(sqlite3_column_bytes(load, 2));
      out.emplace(std::move(key), bytes ? std::string(bytes, size) : std::string());
      continue;
    }
    unreadable.push_back(std::move(key));
  }
  return rc;
}

// Reads the whole existing file through a read-only connection before anything writes to it:
// switching the journal mode or creating the table would change a damaged file, and closing a
// writable connection can fold in or delete a log lying beside it. What is moved aside must be
// exactly what the player's device held. A file whose every value reads but whose structure
// SQLite's own check finds damaged counts as unreadable too, as a write into it could make it
// unreadable for the next start; its values are handed back in `salvage`.
SqliteStore::OpenResult SqliteStore::Probe(const fs::path& file, std::string& error,
                                           Cache& salvage) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, DbCloser> db(raw);
  if (rc != SQLITE_OK) {
    error = Str(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc), " [", rc, "]");
    return OpenResult::Failed;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  auto fail = [&](int code, bool schemaStep) {
    if (error.empty()) error = Str(sqlite3_errmsg(raw), " [", code, "]");
    if (code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY)
      return OpenResult::NeedsRecovery;
    return Classify(code, schemaStep);
  };

  // The first read of the file checks its header: a file that is not a database fails here.
  Statement find;
  if (!Prepare(raw, kFindTableSql, find, error)) return fail(sqlite3_errcode(raw), false);
  rc = sqlite3_step(find.get());
  if (rc != SQLITE_ROW) return fail(rc, false);
  const bool hasTable = sqlite3_column_int(find.get(), 0) > 0;
  find.reset();

  // Without our table: some other database, or an empty file, to which we add our table.
  Cache values;
  if (hasTable) {
    Statement load, upsert;
    if (!Prepare(raw, kLoadSql, load, error) || !Prepare(raw, kUpsertSql, upsert, error)) {
      return fail(sqlite3_errcode(raw), true);
    }
    std::vector<std::string> unreadable;
    rc = LoadRows(load.get(), values, unreadable);
    if (rc != SQLITE_DONE) return fail(rc, true);
  }

  // The structure of every page; the store is a few pages, so this costs next to nothing.
  Statement check;
  if (!Prepare(raw, kQuickCheckSql, check, error)) return fail(sqlite3_errcode(raw), true);
  rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return fail(rc, true);
  const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  if (verdict == nullptr || std::string_view(verdict) != "ok") {
    // One line for the log: the check's first finding, without its heading.
    std::string finding = verdict ? verdict : "?";
    if (const size_t heading = finding.find("***\n"); heading != std::string::npos)
      finding.erase(0, heading + 4);
    for (char& c : finding)
      if (c == '\n') c = ' ';
    error = Str("SQLite's check: ", finding);
    salvage = std::move(values);
    return OpenResult::Unreadable;
  }
  return OpenResult::Ok;
}

// A write cut short by a kill leaves a journal that only a writer may roll back (or a log whose
// index only a writer may rebuild), so the read-only probe cannot look at the file. Opening it for
// writing and reading it once does just that and nothing more: the file is then as its last
// complete commit left it, and is probed as usual.
SqliteStore::OpenResult SqliteStore::Recover(const fs::path& file, std::string& error) {
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, DbCloser> db(raw);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    error = Str("cannot finish a write cut short: ", raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc),
                " [", rc, "]");
    return Classify(rc, false);
  }
  Log::Info(Str("Settings store: ", file.string(), " held a write cut short; rolled it back"));
  return OpenResult::Ok;
}

SqliteStore::OpenResult SqliteStore::ProbeOrRecover(const fs::path& file, std::string& error,
                                                    Cache* salvage) {
  Cache readable;
  OpenResult probe = Probe(file, error, readable);
  if (probe == OpenResult::NeedsRecovery) {
    error.clear();
    probe = Recover(file, error);
    // What is left may be nothing: the first start of a game that was killed making its store.
    if (probe == OpenResult::Ok && !HoldsNothing(file)) probe = Probe(file, error, readable);
    if (probe == OpenResult::NeedsRecovery) probe = OpenResult::Failed;
  }
  if (salvage) *salvage = std::move(readable);
  return probe;
}

int SqliteStore::UseWriteAheadLog(sqlite3* db, const fs::path& file, std::string& error) {
  Statement journal;
  if (!Prepare(db, "PRAGMA journal_mode=WAL", journal, error)) return sqlite3_errcode(db);
  const int rc = sqlite3_step(journal.get());
  if (rc != SQLITE_ROW) return rc;
  const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(journal.get(), 0));
  if (mode == nullptr || std::string_view(mode) != "wal") {
    Log::Warning(Str("Settings store: ", file.string(), " runs without a write-ahead log (",
                     mode ? mode : "?", ")"));
  }
  return SQLITE_OK;
}

SqliteStore::OpenResult SqliteStore::TryOpen(std::string& error, Cache* salvage) {
  cache_.clear();
  error.clear();
  if (!HoldsNothing(file_)) {
    const OpenResult probe = ProbeOrRecover(file_, error, salvage);
    if (probe != OpenResult::Ok) return probe;
  }
  if (HoldsNothing(file_) && !MakeStore(file_, error)) return OpenResult::Failed;

  // Only the complete store just checked (or made) is opened: never made here, half-way.
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    error = Str(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc), " [", rc, "]");
    CloseDatabase();
    return OpenResult::Failed;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  auto fail = [&](int code, bool schemaStep) {
    if (error.empty()) error = Str(sqlite3_errmsg(raw), " [", code, "]");
    CloseDatabase();
    cache_.clear();
    return Classify(code, schemaStep);
  };

  rc = UseWriteAheadLog(raw, file_, error);
  if (rc != SQLITE_OK) return fail(rc, false);

  // WAL with synchronous=NORMAL: a commit is appended to the write-ahead log with write() before
  // COMMIT returns, so once CommitFrame() is back the frame is in the operating system's hands and
  // a crash or SIGKILL of the game loses nothing of it; the log is replayed at the next open. Only
  // a power cut or an operating-system crash can drop the last commits, and even then the file is
  // never torn (WAL frames are checksummed). FULL would add an fsync to every frame that writes,
  // which costs milliseconds on a phone's flash; Save() instead checkpoints, which syncs the log
  // and the file, for the moments the game wants its progress on the disk itself.
  rc = sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, false);
  rc = sqlite3_exec(raw, kSchemaSql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, true);

  Statement load;
  if (!Prepare(raw, kLoadSql, load, error) || !Prepare(raw, kUpsertSql, upsert_, error) ||
      !Prepare(raw, UpsertRowsSql(kRowsPerStatement).c_str(), upsertRows_, error) ||
      !Prepare(raw, kEraseSql, erase_, error) || !Prepare(raw, "BEGIN IMMEDIATE", begin_, error) ||
      !Prepare(raw, "COMMIT", commit_, error) || !Prepare(raw, "ROLLBACK", rollback_, error)) {
    return fail(sqlite3_errcode(raw), true);
  }
  std::vector<std::string> unreadable;
  rc = LoadRows(load.get(), cache_, unreadable);
  if (rc != SQLITE_DONE) return fail(rc, true);
  LogUnreadable(unreadable, file_);
  return OpenResult::Ok;
}

void SqliteStore::CloseDatabase() {
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  upsert_.reset();
  upsertRows_.reset();
  erase_.reset();
  db_.reset();
}

// One transaction of every pending write; SQLITE_DONE when it is in, else the failing code with
// the transaction rolled back and the writes still pending.
int SqliteStore::CommitPending(std::string& message) {
  int rc = sqlite3_step(begin_.get());
  sqlite3_reset(begin_.get());
  bool ok = rc == SQLITE_DONE;
  // Every use binds all of its statement's parameters, so no binding needs clearing.
  auto run = [&](sqlite3_stmt* stmt) {
    rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    ok = rc == SQLITE_DONE;
  };
  for (auto it = deleted_.begin(); ok && it != deleted_.end(); ++it) {
    sqlite3_bind_text(erase_.get(), 1, it->data(), static_cast<int>(it->size()), SQLITE_STATIC);
    run(erase_.get());
  }
  // The written keys go kRowsPerStatement to a statement, the last few one at a time.
  for (size_t next = 0; ok && next < written_.size();) {
    const bool whole = written_.size() - next >= kRowsPerStatement;
    sqlite3_stmt* stmt = whole ? upsertRows_.get() : upsert_.get();
    const size_t rows = whole ? kRowsPerStatement : 1;
    for (size_t r = 0; r < rows; ++r) {
      const auto& [key, value] = *written_[next + r];
      BindRow(stmt, static_cast<int>(3 * r + 1), key, value);
    }
    next += rows;
    run(stmt);
  }
  if (ok) {
    rc = sqlite3_step(commit_.get());
    sqlite3_reset(commit_.get());
    ok = rc == SQLITE_DONE;
  }
  if (ok) return SQLITE_DONE;
  message = Str(sqlite3_errmsg(db_.get()), " [", rc, "]");
  if (!sqlite3_get_autocommit(db_.get())) {
    sqlite3_step(rollback_.get());
    sqlite3_reset(rollback_.get());
  }
  return rc;
}

// A file can pass every check at open and still turn out damaged when a page is written. The
// cache holds everything the game has read or written, so the damaged file goes aside as at open
// and a fresh one receives all of it: nothing the game committed is lost.
bool SqliteStore::StartAfresh(const std::string& reason) {
  const std::string name = file_.string();
  // Closing must not fold this run's log into the damaged file: it is set aside as it lies.
  sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  CloseDatabase();
  Cache values = cache_;
  fs::path aside;
  std::string error;
  if (!MoveAside(file_, aside, error)) {
    Log::Error(Str("Settings store: ", name, " is damaged (", reason,
                   ") and cannot be moved aside (", error,
                   "); the settings are kept in memory for this run"));
    return false;
  }
  const OpenResult result = TryOpen(error);
  cache_ = std::move(values);
  MarkAllPending();
  if (result != OpenResult::Ok) {
    Log::Error(Str("Settings store: ", name, " is damaged (", reason, "), moved it to ",
                   aside.string(), " and cannot start a fresh store (", error,
                   "); the settings are kept in memory for this run"));
    return false;
  }
  Log::Error(Str("Settings store: ", name, " is damaged (", reason, "); moved it to ",
                 aside.string(), " and started a fresh store with the current values"));
  return true;
}

bool SqliteStore::Commit() {
  if (!HasPending()) return true;
  if (!db_) {
    ClearPending();
    return true;
  }

  std::string message;
  int rc = CommitPending(message);
  if (rc != SQLITE_DONE && Classify(rc, false) == OpenResult::Unreadable) {
    if (!StartAfresh(message)) {
      ClearPending();  // in memory from now on, as when no file could be opened
      return true;
    }
    rc = CommitPending(message);
  }
  if (rc != SQLITE_DONE) {
    // The writes stay pending and go with the next frame's commit.
    if (!commitFailing_) {
      Log::Error(
          Str("Settings store: cannot write ", file_.string(), " (", message, "); will retry"));
    }
    commitFailing_ = true;
    return false;
  }
  if (commitFailing_) Log::Info(Str("Settings store: writing ", file_.string(), " again"));
  commitFailing_ = false;
  ClearPending();
  return true;
}

void SqliteStore::CommitFrame() {
  Commit();
}

void SqliteStore::Save() {
  if (!Commit() || !db_) return;
  int rc =
      sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Log::Warning(Str("Settings store: cannot checkpoint ", file_.string(), " (", sqlite3_errstr(rc),
                     " [", rc, "])"));
  }
}

int32_t SqliteStore::GetInt(std::string_view key, int32_t d) const {
  return ReadInt(cache_, key, d);
}
float SqliteStore::GetFloat(std::string_view key, float d) const {
  return ReadFloat(cache_, key, d);
}
std::string SqliteStore::GetString(std::string_view key, std::string_view d) const {
  return ReadString(cache_, key, d);
}

template <class V>
void SqliteStore::Write(std::string_view key, V&& value) {
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    it->second = std::forward<V>(value);
  } else {
    it = cache_.emplace(std::string(key), std::forward<V>(value)).first;
  }
  if (writtenSet_.Insert(&*it)) written_.push_back(it);
  if (!deleted_.empty())
    if (auto d = deleted_.find(key); d != deleted_.end()) deleted_.erase(d);
}

void SqliteStore::MarkAllPending() {
  ClearPending();
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    writtenSet_.Insert(&*it);
    written_.push_back(it);
  }
}

void SqliteStore::ClearPending() {
  written_.clear();
  writtenSet_.Clear();
  deleted_.clear();
}

void SqliteStore::SetInt(std::string_view key, int32_t value) {
  Write(key, value);
}

void SqliteStore::SetFloat(std::string_view key, float value) {
  Write(key, value);
}

void SqliteStore::SetString(std::string_view key, std::string_view value) {
  Write(key, std::string(value));
}

bool SqliteStore::HasKey(std::string_view key) const {
  return cache_.find(key) != cache_.end();
}

// The cache already holds this frame's pending writes and lacks its pending deletes, so it is
// exactly what the getters return.
std::vector<StoreEntry> SqliteStore::Entries() const {
  return EntriesOf(cache_);
}

void SqliteStore::DeleteKey(std::string_view key) {
  auto it = cache_.find(key);
  if (it == cache_.end()) return;
  if (std::erase(written_, it) > 0) {
    // The entry's address may come back for another key: the set is made again without it.
    writtenSet_.Clear();
    for (const auto& w : written_) writtenSet_.Insert(&*w);
  }
  deleted_.emplace(key);
  cache_.erase(it);
}

}  // namespace heelwell::engine
