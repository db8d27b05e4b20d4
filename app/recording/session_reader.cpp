// Reading a session recording, trusting nothing in it (the format is described in
// session_recording.hpp).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "app/recording/session_recording.hpp"
#include "engine/util/log.hpp"

namespace heelwell::app {

namespace fs = std::filesystem;
using engine::Str;

namespace {

// Far above any real session (an hour of play is a few megabytes); a bigger file is not read
// into memory at all.
constexpr uintmax_t kMaxFileBytes = uintmax_t{1} << 30;

}  // namespace

bool RecordedCheckpoints::Cursor::Next() {
  if (index_ >= checkpoints_.size()) return false;
  const Checkpoint& c = checkpoints_.checkpoints_[index_++];
  std::swap(previous_, current_);
  current_.Clear();
  size_t at = 0;
  for (size_t i = c.firstOp; i < c.firstOp + c.opCount; ++i) {
    const Op& op = checkpoints_.ops_[i];
    switch (op.kind) {
      case Op::kKeep:
        for (uint32_t k = 0; k < op.count; ++k, ++at)
          current_.Add(previous_[at].key, previous_[at].hash);
        break;
      case Op::kRehash:
        current_.Add(previous_[at++].key, op.hash);
        break;
      case Op::kDrop:
        at += op.count;
        break;
      case Op::kPut:
        current_.Add(std::string_view(checkpoints_.keys_).substr(op.keyOffset, op.keyLength),
                     op.hash);
        break;
    }
  }
  return true;
}

// Reads a recording held in memory. A problem is either that the data ended inside a record
// (Short: the file was cut, unless it still ends with an end record) or that the bytes are not
// what the writer writes (Bad: damage).
class SessionReader {
 public:
  explicit SessionReader(std::string_view data) : data_(data) {}
  // nullopt with `problem` set to what is wrong, without the file name.
  std::optional<SessionRecording> Read(std::string_view gameVersion, std::string& problem);

 private:
  enum class Failure { None, Short, Bad };

  bool Short() {
    if (failure_ == Failure::None) failure_ = Failure::Short;
    return false;
  }
  bool Bad(std::string what) {
    if (failure_ == Failure::None) {
      failure_ = Failure::Bad;
      badAt_ = pos_;
      bad_ = std::move(what);
    }
    return false;
  }
  size_t Left() const { return data_.size() - pos_; }

  bool Literal(std::string_view text, const char* what);
  bool Char(char c, const char* what) { return Literal(std::string_view(&c, 1), what); }
  bool Space() { return Char(' ', "a space"); }
  bool EndOfLine() { return Char('\n', "the end of the line"); }
  bool Word(std::string_view& word);
  bool U64(uint64_t& v);
  bool I64(int64_t& v);
  bool Hex(uint64_t& v, int digits);
  bool Float(float& v);
  bool Flag(bool& v);
  bool Text(std::string_view& text);
  bool Text(std::string& text);

  bool Header(SessionHeader& header);
  bool Frame(RecordedFrame& frame);
  bool Checkpoint(RecordedCheckpoints& checkpoints, uint64_t frames);
  bool End(uint64_t frames);
  // The hash of every byte before `end`, carried on from the last call.
  uint64_t HashUpTo(size_t end);
  bool EndsWithEndRecord() const;

  std::string_view data_;
  size_t pos_ = 0;
  Failure failure_ = Failure::None;
  size_t badAt_ = 0;
  std::string bad_;
  engine::Fnv1a64 hash_;
  size_t hashed_ = 0;
  size_t digestSize_ = 0;  // entries of the last checkpoint, as its changes say
};

bool SessionReader::Literal(std::string_view text, const char* what) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (pos_ + i >= data_.size()) return Short();
    if (data_[pos_ + i] != text[i]) {
      pos_ += i;
      return Bad(std::string("expected ") + what);
    }
  }
  pos_ += text.size();
  return true;
}

// A record's name: letters up to the next space or end of line.
bool SessionReader::Word(std::string_view& word) {
  const size_t start = pos_;
  while (pos_ < data_.size() && data_[pos_] >= 'a' && data_[pos_] <= 'z' && pos_ - start < 16)
    ++pos_;
  if (pos_ >= data_.size()) return Short();
  if (data_[pos_] != ' ' && data_[pos_] != '\n') return Bad("expected a record name");
  word = data_.substr(start, pos_ - start);
  return true;
}

