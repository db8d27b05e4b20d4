#include "engine/content/content_check.hpp"

#include <algorithm>
#include <filesystem>

#include "engine/content/content_file.hpp"
#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"

namespace heelwell::engine {

void ContentCheck::List() {
  listed_ = true;
  const std::filesystem::path root = world_.contentRoot();
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "templates", ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files_.push_back(entry.path().lexically_relative(root).generic_string());
  std::sort(files_.begin(), files_.end());
  templates_ = files_.size();
  // A link that leads out of the folder is refused wherever it is (no reader follows it).
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
    if (!entry.is_symlink()) continue;
    const std::string name = entry.path().lexically_relative(root).generic_string();
    std::string outside;
    if (ContentFilePath(root, name, &outside).empty()) errors_.push_back({name, "/", outside});
  }
  // The string tables next: every text a file names is looked up in them.
  for (ContentError& e : world_.content().StringErrors()) errors_.push_back(std::move(e));
  const std::vector<std::string> scenes = world_.content().BuildScenes(&errors_);
  files_.insert(files_.end(), scenes.begin(), scenes.end());
}

bool ContentCheck::Step(size_t files) {
  if (!listed_) List();
  ContentLibrary& content = world_.content();
  for (; files > 0 && next_ < files_.size(); --files, ++next_) {
    std::vector<ContentError> found;
    if (next_ < templates_)
      content.LoadTemplate(files_[next_], &found);
    else
      content.Load(files_[next_], &found);
    // A file that failed through another file's reference was reported with it already.
    for (ContentError& e : found)
      if (std::none_of(errors_.begin(), errors_.end(),
                       [&](const ContentError& x) { return x.ToString() == e.ToString(); }))
        errors_.push_back(std::move(e));
  }
  return done();
}

}  // namespace heelwell::engine
