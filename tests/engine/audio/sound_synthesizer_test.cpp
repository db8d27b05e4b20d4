/*
 * Renders sound recipes to audio clips and measures the samples, first for the game's own list and
 * then for small recipes written inside the tests. The fixture synthesizes the game list once for
 * its suite and shares the clips by name, so its tests only read them. Left(), Rms() and
 * CrossingRate() turn a clip into loudness and pitch figures, which are held against broad limits
 * instead of stored audio. The remaining tests call the synthesizer themselves to compare repeated
 * and threaded renders, to check timing and pan against frame numbers worked out at 44100 Hz, and
 * to match the messages of rejected recipes.
 */
#include "engine/audio/sound_synthesizer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <numeric>
#include <string>

#include "support/test_content.hpp"

namespace heelwell::engine {
namespace {

// Initialised before main() runs, so TestContentDir() has to work without any set-up done by a
// test.
const std::filesystem::path kRecipes =
    heelwell::testing::TestContentDir() / "sounds" / "sounds.json";

// The procedures' 21 effects, then the interface sounds and the music.
const char* const kGameSounds[] = {
    "alert",     "scan",       "whoosh",       "laser",        "scratch",       "splat",
    "dropper",   "drill",      "perfumeSpray", "toolComplete", "scissorsCut",   "earBudTool",
    "toolPick",  "pimplePop",  "shower",       "stitch",       "cut",           "footOpen",
    "boneFix",   "metalSound", "bubbleSound",  "buttonTap",    "levelComplete", "levelFailed",
    "fireworks", "music"};

// Samples are interleaved, so stepping by the channel count picks the first sample of each frame;
// a mono clip is copied whole. The channel count must be at least 1, or the loop would not
// advance.
std::vector<float> Left(const AudioClip& clip) {
  std::vector<float> out;
  const auto samples = clip.Samples();
  for (size_t i = 0; i < samples.size(); i += static_cast<size_t>(clip.Channels()))
    out.push_back(samples[i]);
  return out;
}

// Root mean square over [from, to), summed in double so that long clips lose little precision. An
// empty range gives 0 instead of a division by zero; `to` must not exceed the sample count.
float Rms(const std::vector<float>& samples, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += samples[i] * samples[i];
  return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
}

// Sign changes per sample over the stretch that is actually sounding: a plain measure of how
// high or how noisy a sound is.
double CrossingRate(const std::vector<float>& samples, size_t from, size_t to) {
  int crossings = 0, counted = 0;
  for (size_t i = from + 1; i < to; ++i) {
    // Pairs that are silent on both sides are left out of the count too, so a pause or a faded
    // tail does not dilute the rate of the audible part.
    if (std::fabs(samples[i]) < 1e-4f && std::fabs(samples[i - 1]) < 1e-4f) continue;
    ++counted;
    // Zero counts as positive here. A steady tone crosses twice a cycle, so 440 Hz at 44100 Hz
    // gives about 880 / 44100 = 0.02.
    if ((samples[i] < 0) != (samples[i - 1] < 0)) ++crossings;
  }
  return counted ? static_cast<double>(crossings) / counted : 0.0;
}

class GameSoundsTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because rendering the whole list for each test
  // would repeat the same work. The map keeps one clip per name; a later clip of the same name
  // would replace the earlier one.
  static void SetUpTestSuite() {
    clips_ = new std::map<std::string, std::unique_ptr<AudioClip>>();
    for (auto& clip : SynthesizeAll(kRecipes)) {
      const std::string name = clip->name();
      (*clips_)[name] = std::move(clip);
    }
  }
  // Deleting the map also frees the clips it owns, so no reference handed out by Clip() may
  // outlive the suite.
  static void TearDownTestSuite() {
    delete clips_;
    clips_ = nullptr;
  }
  // Looks up with find() because operator[] would insert a null clip into the map that the tests
  // share. The exception for an unknown name fails just the test that asked for it.
  const AudioClip& Clip(const std::string& name) {
    const auto it = clips_->find(name);
    if (it == clips_->end()) throw std::runtime_error("no sound " + name);
    return *it->second;
  }
  static std::map<std::string, std::unique_ptr<AudioClip>>* clips_;
};
std::map<std::string, std::unique_ptr<AudioClip>>* GameSoundsTest::clips_ = nullptr;

TEST_F(GameSoundsTest, EverySoundOfTheGameExistsIsAudibleAndDoesNotClip) {
  for (const char* name : kGameSounds) EXPECT_EQ(clips_->count(name), 1u) << name;
  // Every entry of the list, the shipped ones and any added since.
  for (const auto& [name, owned] : *clips_) {
    SCOPED_TRACE(name);
    const AudioClip& clip = *owned;
    const auto samples = clip.Samples();
    // The largest absolute sample over all channels. The order of a reduce is unspecified, which
    // is harmless with max; an empty clip yields the initial 0 and fails the lower limit below.
    const float peak = std::transform_reduce(
        samples.begin(), samples.end(), 0.0f, [](float a, float b) { return std::max(a, b); },
        [](float s) { return std::fabs(s); });
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 0.96f) << "room left for overlaps before the mixer's soft clip";
    const auto left = Left(clip);
    // A single spike could satisfy the peak check, so the average level must show that the sound
    // has some body as well.
    EXPECT_GT(Rms(left, 0, left.size()), 0.01f);
    EXPECT_GT(clip.Seconds(), 0.02);
    EXPECT_LT(clip.Seconds(), 10.0);
  }
}

