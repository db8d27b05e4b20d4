// heelwell: the foot-care doctor game.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/game_app.hpp"

// Turns the command line into one run of the program and its exit code. A parse error or a problem
// with the language or screenshot folder goes to stderr and gives 2. Help, version and the content
// check return before those two checks, so a bad language setting cannot block them; RunGame comes
// last.
int main(int argc, char** argv) {
  using namespace heelwell::app;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "heelwell: %s\n%s", parsed.error.c_str(), Usage().c_str());
    return 2;
  }
  const AppOptions& options = parsed.options;
  if (options.help) {
    std::printf("Heelwell, a foot-care doctor game.\n%s", Usage().c_str());
    return 0;
  }
  if (options.version) {
    std::printf("heelwell %s\n", HEELWELL_VERSION);
    return 0;
  }
  if (options.checkContent) return CheckContent(options);
  if (std::string problem = CheckLanguage(options); !problem.empty()) {
    std::fprintf(stderr, "heelwell: %s\n", problem.c_str());
    return 2;
  }
  if (std::string problem = PrepareScreenshotDir(options); !problem.empty()) {
    std::fprintf(stderr, "heelwell: %s\n", problem.c_str());
    return 2;
  }
  return RunGame(options);
}
