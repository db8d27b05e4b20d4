// The session recording file: what is written is read back exactly, a damaged file of any kind is
// refused with one line that says what is wrong, and the content fingerprint sees every byte.
#include "app/recording/session_recording.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/util/log.hpp"
#include "support/recording_text.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
using engine::StateDigest;
using engine::StoreEntry;
using engine::Str;

// A folder of its own under the system's temporary folder, removed with everything in it.

using TempDir = testing::ScratchDir;

// Compares floats by representation rather than by value: 0.0f == -0.0f holds, yet their bits are
// 0x00000000 and 0x80000000, so a lost sign would slip past a plain float comparison. The memcpy
// reads the bits without breaking the aliasing rules.
uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

float FromBits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Byte i of the result has the value i, so byte 0 is NUL and byte 10 a newline. The counter is an
// int because an unsigned char would wrap from 255 to 0 and never reach 256.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// Serves both as what WriteSession writes and as what the reader's result is compared with, so it
// has to return equal values on every call.
SessionHeader Header() {
  SessionHeader h;
  h.gameVersion = "0.1.0";
  h.contentFingerprint = 0x8d538490437363f8ull;
  // 2^64 - 1 fits neither a signed 64-bit number nor a double exactly, so a reader that goes
  // through either one would return another seed.
  h.seed = std::numeric_limits<uint64_t>::max();
  h.options = {"--ads",   "fill=0.5", "--consent", "eea",
               "--level", "3",        "",          "two words\nand a line"};
  // The explicit length 6 keeps the whole text: a, NUL, b, newline, space, c. Built from the bare
  // literal, the string would end at the NUL. The damage cases search for these same six bytes.
  h.store = {StoreEntry::Int("Level", -7), StoreEntry::Float("SoundVolume", 0.1f),
             StoreEntry::Text("Name", std::string("a\0b\n c", 6)), StoreEntry::Text("", "")};
  h.consent = "{\n  \"status\": \"obtained\"\n}\n";
  return h;
}

// Frames with every field: floats that only their bits tell apart, texts and bodies with NULs,
// newlines, spaces and every byte value.
std::vector<RecordedFrame> Frames() {
  // The count of seven is relied on elsewhere: by the checkpoint positions, by the "cut off after
  // 7" messages and by the damage case that looks for "end 7".
  std::vector<RecordedFrame> frames(7);
  // As float bits this is 3c888889, the text that the damaged step length case searches for in the
  // file.
  frames[0].dt = 1.0f / 60.0f;
  frames[1].dt = FromBits(0x3dcccccbu);  // one bit below 0.1f
  frames[1].pointer = PointerSample{-0.0f, 959.5f, true};
  frames[2].dt = -0.0f;
  frames[2].pointer = PointerSample{std::numeric_limits<float>::denorm_min(), -9.5e5f, false};
  frames[2].keys = {"Escape", "Left Shift", "", "a\nb"};
  frames[3].dt = std::numeric_limits<float>::denorm_min();
  frames[3].quit = true;
  frames[4].dt = 0.1f;
  // The first body is 19 + 256 = 275 bytes long and holds newlines and NULs, so the reader can't
  // find its end by looking for a line break or a terminator. The largest id again needs all 64
  // bits.
  frames[4].http = {
      {1, "http://127.0.0.1:8080/catalogue.txt", true, 200,
       std::string("line 1\nline 2\n\0tail", 19) + AllBytes(), ""},
      {std::numeric_limits<uint64_t>::max(), "", false, 0, "", "timed out\n(after 15 s)"},
      {3, "https://example.org/a b", false, 404, std::string(3, '\0'), "HTTP 404"}};
  // This frame carries every kind of input at once, and the next one carries a step length alone,
  // so anything left over from this frame would show up there.
  frames[5].dt = 0.016f;
  frames[5].pointer = PointerSample{10, 20, true};
  frames[5].keys = {"q"};
  frames[5].quit = true;
  frames[5].http = {{4, "u", true, 204, "", ""}};
  frames[6].dt = 0.016f;
  return frames;
}

// Entries are added in the order listed, and that order matters: Digests() has two digests with
// the same places and hashes that differ only in order. Keys are string views with a length, so
// they may contain NULs.
StateDigest Digest(std::initializer_list<std::pair<std::string_view, uint64_t>> entries) {
  StateDigest d;
  for (const auto& [key, hash] : entries) d.Add(key, hash);
  return d;
}

