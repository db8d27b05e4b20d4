/*
 * Switches the string tables to another language and refreshes the keyed texts already in the
 * world; a refused code leaves them untouched.
 */
#include "engine/ui/language.hpp"

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::engine {

bool UseLanguage(World& world, std::string_view code) {
  StringTables& strings = world.content().strings();
  if (!strings.Use(code)) return false;
  world.ForEachObject([&](GameObject& go) {
    // Texts with an empty key keep their current wording.
    for (Text* text : go.GetComponents<Text>())
      if (!text->key.empty()) text->text = strings.Get(text->key);
  });
  return true;
}

}  // namespace heelwell::engine
