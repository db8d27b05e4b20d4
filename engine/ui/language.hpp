#pragma once
// The language of the texts on screen: switching it re-texts every Text with a key, in the
// running scene and in the loaded templates alike (what is instantiated later reads the same).
#include <string_view>

namespace heelwell::engine {

class World;

// Makes the language of the string tables that matches `code` current and re-texts the world;
// false, and nothing changes, when the tables hold no such language.
bool UseLanguage(World& world, std::string_view code);

}  // namespace heelwell::engine
