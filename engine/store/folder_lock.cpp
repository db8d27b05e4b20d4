#include "engine/store/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

// The holder's process number from the lock file: digits only, or nothing.
std::string ReadHolder(int fd) {
  char text[24] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  std::string_view holder(text, static_cast<size_t>(n));
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' '))
    holder.remove_suffix(1);
  if (holder.empty() || holder.find_first_not_of("0123456789") != std::string_view::npos) return {};
  return std::string(holder);
}

void WriteHolder(int fd) {
  const std::string text = Str(::getpid(), "\n");
  // What the file says is only for the message of a copy turned away; failing to write it
  // changes nothing about the lock.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
  }
}

}  // namespace

FolderLock::Attempt FolderLock::Take(const std::filesystem::path& folder) {
  Attempt attempt;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    attempt.detail = Str("the folder cannot be made: ", ec.message());
    return attempt;
  }
  const std::filesystem::path file = folder / kFileName;
  // No O_TRUNC: the holder's number must stay readable for the copy turned away. O_NOFOLLOW: a
  // link put in place of the lock file is not followed out of the folder.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    attempt.detail = Str("cannot open ", file.string(), ": ", std::strerror(errno));
    return attempt;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      attempt.outcome = Outcome::kHeldElsewhere;
      attempt.detail = ReadHolder(fd);
    } else {
      attempt.detail = Str("cannot lock ", file.string(), ": ", std::strerror(error));
    }
    ::close(fd);
    return attempt;
  }
  WriteHolder(fd);
  attempt.outcome = Outcome::kHeld;
  attempt.lock.reset(new FolderLock(fd));
  return attempt;
}

FolderLock::~FolderLock() {
  // Closing the last descriptor of the open file releases the lock.
  ::close(fd_);
}

}  // namespace heelwell::engine
