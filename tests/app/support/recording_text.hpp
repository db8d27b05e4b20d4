#pragma once
// The text of a session recording as the game compresses it (as `zcat` shows it), for tests that
// look at it or damage it; a damaged text is written back as it is, which the reader reads too.
#include <filesystem>
#include <string>

namespace heelwell::testing {

std::string RecordingText(const std::filesystem::path& file);

}  // namespace heelwell::testing
