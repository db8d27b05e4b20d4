#pragma once
// The check of all content (every template under templates/, then build.json and every scene it
// lists) one file at a time, so that a running game can spread it over frames. Loading a file
// also keeps it in the content library's cache, so what is checked early loads at once later;
// templates go first, so a scene that refers to many of them finds them loaded and costs no more
// than its own file.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::engine {

class World;

class ContentCheck {
 public:
  explicit ContentCheck(World& world) : world_(world) {}

  // Checks up to `files` more files (the first call also reads the list); true once every file
  // is checked.
  bool Step(size_t files);
  bool done() const { return listed_ && next_ == files_.size(); }
  // Every finding so far, in the order of the files; one that a file's reference to another
  // already brought is not repeated.
  const std::vector<ContentError>& errors() const { return errors_; }

 private:
  void List();

  World& world_;
  bool listed_ = false;
  size_t templates_ = 0;  // the first `templates_` files are templates
  size_t next_ = 0;
  std::vector<std::string> files_;  // templates by path, then the scenes as build.json lists them
  std::vector<ContentError> errors_;
};

}  // namespace heelwell::engine
