// The fingerprint of a content folder, which a recording names so that it is replayed only on the
// content it was played with.
#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "app/recording/session_recording.hpp"

namespace heelwell::app {

namespace fs = std::filesystem;

uint64_t ContentFingerprint(const fs::path& contentDir) {
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator
           it(contentDir, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    files.emplace_back(it->path().lexically_relative(contentDir).generic_string(), it->path());
  }
  std::sort(files.begin(), files.end());

  engine::Fnv1a64 h;
  char buffer[64 * 1024];
  for (const auto& [relative, path] : files) {
    h.AddU64(relative.size());
    h.Add(relative);
    std::error_code sizeError;
    const uintmax_t size = fs::file_size(path, sizeError);
    std::FILE* in = sizeError ? nullptr : std::fopen(path.c_str(), "rb");
    if (!in) {
      h.AddU64(~uint64_t{0});  // unreadable: differs from every readable content
      continue;
    }
    h.AddU64(size);
    uintmax_t read = 0;
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
      h.Add(buffer, got);
      read += got;
    }
    std::fclose(in);
    if (read != size) h.AddU64(~uint64_t{0});  // changed while it was read
  }
  return h.value();
}

}  // namespace heelwell::app