TEST_F(GameSoundsTest, OneShotsStartAndEndQuietlySoTheyDoNotClick) {
  for (const char* name : kGameSounds) {
    // The music is a loop whose ends meet each other instead of silence; its seam has a test of
    // its own. The std::string makes this a comparison of text, not of pointers.
    if (std::string(name) == "music") continue;
    SCOPED_TRACE(name);
    const auto left = Left(Clip(name));
    EXPECT_LT(std::fabs(left.front()), 0.05f);
    EXPECT_LT(std::fabs(left.back()), 0.02f);
  }
}

TEST_F(GameSoundsTest, MusicIsAStereoLoopWithoutASeam) {
  const AudioClip& music = Clip("music");
  EXPECT_EQ(music.Channels(), 2);
  EXPECT_GE(music.Seconds(), 4.0);
  const auto samples = music.Samples();
  const size_t count = samples.size();
  for (size_t channel = 0; channel < 2; ++channel) {
    float largestStep = 0.0f;
    // Neighbours within one channel lie two samples apart, so the walk starts at the channel's
    // second frame and i - 2 stays in range.
    for (size_t i = channel + 2; i < count; i += 2)
      largestStep = std::max(largestStep, std::fabs(samples[i] - samples[i - 2]));
    // With 8 samples, channel 1 compares samples[1] with samples[7]. The jump may be no larger
    // than the biggest step inside the music, and the fixed limit still applies if the music
    // itself has large steps.
    const float seam = std::fabs(samples[channel] - samples[count - 2 + channel]);
    EXPECT_LE(seam, largestStep) << "the jump from the last frame back to the first";
    EXPECT_LT(seam, 0.05f);
  }
  // Both ends of the loop keep playing: no fade-out and fade-in around the seam.
  const auto left = Left(music);
  const size_t tenth = left.size() / 10;
  EXPECT_GT(Rms(left, 0, tenth), 0.3f * Rms(left, 0, left.size()));
}

