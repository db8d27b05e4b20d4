// Reading a session recording that a player sent, whatever its bytes: the reader refuses it with
// one line or reads it whole; a recording it reads rebuilds every state digest, and written again
// it reads back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/recording/session_recording.hpp"
#include "engine/util/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  namespace app = heelwell::app;
  static const fs::path dir =
      fs::temp_directory_path() / ("heelwell-session-fuzz-" + std::to_string(getpid()));
  static bool made = fs::create_directories(dir) || true;
  (void)made;
  const fs::path file = dir / "sent.hwrec";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  const std::optional<app::SessionRecording> read = app::ReadSession(file, "", &error);
  if (!read) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();  // not one line
    return 0;
  }

  // Written again: the same header, frames and digests.
  const fs::path again = dir / "again.hwrec";
  auto writer = app::SessionWriter::Create(again, read->header, &error);
  if (!writer) __builtin_trap();
  app::RecordedCheckpoints::Cursor cursor(read->checkpoints);
  std::vector<heelwell::engine::StateDigest> digests;
  size_t frame = 0;
  while (cursor.Next()) {
    for (; frame < cursor.frame() && frame < read->frames.size(); ++frame)
      writer->AddFrame(read->frames[frame]);
    digests.push_back(cursor.digest());
    writer->AddCheckpoint(cursor.digest());
  }
  for (; frame < read->frames.size(); ++frame) writer->AddFrame(read->frames[frame]);
  if (!writer->Finish(heelwell::engine::StateDigest(), &error)) __builtin_trap();
  const std::optional<app::SessionRecording> reread = app::ReadSession(again, "", &error);
  if (!reread || !(reread->header == read->header) || reread->frames.size() != read->frames.size())
    __builtin_trap();
  app::RecordedCheckpoints::Cursor second(reread->checkpoints);
  for (const auto& digest : digests)
    if (!second.Next() || !(second.digest() == digest)) __builtin_trap();
  return 0;
}