// Digests that change in every way one can follow another: hashes only, places added and gone,
// the same places in another order, nothing at all, and keys with any bytes in them.
std::vector<StateDigest> Digests() {
  // Each digest is meant to be read against the one before it. The second changes only two hashes,
  // 2 to 20 and 4 to 40; the third drops two places and adds two; the fourth drops one and
  // reorders the rest; the fifth repeats the fourth.
  return {
      Digest({{"Canvas:active", 1},
              {"Canvas:transform", 2},
              {"Foot:active", 3},
              {"Foot:Probe.x", 4},
              {"store:Coins", 5}}),
      Digest({{"Canvas:active", 1},
              {"Canvas:transform", 20},
              {"Foot:active", 3},
              {"Foot:Probe.x", 40},
              {"store:Coins", 5}}),
      Digest({{"Canvas:active", 1},
              {"Canvas/New:active", 6},
              {"Foot:Probe.x", 40},
              {"store:Coins", 5},
              {std::string_view("store:a\0b\n c", 12), 0}}),
      Digest({{"Foot:Probe.x", 40}, {"Canvas:active", 1}, {"Canvas/New:active", 6}}),
      Digest({{"Foot:Probe.x", 40}, {"Canvas:active", 1}, {"Canvas/New:active", 6}}),
      Digest({}),
  };
}

// Writes the frames with a digest after 0, 2, 4, 6 and 7 of them, and the last one at the end.
void WriteSession(const fs::path& file) {
  // The ASSERT macros return from the function they stand in, which is why this one returns void.
  // A failure here is recorded, but the calling test carries on.
  std::string error;
  auto writer = SessionWriter::Create(file, Header(), &error);
  ASSERT_NE(writer, nullptr) << error;
  const std::vector<StateDigest> digests = Digests();
  const std::vector<RecordedFrame> frames = Frames();
  size_t next = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    // The checkpoint goes in before the frame, so at i = 4 it follows exactly four frames. The
    // loop uses up digests 0 to 3 at i = 0, 2, 4 and 6.
    if (i % 2 == 0) writer->AddCheckpoint(digests[next++]);
    writer->AddFrame(frames[i]);
  }
  writer->AddCheckpoint(digests[next++]);
  // By now next is 5, the last of the six digests, so the session closes on the empty one. It
  // comes after the same seven frames as the checkpoint just before it.
  ASSERT_TRUE(writer->Finish(digests[next], &error)) << error;
}

// Walks the cursor from the first checkpoint to the last and stores each frame count with its
// digest, so that a test can compare them by index after the cursor has moved on.
std::vector<std::pair<uint64_t, StateDigest>> Expand(const RecordedCheckpoints& checkpoints) {
  std::vector<std::pair<uint64_t, StateDigest>> out;
  RecordedCheckpoints::Cursor cursor(checkpoints);
  while (cursor.Next()) out.emplace_back(cursor.frame(), cursor.digest());
  return out;
}

TEST(SessionRecordingTest, EveryFieldReadsBackExactly) {
  TempDir dir;
  const fs::path file = dir.path() / "session.hwrec";
  WriteSession(file);

  std::string error;
  const std::optional<SessionRecording> read = ReadSession(file, "0.1.0", &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->header, Header());

  const std::vector<RecordedFrame> frames = Frames();
  // Fatal on purpose: the loop below indexes the frames read by the count of those expected.
  ASSERT_EQ(read->frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const RecordedFrame &want = frames[i], &got = read->frames[i];
    EXPECT_EQ(Bits(got.dt), Bits(want.dt)) << "frame " << i;
    // Also fatal, since the lines below dereference both pointers once the expected one is
    // present.
    ASSERT_EQ(got.pointer.has_value(), want.pointer.has_value()) << "frame " << i;
    if (want.pointer) {
      EXPECT_EQ(Bits(got.pointer->x), Bits(want.pointer->x)) << "frame " << i;
      EXPECT_EQ(Bits(got.pointer->y), Bits(want.pointer->y)) << "frame " << i;
      EXPECT_EQ(got.pointer->down, want.pointer->down) << "frame " << i;
    }
    EXPECT_EQ(got.keys, want.keys) << "frame " << i;
    EXPECT_EQ(got.quit, want.quit) << "frame " << i;
    EXPECT_EQ(got.http, want.http) << "frame " << i;
  }

  const std::vector<StateDigest> digests = Digests();
  const auto checkpoints = Expand(read->checkpoints);
  ASSERT_EQ(checkpoints.size(), digests.size());
  // The number of frames written before each checkpoint. The last two are both 7: one was added
  // after the final frame, the other came from Finish.
  const uint64_t framesBefore[] = {0, 2, 4, 6, 7, 7};
  ASSERT_EQ(std::size(framesBefore), digests.size());
  for (size_t i = 0; i < digests.size(); ++i) {
    EXPECT_EQ(checkpoints[i].first, framesBefore[i]) << "checkpoint " << i;
    EXPECT_EQ(checkpoints[i].second, digests[i]) << "checkpoint " << i;
  }
}

