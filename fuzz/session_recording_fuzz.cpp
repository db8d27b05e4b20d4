// A session recording that a player sent, whatever its bytes. First as it is: the reader refuses
// it with one line or reads it whole, and a recording it reads, written again, reads back the
// same. Then as a stranger would make it, with this game's version and content and every
// checksum made valid again (FNV-1a is no secret): the replay itself plays it and ends with one
// of its outcomes, whatever the frames, events, answers and digests say.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/command_line.hpp"
#include "app/recording/session_recording.hpp"
#include "app/session_replay.hpp"
#include "engine/util/fnv1a.hpp"
#include "engine/util/log.hpp"

namespace {

namespace fs = std::filesystem;
namespace app = heelwell::app;
using heelwell::engine::Str;

void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes with the game version and content fingerprint of this game, and the hash of every
// state digest line and of the end record made to fit what comes before them. Lines are taken as
// they come: a text with a newline in it may hide a line, as it would from anyone.
std::string WithValidChecksums(std::string_view in, uint64_t fingerprint) {
  std::string out;
  heelwell::engine::Fnv1a64 hash;
  size_t hashed = 0;
  auto hashUpTo = [&](size_t end) {
    hash.Add(out.data() + hashed, end - hashed);
    hashed = end;
    return hash.value();
  };
  auto hex = [](uint64_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) text[static_cast<size_t>(i)] = kDigits[v & 0xf];
    return text;
  };
  int lineNumber = 0;
  while (!in.empty()) {
    const size_t cut = in.find('\n');
    std::string line(in.substr(0, cut == std::string_view::npos ? in.size() : cut + 1));
    in.remove_prefix(line.size());
    ++lineNumber;
    const bool ended = line.ends_with('\n');
    if (ended) line.pop_back();
    if (lineNumber == 2 && line.starts_with("game ")) {
      line = Str("game ", std::string_view(HEELWELL_VERSION).size(), ":", HEELWELL_VERSION);
    } else if (lineNumber == 3 && line.starts_with("content ")) {
      line = "content " + hex(fingerprint);
    } else if (line.starts_with("c ") && line.size() >= 2 + 16) {
      // c <frames> <lines> <hash of the bytes before the line>
      line.replace(line.size() - 16, 16, hex(hashUpTo(out.size())));
    } else if (line.starts_with("end ") && line.size() >= 4 + 16) {
      const std::string head = line.substr(0, line.size() - 16);
      out += head;
      line = hex(hashUpTo(out.size()));
    }
    out += line;
    if (ended) out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir =
      fs::temp_directory_path() / ("heelwell-session-fuzz-" + std::to_string(getpid()));
  static bool made = fs::create_directories(dir) || true;
  static const uint64_t fingerprint = app::ContentFingerprint(HEELWELL_FUZZ_CONTENT_DIR);
  static bool quiet =
      (heelwell::engine::Log::SetStderrLevel(heelwell::engine::LogLevel::Error), true);
  (void)made;
  (void)quiet;
  const fs::path file = dir / "sent.hwrec";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WriteFile(file, bytes);
  std::string error;
  const std::optional<app::SessionRecording> read = app::ReadSession(file, "", &error);
  if (!read) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();  // not one line
  } else {
    // Written again: the same header, frames and digests.
    const fs::path again = dir / "again.hwrec";
    auto writer = app::SessionWriter::Create(again, read->header, &error);
    if (!writer) __builtin_trap();
    app::RecordedCheckpoints::Cursor cursor(read->checkpoints);
    size_t frame = 0;
    while (cursor.Next()) {
      for (; frame < cursor.frame() && frame < read->frames.size(); ++frame)
        writer->AddFrame(read->frames[frame]);
      writer->AddCheckpoint(cursor.digest());
    }
    for (; frame < read->frames.size(); ++frame) writer->AddFrame(read->frames[frame]);
    if (!writer->Finish(heelwell::engine::StateDigest(), &error)) __builtin_trap();
    const std::optional<app::SessionRecording> reread = app::ReadSession(again, "", &error);
    if (!reread || !(reread->header == read->header) ||
        reread->frames.size() != read->frames.size())
      __builtin_trap();
    app::RecordedCheckpoints::Cursor first(read->checkpoints), second(reread->checkpoints);
    while (first.Next())
      if (!second.Next() || !(second.digest() == first.digest())) __builtin_trap();
  }

  // The replay of the same bytes with valid checksums.
  WriteFile(file, WithValidChecksums(bytes, fingerprint));
  app::AppOptions options;
  options.replay = file;
  options.contentDir = HEELWELL_FUZZ_CONTENT_DIR;
  const app::ReplayReport report = app::ReplaySession(options);
  if (report.outcome != app::ReplayReport::Outcome::kMatched &&
      (report.message.empty() || report.message.find('\n') != std::string::npos))
    __builtin_trap();  // every failure is one line
  return 0;
}
