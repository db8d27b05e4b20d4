// Writing a session recording (the format is described in session_recording.hpp).
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/recording/session_recording.hpp"

namespace heelwell::app {

namespace fs = std::filesystem;

namespace {

void AppendU64(std::string& out, uint64_t v) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

void AppendI64(std::string& out, int64_t v) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

void AppendHex(std::string& out, uint64_t v, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) out += kDigits[(v >> (4 * i)) & 0xf];
}

void AppendFloat(std::string& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  AppendHex(out, bits, 8);
}

void AppendText(std::string& out, std::string_view text) {
  AppendU64(out, text.size());
  out += ':';
  out.append(text);
}

char KindLetter(engine::StoreEntry::Kind kind) {
  switch (kind) {
    case engine::StoreEntry::Kind::Int:
      return 'i';
    case engine::StoreEntry::Kind::Float:
      return 'f';
    case engine::StoreEntry::Kind::Text:
      return 't';
  }
  return '?';
}

}  // namespace

SessionWriter::SessionWriter(fs::path file, gzFile_s* out) : file_(std::move(file)), out_(out) {}

SessionWriter::~SessionWriter() {
  if (out_) gzclose(out_);
}

// A write to the compressed file, or its flush, failed: the reason, from zlib or the system.
static std::string WriteFailure(gzFile_s* out) {
  int code = Z_OK;
  const char* what = gzerror(out, &code);
  return std::string("cannot write (") +
         (code == Z_ERRNO ? std::strerror(errno) : (what ? what : "compression failed")) + ")";
}

std::unique_ptr<SessionWriter> SessionWriter::Create(const fs::path& file,
                                                     const SessionHeader& header,
                                                     std::string* error) {
  gzFile_s* out = gzopen(file.c_str(), "wb");
  if (!out) {
    if (error)
      *error =
          file.string() + ": cannot write the session recording (" + std::strerror(errno) + ")";
    return nullptr;
  }
  std::unique_ptr<SessionWriter> writer(new SessionWriter(file, out));
  std::string& l = writer->line_;
  l = kSessionMagic;
  AppendU64(l, kSessionFormatVersion);
  l += "\ngame ";
  AppendText(l, header.gameVersion);
  l += "\ncontent ";
  AppendHex(l, header.contentFingerprint, 16);
  l += "\nseed ";
  AppendU64(l, header.seed);
  l += '\n';
  for (const std::string& option : header.options) {
    l += "option ";
    AppendText(l, option);
    l += '\n';
  }
  for (const engine::StoreEntry& entry : header.store) {
    l += "store ";
    l += KindLetter(entry.kind);
    l += ' ';
    AppendText(l, entry.key);
    l += ' ';
    AppendText(l, entry.value);
    l += '\n';
  }
  if (header.consent) {
    l += "consent ";
    AppendText(l, *header.consent);
    l += '\n';
  }
  l += "start\n";
  writer->Write(l);
  if (gzflush(out, Z_SYNC_FLUSH) != Z_OK && writer->failure_.empty())
    writer->failure_ = WriteFailure(out);
  if (!writer->failure_.empty()) {
    if (error) *error = file.string() + ": " + writer->failure_;
    return nullptr;
  }
  return writer;
}

