#pragma once
// A file system layer under SQLite that kills the process just before its Nth change to the disk
// (a write, a truncation, a sync or a removal of a file), for tests that want a kill at every
// moment at which the files can differ, rather than at moments found by timing.
//
// Use it in a forked child only: Install() makes it SQLite's default for the whole process.
#include <signal.h>
#include <sqlite3.h>

#include <cstring>

namespace heelwell::testing {

class KillingVfs {
 public:
  // The changes that count.
  enum Kinds : unsigned { kWrites = 1, kTruncations = 2, kSyncs = 4, kRemovals = 8, kAll = 15 };

  // Kills the process before counted change number `killAt` (from 1); 0 never kills, only counts.
  static void Install(int killAt, unsigned kinds = kAll) {
    state().killAt = killAt;
    state().kinds = kinds;
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    state().real = real;
    sqlite3_vfs& vfs = state().vfs;
    vfs = *real;
    vfs.zName = "killing";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    sqlite3_vfs_register(&vfs, 1);
  }
  // Counted changes made so far.
  static int Changes() { return state().changes; }

 private:
  struct State {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    sqlite3_io_methods methods{};
    int killAt = 0;
    unsigned kinds = kAll;
    int changes = 0;
  };
  static State& state() {
    static State s;
    return s;
  }

  // Our file in front, SQLite's real one right behind it.
  struct File {
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real(); }

  static void Change(unsigned kind) {
    State& s = state();
    if ((s.kinds & kind) == 0) return;
    ++s.changes;
    if (s.killAt > 0 && s.changes == s.killAt) raise(SIGKILL);
  }

  // The real file's methods, with the changes counted first.
  static void WrapMethods(int version) {
    State& s = state();
    s.methods.iVersion = version;
    s.methods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    s.methods.xRead = [](sqlite3_file* f, void* data, int amount, sqlite3_int64 at) {
      return Real(f)->pMethods->xRead(Real(f), data, amount, at);
    };
    s.methods.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 at) {
      Change(kWrites);
      return Real(f)->pMethods->xWrite(Real(f), data, amount, at);
    };
    s.methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      Change(kTruncations);
      return Real(f)->pMethods->xTruncate(Real(f), size);
    };
    s.methods.xSync = [](sqlite3_file* f, int flags) {
      Change(kSyncs);
      return Real(f)->pMethods->xSync(Real(f), flags);
    };
    s.methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return Real(f)->pMethods->xFileSize(Real(f), size);
    };
    s.methods.xLock = [](sqlite3_file* f, int level) {
      return Real(f)->pMethods->xLock(Real(f), level);
    };
    s.methods.xUnlock = [](sqlite3_file* f, int level) {
      return Real(f)->pMethods->xUnlock(Real(f), level);
    };
    s.methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    };
    s.methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    };
    s.methods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    s.methods.xDeviceCharacteristics = [](sqlite3_file* f) {
      return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    };
    s.methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
      return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
    };
    s.methods.xShmLock = [](sqlite3_file* f, int at, int n, int flags) {
      return Real(f)->pMethods->xShmLock(Real(f), at, n, flags);
    };
    s.methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
    s.methods.xShmUnmap = [](sqlite3_file* f, int remove) {
      return Real(f)->pMethods->xShmUnmap(Real(f), remove);
    };
    s.methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int amount, void** out) {
      return Real(f)->pMethods->xFetch(Real(f), at, amount, out);
    };
    s.methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
      return Real(f)->pMethods->xUnfetch(Real(f), at, p);
    };
  }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
    State& s = state();
    auto* ours = reinterpret_cast<File*>(file);
    std::memset(ours, 0, sizeof(File));
    const int rc = s.real->xOpen(s.real, name, ours->real(), flags, out);
    if (rc != SQLITE_OK || ours->real()->pMethods == nullptr) return rc;
    WrapMethods(ours->real()->pMethods->iVersion);
    ours->base.pMethods = &s.methods;
    return rc;
  }

  static int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    Change(kRemovals);
    return state().real->xDelete(state().real, name, syncDir);
  }
};

}  // namespace heelwell::testing