TEST(SessionRecordingTest, LaterDigestsAreWrittenAsTheirChanges) {
  TempDir dir;
  const fs::path file = dir.path() / "session.hwrec";
  std::string error;
  auto writer = SessionWriter::Create(file, Header(), &error);
  ASSERT_NE(writer, nullptr) << error;
  StateDigest digest;
  for (int i = 0; i < 1000; ++i) digest.Add(Str("Level/Dirt[", i, "]:transform"), i);
  writer->AddCheckpoint(digest);
  // The size is taken while the writer is still open, so this relies on each checkpoint reaching
  // the file as soon as it is added.
  const uintmax_t afterFirst = fs::file_size(file);
  for (int n = 0; n < 100; ++n) writer->AddCheckpoint(digest);
  // Allows 3200 bytes for 100 repeats. The thousand keys are at least 23 characters each, so
  // writing out even one digest in full again would take over 23000 bytes and fail.
  EXPECT_LT(fs::file_size(file) - afterFirst, 100 * 32u) << "an unchanged digest is a line or two";
  ASSERT_TRUE(writer->Finish(digest, &error)) << error;
  const auto read = ReadSession(file, "", &error);
  ASSERT_TRUE(read) << error;
  const auto checkpoints = Expand(read->checkpoints);
  // One first digest, 100 repeats and the one given to Finish make 102: a repeat that changes
  // nothing still counts as a checkpoint of its own.
  ASSERT_EQ(checkpoints.size(), 102u);
  EXPECT_EQ(checkpoints.back().second, digest);
}

TEST(SessionRecordingTest, PlacesSeenInAnEarlierDigestAreNamedByNumber) {
  TempDir dir;
  const fs::path file = dir.path() / "session.hwrec";
  std::string error;
  auto writer = SessionWriter::Create(file, Header(), &error);
  ASSERT_NE(writer, nullptr) << error;
  // A scene, another, the first again (its places in order), and again in reverse order.
  StateDigest scene, other, reversed;
  for (int i = 0; i < 1000; ++i) scene.Add(Str("Level/Foot/Dirt[", i, "]:transform"), i % 7);
  // Both the order and nearly all the hashes differ from those of scene; only the key names are
  // shared, so they alone can be reused.
  for (int i = 999; i >= 0; --i) reversed.Add(Str("Level/Foot/Dirt[", i, "]:transform"), i);
  other.Add("Menu:active", 1);
  // The one-place digest stands between the large ones, so a scene that returns can't be written
  // as a small change from its direct predecessor. It is cheap only if names from further back are
  // remembered.
  const std::vector<StateDigest> digests = {scene, other, scene, other, reversed, other};
  std::vector<uintmax_t> sizes;
  for (const StateDigest& digest : digests) {
    writer->AddCheckpoint(digest);
    sizes.push_back(fs::file_size(file));
  }
  ASSERT_TRUE(writer->Finish(scene, &error)) << error;
  // sizes[2] - sizes[1] is the cost of the third digest alone, while sizes[0] is the whole file
  // after the first one, header included.
  EXPECT_LT(sizes[2] - sizes[1], (sizes[0] / 4)) << "the scene again costs far less than at first";
  const auto read = ReadSession(file, "", &error);
  ASSERT_TRUE(read) << error;
  const auto checkpoints = Expand(read->checkpoints);
  ASSERT_EQ(checkpoints.size(), digests.size() + 1);
  for (size_t i = 0; i < digests.size(); ++i) EXPECT_EQ(checkpoints[i].second, digests[i]) << i;
  EXPECT_EQ(checkpoints.back().second, scene);
}

TEST(SessionRecordingTest, GameThatStopsMidSessionLeavesItsCheckpointsOnDisk) {
  TempDir dir;
  const fs::path file = dir.path() / "session.hwrec";
  std::string error;
  auto writer = SessionWriter::Create(file, Header(), &error);
  ASSERT_NE(writer, nullptr) << error;
  for (const RecordedFrame& frame : Frames()) writer->AddFrame(frame);
  // The frames were added without any checkpoint between them, so the count of 7 in the error
  // below shows that this one call brought them to disk as well.
  writer->AddCheckpoint(Digests()[0]);
  // Read while the writer still holds the file open, as after a crash.
  const std::string onDisk = testing::RecordingText(file);
  EXPECT_NE(onDisk.find("Foot:Probe.x"), std::string::npos)
      << "a checkpoint reaches the file at once";
  // Finish has not been called, so there is no end record, and the reader has to refuse the file
  // although every line in it is whole.
  EXPECT_FALSE(ReadSession(file, "", &error));
  EXPECT_EQ(error, file.string() +
                       ": cut off after 7 frames, without its end record (the game stopped while "
                       "recording, or the file is incomplete)");
}

