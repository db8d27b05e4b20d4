#pragma once
// Where the game's content is when --content-dir names none: beside its own executable, so that
// the game runs wherever it is put. An installed game keeps it in <prefix>/share/heelwell beside
// <prefix>/games (or <prefix>/bin); a build tree links share/heelwell to the source's content
// folder beside the folders its executables are built in. The page has it at /content.
#include <filesystem>

namespace heelwell::app {

// The content folder of the executable at `executable` (its real path, links resolved).
std::filesystem::path ContentBeside(const std::filesystem::path& executable);

// The content folder of the running game: ContentBeside of this process's executable.
std::filesystem::path BuiltInContentDir();

}  // namespace heelwell::app
