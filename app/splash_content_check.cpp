/*
 * Runs an engine::ContentCheck a fixed number of files per step and turns the errors it gathers
 * into the text of one message box.
 */
#include "app/splash_content_check.hpp"

#include <algorithm>

#include "engine/content/content_check.hpp"
#include "engine/util/log.hpp"

namespace heelwell::app {

namespace {
constexpr size_t kFilesNamed = 5;
}  // namespace

SplashContentCheck::SplashContentCheck(engine::World& world)
    : check_(std::make_unique<engine::ContentCheck>(world)) {}

// Defined here, where ContentCheck is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
SplashContentCheck::~SplashContentCheck() = default;

bool SplashContentCheck::Step() {
  return check_->Step(kFilesPerFrame);
}

bool SplashContentCheck::done() const {
  return check_->done();
}

const std::vector<engine::ContentError>& SplashContentCheck::errors() const {
  return check_->errors();
}

std::string SplashContentCheck::MessageFor(const std::vector<engine::ContentError>& errors) {
  std::vector<std::string> files;
  // A file with several errors is named once, in the order its first error came.
  for (const engine::ContentError& e : errors)
    if (std::find(files.begin(), files.end(), e.file) == files.end()) files.push_back(e.file);
  std::string text = files.size() == 1 ? "A file of the game's content is damaged:\n"
                                       : "Files of the game's content are damaged:\n";
  for (size_t i = 0; i < files.size() && i < kFilesNamed; ++i) text += "\n    " + files[i];
  // With seven damaged files, five are named and this adds "and 2 more".
  if (files.size() > kFilesNamed)
    text += engine::Str("\n    and ", files.size() - kFilesNamed, " more");
  // Counts errors, not files.
  text += engine::Str("\n\n", errors.size(), errors.size() == 1 ? " error was" : " errors were",
                      " printed where the game was started. Reinstall the game, or run\n"
                      "heelwell --check-content for the list. The game closes now.");
  return text;
}

}  // namespace heelwell::app