// ---- damaged files
// -------------------------------------------------------------------------------

struct DamageCase {
  // Becomes part of the test's name, so it must be unique among the cases and made of letters and
  // digits only.
  const char* name;
  // Makes the file to read from a good recording's bytes; returns false to leave no file at all.
  std::function<bool(std::string& bytes)> damage;
  const char* says;  // a fragment of the error
  // Matches the version in Header(), so that a case fails for its damage and not for its version.
  // One case overrides it to test the version check itself.
  const char* gameVersion = "0.1.0";
};

// GoogleTest finds this function through the type's namespace and uses it to print a failing
// parameter; otherwise it would dump the struct's raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class SessionRecordingDamageTest : public ::testing::TestWithParam<DamageCase> {};

// The recording is made once, on the first call, and its folder is gone by the time the lambda
// returns. Callers get a copy, so damage done in one case can't reach the next.
std::string GoodRecording() {
  static const std::string bytes = [] {
    TempDir dir;
    WriteSession(dir.path() / "good.hwrec");
    return testing::RecordingText(dir.path() / "good.hwrec");
  }();
  return bytes;
}

// Damage at the first place `marker` appears in the good recording.
std::function<bool(std::string&)> FlipAt(std::string marker, size_t offset = 0) {
  // The marker is captured by value because the cases are built long before they run.
  return [marker, offset](std::string& bytes) {
    const size_t at = bytes.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    // Flipping the lowest bit always changes the byte and never the file's length. The length
    // prefix in "6:Escape" turns from 6 into 7, and the NUL inside the store value turns into 1.
    bytes[at + offset] ^= 0x01;
    return true;
  };
}

// The product is rounded down, and with a fraction below 1 the file can only get shorter.
std::function<bool(std::string&)> CutAt(double fraction) {
  return [fraction](std::string& bytes) {
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * fraction));
    return true;
  };
}

