/*
 * Chooses the file a new session is recorded into, after thinning out the older ones. Only the
 * folder is created here; the caller gets a path and has to create the file itself.
 */
#include "app/recording/flight_recorder.hpp"

#include <algorithm>
#include <ctime>
#include <system_error>
#include <vector>

#include "engine/util/log.hpp"

namespace heelwell::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "session-";
constexpr std::string_view kSuffix = ".hwrec";

// Both ends of the name must match, so other files in the folder are neither counted nor removed.
bool IsFlightRecording(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

}  // namespace

fs::path StartFlightRecording(const fs::path& dataDir, std::string* error) {
  const fs::path folder = dataDir / kFlightRecordingsFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = engine::Str(folder.string(), ": cannot be made (", ec.message(), ")");
    return {};
  }
  // The names sort as the sessions were started.
  std::vector<fs::path> kept;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (IsFlightRecording(it->path()) && it->is_regular_file(ec)) kept.push_back(it->path());
  std::sort(kept.begin(), kept.end());
  // With three to keep, five found files lose indexes 0, 1 and 2, leaving two beside the new one.
  // Adding on the left avoids an unsigned subtraction that would wrap for short lists.
  for (size_t i = 0; i + (kFlightRecordingsKept - 1) < kept.size(); ++i) fs::remove(kept[i], ec);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  fs::path file = folder / engine::Str(kPrefix, stamp, kSuffix);
  for (int n = 2; fs::exists(file, ec); ++n)
    file = folder / engine::Str(kPrefix, stamp, "-", n, kSuffix);
  return file;
}

}  // namespace heelwell::app
