#pragma once
// A fresh folder under the system's temporary folder for one test, removed with everything in it.
#include <filesystem>
#include <string>

namespace heelwell::testing {

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "heelwell-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& file);
// Writes `bytes` as the whole file, making its folder if need be.
void WriteWholeFile(const std::filesystem::path& file, const std::string& bytes);
// A copy of the game's content at `to`, with the first half of the file `relativePath` only (as
// a download cut short leaves it).
void CopyContentCuttingFile(const std::filesystem::path& to, const std::string& relativePath);

}  // namespace heelwell::testing