TEST_F(GameSoundsTest, SoundsHaveTheCharacterTheirNamesPromise) {
  struct Trait {
    const char* name;
    const char* what;
    // A plain function pointer, so the lambdas below can be stored here only as long as they
    // capture nothing.
    bool (*holds)(const std::vector<float>&);
  };
  // White noise changes sign on about half of its samples, while a pure tone would need over 3300
  // Hz to reach 0.15.
  auto noisy = [](const std::vector<float>& s) { return CrossingRate(s, 0, s.size()) > 0.15; };
  // Compares the first quarter with the second half and ignores the stretch between them. A fall
  // from 1000 Hz to 600 Hz passes: 0.045 against 1.5 * 0.027 = 0.041.
  auto falling = [](const std::vector<float>& s) {
    return CrossingRate(s, 0, s.size() / 4) > 1.5 * CrossingRate(s, s.size() / 2, s.size());
  };
  auto rising = [](const std::vector<float>& s) {
    return CrossingRate(s, s.size() / 2, s.size()) > 1.5 * CrossingRate(s, 0, s.size() / 4);
  };
  // 44100 / 20 is 2205 samples, or 50 ms at 44100 Hz.
  auto shortClick = [](const std::vector<float>& s) { return s.size() <= 44100 / 20; };
  auto punchy = [](const std::vector<float>& s) {  // loudest at the start, then dying away
    return Rms(s, 0, s.size() / 4) > 3 * Rms(s, s.size() / 2, s.size());
  };
  const Trait traits[] = {
      {"perfumeSpray", "hisses", noisy},
      {"shower", "hisses", noisy},
      {"scratch", "rasps", noisy},
      {"laser", "falls in pitch", falling},
      {"pimplePop", "drops in pitch", falling},
      {"pimplePop", "pops", punchy},
      {"scan", "sweeps up", rising},
      {"buttonTap", "is a click", shortClick},
      {"buttonTap", "is sharp", punchy},
      {"metalSound", "rings and dies away", punchy},
  };
  for (const Trait& trait : traits)
    EXPECT_TRUE(trait.holds(Left(Clip(trait.name)))) << trait.name << " " << trait.what;
}

TEST(SoundSynthesizerTest, TheSameRecipesGiveTheSameSamples) {
  const auto first = SynthesizeAll(kRecipes);
  const auto second = SynthesizeAll(kRecipes);
  // Stops here on a mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(first[i]->name(), second[i]->name());
    // Compares exactly, with no tolerance; a differing length or a NaN also counts as unequal.
    ASSERT_TRUE(std::ranges::equal(first[i]->Samples(), second[i]->Samples())) << first[i]->name();
  }
}

// Made on helper threads (as the music is on the sound worker) or on one, to the bit the same,
// and a render called off says so instead of giving a part of the sound.
TEST(SoundSynthesizerTest, ASoundMadeOnSeveralThreadsIsTheSameToTheBit) {
  const auto once = SynthesizeAll(kRecipes);
  // Parsing yields sounds that are not rendered yet, but name, frame count and channels are
  // already filled in and must agree with the finished clips.
  const std::vector<PendingSound> pending = ParseSoundRecipes(kRecipes);
  ASSERT_EQ(pending.size(), once.size());
  for (size_t i = 0; i < pending.size(); ++i) {
    EXPECT_EQ(pending[i].frames, once[i]->Frames()) << pending[i].name;
    EXPECT_EQ(pending[i].channels, once[i]->Channels()) << pending[i].name;
    for (int threads : {1, 3, 8}) {
      const std::vector<float> made = pending[i].render(nullptr, threads);
      EXPECT_TRUE(std::ranges::equal(made, once[i]->Samples()))
          << pending[i].name << " on " << threads << " threads";
    }
  }
  // Set before render() is called, so the outcome does not depend on how fast the threads are.
  const std::atomic<bool> stop{true};
  for (int threads : {1, 4})
    EXPECT_THROW(pending.back().render(&stop, threads), SoundMakingStopped);
}

// Wraps one sound object in a complete recipe text. EXPECT_EQ does not stop the function, so at()
// guards the access by throwing when the list is empty.
std::unique_ptr<AudioClip> One(const std::string& sound) {
  auto clips = SynthesizeAllFromText(R"({"sounds": [)" + sound + "]}", "test.json");
  EXPECT_EQ(clips.size(), 1u);
  return std::move(clips.at(0));
}

TEST(SoundSynthesizerTest, ASineHasItsPitchAndLength) {
  const auto clip = One(R"({"name": "a", "duration": 0.5, "peak": 0.5,
      "layers": [{"wave": "sine", "freq": 441, "adsr": [0, 0, 1, 0]}]})");
  // 0.5 s * 44100 Hz = 22050 frames.
  EXPECT_EQ(clip->Frames(), 22050);
  EXPECT_EQ(clip->Channels(), 1);
  const auto left = Left(*clip);
  int crossings = 0;
  for (size_t i = 1; i < left.size(); ++i) crossings += (left[i] < 0) != (left[i - 1] < 0);
  EXPECT_NEAR(crossings, 441, 2);  // two a cycle, 220.5 cycles
  EXPECT_NEAR(*std::max_element(left.begin(), left.end()), 0.5f, 1e-6f);
}