bool SessionReader::U64(uint64_t& v) {
  const size_t start = pos_;
  uint64_t value = 0;
  while (pos_ < data_.size() && data_[pos_] >= '0' && data_[pos_] <= '9') {
    const uint64_t digit = static_cast<uint64_t>(data_[pos_] - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      return Bad("a number out of range");
    value = value * 10 + digit;
    ++pos_;
  }
  if (pos_ >= data_.size()) return Short();  // more digits may have followed
  if (pos_ == start) return Bad("expected a number");
  if (data_[start] == '0' && pos_ - start > 1) return Bad("a number with a leading zero");
  v = value;
  return true;
}

bool SessionReader::I64(int64_t& v) {
  const bool negative = pos_ < data_.size() && data_[pos_] == '-';
  if (negative) ++pos_;
  uint64_t magnitude = 0;
  if (!U64(magnitude)) return false;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit || (negative && magnitude == 0)) return Bad("a number out of range");
  v = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool SessionReader::Hex(uint64_t& v, int digits) {
  uint64_t value = 0;
  for (int i = 0; i < digits; ++i) {
    if (pos_ >= data_.size()) return Short();
    const char c = data_[pos_];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return Bad("expected a hexadecimal digit");
    value = (value << 4) | static_cast<uint64_t>(d);
    ++pos_;
  }
  v = value;
  return true;
}

bool SessionReader::Float(float& v) {
  uint64_t bits = 0;
  if (!Hex(bits, 8)) return false;
  const auto narrow = static_cast<uint32_t>(bits);
  std::memcpy(&v, &narrow, sizeof v);
  return true;
}

bool SessionReader::Flag(bool& v) {
  if (pos_ >= data_.size()) return Short();
  if (data_[pos_] != '0' && data_[pos_] != '1') return Bad("expected 0 or 1");
  v = data_[pos_++] == '1';
  return true;
}

bool SessionReader::Text(std::string_view& text) {
  uint64_t length = 0;
  if (!U64(length) || !Char(':', "':' after a length")) return false;
  // A length is never trusted further than the bytes that are there.
  if (length > Left()) {
    pos_ = data_.size();
    return Short();
  }
  text = data_.substr(pos_, static_cast<size_t>(length));
  pos_ += static_cast<size_t>(length);
  return true;
}

bool SessionReader::Text(std::string& text) {
  std::string_view view;
  if (!Text(view)) return false;
  text.assign(view);
  return true;
}

uint64_t SessionReader::HashUpTo(size_t end) {
  hash_.Add(data_.data() + hashed_, end - hashed_);
  hashed_ = end;
  return hash_.value();
}

// The last line is a whole end record: the file was not cut, so a record that runs past the end
// of the data can only be damage.
bool SessionReader::EndsWithEndRecord() const {
  constexpr size_t kHashLine = 16 + 1;
  if (data_.size() < kHashLine + 6 || data_.back() != '\n') return false;
  const size_t lineStart = data_.rfind('\n', data_.size() - 2);
  if (lineStart == std::string_view::npos) return false;
  const std::string_view line = data_.substr(lineStart + 1, data_.size() - lineStart - 2);
  if (!line.starts_with("end ") || line.size() < 4 + 2 + 16) return false;
  const std::string_view frames = line.substr(4, line.size() - 4 - 17);
  const std::string_view hash = line.substr(line.size() - 16);
  return line[line.size() - 17] == ' ' && !frames.empty() &&
         std::all_of(frames.begin(), frames.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         std::all_of(hash.begin(), hash.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool SessionReader::Header(SessionHeader& header) {
  if (!Literal("game ", "the game version") || !Text(header.gameVersion) || !EndOfLine())
    return false;
  if (!Literal("content ", "the content fingerprint") || !Hex(header.contentFingerprint, 16) ||
      !EndOfLine())
    return false;
  if (!Literal("seed ", "the seed") || !U64(header.seed) || !EndOfLine()) return false;
  // Then options, store values and the consent state, in that order, up to "start".
  int stage = 0;
  for (;;) {
    std::string_view word;
    if (!Word(word)) return false;
    if (word == "start") return EndOfLine();
    if (word == "option" && stage <= 0) {
      std::string& option = header.options.emplace_back();
      if (!Space() || !Text(option) || !EndOfLine()) return false;
    } else if (word == "store" && stage <= 1) {
      stage = 1;
      engine::StoreEntry& entry = header.store.emplace_back();
      if (!Space()) return false;
      if (pos_ >= data_.size()) return Short();
      const char kind = data_[pos_];
      if (kind == 'i')
        entry.kind = engine::StoreEntry::Kind::Int;
      else if (kind == 'f')
        entry.kind = engine::StoreEntry::Kind::Float;
      else if (kind == 't')
        entry.kind = engine::StoreEntry::Kind::Text;
      else
        return Bad("expected a store value kind (i, f or t)");
      ++pos_;
      if (!Space() || !Text(entry.key) || !Space() || !Text(entry.value) || !EndOfLine())
        return false;
    } else if (word == "consent" && stage <= 1) {
      stage = 2;
      if (!Space() || !Text(header.consent.emplace()) || !EndOfLine()) return false;
    } else {
      return Bad("unexpected header record '" + std::string(word) + "'");
    }
  }
}

bool SessionReader::Frame(RecordedFrame& frame) {
  if (!Space() || !Float(frame.dt)) return false;
  // What happened in the frame, each kind at most in this order: pointer, keys, quit, answers.
  int stage = 0;
  for (;;) {
    if (pos_ >= data_.size()) return Short();
    if (data_[pos_] == '\n') {
      ++pos_;
      return true;
    }
    if (!Space()) return false;
    if (pos_ >= data_.size()) return Short();
    const char what = data_[pos_++];
    if (what == 'p' && stage < 1) {
      stage = 1;
      PointerSample& p = frame.pointer.emplace();
      if (!Space() || !Float(p.x) || !Space() || !Float(p.y) || !Space() || !Flag(p.down))
        return false;
    } else if (what == 'k' && stage <= 2) {
      stage = 2;
      if (!Space() || !Text(frame.keys.emplace_back())) return false;
    } else if (what == 'q' && stage < 3) {
      stage = 3;
      frame.quit = true;
    } else if (what == 'h') {
      stage = 4;
      RecordedHttpAnswer& a = frame.http.emplace_back();
      int64_t status = 0;
      if (!Space() || !U64(a.request) || !Space() || !Flag(a.ok) || !Space() || !I64(status) ||
          !Space() || !Text(a.url) || !Space() || !Text(a.body) || !Space() || !Text(a.error))
        return false;
      a.status = static_cast<long>(status);
    } else {
      --pos_;
      return Bad("unexpected item in a frame");
    }
  }
}

bool SessionReader::Checkpoint(RecordedCheckpoints& checkpoints, uint64_t frames) {
  const size_t lineStart = pos_ - 1;
  uint64_t frame = 0, lines = 0, hash = 0;
  if (!Space() || !U64(frame) || !Space() || !U64(lines) || !Space() || !Hex(hash, 16) ||
      !EndOfLine())
    return false;
  if (hash != HashUpTo(lineStart)) {
    pos_ = lineStart;
    return Bad(Str("the bytes before the state digest after frame ", frame, " fail their check"));
  }
  if (frame != frames) {
    pos_ = lineStart;
    return Bad(Str("a state digest after frame ", frame, " follows frame ", frames));
  }
  using Op = RecordedCheckpoints::Op;
  const size_t firstOp = checkpoints.ops_.size();
  const size_t previousSize = digestSize_;
  size_t at = 0, size = 0;
  for (uint64_t i = 0; i < lines; ++i) {
    if (pos_ + 1 >= data_.size()) return Short();
    const char what = data_[pos_++];
    Op op{};
    uint64_t n = 0;
    if (!Space()) return false;
    if (what == '=' || what == '-') {
      if (!U64(n)) return false;
      if (n == 0 || n > previousSize - at)
        return Bad("a state digest change beyond the digest before");
      op.kind = what == '=' ? Op::kKeep : Op::kDrop;
      op.count = static_cast<uint32_t>(n);
      at += n;
      if (what == '=') size += n;
    } else if (what == '~') {
      if (!Hex(op.hash, 16)) return false;
      if (at >= previousSize) return Bad("a state digest change beyond the digest before");
      op.kind = Op::kRehash;
      ++at;
      ++size;
    } else if (what == '+') {
      std::string_view key;
      if (!Text(key) || !Space() || !Hex(op.hash, 16)) return false;
      op.kind = Op::kPut;
      op.keyOffset = static_cast<uint32_t>(checkpoints.keys_.size());
      op.keyLength = static_cast<uint32_t>(key.size());
      checkpoints.keys_.append(key);
      ++size;
    } else {
      --pos_;
      return Bad("expected a state digest change");
    }
    if (!EndOfLine()) return false;
    checkpoints.ops_.push_back(op);
  }
  if (at != previousSize) return Bad("a state digest that does not account for the one before");
  digestSize_ = size;
  checkpoints.checkpoints_.push_back({frame, firstOp, checkpoints.ops_.size() - firstOp});
  return true;
}

bool SessionReader::End(uint64_t frames) {
  const size_t lineStart = pos_ - 3;
  uint64_t total = 0, hash = 0;
  if (!Space() || !U64(total) || !Space()) return false;
  const uint64_t expected = HashUpTo(pos_);
  if (!Hex(hash, 16) || !EndOfLine()) return false;
  if (hash != expected) {
    pos_ = lineStart;
    return Bad("the integrity check fails");
  }
  if (total != frames) {
    pos_ = lineStart;
    return Bad(Str("the end record counts ", total, " frames, the file holds ", frames));
  }
  if (pos_ != data_.size()) return Bad(Str(data_.size() - pos_, " bytes follow the end record"));
  return true;
}

std::optional<SessionRecording> SessionReader::Read(std::string_view gameVersion,
                                                    std::string& problem) {
  if (data_.empty()) {
    problem = "empty file, not a session recording";
    return std::nullopt;
  }
  if (!data_.starts_with(kSessionMagic)) {
    problem = kSessionMagic.starts_with(data_) ? "cut off inside its first line"
                                               : "not a session recording";
    return std::nullopt;
  }
  pos_ = kSessionMagic.size();
  uint64_t version = 0;
  if (U64(version) && version != kSessionFormatVersion) {
    problem = Str("a session recording of format version ", version, "; this game reads version ",
                  kSessionFormatVersion);
    return std::nullopt;
  }

  SessionRecording recording;
  uint64_t frames = 0;
  bool ended = false;
  if (failure_ == Failure::None && EndOfLine() && Header(recording.header)) {
    while (!ended) {
      std::string_view word;
      if (!Word(word)) break;
      if (word == "f") {
        if (!Frame(recording.frames.emplace_back())) break;
        ++frames;
      } else if (word == "c") {
        if (!Checkpoint(recording.checkpoints, frames)) break;
      } else if (word == "end") {
        ended = End(frames);
        if (!ended) break;
      } else {
        Bad("unknown record '" + std::string(word) + "'");
        break;
      }
    }
  }
  if (failure_ == Failure::Short && EndsWithEndRecord()) {
    failure_ = Failure::Bad;
    bad_ = "a record runs past the end of the file";
    badAt_ = pos_;
  }
  if (failure_ == Failure::Short) {
    problem = Str("cut off after ", frames,
                  " frames, without its end record (the game stopped while "
                  "recording, or the file is incomplete)");
    return std::nullopt;
  }
  if (failure_ == Failure::Bad) {
    problem = Str("damaged at byte ", badAt_, ": ", bad_);
    return std::nullopt;
  }
  if (!gameVersion.empty() && recording.header.gameVersion != gameVersion) {
    problem = Str("recorded by game version ", recording.header.gameVersion, "; this is version ",
                  gameVersion);
    return std::nullopt;
  }
  return recording;
}

std::optional<SessionRecording> ReadSession(const fs::path& file, std::string_view gameVersion,
                                            std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = file.string() + ": " + what;
    return std::nullopt;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return fail("no such file");
  if (status.type() == fs::file_type::directory) return fail("a folder, not a session recording");
  const uintmax_t size = fs::file_size(file, ec);
  if (!ec && size > kMaxFileBytes)
    return fail(Str("too large for a session recording (", size, " bytes)"));

  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
  std::string data;
  char buffer[64 * 1024];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    data.append(buffer, got);
    if (data.size() > kMaxFileBytes) break;
  }
  const bool readFailed = std::ferror(in) != 0;
  std::fclose(in);
  if (readFailed) return fail("cannot be read (read error)");
  if (data.size() > kMaxFileBytes) return fail("too large for a session recording");

  std::string problem;
  std::optional<SessionRecording> recording = SessionReader(data).Read(gameVersion, problem);
  if (!recording) return fail(problem);
  return recording;
}

}  // namespace heelwell::app
