// Reading a session recording as it streams from its file, trusting nothing in it (the format is
// described in session_recording.hpp).
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "app/recording/session_recording.hpp"
#include "engine/util/log.hpp"

namespace heelwell::app {

namespace fs = std::filesystem;
namespace limits = recording_limits;
using engine::Str;

namespace {

// Far above any real session (an hour of play is a few megabytes); a bigger file is not read.
constexpr uintmax_t kMaxFileBytes = uintmax_t{1} << 30;
// The most one gzread asks for, and also the size handed to gzbuffer.
constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

// Parses one record at a time from a buffer that holds the file from the start of the current
// record on. A record that runs past the buffer (Short) is parsed again once more of the file is
// read; at the end of the file Short means the file was cut, unless it still ends with an end
// record, and Bad means the bytes are not what the writer writes.
class SessionStream::Parser {
 public:
  // Takes over `in`: the destructor closes it, so a parser dropped after a failed Start() leaves
  // no open file.
  Parser(fs::path file, gzFile_s* in) : file_(std::move(file)), in_(in) {}
  ~Parser() { gzclose(in_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The first line and the header; false with problem() set.
  bool Start(std::string_view gameVersion);
  // Once it has returned the end, a cut or damage, it keeps returning that same item and reads no
  // further.
  Item Next();

  SessionHeader header;
  // Only the frame parsed last. Each attempt at a frame record clears it first, so a caller copies
  // what it wants to keep.
  RecordedFrame frame;
  // `digest` is the last whole state digest. The next one grows in `building` and is swapped in
  // when complete, so damage halfway through leaves `digest` as it was.
  engine::StateDigest digest, building;
  uint64_t checkpointFrame = 0, frames = 0;
  std::string problem;

 private:
  enum class Failure { None, Short, Bad };
  enum class Record { kHeader, kItem };

  // Only the first failure of an attempt counts. Returning false lets a parsing method leave with
  // `return Short();`.
  bool Short() {
    if (failure_ == Failure::None) failure_ = Failure::Short;
    return false;
  }
  // The reported byte is where pos_ stands now, counted in the uncompressed file, so callers move
  // pos_ to the offending byte first. After an earlier failure this changes nothing until failure_
  // is reset to None.
  bool Bad(std::string what) {
    if (failure_ == Failure::None) {
      failure_ = Failure::Bad;
      badAt_ = consumed_ + pos_;
      bad_ = std::move(what);
    }
    return false;
  }
  size_t Left() const { return data_.size() - pos_; }

  // Parses the record that starts at pos_, reading more of the file while it runs past what is
  // read; false on a cut or damage (the item kCut or kBad set).
  bool Parse(Record record);
  // Moves the bytes from pos_ on to the front of buffer_, so every string_view into data_ and
  // every saved offset is stale after it has read.
  bool ReadMore();
  Item Fail();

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
  bool Text(std::string_view& text, size_t max, const char* what);
  bool Text(std::string& text, size_t max, const char* what);
  bool Within(float v, float low, float high, const char* what);

  bool Header();
  bool AnyItem();
  bool Frame();
  bool Checkpoint();
  bool End();
  // The hash of every byte before `end`, carried on from the last call.
  uint64_t HashUpTo(size_t end);
  bool EndsWithEndRecord() const;

  fs::path file_;
  gzFile_s* in_;
  bool eof_ = false;
  bool readFailed_ = false;  // the compressed data is broken (a cut is no failure)
  // data_ is a view of this whole buffer and is set anew after each read, because resizing may
  // move the bytes.
  std::string buffer_;
  std::string_view data_;
  size_t pos_ = 0;
  size_t consumed_ = 0;  // bytes of the file before buffer_
  Failure failure_ = Failure::None;
  size_t badAt_ = 0;
  std::string bad_;
  engine::Fnv1a64 hash_;
  size_t hashed_ = 0;  // in buffer_
  SessionStream::Item item_ = SessionStream::Item::kFrame;
  bool haveCheckpoint_ = false;
  bool done_ = false;
  // The places named so far (see KnownPlaces): their keys one after the other.
  std::string knownKeys_;
  // Offsets instead of views, because knownKeys_ may move when a key is appended.
  std::vector<std::pair<uint32_t, uint32_t>> known_;  // offset and length in knownKeys_
  uint64_t nextPlace_ = 0;                            // the place after the one named last
};

bool SessionStream::Parser::ReadMore() {
  // Leaves the buffer untouched, so the caller's positions still hold and EndsWithEndRecord() can
  // look at what remains.
  if (eof_) return false;
  // What is behind the current record is hashed and dropped.
  hash_.Add(buffer_.data() + hashed_, pos_ - hashed_);
  buffer_.erase(0, pos_);
  consumed_ += pos_;
  pos_ = hashed_ = 0;
  const size_t had = buffer_.size();
  buffer_.resize(had + kReadChunk);
  const int got = gzread(in_, buffer_.data() + had, kReadChunk);
  // gzread gives -1 on an error; that counts as no bytes, and the buffer shrinks back to what it
  // held.
  buffer_.resize(had + static_cast<size_t>(std::max(got, 0)));
  data_ = buffer_;
  if (got < static_cast<int>(kReadChunk)) {
    eof_ = true;
    // A stream cut short (by a kill) ends like a cut file; other errors are damage.
    int code = Z_OK;
    gzerror(in_, &code);
    readFailed_ = got < 0 && code != Z_BUF_ERROR;
  }
  // The last, partly filled chunk still returns true although eof_ is set; only the call after it
  // returns false.
  return got > 0;
}

// Tries the record from its first byte again after each read, so the parsing methods need no state
// for stopping halfway. Everything such an attempt can change and a new one does not reset is
// saved here and put back before the retry.
bool SessionStream::Parser::Parse(Record record) {
  for (;;) {
    const size_t start = pos_;
    const engine::Fnv1a64 hashBefore = hash_;
    const size_t hashedBefore = hashed_;
    const size_t knownBefore = known_.size(), knownBytesBefore = knownKeys_.size();
    const uint64_t nextPlaceBefore = nextPlace_;
    failure_ = Failure::None;
    if (record == Record::kHeader ? Header() : AnyItem()) return true;
    if (failure_ == Failure::Bad) break;
    // Short: the record goes on in the part of the file not read yet.
    if (data_.size() - start > limits::kMaxRecordBytes) {
      // Short was noted first, and Bad() would keep it; clearing it lets the damage be recorded,
      // here at the record's start.
      failure_ = Failure::None;
      pos_ = start;
      Bad(Str("a record longer than ", limits::kMaxRecordBytes, " bytes"));
      break;
    }
    pos_ = start;
    // The attempt may have hashed beyond the record's start. Without going back, ReadMore() would
    // compute pos_ - hashed_ below zero and the retry would hash from the wrong byte.
    hash_ = hashBefore;
    hashed_ = hashedBefore;
    // Places named by the unfinished attempt are forgotten. Otherwise the retry would name them
    // twice and shift the number of each later place.
    known_.resize(knownBefore);
    knownKeys_.resize(knownBytesBefore);
    nextPlace_ = nextPlaceBefore;
    if (!ReadMore()) {
      if (readFailed_) {
        failure_ = Failure::None;
        Bad("the compressed data is broken");
        break;
      }
      // A damaged length can point far past the real end of its record. When the data still closes
      // with an end record, that is the likelier cause and the result is kBad instead of kCut.
      if (EndsWithEndRecord()) {
        failure_ = Failure::None;
        Bad("a record runs past the end of the file");
      }
      break;
    }
  }
  // Replaces the kind AnyItem() set before it parsed the record's body.
  item_ = failure_ == Failure::Short ? SessionStream::Item::kCut : SessionStream::Item::kBad;
  problem = failure_ == Failure::Short
                ? Str("cut off after ", frames,
                      " frames, without its end record (the game stopped while recording, or the "
                      "file is incomplete)")
                : Str("damaged at byte ", badAt_, ": ", bad_);
  done_ = true;
  return false;
}

// Compares byte by byte, so a wrong byte is Bad at once even when the rest of the text is not read
// yet. For "seed ", a buffer ending in "se" is Short, while "sx" is Bad at the x.
bool SessionStream::Parser::Literal(std::string_view text, const char* what) {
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
bool SessionStream::Parser::Word(std::string_view& word) {
  const size_t start = pos_;
  // At most 16 letters are taken. A longer run stops in front of a letter, which the check below
  // refuses, so junk without spaces does not make the parser read on.
  while (pos_ < data_.size() && data_[pos_] >= 'a' && data_[pos_] <= 'z' && pos_ - start < 16)
    ++pos_;
  if (pos_ >= data_.size()) return Short();
  if (data_[pos_] != ' ' && data_[pos_] != '\n') return Bad("expected a record name");
  // The separator stays unread for the caller. The word can be empty, when a space or line end
  // comes first; callers refuse that as an unknown name.
  word = data_.substr(start, pos_ - start);
  return true;
}

bool SessionStream::Parser::U64(uint64_t& v) {
  const size_t start = pos_;
  uint64_t value = 0;
  while (pos_ < data_.size() && data_[pos_] >= '0' && data_[pos_] <= '9') {
    const uint64_t digit = static_cast<uint64_t>(data_[pos_] - '0');
    // Tests value * 10 + digit before computing it. The largest value is 18446744073709551615:
    // after 1844674407370955161 the digit 5 passes, since (max - 5) / 10 is that same number,
    // while for 6 the quotient is one less and the number is refused.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      return Bad("a number out of range");
    value = value * 10 + digit;
    ++pos_;
  }
  if (pos_ >= data_.size()) return Short();  // more digits may have followed
  if (pos_ == start) return Bad("expected a number");
  // Each number has one spelling: "0" passes, "007" does not.
  if (data_[start] == '0' && pos_ - start > 1) return Bad("a number with a leading zero");
  v = value;
  return true;
}

// A buffer that ends before or right after the minus sign comes out as Short through U64(), so the
// sign is looked at again on the retry.
bool SessionStream::Parser::I64(int64_t& v) {
  const bool negative = pos_ < data_.size() && data_[pos_] == '-';
  if (negative) ++pos_;
  uint64_t magnitude = 0;
  if (!U64(magnitude)) return false;
  // The negative side reaches one further: -9223372036854775808 is allowed, its positive
  // counterpart is not. "-0" is refused as a second spelling of 0.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit || (negative && magnitude == 0)) return Bad("a number out of range");
  // Negated while unsigned, because the magnitude 2^63 has no positive int64_t to negate.
  v = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// Takes exactly `digits` lowercase digits, leading zeros included. A digit too many is caught by
// the caller, which expects a space or line end next.
bool SessionStream::Parser::Hex(uint64_t& v, int digits) {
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

// The eight digits are the float's bits, so the value comes back exactly: 3f800000 is 1.0.
// Infinities and NaNs pass here, which is why each caller follows up with Within().
bool SessionStream::Parser::Float(float& v) {
  uint64_t bits = 0;
  if (!Hex(bits, 8)) return false;
  const auto narrow = static_cast<uint32_t>(bits);
  std::memcpy(&v, &narrow, sizeof v);
  return true;
}

bool SessionStream::Parser::Within(float v, float low, float high, const char* what) {
  // Also false for a NaN.
  if (v >= low && v <= high) return true;
  // Back over the eight digits Float() has just read, so the damage is reported at the number.
  // Within() must therefore directly follow Float().
  pos_ -= 8;
  return Bad(Str(what, " ", v, " is outside what the game uses (", low, " to ", high, ")"));
}

bool SessionStream::Parser::Flag(bool& v) {
  if (pos_ >= data_.size()) return Short();
  if (data_[pos_] != '0' && data_[pos_] != '1') return Bad("expected 0 or 1");
  v = data_[pos_++] == '1';
  return true;
}

// Reads a length in bytes, a colon and the bytes themselves, as in "5:hello". The text may hold
// spaces and line ends, since nothing in it is searched for. The resulting view points into the
// buffer and lasts until the next ReadMore().
bool SessionStream::Parser::Text(std::string_view& text, size_t max, const char* what) {
  const size_t start = pos_;
  uint64_t length = 0;
  if (!U64(length) || !Char(':', "':' after a length")) return false;
  // Tested before the bytes are waited for: an absurd length is damage right away and does not
  // pull more of the file into memory.
  if (length > max) {
    pos_ = start;
    return Bad(Str(what, " of ", length, " bytes, more than the ", max, " the game ever has"));
  }
  if (length > Left()) return Short();
  text = data_.substr(pos_, static_cast<size_t>(length));
  pos_ += static_cast<size_t>(length);
  return true;
}

// The copying form, for fields that must outlive the buffer.
bool SessionStream::Parser::Text(std::string& text, size_t max, const char* what) {
  std::string_view view;
  if (!Text(view, max, what)) return false;
  text.assign(view);
  return true;
}

// `end` may not lie before hashed_. Adding only the new bytes means that checking at each digest
// never goes over the file again.
uint64_t SessionStream::Parser::HashUpTo(size_t end) {
  hash_.Add(data_.data() + hashed_, end - hashed_);
  hashed_ = end;
  return hash_.value();
}

// The last line is a whole end record: the file was not cut, so a record that runs past the end
// of the data can only be damage. Called once the whole rest of the file is read.
bool SessionStream::Parser::EndsWithEndRecord() const {
  constexpr size_t kHashLine = 16 + 1;
  // The shortest end record, "end 0 " with its hash and line end, has 6 + 17 = 23 bytes.
  if (data_.size() < kHashLine + 6 || data_.back() != '\n') return false;
  // Starts the search before the final line end, to find the one that closes the line before.
  const size_t lineStart = data_.rfind('\n', data_.size() - 2);
  if (lineStart == std::string_view::npos) return false;
  const std::string_view line = data_.substr(lineStart + 1, data_.size() - lineStart - 2);
  if (!line.starts_with("end ") || line.size() < 4 + 2 + 16) return false;
  // Between "end " and the 17 characters of space and hash: a line of 24 characters leaves 24 - 4
  // - 17 = 3 digits. Only the shape is tested here; the hash is not compared.
  const std::string_view count = line.substr(4, line.size() - 4 - 17);
  const std::string_view hash = line.substr(line.size() - 16);
  return line[line.size() - 17] == ' ' && !count.empty() &&
         std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         std::all_of(hash.begin(), hash.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool SessionStream::Parser::Header() {
  // A retry starts from an empty header; otherwise options and store values would pile up twice.
  header = {};
  SessionHeader& h = header;
  if (!Literal("game ", "the game version") || !Text(h.gameVersion, 64, "a game version") ||
      !EndOfLine())
    return false;
  if (!Literal("content ", "the content fingerprint") || !Hex(h.contentFingerprint, 16) ||
      !EndOfLine())
    return false;
  if (!Literal("seed ", "the seed") || !U64(h.seed) || !EndOfLine()) return false;
  // Then options, store values and the consent state, in that order, up to "start".
  int stage = 0;
  for (;;) {
    std::string_view word;
    if (!Word(word)) return false;
    if (word == "start") return EndOfLine();
    if (h.options.size() + h.store.size() >= limits::kMaxHeaderTexts)
      return Bad(Str("more than ", limits::kMaxHeaderTexts, " options and store values"));
    // The stage only rises: 0 while options come, 1 from the first store value, 2 after the
    // consent state. An option after a store value, or a second consent state, falls through to
    // the error at the end.
    if (word == "option" && stage <= 0) {
      std::string& option = h.options.emplace_back();
      if (!Space() || !Text(option, limits::kMaxHeaderBytes, "an option") || !EndOfLine())
        return false;
    } else if (word == "store" && stage <= 1) {
      stage = 1;
      engine::StoreEntry& entry = h.store.emplace_back();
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
      if (!Space() || !Text(entry.key, limits::kMaxHeaderBytes, "a store key") || !Space() ||
          !Text(entry.value, limits::kMaxHeaderBytes, "a store value") || !EndOfLine())
        return false;
    } else if (word == "consent" && stage <= 1) {
      stage = 2;
      // Emplaced even for an empty text, so an empty consent state stays distinct from none.
      if (!Space() || !Text(h.consent.emplace(), limits::kMaxHeaderBytes, "a consent state") ||
          !EndOfLine())
        return false;
    } else {
      return Bad("unexpected header record '" + std::string(word) + "'");
    }
  }
}

// NOLINTNEXTLINE(readability-function-size): one pass over the kinds a frame holds, in order
bool SessionStream::Parser::Frame() {
  // Drops what an attempt cut off by the buffer's end had already put in.
  frame = {};
  RecordedFrame& f = frame;
  if (!Space() || !Float(f.dt) || !Within(f.dt, 0, limits::kMaxStep, "a step length")) return false;
  // What happened in the frame, each kind at most in this order: pointer, keys, quit, answers.
  int stage = 0;
  for (;;) {
    if (pos_ >= data_.size()) return Short();
    if (data_[pos_] == '\n') {
      ++pos_;
      // Counted only at the line end, when the frame is whole, so a retried record is not counted
      // twice.
      ++frames;
      return true;
    }
    if (!Space()) return false;
    if (pos_ >= data_.size()) return Short();
    const char what = data_[pos_++];
    // The stage keeps the order: the pointer comes first and once, keys may repeat, quit comes
    // once after them, and answers may repeat but let nothing else follow. For example "q" then
    // "k" is refused, as 3 is above 2.
    if (what == 'p' && stage < 1) {
      stage = 1;
      PointerSample& p = f.pointer.emplace();
      constexpr float kMax = limits::kMaxPointer;
      if (!Space() || !Float(p.x) || !Within(p.x, -kMax, kMax, "a pointer position") || !Space() ||
          !Float(p.y) || !Within(p.y, -kMax, kMax, "a pointer position") || !Space() ||
          !Flag(p.down))
        return false;
    } else if (what == 'k' && stage <= 2) {
      stage = 2;
      if (f.keys.size() >= limits::kMaxEventsPerFrame)
        return Bad(Str("more than ", limits::kMaxEventsPerFrame, " events in a frame"));
      if (!Space() || !Text(f.keys.emplace_back(), limits::kMaxEventBytes, "an event"))
        return false;
    } else if (what == 'q' && stage < 3) {
      stage = 3;
      f.quit = true;
    } else if (what == 'h') {
      stage = 4;
      if (f.http.size() >= limits::kMaxAnswersPerFrame)
        return Bad(Str("more than ", limits::kMaxAnswersPerFrame, " HTTP answers in a frame"));
      RecordedHttpAnswer& a = f.http.emplace_back();
      int64_t status = 0;
      if (!Space() || !U64(a.request) || !Space() || !Flag(a.ok) || !Space() || !I64(status))
        return false;
      // Keeps the cast to long below from losing anything.
      if (status < 0 || status > 999) return Bad(Str("an HTTP status of ", status));
      if (!Space() || !Text(a.url, limits::kMaxUrlBytes, "an address") || !Space() ||
          !Text(a.body, limits::kMaxBodyBytes, "an HTTP body") || !Space() ||
          !Text(a.error, limits::kMaxErrorBytes, "an HTTP error"))
        return false;
      a.status = static_cast<long>(status);
    } else {
      // Back onto the unexpected character, so that it is the byte reported.
      --pos_;
      return Bad("unexpected item in a frame");
    }
  }
}

// NOLINTNEXTLINE(readability-function-size): the digest's changes, checked as they are applied
bool SessionStream::Parser::Checkpoint() {
  // AnyItem() has read the "c", so the record starts one byte back.
  const size_t lineStart = pos_ - 1;
  uint64_t at_frame = 0, lines = 0, hash = 0;
  if (!Space() || !U64(at_frame) || !Space() || !U64(lines) || !Space() || !Hex(hash, 16) ||
      !EndOfLine())
    return false;
  if (hash != HashUpTo(lineStart)) {
    pos_ = lineStart;
    return Bad(
        Str("the bytes before the state digest after frame ", at_frame, " fail their check"));
  }
  if (at_frame != frames) {
    pos_ = lineStart;
    return Bad(Str("a state digest after frame ", at_frame, " follows frame ", frames));
  }
  // Refused before any change line is read, so the count cannot drive an endless loop.
  if (lines > 2 * limits::kMaxDigestEntries + 1) {
    pos_ = lineStart;
    return Bad(Str("a state digest larger than the game's (", lines, " changes)"));
  }
  // Built from the digest before, which stays as it is until this one is whole.
  building.Clear();
  const engine::StateDigest& previous = digest;
  // `at` is the next entry of the digest before. With A B C D before, the changes "= 2", "- 1",
  // "+" X and "= 1" keep A and B, skip C, add X and keep D; `at` ends at 4, the old size.
  size_t at = 0, keyBytes = 0;
  for (uint64_t i = 0; i < lines; ++i) {
    // The change's letter and at least one byte after it must be there.
    if (pos_ + 1 >= data_.size()) return Short();
    const char what = data_[pos_++];
    uint64_t n = 0, entryHash = 0;
    if (!Space()) return false;
    if (what == '=' || what == '-') {
      if (!U64(n)) return false;
      // `at` never passes previous.size(), so the subtraction cannot wrap.
      if (n == 0 || n > previous.size() - at)
        return Bad("a state digest change beyond the digest before");
      if (what == '=')
        for (uint64_t k = 0; k < n; ++k, ++at) {
          building.Add(previous[at].key, previous[at].hash);
          keyBytes += previous[at].key.size();
        }
      else
        at += n;
    } else if (what == '~') {
      if (!Hex(entryHash, 16)) return false;
      if (at >= previous.size()) return Bad("a state digest change beyond the digest before");
      keyBytes += previous[at].key.size();
      // The same key with a new hash; the old entry counts as used.
      building.Add(previous[at++].key, entryHash);
    } else if (what == '+') {
      std::string_view key;
      if (!Text(key, limits::kMaxDigestKeyBytes, "a state digest key") || !Space() ||
          !Hex(entryHash, 16))
        return false;
      // A key given in full takes no entry of the digest before, so `at` stays.
      building.Add(key, entryHash);
      keyBytes += key.size();
      if (KnownPlaces::Takes(known_.size(), knownKeys_.size(), key.size())) {
        // The new key gets the number known_.size(), so a following `>` would mean the one after
        // it: with 3 places known, this key is place 3 and nextPlace_ becomes 4.
        nextPlace_ = known_.size() + 1;
        known_.emplace_back(static_cast<uint32_t>(knownKeys_.size()),
                            static_cast<uint32_t>(key.size()));
        knownKeys_.append(key);
      }
    } else if (what == '*' || what == '>') {
      // `*` gives the place's number and `>` means the one after the last used: "* 7" followed by
      // ">" brings back the keys of places 7 and 8.
      uint64_t place = nextPlace_;
      if (what == '*' && (!U64(place) || !Space())) return false;
      if (!Hex(entryHash, 16)) return false;
      if (place >= known_.size()) return Bad(Str("place ", place, " has not been named"));
      nextPlace_ = place + 1;
      const std::string_view key =
          std::string_view(knownKeys_).substr(known_[place].first, known_[place].second);
      building.Add(key, entryHash);
      keyBytes += key.size();
    } else {
      --pos_;
      return Bad("expected a state digest change");
    }
    // Checked after each change, so the digest stops growing soon after passing a limit, whatever
    // the remaining lines hold.
    if (building.size() > limits::kMaxDigestEntries || keyBytes > limits::kMaxDigestBytes)
      return Bad(Str("a state digest larger than the game's (", limits::kMaxDigestEntries,
                     " entries, ", limits::kMaxDigestBytes, " bytes of names)"));
    if (!EndOfLine()) return false;
  }
  // Entries may not be left out silently: each old one must have been kept, changed or removed by
  // a line.
  if (at != previous.size()) return Bad("a state digest that does not account for the one before");
  // The old digest becomes the scratch for the next one, and `previous` now refers to the new
  // content.
  std::swap(digest, building);
  checkpointFrame = at_frame;
  haveCheckpoint_ = true;
  return true;
}

bool SessionStream::Parser::End() {
  // AnyItem() has read "end", three bytes.
  const size_t lineStart = pos_ - 3;
  uint64_t total = 0, hash = 0;
  if (!Space() || !U64(total) || !Space()) return false;
  // The hash covers the file up to and including the space before the hash itself, so the frame
  // count in this line is protected too. If the digits are not read yet, Parse() takes this
  // hashing back.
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
  // The last digest must belong to the last frame; frames after it would have no state to compare
  // with.
  if (!haveCheckpoint_ || checkpointFrame != frames) {
    pos_ = lineStart;
    return Bad("the end record follows no state digest of the end");
  }
  // Nothing may follow: the rest of the file is read to see.
  const size_t endAt = consumed_ + pos_;
  uint64_t trailing = 0;
  do {
    trailing += data_.size() - pos_;
    // Marking all as read lets each ReadMore() drop it, so even a long tail takes little memory.
    pos_ = data_.size();
  } while (ReadMore());
  if (trailing == 0) return true;
  // Set directly and not through Bad(), which would report the position after the tail.
  failure_ = Failure::Bad;
  badAt_ = endAt;
  bad_ = Str(trailing, " bytes follow the end record");
  return false;
}

bool SessionStream::Parser::AnyItem() {
  std::string_view word;
  if (!Word(word)) return false;
  if (word == "f") {
    // Set before the body is parsed; it stands only if that succeeds.
    item_ = SessionStream::Item::kFrame;
    return Frame();
  }
  if (word == "c") {
    item_ = SessionStream::Item::kCheckpoint;
    return Checkpoint();
  }
  if (word == "end") {
    item_ = SessionStream::Item::kEnd;
    return End();
  }
  return Bad("unknown record '" + std::string(word) + "'");
}

bool SessionStream::Parser::Start(std::string_view gameVersion) {
  // Enough for the magic, the 20 digits a 64-bit number can have and the line end, unless the file
  // is shorter.
  while (buffer_.size() < kSessionMagic.size() + 24 && ReadMore()) {
  }
  if (readFailed_) {
    problem = "damaged: its compressed data is broken";
    return false;
  }
  if (data_.empty()) {
    problem = "empty file, not a session recording";
    return false;
  }
  if (!data_.starts_with(kSessionMagic)) {
    // A file that is only the beginning of the magic was cut; one that differs anywhere in it is
    // something else.
    problem = kSessionMagic.starts_with(data_) ? "cut off inside its first line"
                                               : "not a session recording";
    return false;
  }
  pos_ = kSessionMagic.size();
  uint64_t version = 0;
  // Told before the header is read, because another format version may lay it out differently.
  if (U64(version) && version != kSessionFormatVersion) {
    problem = Str("a session recording of format version ", version, "; this game reads version ",
                  kSessionFormatVersion);
    return false;
  }
  if (failure_ == Failure::Short) {
    problem = "cut off inside its first line";
    return false;
  }
  if (!EndOfLine() || !Parse(Record::kHeader)) {
    if (failure_ == Failure::Short)
      problem =
          "cut off after 0 frames, without its end record (the game stopped while "
          "recording, or the file is incomplete)";
    else if (problem.empty())
      problem = Str("damaged at byte ", badAt_, ": ", bad_);
    return false;
  }
  // An empty `gameVersion` accepts a recording of any version.
  if (!gameVersion.empty() && header.gameVersion != gameVersion) {
    problem =
        Str("recorded by game version ", header.gameVersion, "; this is version ", gameVersion);
    return false;
  }
  return true;
}

SessionStream::Item SessionStream::Parser::Next() {
  if (done_) return item_;
  if (!Parse(Record::kItem)) return item_;
  if (item_ == SessionStream::Item::kEnd) done_ = true;
  return item_;
}

SessionStream::SessionStream(std::unique_ptr<Parser> parser) : parser_(std::move(parser)) {}
// Defined here, where Parser is a complete type, as the unique_ptr needs to delete it.
SessionStream::~SessionStream() = default;

std::unique_ptr<SessionStream> SessionStream::Open(const fs::path& file,
                                                   std::string_view gameVersion,
                                                   std::string* error) {
  // `error` may be null. The nullptr returned becomes the empty result of Open().
  auto fail = [&](const std::string& what) {
    if (error) *error = file.string() + ": " + what;
    return nullptr;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return fail("no such file");
  if (status.type() == fs::file_type::directory) return fail("a folder, not a session recording");
  const uintmax_t size = fs::file_size(file, ec);
  // This is the size on disk, before decompression. If it cannot be told, opening goes on and
  // gzopen decides.
  if (!ec && size > kMaxFileBytes)
    return fail(Str("too large for a session recording (", size, " bytes)"));
  gzFile_s* in = gzopen(file.c_str(), "rb");
  if (!in) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
  // zlib accepts a new buffer size only before the first read.
  gzbuffer(in, kReadChunk);
  // The parser owns the open file from here on, so the failure below closes it too.
  auto parser = std::make_unique<Parser>(file, in);
  if (!parser->Start(gameVersion)) return fail(parser->problem);
  return std::unique_ptr<SessionStream>(new SessionStream(std::move(parser)));
}

const SessionHeader& SessionStream::header() const {
  return parser_->header;
}
SessionStream::Item SessionStream::Next() {
  return parser_->Next();
}
// The reference stays valid while the stream lives, but Next() overwrites what it refers to.
const RecordedFrame& SessionStream::frame() const {
  return parser_->frame;
}
const engine::StateDigest& SessionStream::digest() const {
  return parser_->digest;
}
uint64_t SessionStream::checkpointFrame() const {
  return parser_->checkpointFrame;
}
uint64_t SessionStream::frames() const {
  return parser_->frames;
}
const std::string& SessionStream::problem() const {
  return parser_->problem;
}

// All or nothing: a recording that is cut or damaged gives nullopt, even though the frames before
// that point were read. A caller that wants those uses SessionStream itself.
std::optional<SessionRecording> ReadSession(const fs::path& file, std::string_view gameVersion,
                                            std::string* error) {
  std::unique_ptr<SessionStream> stream = SessionStream::Open(file, gameVersion, error);
  if (!stream) return std::nullopt;
  SessionRecording recording;
  recording.header = stream->header();
  for (;;) {
    switch (stream->Next()) {
      case SessionStream::Item::kFrame:
        // A copy, since the stream reuses its frame for the next record.
        recording.frames.push_back(stream->frame());
        break;
      case SessionStream::Item::kCheckpoint:
        recording.checkpoints.Add(stream->checkpointFrame(), stream->digest());
        break;
      case SessionStream::Item::kEnd:
        return recording;
      case SessionStream::Item::kCut:
      case SessionStream::Item::kBad:
        if (error) *error = file.string() + ": " + stream->problem();
        return std::nullopt;
    }
  }
}

}  // namespace heelwell::app