TEST(SoundSynthesizerTest, NotesSoundWhereTheSequencePutsThem) {
  // 120 bpm: a beat is half a second; the rest keeps the first beat silent.
  const auto clip = One(R"({"name": "tune", "duration": 2.0,
      "layers": [{"wave": "triangle", "notes": {"bpm": 120, "seq": "r A4 C5+E5:2"}}]})");
  const auto left = Left(*clip);
  // At 22050 frames a beat, the rest fills 0 to 22050, A4 runs to 44100 and the two-beat chord to
  // 88200. The windows for the notes start slightly late, to step past the attack.
  EXPECT_EQ(Rms(left, 0, 22050), 0.0f);
  EXPECT_GT(Rms(left, 22100, 44100), 0.1f);
  EXPECT_GT(Rms(left, 44200, 88200), 0.1f);
  // The window lies well inside A4. The tolerance of 0.002 amounts to about 44 Hz.
  EXPECT_NEAR(CrossingRate(left, 23000, 40000), 2.0 * 440 / 44100, 0.002);

  // Quick notes with a long release still reach their peak before they fade.
  const auto quick = One(R"({"name": "jingle", "duration": 1.0, "peak": 0.5,
      "layers": [{"wave": "sine", "adsr": [0.01, 0, 1, 0.5],
                  "notes": {"bpm": 240, "seq": "C5 E5 G5 C6", "legato": 1}}]})");
  const auto quickLeft = Left(*quick);
  // At 240 bpm a note starts every 0.25 s, or 11025 frames, while the release lasts 0.5 s. Each
  // window covers the first 2205 frames, 50 ms, of one note.
  for (size_t note = 0; note < 4; ++note)
    EXPECT_GT(Rms(quickLeft, note * 11025, note * 11025 + 2205), 0.2f) << note;
}

TEST(SoundSynthesizerTest, PanPlacesALayerAndALoopRunsOnIntoItsStart) {
  const auto clip = One(R"({"name": "m", "duration": 1.0, "channels": 2, "loop": true,
      "layers": [{"wave": "sine", "freq": 300, "start": 0.8, "length": 0.4, "pan": -1}]})");
  // Must hold before the loop, which reads two samples for each of the 44100 frames.
  ASSERT_EQ(clip->Channels(), 2);
  const auto samples = clip->Samples();
  float right = 0.0f, leftAtStart = 0.0f;
  for (size_t frame = 0; frame < 44100; ++frame) {
    right = std::max(right, std::fabs(samples[2 * frame + 1]));
    // The layer runs from 0.8 s to 1.2 s in a loop of 1 s, so its last 0.2 s, 8820 frames, wrap
    // round to the start.
    if (frame < 8820) leftAtStart = std::max(leftAtStart, std::fabs(samples[2 * frame]));
  }
  EXPECT_LT(right, 1e-6f);
  EXPECT_GT(leftAtStart, 0.3f) << "the last 0.2 s of the layer sound at the start";
}