TEST_P(SessionRecordingDamageTest, IsRefusedWithOneLineSayingWhatIsWrong) {
  const DamageCase& c = GetParam();
  TempDir dir;
  const fs::path file = dir.path() / "sent-with-a-report.hwrec";
  std::string bytes = GoodRecording();
  // When the damage returns false nothing is written, and the reader meets a path that does not
  // exist.
  if (c.damage(bytes)) testing::WriteWholeFile(file, bytes);
  std::string error;
  EXPECT_FALSE(ReadSession(file, c.gameVersion, &error));
  EXPECT_TRUE(error.starts_with(file.string() + ": ")) << error;
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
  // The recording itself contains texts with newlines, so a message that quoted them raw would
  // break the one-line rule.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The lambdas use the comma operator to change the bytes and then return true. Replacing 18
// characters covers exactly "HEELWELL SESSION 3", so only the format's number differs. The end
// record is searched from the back, since the same letters could occur earlier.
INSTANTIATE_TEST_SUITE_P(
    Files, SessionRecordingDamageTest,
    ::testing::Values(
        DamageCase{"Missing", [](std::string&) { return false; }, "no such file"},
        DamageCase{"Empty", [](std::string& b) { return b.clear(), true; }, "empty file"},
        DamageCase{"NotARecording",
                   [](std::string& b) { return b = "\x89PNG\r\n\x1a\n and more", true; },
                   "not a session recording"},
        DamageCase{"OtherFormatVersion",
                   [](std::string& b) { return b.replace(0, 18, "HEELWELL SESSION 3"), true; },
                   "format version 3; this game reads version 2"},
        DamageCase{"OtherGameVersion", [](std::string&) { return true; },
                   "recorded by game version 0.1.0; this is version 0.2.0", "0.2.0"},
        DamageCase{"CutInsideTheFirstLine", CutAt(0.005), "cut off"},
        DamageCase{"CutInTheHeader", [](std::string& b) { return b.resize(b.find("start")), true; },
                   "cut off after 0 frames"},
        DamageCase{"CutAQuarterIn", CutAt(0.25), "cut off after"},
        DamageCase{"CutInHalf", CutAt(0.5), "cut off after"},
        DamageCase{"CutBeforeTheEnd",
                   [](std::string& b) { return b.resize(b.rfind("end ")), true; },
                   "cut off after 7 frames"},
        DamageCase{"LastByteMissing", [](std::string& b) { return b.pop_back(), true; },
                   "cut off after 7"},
        DamageCase{"FlippedInTheSeed", FlipAt("seed ", 5), "damaged"},
        DamageCase{"FlippedInAStoreValue", FlipAt(std::string("a\0b\n c", 6), 1), "damaged"},
        DamageCase{"FlippedInAStepLength", FlipAt("f 3c888889", 9), "damaged"},
        DamageCase{"FlippedInABody", FlipAt("line 2", 3), "damaged"},
        DamageCase{"FlippedInALength", FlipAt("6:Escape", 0), "damaged"},
        DamageCase{"FlippedInADigestKey", FlipAt("Canvas/New", 3), "damaged"},
        DamageCase{"FlippedInTheFrameCount", FlipAt("end 7", 4), "damaged"},
        DamageCase{"FlippedInTheIntegrityHash",
                   [](std::string& b) { return b[b.size() - 2] ^= 0x01, true; }, "damaged"},
        DamageCase{"TrailingGarbage", [](std::string& b) { return b += "more", true; },
                   "4 bytes follow the end record"},
        DamageCase{"TwoRecordingsInOne", [](std::string& b) { return b += b, true; },
                   "bytes follow the end record"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// Goes beyond the chosen cases by trying every position, including separators and line ends, each
// time on a fresh copy so that exactly one byte is wrong.
TEST(SessionRecordingTest, AnyOneFlippedByteIsRefused) {
  const std::string good = GoodRecording();
  TempDir dir;
  const fs::path file = dir.path() / "flipped.hwrec";
  for (size_t i = 0; i < good.size(); ++i) {
    std::string bytes = good;
    bytes[i] ^= 0x01;
    testing::WriteWholeFile(file, bytes);
    std::string error;
    EXPECT_FALSE(ReadSession(file, "0.1.0", &error)) << "byte " << i << " of " << good.size();
    EXPECT_FALSE(error.empty()) << "byte " << i;
  }
}

// ---- content fingerprint
// -------------------------------------------------------------------------

TEST(ContentFingerprintTest, SeesEveryByteAndNameButNotWhereTheFolderIs) {
  TempDir dir;
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  // The changes further down refer to these files by name, so both lists have to be kept in step.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"build.json", "{\"scenes\": []}"},
      {"scenes/menu.json", "{}"},
      {"art/foot.svg", "<svg/>"},
      {"art/nested/empty.txt", ""},
      {"sounds/tone.bin", AllBytes()}};
  for (const auto& [name, bytes] : files) testing::WriteWholeFile(a / name, bytes);
  // The copy is made in the other order, so the folder lists its files differently.
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    testing::WriteWholeFile(b / it->first, it->second);
  const uint64_t original = ContentFingerprint(a);
  EXPECT_EQ(ContentFingerprint(b), original);
  // A folder that isn't there must not pass for the real content.
  EXPECT_NE(ContentFingerprint(dir.path() / "missing"), original);

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"one byte",
       [&] {
         // Byte 200 goes from 200 to 201 while the file stays 256 bytes long, so comparing names
         // and sizes would not notice.
         testing::WriteWholeFile(b / "sounds/tone.bin", [] {
           auto s = AllBytes();
           s[200] ^= 1;
           return s;
         }());
       }},
      {"a byte more", [&] { testing::WriteWholeFile(b / "art/nested/empty.txt", " "); }},
      {"a file renamed", [&] { fs::rename(b / "scenes/menu.json", b / "scenes/menu2.json"); }},
      {"a file moved", [&] { fs::rename(b / "art/foot.svg", b / "foot.svg"); }},
      {"a byte moved to the next file",
       [&] {
         // The two files joined give the same 16 bytes as before, 13 + 3 instead of 14 + 2. Only a
         // fingerprint that marks where each file ends can tell them apart.
         testing::WriteWholeFile(b / "build.json", "{\"scenes\": []");
         testing::WriteWholeFile(b / "scenes/menu.json", "}{}");
       }},
      {"a file added", [&] { testing::WriteWholeFile(b / "extra", ""); }},
  };
  for (const Change& change : changes) {
    // Starting from an empty place keeps the changes from piling up. Without it a renamed file
    // would stay behind, and the copy would fail on files that already exist.
    fs::remove_all(b);
    fs::copy(a, b, fs::copy_options::recursive);
    // Shows that the fresh copy matches first; otherwise the inequality below could hold for a
    // reason other than the change.
    ASSERT_EQ(ContentFingerprint(b), original);
    change.make();
    EXPECT_NE(ContentFingerprint(b), original) << change.what;
  }
}

}  // namespace
}  // namespace heelwell::app
