#pragma once
// The file of a recorded play session: what the game was given frame by frame, and digests of
// its state to check a replay against. Reading and writing only; the game loop records and
// replays.
//
// A player can send such a file with a bug report, so the reader trusts nothing in it: every
// damage (a cut, a changed byte, bytes added) is refused with one line that says what is wrong.
//
// The file is text, one record a line, compressed with gzip (`zcat` shows it; the reader also
// takes it uncompressed). Texts and bodies are written as <length>:<bytes> and may hold any byte,
// newlines and NULs included. Floats are written as the eight hexadecimal digits of their bits,
// hashes as sixteen.
//
//   HEELWELL SESSION 2                      format version
//   game 5:0.1.0                            the game's version
//   content 8d538490437363f8                fingerprint of the content folder
//   seed 20261222
//   option 5:--ads                          command-line options that change the game, in order
//   store i 10:TotalCoins 3:120             the store's values at the start (i, f or t)
//   consent 22:{"status": "obtained"}       the consent state file at the start, if there was one
//   start
//   f 3c888889 p 43870000 44160000 1 k 6:Escape q h 3 1 200 8:http://x 5:hello 0:
//                                           a frame: step length, then what changed in it
//   c 60 3 0123456789abcdef                 a state digest after 60 frames, in 3 lines that
//   + 13:Canvas:active 0123456789abcdef       add an entry at a place never named before,
//   * 17 0123456789abcdef                     add one at place 17 (the 18th named),
//   > 0123456789abcdef                        add one at the place after the one named last,
//   = 2395                                    keep entries of the previous digest,
//   ~ 0123456789abcdef                        give the next one a new hash,
//   - 2                                       or drop entries; with the hash of the text so far
//   end 7200 fedcba9876543210               frames in all; hash of every byte before the hash
//
// Hashes are FNV-1a 64, of the text. The first digest is written whole and each later one as its
// change from the one before, so a digest every second costs a few lines; a scene loaded again
// names its places by number. The compressed stream is flushed whole at every digest, so a game
// that is killed leaves a file readable up to its last digest.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/replay/state_digest.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/fnv1a.hpp"

struct gzFile_s;

namespace heelwell::app {

inline constexpr int kSessionFormatVersion = 2;
// The start of a recording's first line, before the format version.
inline constexpr std::string_view kSessionMagic = "HEELWELL SESSION ";

struct SessionHeader {
  std::string gameVersion;
  uint64_t contentFingerprint = 0;
  uint64_t seed = 0;
  // The command-line options that change the game, e.g. {"--ads", "fill=0.5", "--level", "3"}.
  std::vector<std::string> options;
  // The store's values when the session started, so a replay starts from the same progress.
  std::vector<engine::StoreEntry> store;
  // The data folder's consent.json when the session started; absent when there was none.
  std::optional<std::string> consent;
  friend bool operator==(const SessionHeader&, const SessionHeader&) = default;
};

// The pointer in window pixels (origin top left), as the backend gave it.
struct PointerSample {
  float x = 0;
  float y = 0;
  bool down = false;
  friend bool operator==(const PointerSample&, const PointerSample&) = default;
};

// An answer of the HTTP client as it reached the game.
struct RecordedHttpAnswer {
  uint64_t request = 0;  // the request's number in the session, from 1
  std::string url;
  bool ok = false;
  long status = 0;
  std::string body;
  std::string error;
  friend bool operator==(const RecordedHttpAnswer&, const RecordedHttpAnswer&) = default;
};

struct RecordedFrame {
  float dt = 0;                          // the unscaled step length
  std::optional<PointerSample> pointer;  // only when it changed in this frame
  std::vector<std::string> keys;         // keys pressed, by name
  bool quit = false;                     // the window was asked to close
  std::vector<RecordedHttpAnswer> http;  // answers delivered in this frame
  friend bool operator==(const RecordedFrame&, const RecordedFrame&) = default;
};

// The state digests of a recording, each with the number of frames played when it was taken.
class RecordedCheckpoints {
 public:
  size_t size() const { return checkpoints_.size(); }
  bool empty() const { return checkpoints_.empty(); }
  // How many frames had been played when the digest was taken.
  uint64_t frame(size_t i) const { return checkpoints_[i].first; }
  const engine::StateDigest& digest(size_t i) const { return checkpoints_[i].second; }
  void Add(uint64_t frame, engine::StateDigest digest) {
    checkpoints_.emplace_back(frame, std::move(digest));
  }

