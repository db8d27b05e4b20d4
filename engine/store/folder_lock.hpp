#pragma once
// One game per data folder. The game that plays on a folder holds an exclusive lock on a file in
// it (`heelwell.lock`) for as long as it runs; a second copy started on the same folder finds the
// lock taken and stops before it reads or writes anything there, so two copies never write the
// same store and no progress is lost to the one that writes last.
//
// The lock is the operating system's (flock), not the file's existence: the kernel drops it when
// the holder ends, however it ends, so a game that was killed or crashed never locks the player
// out, and a lock file left behind never blocks. The file itself is never removed (removing it
// would let a third copy lock a new file while the second still holds the old one); it holds the
// holder's process number, for the message of the copy that is turned away. The lock is not
// passed to programs the game starts (a browser opened for a link), so it ends with the game.
// The page builds this too, but takes no lock: its tabs settle who plays before the game starts.
#include <filesystem>
#include <memory>
#include <string>

namespace heelwell::engine {

class FolderLock {
 public:
  static constexpr char kFileName[] = "heelwell.lock";

  enum class Outcome {
    kHeld,           // this process holds the folder now
    kHeldElsewhere,  // another process holds it: leave the folder alone
    kUnavailable,    // no lock could be had (the folder cannot be made, or locks are not offered)
  };
  struct Attempt {
    Outcome outcome = Outcome::kUnavailable;
    std::unique_ptr<FolderLock> lock;  // set when kHeld
    // kHeldElsewhere: the holder's process number as its file says ("" when unknown);
    // kUnavailable: why, for one line of the log.
    std::string detail;
  };

  // Makes the folder when it is missing, then tries the lock once without waiting.
  static Attempt Take(const std::filesystem::path& folder);

  ~FolderLock();  // releases the lock
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace heelwell::engine
