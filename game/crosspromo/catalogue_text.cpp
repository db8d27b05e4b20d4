/*
 * Splits catalogue text into lines and fields, and lets through only lines whose package can serve
 * as a settings key and a part of an address. AdmitCatalogue drives the work: SplitLines cuts the
 * text, Fields yields the package, IsStoreIdentifier and the reserved-key test judge it. Refused
 * lines become log reasons. ParseInteger and PercentEncode are separate helpers for numbers and
 * address parts.
 */
#include "game/crosspromo/catalogue_text.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/util/log.hpp"
#include "services/http/url_check.hpp"

namespace heelwell::game::catalogue {

using engine::Str;

namespace {

// These three tests compare plain ASCII values, so the locale plays no part and bytes above 127
// are neither digits, letters nor spaces.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text, size_t maxLines) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  // A final line feed yields one more, empty line: "a\nb\n" gives "a", "b" and "". A carriage
  // return before the line feed stays in the line.
  while (lines.size() < maxLines) {
    const size_t end = text.find('\n', start);
    lines.emplace_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// The views point into the caller's text, which must outlive them. The result has at least one
// field, even for an empty line, so front() can be used on it: "com.app_3" gives "com.app" and
// "3".
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find('_', start);
    fields.push_back(
        line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return fields;
}

bool IsStoreIdentifier(std::string_view package) {
  if (package.empty()) return false;
  if (std::all_of(package.begin(), package.end(), IsDigit)) return true;
  for (size_t start = 0;;) {
    const size_t end = package.find('.', start);
    const std::string_view name =
        package.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The empty test comes first because front() needs a character. It also refuses "a..b" and
    // "a.", whose second name is empty.
    if (name.empty() || !IsLetter(name.front()) ||
        !std::all_of(name.begin(), name.end(), [](char c) { return IsLetter(c) || IsDigit(c); }))
      return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The sign is already gone, so a second one, as in "+-5", fails here; from_chars alone would
  // accept the minus.
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  // Held in 64 bits because the sign is applied last: "-2147483648" is first read as 2147483648,
  // which does not fit in 32 bits. Digits too many even for 64 bits make from_chars report an
  // error.
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      // Made unsigned before the shift, since a negative char would give an index outside kHex. A
      // space (0x20) becomes %20, and the byte 0xE9 becomes %E9.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

AdmittedCatalogue AdmitCatalogue(std::string_view text,
                                 std::span<const std::string_view> reservedKeys) {
  // The lambda keeps only a view of the keys, which is enough because the other overload calls it
  // before returning.
  return AdmitCatalogue(text, [reservedKeys](std::string_view package) {
    return std::find(reservedKeys.begin(), reservedKeys.end(), package) != reservedKeys.end();
  });
}

AdmittedCatalogue AdmitCatalogue(std::string_view text,
                                 const std::function<bool(std::string_view)>& isReserved) {
  AdmittedCatalogue admitted;
  // One line beyond the limit is asked for, just to learn that the text goes on: 300 lines give
  // 257 here, of which 256 are judged and the last leads to the closing reason.
  const std::vector<std::string> lines = SplitLines(text, kMaxCatalogueLines + 1);
  for (size_t n = 0; n < lines.size() && n < kMaxCatalogueLines; ++n) {
    const std::string& line = lines[n];
    // The package ends at the first underscore, so "com.my_app_2" is judged as "com.my". The view
    // points into `line`, which stays in place through this pass.
    const std::string_view package = Fields(line).front();
    const char* reason = nullptr;
    if (!IsStoreIdentifier(package)) {
      reason =
          "its package is not a store identifier (names of letters and digits that each start "
          "with a letter, joined by dots; or only digits)";
    } else if (isReserved(package)) {
      reason = "its package is one of the game's own settings keys";
    }
    if (reason) {
      // Counted from 1 for the reader of the log; the outside text goes through UrlForLog before
      // it is put in the message.
      admitted.dropped.push_back(
          Str("line ", n + 1, " \"", services::UrlForLog(line), "\" dropped: ", reason));
    } else {
      admitted.lines.push_back(line);
    }
  }
  if (lines.size() > kMaxCatalogueLines)
    admitted.dropped.push_back(
        Str("lines after line ", kMaxCatalogueLines, " dropped: a catalogue is read up to there"));
  return admitted;
}

}  // namespace heelwell::game::catalogue