  class Cursor {
   public:
    explicit Cursor(const RecordedCheckpoints& checkpoints) : checkpoints_(checkpoints) {}
    // Moves to the next digest: false after the last.
    bool Next() { return index_ < checkpoints_.size() && ++index_ > 0; }
    uint64_t frame() const { return checkpoints_.frame(index_ - 1); }
    const engine::StateDigest& digest() const { return checkpoints_.digest(index_ - 1); }

   private:
    const RecordedCheckpoints& checkpoints_;
    size_t index_ = 0;
  };

 private:
  std::vector<std::pair<uint64_t, engine::StateDigest>> checkpoints_;
};

struct SessionRecording {
  SessionHeader header;
  std::vector<RecordedFrame> frames;
  RecordedCheckpoints checkpoints;  // the last one is the state at the end
};

// The game's own limits, against which every number of a recording is checked before it is used:
// a recording that the game cannot have written is refused as damaged.
namespace recording_limits {
// The longest step the game ever takes (a window's frame is cut to it).
inline constexpr float kMaxStep = 0.1f;
// Pointer positions, in window pixels: far outside the largest window, as a drag may go.
inline constexpr float kMaxPointer = 1e6f;
inline constexpr size_t kMaxEventsPerFrame = 64;
inline constexpr size_t kMaxEventBytes = 64;
inline constexpr size_t kMaxAnswersPerFrame = 64;
inline constexpr size_t kMaxBodyBytes = 2 * 1024 * 1024;  // the largest cap the game asks for
inline constexpr size_t kMaxUrlBytes = 8192;
inline constexpr size_t kMaxErrorBytes = 4096;
inline constexpr size_t kMaxHeaderTexts = 4096;   // options and store values
inline constexpr size_t kMaxHeaderBytes = 65536;  // one option, store value or consent state
// A digest of the game has some thousands of entries.
inline constexpr size_t kMaxDigestEntries = size_t{1} << 18;
inline constexpr size_t kMaxDigestKeyBytes = 4096;
inline constexpr size_t kMaxDigestBytes = 32 * 1024 * 1024;  // of all its keys
// No record (a frame with its answers, a digest's changes) is longer.
inline constexpr size_t kMaxRecordBytes = 32 * 1024 * 1024;
}  // namespace recording_limits

// The places (digest keys) a recording has named, each numbered in the order it was first named,
// so that a later digest names a place seen before by its number. Both writer and reader take a
// place only while the list is within the game's limits, so they number alike.
struct KnownPlaces {
  static constexpr size_t kMaxPlaces = size_t{1} << 20;
  static constexpr size_t kMaxBytes = 32 * 1024 * 1024;
  static bool Takes(size_t places, size_t bytes, size_t keyBytes) {
    return places < kMaxPlaces && bytes + keyBytes <= kMaxBytes;
  }
};

// Reads a recording record by record as it streams from the file, checking each as it comes, so
// that memory depends on the game's own needs (one frame, one digest), not on the file's size.
class SessionStream {
 public:
  enum class Item {
    kFrame,       // frame() is the next frame
    kCheckpoint,  // digest() is the state after checkpointFrame() frames
    kEnd,         // the end record: the recording is complete and sound
    kCut,         // the file ends inside a record: problem() says after how many frames
    kBad,         // damage, or a number beyond the game's limits: problem() says where
  };

