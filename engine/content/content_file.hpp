#pragma once
// Files of the content folder, read the one way every reader of the game reads them. A name is
// relative and stays inside the folder once every link on the way is followed: a link to another
// file of the content is fine, one that leads out of it is refused, as are absolute names and
// "..". A JSON text of the content nests its arrays and objects no deeper than kMaxJsonNesting
// (the game's own files nest 25 deep at most), so that no reader of it, ours or the JSON
// library's (a copy, a dump), can run out of stack on a damaged or hostile file.
#include <filesystem>
#include <string>
#include <string_view>

namespace heelwell::engine {

inline constexpr int kMaxJsonNesting = 100;

// The file `relative` of the folder `root` with every link followed, or empty with `error` set
// when the name or a link leads outside the folder. The file need not exist.
std::filesystem::path ContentFilePath(const std::filesystem::path& root, std::string_view relative,
                                      std::string* error);
// The bytes of that file; false with `error` set when it leads outside or cannot be read.
bool ReadContentFile(const std::filesystem::path& root, std::string_view relative,
                     std::string* text, std::string* error);
// Why a JSON text may not be read ("nested deeper than 100 levels"), or empty. Only the nesting
// is looked at (strings skipped); whether the text is valid JSON is the parser's to say.
std::string JsonNestingProblem(std::string_view text);

}  // namespace heelwell::engine
