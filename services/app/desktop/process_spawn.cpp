/*
 * Starts a helper program as a child process and collects its exit code, with or without waiting.
 * An ended child stays a zombie until one of the two reaping functions has collected it, and its
 * id must not be used after that.
 */
#include "services/app/process_spawn.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/util/log.hpp"

extern char** environ;

namespace heelwell::services {

pid_t SpawnProgram(const std::string& program, const std::string& argument) {
  // argv takes pointers to writable characters, hence the copies.
  std::string programCopy = program;
  std::string argumentCopy = argument;
  char* argv[] = {programCopy.data(), argumentCopy.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper reads nothing from the game's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t child = -1;
  int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error code instead of setting errno.
  if (error != 0) {
    engine::Log::Error(engine::Str("app: cannot start ", program, ": ", std::strerror(error)));
    return -1;
  }
  return child;
}

namespace {

// An exit with 3 gives 3; a child ended by a signal gives -1, and so does a result of 0, where the
// child still runs.
int ExitCodeOf(pid_t result, pid_t child, int status) {
  return result == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool ReapIfFinished(pid_t child, int* exitCode) {
  int status = 0;
  pid_t result = waitpid(child, &status, WNOHANG);
  if (exitCode) *exitCode = ExitCodeOf(result, child, status);
  return result == child || result < 0;  // < 0: not our child any more, nothing to wait for
}

int WaitForExit(pid_t child) {
  int status = 0;
  pid_t result;
  // A signal handled by this process can interrupt the wait, which says nothing about the child.
  do {
    result = waitpid(child, &status, 0);
  } while (result < 0 && errno == EINTR);
  return ExitCodeOf(result, child, status);
}

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    // A variable that is set but empty counts as no display.
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace heelwell::services
