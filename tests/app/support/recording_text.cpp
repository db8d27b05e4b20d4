#include "support/recording_text.hpp"

#include <zlib.h>

namespace heelwell::testing {

std::string RecordingText(const std::filesystem::path& file) {
  std::string text;
  gzFile in = gzopen(file.c_str(), "rb");
  if (!in) return text;
  char buffer[64 * 1024];
  int got;
  // A stream cut short gives what it holds.
  while ((got = gzread(in, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(got));
  gzclose(in);
  return text;
}

}  // namespace heelwell::testing
