/*
 * Gives tests a folder that lives as long as its object, and helpers that read, write and cut
 * files as raw bytes.
 */
#include "support/scratch_dir.hpp"

#include <fstream>
#include <random>
#include <sstream>

#include "support/test_content.hpp"

namespace heelwell::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& prefix) {
  std::random_device rd;
  path_ = fs::temp_directory_path() / (prefix + "-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // With an error code, remove_all reports failure without throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWholeFile(const fs::path& file, const std::string& bytes) {
  // A bare file name has no parent folder to make.
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void CopyContentCuttingFile(const fs::path& to, const std::string& relativePath) {
  fs::copy(TestContentDir(), to, fs::copy_options::recursive);
  const fs::path file = to / relativePath;
  // The text is read before the file is opened again, because trunc empties it. Half is rounded
  // down: 5 bytes leave 2.
  const std::string text = ReadWholeFile(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 2);
}

}  // namespace heelwell::testing