  // Reads the header. Null with one line (the file name first) when the file cannot be read, is
  // no recording, of another format or `gameVersion` (empty accepts any), or has a bad header.
  static std::unique_ptr<SessionStream> Open(const std::filesystem::path& file,
                                             std::string_view gameVersion, std::string* error);
  ~SessionStream();
  SessionStream(const SessionStream&) = delete;
  SessionStream& operator=(const SessionStream&) = delete;

  const SessionHeader& header() const;
  // The next record; after kEnd, kCut or kBad it stays there.
  Item Next();
  const RecordedFrame& frame() const;
  const engine::StateDigest& digest() const;
  uint64_t checkpointFrame() const;
  uint64_t frames() const;  // frames read so far
  const std::string& problem() const;

 private:
  class Parser;
  explicit SessionStream(std::unique_ptr<Parser> parser);
  std::unique_ptr<Parser> parser_;
};

// Writes a session as it is played. Every line goes to the file at once (through the C library's
// buffer, emptied at every checkpoint), so a game that crashes leaves the session up to its last
// checkpoint behind; only Finish makes it a complete recording. Writing errors (a full disk) are
// kept and reported by Finish.
class SessionWriter {
 public:
  // Null with a one-line reason when the file cannot be made.
  static std::unique_ptr<SessionWriter> Create(const std::filesystem::path& file,
                                               const SessionHeader& header, std::string* error);
  ~SessionWriter();
  SessionWriter(const SessionWriter&) = delete;
  SessionWriter& operator=(const SessionWriter&) = delete;

  void AddFrame(const RecordedFrame& frame);
  // The state after the frames added so far (every 60 frames in the game).
  void AddCheckpoint(const engine::StateDigest& digest);
  // Writes the state at the end and the end record, and closes the file. False with a one-line
  // reason when anything could not be written. Nothing more can be added afterwards.
  bool Finish(const engine::StateDigest& last, std::string* error);

  uint64_t frames() const { return frames_; }
  // Why writing failed (a full disk): one line, the file name first; empty while it goes well.
  std::string failure() const { return failure_.empty() ? "" : file_.string() + ": " + failure_; }
  // The bytes on disk, as of the last digest.
  uint64_t fileBytes() const;

 private:
  SessionWriter(std::filesystem::path file, gzFile_s* out);
  void Write(std::string_view bytes);
  size_t AppendChanges(const engine::StateDigest& digest);

  std::filesystem::path file_;
  gzFile_s* out_;
  uint64_t frames_ = 0;
  engine::Fnv1a64 hash_;  // of every byte written
  std::string line_, ops_;
  engine::StateDigest previous_;
  std::unordered_map<std::string_view, uint32_t> previousIndex_;  // key to entry, when needed
  std::deque<std::string> knownKeys_;                             // every place named, in order
  std::unordered_map<std::string_view, uint32_t> known_;          // into knownKeys_: its number
  size_t knownBytes_ = 0;
  uint64_t nextPlace_ = 0;  // the place after the one named last
  std::string failure_;
};

// Reads a whole recording into memory (for tools and tests; a replay streams it). `gameVersion`:
// the running game's; a recording of another game version is refused as such (empty accepts any,
// for a caller that decides itself from header.gameVersion). On any problem: nullopt and one line,
// the file name first: cannot be read, not a recording, another format or game version, cut off
// (with the frames it still holds), or damaged.
std::optional<SessionRecording> ReadSession(const std::filesystem::path& file,
                                            std::string_view gameVersion, std::string* error);

// A fingerprint of the content folder: every regular file under it, by its path relative to the
// folder (sorted, '/' between names) and its bytes. The same for the same files on every machine;
// a missing folder gives the fingerprint of an empty one.
uint64_t ContentFingerprint(const std::filesystem::path& contentDir);

}  // namespace heelwell::app
