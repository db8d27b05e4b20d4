// heelwell in the browser: the page passes the options of its address as the command line
// (index.html); the browser drives the frames, and after each frame's commit what changed in the
// data folder is written through to the browser's storage.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/game_runtime.hpp"
#include "backend/web/page.hpp"

int main(int argc, char** argv) {
  using namespace heelwell;
  const std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::ParseCommandLine(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "heelwell: %s\n", parsed.error.c_str());
    return 2;
  }
  app::AppOptions options = parsed.options;
  if (options.dataDir.empty()) options.dataDir = backend::web::kDataDir;
  std::string error;
  static std::unique_ptr<app::GameRuntime> game = app::GameRuntime::Create(options, &error);
  if (!game) {
    std::fprintf(stderr, "heelwell: %s\n", error.c_str());
    return 1;
  }
  backend::web::RunMainLoop([] {
    const bool running = game->Frame();
    backend::web::PersistData();
    return running;
  });
}
