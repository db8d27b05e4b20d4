/*
 * Computes a centred portrait window, tests a placement against the displays, and keeps one on
 * disk as a small JSON object. Loading takes the position and size as a whole: one missing,
 * non-integer or out-of-range number gives nothing. It knows nothing of the displays, so whether
 * the window would be visible is a separate question for Shows. Saving goes through a temporary
 * file beside the target, so a failed write leaves the old file in place.
 */
#include "backend/window_placement.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/util/log.hpp"

namespace heelwell::backend {

using engine::Log;
using engine::Str;

namespace {

constexpr int kMinWidth = 90, kMinHeight = 160, kMaxSide = 8192;

bool Sensible(const WindowPlacement& p) {
  return p.width >= kMinWidth && p.height >= kMinHeight && p.width <= kMaxSide &&
         p.height <= kMaxSide && std::abs(p.x) <= 4 * kMaxSide && std::abs(p.y) <= 4 * kMaxSide;
}

}  // namespace

WindowPlacement FitPortrait(const DisplayArea& usable, double fraction) {
  const double w = std::max(0, usable.width) * fraction;
  const double h = std::max(0, usable.height) * fraction;
  // The height that fits both ways, in whole steps of 16 rows (9 columns) so both sides stay even.
  const int steps = static_cast<int>(std::floor(std::min(w / 18.0, h / 32.0)));
  WindowPlacement p;
  // A usable area of 1920x1040 at 0.9 gives min(96, 29.25), so 29 steps: 522x928 at offset (699,
  // 56). In a tiny area the minimum wins and the window may overhang.
  p.width = std::max(kMinWidth, steps * 18);
  p.height = std::max(kMinHeight, steps * 32);
  p.x = usable.x + (usable.width - p.width) / 2;
  p.y = usable.y + (usable.height - p.height) / 2;
  return p;
}

bool Shows(const WindowPlacement& p, const std::vector<DisplayArea>& displays) {
  for (const DisplayArea& d : displays) {
    const int left = std::max(p.x, d.x), right = std::min(p.x + p.width, d.x + d.width);
    const bool titleVisible = p.y >= d.y && p.y + kMinHeight <= d.y + d.height;
    // One display must show 90 columns by itself; parts on two displays are not added up. Without
    // overlap the difference is zero or negative.
    if (right - left >= kMinWidth && titleVisible) return true;
  }
  return false;
}

std::optional<WindowPlacement> LoadPlacement(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, malformed text parses to a discarded value, which is no object either.
  if (!j.is_object()) return std::nullopt;
  WindowPlacement p;
  for (auto [key, field] :
       {std::pair{"x", &p.x}, {"y", &p.y}, {"width", &p.width}, {"height", &p.height}}) {
    if (!j.contains(key) || !j[key].is_number_integer()) return std::nullopt;
    const auto value = j[key].get<long long>();
    // Checked while still a long long, so the narrowing to int below cannot change the value.
    if (value < -4 * kMaxSide || value > 4 * kMaxSide) return std::nullopt;
    *field = static_cast<int>(value);
  }
  if (j.contains("fullscreen") && j["fullscreen"].is_boolean())
    p.fullscreen = j["fullscreen"].get<bool>();
  if (!Sensible(p)) return std::nullopt;
  return p;
}

bool SavePlacement(const std::filesystem::path& file, const WindowPlacement& p) {
  const nlohmann::json j = {{"x", p.x},
                            {"y", p.y},
                            {"width", p.width},
                            {"height", p.height},
                            {"fullscreen", p.fullscreen}};
  std::filesystem::path temp = file;
  temp += ".tmp";
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << j.dump() << '\n';
    out.flush();
    // The flush comes first so that errors in buffered writes show here, before the rename.
    if (!out) {
      Log::Warning(Str("window: the window's place could not be written to ", temp.string()));
      std::filesystem::remove(temp, error);
      return false;
    }
  }
  std::filesystem::rename(temp, file, error);
  if (error) {
    Log::Warning(Str("window: ", file.string(), " could not be replaced: ", error.message()));
    std::filesystem::remove(temp, error);
    return false;
  }
  return true;
}

}  // namespace heelwell::backend
