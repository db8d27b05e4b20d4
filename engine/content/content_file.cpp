/*
 * Turns a name from the content into a path under the content folder, reads the bytes found there,
 * and measures how deep a JSON text nests. Reading goes through the path check first, so a name
 * that climbs out or follows a link outside is refused before a file is opened. The nesting check
 * needs only the text and belongs before the parse.
 */
#include "engine/content/content_file.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/util/log.hpp"

namespace heelwell::engine {

namespace fs = std::filesystem;

fs::path ContentFilePath(const fs::path& root, std::string_view relative, std::string* error) {
  const fs::path name(relative);
  const bool climbs =
      std::any_of(name.begin(), name.end(), [](const fs::path& p) { return p == ".."; });
  // A root name alone is refused too: on Windows C:x is not absolute, yet joining it to the base
  // could drop the base.
  if (relative.empty() || name.is_absolute() || name.has_root_name() || climbs) {
    *error = "content paths are relative to the content folder and stay inside it";
    return {};
  }
  // The folder itself may be a link (an installed game's content often is): it is where the
  // content is, and what is inside must stay there.
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root, ec);
  if (ec) {
    *error = Str("the content folder ", root.string(), " cannot be read");
    return {};
  }
  fs::path file = fs::weakly_canonical(base / name, ec);
  if (ec) {
    *error = "not found or not readable";
    return {};
  }
  // Whole path components are compared, not characters: for the base /a/content, the file
  // /a/content2/x stops the match at content and is refused.
  const auto [baseEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (baseEnd != base.end()) {
    *error = Str("a link that leads outside the content folder (to ", file.string(), ")");
    return {};
  }
  return file;
}

bool ReadContentFile(const fs::path& root, std::string_view relative, std::string* text,
                     std::string* error) {
  const fs::path file = ContentFilePath(root, relative, error);
  if (file.empty()) return false;
  std::error_code ec;
  std::ifstream in;
  if (fs::is_regular_file(file, ec)) in.open(file, std::ios::binary);
  if (!in.is_open() || !in) {
    *error = "not found or not readable";
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *text = bytes.str();
  return true;
}

std::string JsonNestingProblem(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // An escaped character is skipped with its backslash, so an escaped quote does not end the
      // string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonNesting)
        return Str("nested deeper than ", kMaxJsonNesting, " levels (at byte ", i, ")");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return {};
}

}  // namespace heelwell::engine
