// heelwell: the foot-care doctor game.
#include <malloc.h>

#include <string>
#include <vector>

#include "app/startup/launch.hpp"

int main(int argc, char** argv) {
  using namespace heelwell::app;
  // Pictures, frames and sound buffers are a few megabytes each, made and freed in a row at the
  // start. By default each of them is mapped from the system on its own and given back when freed,
  // so every one of them is faulted in page by page again; kept in the heap, a freed buffer's
  // pages serve the next. The heap still gives back what it holds free beyond 32 MB.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  return Launch(PlanLaunch(std::vector<std::string>(argv + 1, argv + argc)));
}
