#pragma once
// Starting a helper program of the desktop (the address opener) without a shell in between.
#include <sys/types.h>

#include <string>

namespace heelwell::services {

// Runs `program` (looked up on PATH) with the single argument `argument`, passed as one argv
// entry, so no character of it is ever interpreted. Returns the child's id, or -1 with an error
// logged. The caller reaps the child (ReapIfFinished).
pid_t SpawnProgram(const std::string& program, const std::string& argument);
// True once `child` has ended and was reaped; never waits. `exitCode` (if given) gets its exit
// code, or -1 when it was killed or is no child of this process.
bool ReapIfFinished(pid_t child, int* exitCode = nullptr);
// Waits for `child` to end and reaps it: its exit code, or -1 as above.
int WaitForExit(pid_t child);
// Whether an X11 or Wayland display is there to open a browser on.
bool DisplayAvailable();

}  // namespace heelwell::services