TEST(SoundSynthesizerTest, BadRecipesSayWhereAndWhatWasExpected) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string layer = R"({"wave": "sine", "freq": 440})";
  // Supplies the name and the closing brackets, so a case lists only the fields that follow.
  // Together with the valid `layer`, this leaves one thing wrong per case.
  auto sound = [](const std::string& fields) {
    return R"({"sounds": [{"name": "pop", )" + fields + "}]}";
  };
  // Both 1.1 s cases are sums: 0.5 + 0.6 for the single layer, and 2 * 0.5 + 0.1 for the third
  // repeat, because the first one starts at 0.
  const Case cases[] = {
      {"{\"sounds\": [", "test.json: not valid JSON"},
      {R"({"sound": []})", "$: unknown key \"sound\""},
      {R"({"sounds": {}})", "$.sounds: expected a list"},
      {sound(R"("layers": [)" + layer + "]"), "$.sounds[0]: missing \"duration\""},
      {sound(R"("duration": -1, "layers": [)" + layer + "]"),
       "$.sounds[0].duration: -1 is out of range"},
      {sound(R"("duration": 1, "layers": [])"), "$.sounds[0].layers: expected a list of layers"},
      {sound(R"("duration": 1, "lenght": 2, "layers": [)" + layer + "]"), "unknown key \"lenght\""},
      {sound(R"("duration": 1, "layers": [{"wave": "sinus", "freq": 1}])"),
       "$.sounds[0].layers[0].wave: unknown wave \"sinus\" (expected sine, square"},
      {sound(R"("duration": 1, "layers": [{"wave": "sine"}])"), "layers[0]: missing \"freq\""},
      {sound(R"("duration": 1, "layers": [{"wave": "white", "freq": 100}])"),
       "layers[0].freq: noise has no pitch"},
      {sound(R"("duration": 1, "layers": [{"wave": "sine", "freq": 30000}])"),
       "layers[0].freq: 30000 is out of range"},
      {sound(R"("duration": 1, "layers": [{"wave": "sine", "freq": 9, "adsr": [0, 0, 2, 0]}])"),
       "layers[0].adsr[2]: 2 is out of range (expected 0 to 1)"},
      {sound(R"("duration": 1, "layers": [{"wave": "sine", "freq": 9, "adsr": [0, 0]}])"),
       "layers[0].adsr: expected [attack s, decay s, sustain level 0..1, release s]"},
      {sound(
           R"("duration": 1, "layers": [{"wave": "sine", "freq": 9, "start": 0.5, "length": 0.6}])"),
       "layers[0]: sounds until 1.1 s but the sound lasts 1 s"},
      {sound(R"("duration": 1, "layers": [{"wave": "sine", "freq": 9, "length": 0.1,
           "repeat": {"count": 3, "every": 0.5}}])"),
       "sounds until 1.1 s"},
      {sound(R"("duration": 1, "layers": [{"wave": "sine", "freq": 9, "pan": 1}])"),
       "layers[0].pan: pan needs \"channels\": 2"},
      {sound(
           R"("duration": 9, "layers": [{"wave": "sine", "notes": {"bpm": 120, "seq": "C4 H4"}}])"),
       "layers[0].notes.seq: bad note \"H4\""},
      {sound(
           R"("duration": 9, "layers": [{"wave": "sine", "notes": {"bpm": 120, "seq": "C4:x"}}])"),
       "bad length in \"C4:x\""},
      {sound(
           R"("duration": 9, "layers": [{"wave": "sine", "freq": 3, "notes": {"bpm": 120, "seq": "C4"}}])"),
       "layers[0].freq: not allowed together with \"notes\""},
      {sound(R"("duration": 1, "layers": [{"wave": "sine", "freq": 440, "gain": 0}])"),
       "test.json: sound \"pop\" is silent"},
      {R"({"sounds": [{"name": "pop", "duration": 1, "layers": [)" + layer + R"(]},
                      {"name": "pop", "duration": 1, "layers": [)" +
           layer + "]}]}",
       "$.sounds[1].name: a second sound named \"pop\""},
  };
  for (const Case& c : cases) {
    try {
      SynthesizeAllFromText(c.text, "test.json");
      // Does not end the test, so the remaining cases still run. An exception of another type is
      // not caught here and ends it.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SoundRecipeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
          << "got: " << error.what() << "\nexpected: " << c.expected;
      // rfind() with position 0 can match only at the start, so this checks that the message
      // begins with the file name passed in.
      EXPECT_EQ(std::string(error.what()).rfind("test.json: ", 0), 0u) << error.what();
    }
  }
}

TEST(SoundSynthesizerTest, AMissingRecipesFileIsAClearError) {
  try {
    SynthesizeAll("no/such/sounds.json");
    // Reached only if nothing was thrown; FAIL() then returns from the test.
    FAIL();
  } catch (const SoundRecipeError& error) {
    EXPECT_STREQ(error.what(), "no/such/sounds.json: cannot be read");
  }
}

}  // namespace
}  // namespace heelwell::engine