// The file's size as the operating system sees it: every digest is flushed whole. (gzoffset would
// say the same, but its offset type differs between zlib builds, and the page's is another.)
uint64_t SessionWriter::fileBytes() const {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file_, ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

void SessionWriter::Write(std::string_view bytes) {
  hash_.Add(bytes);
  if (!out_ || !failure_.empty()) return;
  if (!bytes.empty() && gzwrite(out_, bytes.data(), static_cast<unsigned>(bytes.size())) !=
                            static_cast<int>(bytes.size()))
    failure_ = WriteFailure(out_);
}

void SessionWriter::AddFrame(const RecordedFrame& frame) {
  if (!out_) return;
  std::string& l = line_;
  l = "f ";
  AppendFloat(l, frame.dt);
  if (frame.pointer) {
    l += " p ";
    AppendFloat(l, frame.pointer->x);
    l += ' ';
    AppendFloat(l, frame.pointer->y);
    l += frame.pointer->down ? " 1" : " 0";
  }
  for (const std::string& key : frame.keys) {
    l += " k ";
    AppendText(l, key);
  }
  if (frame.quit) l += " q";
  for (const RecordedHttpAnswer& answer : frame.http) {
    l += " h ";
    AppendU64(l, answer.request);
    l += answer.ok ? " 1 " : " 0 ";
    AppendI64(l, answer.status);
    l += ' ';
    AppendText(l, answer.url);
    l += ' ';
    AppendText(l, answer.body);
    l += ' ';
    AppendText(l, answer.error);
  }
  l += '\n';
  Write(l);
  ++frames_;
}

// The digest as changes from the previous one, into ops_; returns the number of lines. Entries
// are matched in order, so a digest whose places are all unchanged is one pass of comparisons; the
// previous digest is indexed by key only when places came or went. One pass over both digests:
// split, its parts would share most of their state.
// NOLINTNEXTLINE(readability-function-size): see above
size_t SessionWriter::AppendChanges(const engine::StateDigest& digest) {
  ops_.clear();
  size_t lines = 0, kept = 0, at = 0;
  bool indexed = false;
  auto flushKept = [&] {
    if (kept == 0) return;
    ops_ += "= ";
    AppendU64(ops_, kept);
    ops_ += '\n';
    ++lines;
    kept = 0;
  };
  auto matched = [&](uint64_t hash) {
    if (previous_[at].hash == hash) {
      ++kept;
    } else {
      flushKept();
      ops_ += "~ ";
      AppendHex(ops_, hash, 16);
      ops_ += '\n';
      ++lines;
    }
    ++at;
  };
  for (size_t i = 0; i < digest.size(); ++i) {
    const engine::StateDigest::Entry e = digest[i];
    if (at < previous_.size() && previous_[at].key == e.key) {
      matched(e.hash);
      continue;
    }
    if (!indexed) {
      previousIndex_.clear();
      for (size_t j = 0; j < previous_.size(); ++j)
        previousIndex_.emplace(previous_[j].key, static_cast<uint32_t>(j));
      indexed = true;
    }
    auto found = previousIndex_.find(e.key);
    if (found != previousIndex_.end() && found->second > at) {
      flushKept();
      ops_ += "- ";
      AppendU64(ops_, found->second - at);
      ops_ += '\n';
      ++lines;
      at = found->second;
      matched(e.hash);
      continue;
    }
    flushKept();
    // A place seen in an earlier digest (a scene loaded again) is named by its number.
    // A place seen in an earlier digest (a scene loaded again) is named by its number, or by
    // nothing when it is the one after the place named last, as it mostly is.
    if (auto known = known_.find(e.key); known != known_.end()) {
      if (known->second == nextPlace_) {
        ops_ += '>';
      } else {
        ops_ += "* ";
        AppendU64(ops_, known->second);
      }
      nextPlace_ = known->second + 1;
    } else {
      ops_ += "+ ";
      AppendText(ops_, e.key);
      if (KnownPlaces::Takes(known_.size(), knownBytes_, e.key.size())) {
        knownBytes_ += e.key.size();
        nextPlace_ = known_.size() + 1;
        known_.emplace(knownKeys_.emplace_back(e.key), static_cast<uint32_t>(known_.size()));
      }
    }
    ops_ += ' ';
    AppendHex(ops_, e.hash, 16);
    ops_ += '\n';
    ++lines;
  }
  flushKept();
  if (at < previous_.size()) {
    ops_ += "- ";
    AppendU64(ops_, previous_.size() - at);
    ops_ += '\n';
    ++lines;
  }
  return lines;
}

void SessionWriter::AddCheckpoint(const engine::StateDigest& digest) {
  if (!out_) return;
  const size_t lines = AppendChanges(digest);
  line_ = "c ";
  AppendU64(line_, frames_);
  line_ += ' ';
  AppendU64(line_, lines);
  line_ += ' ';
  AppendHex(line_, hash_.value(), 16);
  line_ += '\n';
  Write(line_);
  Write(ops_);
  previous_ = digest;
  // Everything so far reaches the file whole, so a crash leaves the session up to here readable.
  if (failure_.empty() && gzflush(out_, Z_SYNC_FLUSH) != Z_OK) failure_ = WriteFailure(out_);
}

bool SessionWriter::Finish(const engine::StateDigest& last, std::string* error) {
  if (!out_) {
    if (error) *error = file_.string() + ": the session recording is already finished";
    return false;
  }
  AddCheckpoint(last);
  line_ = "end ";
  AppendU64(line_, frames_);
  line_ += ' ';
  Write(line_);
  line_.clear();
  AppendHex(line_, hash_.value(), 16);
  line_ += '\n';
  Write(line_);
  errno = 0;
  const int closed = gzclose(out_);
  out_ = nullptr;
  if (closed != Z_OK && failure_.empty())
    failure_ =
        std::string("cannot write (") +
        (closed == Z_ERRNO && errno ? std::strerror(errno) : "the file could not be closed") + ")";
  if (failure_.empty()) return true;
  if (error) *error = file_.string() + ": " + failure_;
  return false;
}

}  // namespace heelwell::app
