#pragma once
// Reading the cross-promotion catalogue and settings texts, and building addresses from them.
//
// A catalogue is lines separated by a line feed, each "<package>_<category digit>". Its packages
// become keys of the player's settings store and parts of addresses, so every line is admitted
// (AdmitCatalogue) before the game uses it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace heelwell::game::catalogue {

// The text split at every line feed, up to `maxLines` lines; an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text, size_t maxLines = SIZE_MAX);
// The fields of a line, split at every underscore (a line without one is one field).
std::vector<std::string_view> Fields(std::string_view line);

// A store identifier as both stores spell them: names of letters and digits, each starting with a
// letter, joined by single dots (an Android package: no empty name, no leading or trailing dot),
// or only digits (an iOS app id). Nothing else may become a settings key or part of an address;
// a line of dots alone would become the picture folder's parent in the address.
bool IsStoreIdentifier(std::string_view package);

// A signed 32-bit decimal number with white space allowed around it and an optional sign;
// nullopt for anything else, an empty text or a number out of range.
std::optional<int32_t> ParseInteger(std::string_view text);

// Every byte but the unreserved ones (letters, digits, '-', '.', '_', '~') written as %XX, so the
// text stays one path segment or one query value whatever it holds.
std::string PercentEncode(std::string_view text);

// Lines of a catalogue that are read; the rest of a longer one is left unread.
inline constexpr size_t kMaxCatalogueLines = 256;

struct AdmittedCatalogue {
  std::vector<std::string> lines;  // in catalogue order
  // One reason per dropped line, ready for the log (outside text made safe to print).
  std::vector<std::string> dropped;
};

// Reads the first kMaxCatalogueLines lines (more are one reason in `dropped`) and drops every line
// whose package (first field) is not a store identifier or equals one of `reservedKeys` (the
// game's own settings keys), so a catalogue can never overwrite the player's state. Other lines
// pass unchanged, malformed categories included.
AdmittedCatalogue AdmitCatalogue(std::string_view text,
                                 std::span<const std::string_view> reservedKeys);
// The same with the game's own keys told by `isReserved` (keys::IsOwnKey), which also knows the
// keys kept for each level.
AdmittedCatalogue AdmitCatalogue(std::string_view text,
                                 const std::function<bool(std::string_view)>& isReserved);

}  // namespace heelwell::game::catalogue
