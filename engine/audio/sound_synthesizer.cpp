/*
 * Turns JSON sound recipes into audio samples in two stages. Parsing walks the document through
 * Node, which carries a value's path for error messages, and fills Recipe, Layer and Strike
 * records with checked numbers; a single bad value rejects the whole text. Rendering happens
 * later, when a PendingSound's closure is called: ListStrikes flattens the layers into jobs,
 * RenderStrike writes an envelope and multiplies a filtered wave onto it, and RenderSamples adds
 * the results and scales the mix to its peak. Job order fixes both the noise seeds and the order
 * of addition, so the threaded path must keep it.
 */
#include "engine/audio/sound_synthesizer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "engine/content/content_file.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

using Json = nlohmann::json;

constexpr double kRate = AudioClip::kSampleRate;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMaxSeconds = 30.0;
// Half the sample rate, the highest frequency samples can carry; pitches and filter cutoffs above
// it are refused while parsing.
constexpr double kNyquist = kRate / 2.0;

// ---------------------------------------------------------------------------------------------
// Reading recipes, with the place of every value for the error messages.

class Node {
 public:
  // The JSON value is held by reference, so the parsed document must outlive its Nodes; origin and
  // path are the Node's own strings.
  Node(const Json& value, std::string origin, std::string path)
      : value_(value), origin_(std::move(origin)), path_(std::move(path)) {}

  [[noreturn]] void Fail(std::string_view what) const {
    throw SoundRecipeError(Str(origin_, ": ", path_, ": ", what));
  }

  const Json& value() const { return value_; }
  const std::string& path() const { return path_; }

  // at() throws a JSON exception when the key is absent, so callers test Has first. The path grows
  // along: "$.sounds[2]" and "name" give "$.sounds[2].name".
  Node Child(std::string_view key) const {
    return Node(value_.at(std::string(key)), origin_, Str(path_, ".", key));
  }
  Node Item(size_t index) const {
    return Node(value_.at(index), origin_, Str(path_, "[", index, "]"));
  }
  bool Has(std::string_view key) const { return value_.contains(std::string(key)); }

  // Refuses unknown keys too, so a misspelt optional key is reported instead of silently falling
  // back to its default. A new recipe key must be added to the caller's list.
  void ExpectObject(std::initializer_list<std::string_view> keys) const {
    if (!value_.is_object()) Fail("expected an object");
    for (const auto& [key, unused] : value_.items()) {
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      std::string known;
      for (std::string_view k : keys) known += Str(known.empty() ? "" : ", ", k);
      Fail(Str("unknown key \"", key, "\" (expected one of: ", known, ")"));
    }
  }

  double Number(double min, double max) const {
    if (!value_.is_number()) Fail(Str("expected a number from ", min, " to ", max));
    const double number = value_.get<double>();
    // Written as a negated in-range test so that NaN, which fails both comparisons, would be
    // refused as well.
    if (!(number >= min && number <= max))
      Fail(Str(number, " is out of range (expected ", min, " to ", max, ")"));
    return number;
  }
  // The fallback is returned without a range check, and callers rely on that: "lowpass" defaults
  // to 0, meaning off, though a given one must be at least 20.
  double Number(std::string_view key, double fallback, double min, double max) const {
    return Has(key) ? Child(key).Number(min, max) : fallback;
  }
  double RequiredNumber(std::string_view key, double min, double max) const {
    if (!Has(key)) Fail(Str("missing \"", key, "\" (a number from ", min, " to ", max, ")"));
    return Child(key).Number(min, max);
  }
  std::string Text() const {
    if (!value_.is_string()) Fail("expected a text");
    return value_.get<std::string>();
  }
  bool Bool(std::string_view key, bool fallback) const {
    if (!Has(key)) return fallback;
    const Node child = Child(key);
    if (!child.value_.is_boolean()) child.Fail("expected true or false");
    return child.value_.get<bool>();
  }
  // A fixed-size array of numbers, each in its range.
  template <size_t N>
  std::array<double, N> Numbers(const std::array<std::pair<double, double>, N>& ranges,
                                std::string_view meaning) const {
    if (!value_.is_array() || value_.size() != N) Fail(Str("expected ", meaning));
    std::array<double, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = Item(i).Number(ranges[i].first, ranges[i].second);
    return out;
  }

 private:
  const Json& value_;
  std::string origin_;
  std::string path_;
};

enum class Wave { Sine, Square, Saw, Triangle, White, Pink };

bool IsNoise(Wave wave) {
  return wave == Wave::White || wave == Wave::Pink;
}

// One sounding of a layer: a repeat, or one note of a sequence.
struct Strike {
  double start;  // s
  // Sounding time in seconds, release included: Envelope fits the fade inside it.
  double length;
  // Pitch in Hz at the start, gliding towards freqEnd over the length; both are 0 for noise.
  double freq;
  double freqEnd;
  double gain;
};

// Settings shared by the layer's strikes. A zero filter cutoff or modulation depth means that
// stage is skipped.
struct Layer {
  Wave wave = Wave::Sine;
  double duty = 0.5;
  double pan = 0.0;
  // Attack, decay and release are in seconds; sustain is a level relative to the strike's gain.
  double attack = 0.003, decay = 0.0, sustain = 1.0, release = 0.01;
  double lowpass = 0.0, lowpassEnd = 0.0, highpass = 0.0;
  double vibratoRate = 0.0, vibratoDepth = 0.0;
  double tremoloRate = 0.0, tremoloDepth = 0.0;
  // Filled by either ParseNotes or ParseStrikes. Jobs point into it, so it must not change while
  // rendering.
  std::vector<Strike> strikes;
};

struct Recipe {
  std::string name;
  double duration = 0.0;
  int channels = 1;
  bool loop = false;
  // Largest absolute sample of the finished mix. RenderSamples scales to it, so layer gains only
  // set the balance between layers.
  double peak = 0.7;
  std::uint32_t seed = 0;
  std::vector<Layer> layers;
};

// The match is exact and case-sensitive. A new wave also needs adding to the error texts here and
// in ParseLayer, and to the switch in RenderStrike.
Wave ParseWave(const Node& node) {
  const std::string name = node.Text();
  static constexpr std::pair<std::string_view, Wave> kWaves[] = {
      {"sine", Wave::Sine},         {"square", Wave::Square}, {"saw", Wave::Saw},
      {"triangle", Wave::Triangle}, {"white", Wave::White},   {"pink", Wave::Pink}};
  for (const auto& [text, wave] : kWaves)
    if (name == text) return wave;
  node.Fail(
      Str("unknown wave \"", name, "\" (expected sine, square, saw, triangle, white or pink)"));
}

// "C4" → 261.6 Hz; letter, an optional # or b, an octave 0 to 8.
double NoteFrequency(const Node& where, std::string_view note) {
  // Semitones above C within an octave, indexed by letter from A. Octaves count from C, which is
  // why A and B hold the largest values.
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  auto bad = [&]() {
    where.Fail(Str("bad note \"", note, "\" (expected a letter A-G, an optional # or b and an ",
                   "octave 0-8, like C4 or F#5; r for a rest)"));
  };
  // Checked first so that note[0] and note[1] exist below; bad() throws, so the code after it can
  // rely on what was tested.
  if (note.size() < 2 || note.size() > 3) bad();
  const char letter = note[0];
  if (letter < 'A' || letter > 'G') bad();
  int semitone = kSemitone[letter - 'A'];
  size_t next = 1;
  if (note[next] == '#' || note[next] == 'b') {
    semitone += note[next] == '#' ? 1 : -1;
    ++next;
  }
  // Exactly one octave digit must remain. For "C#" next is already at the end, and the size test
  // comes first so that note[next] is not read there.
  if (next + 1 != note.size() || note[next] < '0' || note[next] > '8') bad();
  // C4 gives 12 * 5 + 0 = 60, nine semitones below A4 at 69, hence 440 * 2^(-9/12) = 261.6 Hz. Cb4
  // gives 59, the same as B3.
  const int midi = 12 * (note[next] - '0' + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Lays the notes of "seq" end to end from layerStart, one strike per pitch. Names joined by +
// share a start and a length; a rest only moves time on.
void ParseNotes(const Node& node, double layerStart, double gain, Layer& layer) {
  node.ExpectObject({"bpm", "seq", "legato"});
  const double bpm = node.RequiredNumber("bpm", 20, 1000);
  const double legato = node.Number("legato", 0.9, 0.05, 1.5);
  if (!node.Has("seq")) node.Fail("missing \"seq\" (notes like \"C5:1 E5+G5:0.5 r:1\")");
  const Node seq = node.Child("seq");
  std::istringstream tokens(seq.Text());
  const double beat = 60.0 / bpm;
  double at = layerStart;
  std::string token;
  while (tokens >> token) {
    const size_t colon = token.find(':');
    double beats = 1.0;
    if (colon != std::string::npos) {
      const std::string count = token.substr(colon + 1);
      char* end = nullptr;
      beats = std::strtod(count.c_str(), &end);
      // The whole text after the colon must be a number: "0.5x" leaves end on the x. The negated
      // range test also refuses a NaN, which strtod accepts.
      if (count.empty() || *end != '\0' || !(beats > 0.0 && beats <= 64.0))
        seq.Fail(Str("bad length in \"", token, "\" (expected NOTE:BEATS with beats above 0)"));
    }
    const std::string pitch = token.substr(0, colon);
    if (pitch != "r") {
      size_t from = 0;
      // With <= rather than <, an empty last piece is read too, so "C5+" or a missing pitch
      // reaches NoteFrequency as an empty note and is refused.
      while (from <= pitch.size()) {
        const size_t plus = std::min(pitch.find('+', from), pitch.size());
        const double freq = NoteFrequency(seq, std::string_view(pitch).substr(from, plus - from));
        // Legato scales the sounding length, not the step to the next note: at 120 bpm one beat
        // with legato 0.9 sounds for 0.45 s and the next note begins after 0.5 s. Above 1, notes
        // overlap.
        layer.strikes.push_back({at, beats * beat * legato, freq, freq, gain});
        from = plus + 1;
      }
    }
    at += beats * beat;
  }
  if (at == layerStart) seq.Fail("no notes");
}

// The strikes of a layer without notes: one sound from "start" for "length", or "repeat"ed.
void ParseStrikes(const Node& node, const Recipe& recipe, double start, double gain, bool tonal,
                  Layer& layer) {
  double freq = 0.0, freqEnd = 0.0;
  if (tonal) {
    freq = node.RequiredNumber("freq", 1, kNyquist);
    freqEnd = node.Number("freqEnd", freq, 1, kNyquist);
  } else {
    // These keys would have no effect on noise, so they are reported instead of ignored.
    for (std::string_view key : {"freq", "freqEnd", "vibrato"})
      if (node.Has(key)) node.Child(key).Fail("noise has no pitch");
  }
  // By default a strike lasts to the end of the sound. Repeats usually need an explicit length: in
  // a 1 s sound that does not loop, a default strike repeated after 0.2 s would end at 1.2 s,
  // which ParseLayer refuses.
  const double length = node.Number("length", recipe.duration - start, 0.001, kMaxSeconds);
  int count = 1;
  double every = 0.0, pitchStep = 1.0, gainStep = 1.0;
  if (node.Has("repeat")) {
    const Node repeat = node.Child("repeat");
    repeat.ExpectObject({"count", "every", "pitchStep", "gainStep"});
    count = static_cast<int>(repeat.RequiredNumber("count", 1, 64));
    every = repeat.RequiredNumber("every", 0.001, kMaxSeconds);
    pitchStep = repeat.Number("pitchStep", 1.0, 0.1, 10.0);
    gainStep = repeat.Number("gainStep", 1.0, 0.0, 10.0);
  }
  double pitch = 1.0, loudness = 1.0;
  for (int i = 0; i < count; ++i) {
    // The first strike keeps the written pitch and gain, as the factors change after it: freq 400
    // with pitchStep 1.5 and count 3 gives 400, 600 and 900 Hz.
    layer.strikes.push_back(
        {start + i * every, length, freq * pitch, freqEnd * pitch, gain * loudness});
    pitch *= pitchStep;
    loudness *= gainStep;
  }
}

Layer ParseLayer(const Node& node, const Recipe& recipe) {
  node.ExpectObject({"wave", "freq", "freqEnd", "duty", "start", "length", "gain", "pan", "adsr",
                     "lowpass", "lowpassEnd", "highpass", "vibrato", "tremolo", "repeat", "notes",
                     "about"});
  Layer layer;
  if (!node.Has("wave")) node.Fail("missing \"wave\" (sine, square, saw, triangle, white or pink)");
  layer.wave = ParseWave(node.Child("wave"));
  layer.duty = node.Number("duty", 0.5, 0.05, 0.95);
  // A mono mix takes no account of pan, so giving one is an error.
  if (node.Has("pan") && recipe.channels != 2) node.Child("pan").Fail("pan needs \"channels\": 2");
  layer.pan = node.Number("pan", 0.0, -1.0, 1.0);
  if (node.Has("adsr")) {
    const auto adsr =
        node.Child("adsr").Numbers<4>({{{0, 10}, {0, 10}, {0, 1}, {0, 10}}},
                                      "[attack s, decay s, sustain level 0..1, release s]");
    layer.attack = adsr[0];
    layer.decay = adsr[1];
    layer.sustain = adsr[2];
    layer.release = adsr[3];
  }
  layer.lowpass = node.Number("lowpass", 0.0, 20, kNyquist);
  if (node.Has("lowpassEnd") && !node.Has("lowpass"))
    node.Child("lowpassEnd").Fail("needs \"lowpass\" to sweep from");
  // Defaults to the starting cutoff, a ratio of 1 that Oscillate takes as no sweep.
  layer.lowpassEnd = node.Number("lowpassEnd", layer.lowpass, 20, kNyquist);
  layer.highpass = node.Number("highpass", 0.0, 20, kNyquist);
  // Both effects have the same [rate, depth] shape, so one loop fills whichever pair of fields
  // belongs to the key. An absent key leaves the depth at 0, which turns the effect off.
  for (auto [key, rate, depth] : {std::tuple{"vibrato", &layer.vibratoRate, &layer.vibratoDepth},
                                  std::tuple{"tremolo", &layer.tremoloRate, &layer.tremoloDepth}}) {
    if (!node.Has(key)) continue;
    const auto values =
        node.Child(key).Numbers<2>({{{0.01, 200}, {0, 1}}}, "[rate Hz, depth 0..1]");
    *rate = values[0];
    *depth = values[1];
  }

  const double gain = node.Number("gain", 1.0, 0.0, 4.0);
  const double start = node.Number("start", 0.0, 0.0, recipe.duration);
  const bool tonal = !IsNoise(layer.wave);
  if (node.Has("notes")) {
    if (!tonal) node.Child("notes").Fail("notes need a tonal wave, not noise");
    for (std::string_view key : {"freq", "freqEnd", "length", "repeat"})
      if (node.Has(key)) node.Child(key).Fail("not allowed together with \"notes\"");
    ParseNotes(node.Child("notes"), start, gain, layer);
  } else {
    ParseStrikes(node, recipe, start, gain, tonal, layer);
  }
  // Checked on the finished strikes because the range of "freq" covers only the first: 5000 Hz
  // with pitchStep 2 and count 4 reaches 40000 Hz.
  for (const Strike& strike : layer.strikes) {
    if (strike.freq > kNyquist || strike.freqEnd > kNyquist)
      node.Fail(Str("a repeat reaches ", std::max(strike.freq, strike.freqEnd),
                    " Hz, above the highest playable ", kNyquist, " Hz"));
    const double end = strike.start + strike.length;
    // A looping sound runs on into its own start, once round at most.
    const double limit = recipe.loop ? 2 * recipe.duration : recipe.duration;
    // The slack absorbs rounding, since start + (duration - start) need not give back exactly
    // duration.
    if (end > limit + 1e-9)
      node.Fail(Str("sounds until ", end, " s but the sound lasts ", recipe.duration, " s",
                    recipe.loop ? " (a looping sound may run on once round)" : ""));
  }
  return layer;
}

// Gives a name the same value on each run, so a sound without a seed keeps its noise until it is
// renamed. The cast makes the result independent of whether char is signed.
std::uint32_t HashName(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

Recipe ParseRecipe(const Node& node, std::set<std::string>& names) {
  node.ExpectObject({"name", "duration", "channels", "loop", "peak", "seed", "layers", "about"});
  Recipe recipe;
  if (!node.Has("name")) node.Fail("missing \"name\"");
  recipe.name = node.Child("name").Text();
  if (recipe.name.empty()) node.Child("name").Fail("empty name");
  if (!names.insert(recipe.name).second)
    node.Child("name").Fail(Str("a second sound named \"", recipe.name, "\""));
  recipe.duration = node.RequiredNumber("duration", 0.001, kMaxSeconds);
  // Kept as a double until checked, so that 1.5 is refused; casting first would turn it into 1.
  const double channels = node.Number("channels", 1, 1, 2);
  if (channels != 1 && channels != 2) node.Child("channels").Fail("expected 1 or 2");
  recipe.channels = static_cast<int>(channels);
  recipe.loop = node.Bool("loop", false);
  recipe.peak = node.Number("peak", 0.7, 0.01, 0.95);
  recipe.seed =
      static_cast<std::uint32_t>(node.Number("seed", HashName(recipe.name), 0, 4294967295.0));
  if (!node.Has("layers")) node.Fail("missing \"layers\"");
  const Node layers = node.Child("layers");
  if (!layers.value().is_array() || layers.value().empty())
    layers.Fail("expected a list of layers");
  // Layers come last because ParseLayer reads the duration, channels and loop set above.
  for (size_t i = 0; i < layers.value().size(); ++i)
    recipe.layers.push_back(ParseLayer(layers.Item(i), recipe));
  return recipe;
}

// ---------------------------------------------------------------------------------------------
// Rendering. Cheap per-sample work (a table sine, band-limited steps, one-pole filters) keeps the
// start-up synthesis of every sound within a few milliseconds.

class SineTable {
 public:
  // A power of two, so that operator() can wrap the index with a mask.
  static constexpr int kSize = 2048;
  SineTable() {
    // The table has one entry more than a cycle, so that interpolating from the last index has a
    // right-hand neighbour.
    for (int i = 0; i <= kSize; ++i) table_[i] = static_cast<float>(std::sin(kTwoPi * i / kSize));
  }
  // phase in [0, 1).
  float operator()(double phase) const {
    const double at = phase * kSize;
    const int whole = static_cast<int>(at);
    const float frac = static_cast<float>(at - whole);
    const int index = whole & (kSize - 1);
    return table_[index] + (table_[index + 1] - table_[index]) * frac;
  }

 private:
  std::array<float, kSize + 1> table_{};
};

// Built on first use. C++ lets one thread initialize a local static while others wait, which
// matters because render threads may get here together.
const SineTable& Sine() {
  static const SineTable table;
  return table;
}

// Phases only move forward by less than a cycle a sample, so one subtraction wraps them (and is
// much cheaper than floor in the per-sample loop).
double Wrap01(double phase) {
  return phase >= 1.0 ? phase - 1.0 : phase;
}

// Smooths the corner of a saw or square step over one sample, against aliasing whistle.
double PolyBlep(double t, double dt) {
  // t is the phase since the step and dt the phase per sample. Just after the step the result
  // climbs from -1 to 0, just before it from 0 to 1. A saw at phase 0 thus becomes -1 - (-1) = 0,
  // the middle of its jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

class NoiseSource {
 public:
  // Shifts and xors turn a zero state into zero again, so a zero seed is replaced; otherwise the
  // noise would be silent.
  explicit NoiseSource(std::uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
  float White() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(static_cast<std::int32_t>(state_)) * (1.0f / 2147483648.0f);
  }
  // A soft -3 dB per octave noise (three weighted one-pole sums).
  float Pink() {
    // One white sample feeds three sums that forget at different rates: a factor near 1 keeps
    // slow, low movement, a smaller one only quick changes.
    const float white = White();
    b0_ = 0.99765f * b0_ + white * 0.0990460f;
    b1_ = 0.96300f * b1_ + white * 0.2965164f;
    b2_ = 0.57000f * b2_ + white * 1.0526913f;
    return (b0_ + b1_ + b2_ + white * 0.1848f) * 0.25f;
  }

 private:
  std::uint32_t state_;
  float b0_ = 0, b1_ = 0, b2_ = 0;
};

// The share of the distance to its input that a filter covers per sample: near 0 for low cutoffs,
// 1 - e^-pi = 0.957 at kNyquist.
double OnePoleCoefficient(double cutoff) {
  return 1.0 - std::exp(-kTwoPi * cutoff / kRate);
}

// The envelope (and tremolo) of a strike, times its gain: attack up in a line, decay and
// release falling along a curve, which sounds more natural than straight lines.
void Envelope(const Layer& layer, const Strike& strike, std::vector<float>& out) {
  using Frames = std::int64_t;
  // The size of out sets the length. Release is cut to what the attack leaves: with 100 frames,
  // attack 80 and release 50, only 20 remain and the fade starts at frame 80.
  const auto frames = static_cast<Frames>(out.size());
  const auto attack = static_cast<Frames>(layer.attack * kRate);
  const auto decay = static_cast<Frames>(layer.decay * kRate);
  // A note shorter than its attack and release still reaches its peak before it fades.
  const auto releaseAt = frames - std::clamp(static_cast<Frames>(layer.release * kRate), Frames{0},
                                             std::max(frames - attack, Frames{0}));
  const double sustain = layer.sustain;
  const double attackStep = attack > 0 ? 1.0 / static_cast<double>(attack) : 0.0;
  const double decayStep = decay > 0 ? 1.0 / static_cast<double>(decay) : 0.0;
  // Needed for the level at which the release begins, which may lie partway through the decay.
  auto held = [&](Frames n) {
    if (n < attack) return static_cast<double>(n) * attackStep;
    if (n < attack + decay) {
      const double x = 1.0 - static_cast<double>(n - attack) * decayStep;
      return sustain + (1.0 - sustain) * x * x;
    }
    return sustain;
  };
  const double gain = strike.gain;
  // Segment by segment, so that each loop is plain arithmetic.
  Frames n = 0;
  // n carries on from segment to segment, and the cap at releaseAt means a segment with no room
  // left simply does not run.
  for (const Frames end = std::min(attack, releaseAt); n < end; ++n)
    out[static_cast<size_t>(n)] = static_cast<float>(gain * static_cast<double>(n) * attackStep);
  // Squaring x makes the fall steep at first: halfway through a decay to sustain 0.4 the level is
  // 0.4 + 0.6 * 0.25 = 0.55.
  for (const Frames end = std::min(attack + decay, releaseAt); n < end; ++n) {
    const double x = 1.0 - static_cast<double>(n - attack) * decayStep;
    out[static_cast<size_t>(n)] = static_cast<float>(gain * (sustain + (1.0 - sustain) * x * x));
  }
  for (; n < releaseAt; ++n) out[static_cast<size_t>(n)] = static_cast<float>(gain * sustain);
  // The fade starts from the level already reached, so cutting a decay short causes no jump, which
  // would be heard as a click.
  const double releaseLevel = gain * held(releaseAt);
  const double releaseStep =
      frames > releaseAt ? 1.0 / static_cast<double>(frames - releaseAt) : 0.0;
  for (; n < frames; ++n) {
    const double r = 1.0 - static_cast<double>(n - releaseAt) * releaseStep;
    out[static_cast<size_t>(n)] = static_cast<float>(releaseLevel * r * r);
  }
  if (layer.tremoloDepth > 0) {
    const SineTable& sine = Sine();
    const double step = layer.tremoloRate / kRate;
    double phase = 0.25;  // starts at full level
    for (auto& sample : out) {
      // A sine of 1 leaves the sample alone and -1 multiplies it by 1 - depth, so depth 0.5 swings
      // between 1 and 0.5.
      sample *= static_cast<float>(1.0 - layer.tremoloDepth * 0.5 * (1.0 - sine(phase)));
      phase = Wrap01(phase + step);
    }
  }
}

// Multiplies `out` (the envelope) by the layer's wave, filtered. One instance per wave keeps the
// per-sample loop free of the choice.
template <Wave kWave>
void Oscillate(const Layer& layer, const Strike& strike, std::uint32_t seed,
               std::vector<float>& out) {
  // Expects out to hold the envelope already and not to be empty, since the sweeps divide by its
  // size; RenderStrike sees to both.
  const auto frames = static_cast<std::int64_t>(out.size());
  const SineTable& sine = Sine();
  NoiseSource noise(seed);
  double freq = strike.freq;
  // A constant factor per sample glides by equal ratios: 400 to 100 Hz passes 200 Hz halfway.
  // Noise is left out because its pitches are 0 and would give 0 / 0.
  const double sweep =
      IsNoise(kWave) ? 1.0
                     : std::pow(strike.freqEnd / strike.freq, 1.0 / static_cast<double>(frames));
  double phase = 0.0, vibratoPhase = 0.0;
  const double vibratoStep = layer.vibratoRate / kRate;
  const double duty = layer.duty;

  double lowpassCut = layer.lowpass;
  const double lowpassSweep = layer.lowpass > 0 ? std::pow(layer.lowpassEnd / layer.lowpass,
                                                           1.0 / static_cast<double>(frames))
                                                : 1.0;
  double lowpassA = layer.lowpass > 0 ? OnePoleCoefficient(lowpassCut) : 1.0;
  const double highpassA = layer.highpass > 0 ? OnePoleCoefficient(layer.highpass) : 0.0;
  // Filter memories, starting at zero for each strike, so a strike's samples do not depend on what
  // was rendered before it.
  double low = 0.0, high = 0.0;

  for (std::int64_t n = 0; n < frames; ++n) {
    double x = 0.0;
    if constexpr (kWave == Wave::White) {
      x = noise.White();
    } else if constexpr (kWave == Wave::Pink) {
      x = noise.Pink();
    } else {
      double step = freq / kRate;
      if (layer.vibratoDepth > 0) {
        // Even at depth 1 the step swings between 0 and twice its size, so the phase does not run
        // backwards, which Wrap01 could not wrap.
        step *= 1.0 + layer.vibratoDepth * sine(vibratoPhase);
        vibratoPhase = Wrap01(vibratoPhase + vibratoStep);
      }
      if constexpr (kWave == Wave::Sine) x = sine(phase);
      // The wave rises at phase 0 and falls at duty. The second phase is shifted to be 0 at the
      // fall: with duty 0.25, 0.25 + 1 - 0.25 = 1 wraps to 0. Its correction is subtracted because
      // that step goes down.
      if constexpr (kWave == Wave::Square)
        x = (phase < duty ? 1.0 : -1.0) + PolyBlep(phase, step) -
            PolyBlep(Wrap01(phase + 1.0 - duty), step);
      if constexpr (kWave == Wave::Saw) x = 2.0 * phase - 1.0 - PolyBlep(phase, step);
      // A triangle has corners but no jumps, so it goes without PolyBlep.
      if constexpr (kWave == Wave::Triangle) x = 1.0 - 4.0 * std::fabs(phase - 0.5);
      phase = Wrap01(phase + step);
      freq *= sweep;
    }
    if (layer.lowpass > 0) {
      // The exponential is costly, so a swept cutoff refreshes its coefficient every 32 samples,
      // although lowpassCut moves on with each one.
      if (lowpassSweep != 1.0 && (n & 31) == 0) lowpassA = OnePoleCoefficient(lowpassCut);
      lowpassCut *= lowpassSweep;
      low += lowpassA * (x - low);
      x = low;
    }
    if (layer.highpass > 0) {
      // high follows the slow part of the signal, and taking it away leaves the fast part.
      high += highpassA * (x - high);
      x -= high;
    }
    // The envelope is applied after the filters, so their lag does not smear the attack or the
    // release.
    out[static_cast<size_t>(n)] *= static_cast<float>(x);
  }
}

void RenderStrike(const Layer& layer, const Strike& strike, std::uint32_t seed,
                  std::vector<float>& out) {
  const auto frames = static_cast<std::int64_t>(std::llround(strike.length * kRate));
  // Every sample is written by Envelope, so the old contents need no clearing.
  out.resize(static_cast<size_t>(std::max<std::int64_t>(frames, 0)));
  // A strike that rounds to no frames must stop here, before Oscillate divides by the frame count.
  if (frames <= 0) return;
  // This has to come first: Envelope overwrites the buffer, while Oscillate multiplies into it.
  Envelope(layer, strike, out);
  switch (layer.wave) {
    case Wave::Sine:
      Oscillate<Wave::Sine>(layer, strike, seed, out);
      break;
    case Wave::Square:
      Oscillate<Wave::Square>(layer, strike, seed, out);
      break;
    case Wave::Saw:
      Oscillate<Wave::Saw>(layer, strike, seed, out);
      break;
    case Wave::Triangle:
      Oscillate<Wave::Triangle>(layer, strike, seed, out);
      break;
    case Wave::White:
      Oscillate<Wave::White>(layer, strike, seed, out);
      break;
    case Wave::Pink:
      Oscillate<Wave::Pink>(layer, strike, seed, out);
      break;
  }
}

void AddInto(float* mix, const float* samples, std::int64_t count, int channels,
             const float (&gains)[2]) {
  if (channels == 1) {
    for (std::int64_t i = 0; i < count; ++i) mix[i] += samples[i];
  } else {
    for (std::int64_t i = 0; i < count; ++i) {
      mix[2 * i] += samples[i] * gains[0];
      mix[2 * i + 1] += samples[i] * gains[1];
    }
  }
}

// Serves both the length a PendingSound announces and the size of the mix, so the two agree.
std::int64_t FramesOf(const Recipe& recipe) {
  return static_cast<std::int64_t>(std::llround(recipe.duration * kRate));
}

// One strike of the sound, in the order the sound adds them, with its noise seed and pan.
struct Job {
  // Points into the recipe, as strike does, so the recipe must outlive the jobs unchanged.
  const Layer* layer;
  const Strike* strike;
  std::uint32_t seed;
  float gains[2];
};

// Adds to *strikeFrames instead of setting it, so the caller must start it at zero.
std::vector<Job> ListStrikes(const Recipe& recipe, std::int64_t* strikeFrames) {
  std::vector<Job> jobs;
  std::uint32_t strikeSeed = recipe.seed;
  for (const Layer& layer : recipe.layers) {
    // Equal-power pan; a mono sound takes the layer as it is.
    const double angle = (layer.pan + 1.0) * kTwoPi / 8.0;
    // Pan covers a quarter circle: -1 gives gains of 1 and 0, the centre 0.707 on both sides. The
    // squares add up to 1, which keeps the power equal at any position.
    const bool stereo = recipe.channels == 2;
    const float left = stereo ? static_cast<float>(std::cos(angle)) : 1.0f;
    const float right = stereo ? static_cast<float>(std::sin(angle)) : 1.0f;
    for (const Strike& strike : layer.strikes) {
      // Seeds follow from a strike's place in the recipe, not from the thread that renders it.
      // Inserting a strike therefore changes the noise of those after it.
      strikeSeed = strikeSeed * 1664525u + 1013904223u;
      jobs.push_back({&layer, &strike, strikeSeed, {left, right}});
      *strikeFrames += std::llround(strike.length * kRate);
    }
  }
  return jobs;
}

// Every strike rendered at once, on `threads` threads (this one among them); empty when stopped.
std::vector<std::vector<float>> RenderAll(const std::vector<Job>& jobs, int threads,
                                          const std::function<bool()>& stopped) {
  // Sized up front, so that a thread writes only to the element whose index it drew, without a
  // lock or a reallocation.
  std::vector<std::vector<float>> rendered(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands out an index once. The stop test runs between strikes, so one
    // already begun is finished.
    for (size_t i = next++; i < jobs.size() && !stopped(); i = next++)
      RenderStrike(*jobs[i].layer, *jobs[i].strike, jobs[i].seed, rendered[i]);
  };
  std::vector<std::thread> helpers;
  // The calling thread works too, hence one less: 8 threads and 3 jobs start 2 helpers. With no
  // jobs the unsigned subtraction would wrap; RenderSamples calls this with two or more.
  const size_t wanted = std::min(static_cast<size_t>(threads), jobs.size()) - 1;
  for (size_t i = 0; i < wanted; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  // A stop may leave strikes unrendered, so the results are dropped whole, and RenderSamples takes
  // the empty list as its sign to throw.
  if (stopped()) rendered.clear();
  return rendered;
}

// Strikes rendered on helper threads when the sound is long enough to be worth them: each
// strike's samples depend on the strike alone, and they are added in their order either way, so
// the sound is the same to the bit however many threads make it.
constexpr std::int64_t kFramesWorthHelpers = 200000;

std::vector<float> RenderSamples(const Recipe& recipe, std::string_view origin,
                                 const std::atomic<bool>* stop, int threads) {
  const std::int64_t frames = FramesOf(recipe);
  const int channels = recipe.channels;
  std::vector<float> mix(static_cast<size_t>(frames * channels), 0.0f);
  std::int64_t strikeFrames = 0;
  const std::vector<Job> jobs = ListStrikes(recipe, &strikeFrames);
  auto add = [&](const Job& job, const std::vector<float>& strikeSamples) {
    const auto at = static_cast<std::int64_t>(std::llround(job.strike->start * kRate));
    const auto count = static_cast<std::int64_t>(strikeSamples.size());
    // Up to the end of the sound, then (looping sounds) the tail over its start.
    const std::int64_t head = std::min(count, frames - at);
    AddInto(mix.data() + at * channels, strikeSamples.data(), head, channels, job.gains);
    if (recipe.loop && head < count)
      AddInto(mix.data(), strikeSamples.data() + head, std::min(count - head, frames), channels,
              job.gains);
  };
  // A null stop means the work cannot be cancelled. Relaxed order is enough, as the flag announces
  // no other data.
  const std::function<bool()> stopped = [stop] {
    return stop && stop->load(std::memory_order_relaxed);
  };
  // strikeFrames counts overlapping strikes separately, so it measures work, not duration: 10
  // strikes of 30000 frames make 300000, enough for helpers. This branch reuses one buffer, while
  // the other holds the rendered strikes in memory together.
  if (threads <= 1 || jobs.size() < 2 || strikeFrames < kFramesWorthHelpers) {
    std::vector<float> strikeSamples;
    for (const Job& job : jobs) {
      if (stopped()) throw SoundMakingStopped();
      RenderStrike(*job.layer, *job.strike, job.seed, strikeSamples);
      add(job, strikeSamples);
    }
  } else {
    std::vector<std::vector<float>> rendered = RenderAll(jobs, threads, stopped);
    if (rendered.empty()) throw SoundMakingStopped();
    for (size_t i = 0; i < jobs.size(); ++i) {
      add(jobs[i], rendered[i]);
      // Swapping with an empty vector gives the memory back now; clear() would keep the capacity.
      std::vector<float>().swap(rendered[i]);
    }
  }
  float loudest = 0.0f;
  // Taken over both channels together, so that scaling keeps the stereo balance.
  for (float sample : mix) loudest = std::max(loudest, std::fabs(sample));
  // Must come before the division by loudest. Silence shows only in the samples, so a recipe can
  // pass parsing and still fail here.
  if (!(loudest > 1e-6f))
    throw SoundRecipeError(Str(origin, ": sound \"", recipe.name, "\" is silent"));
  // A peak of 0.7 over a loudest sample of 1.4 halves the mix; a quiet mix is raised in the same
  // way.
  const float scale = static_cast<float>(recipe.peak) / loudest;
  for (float& sample : mix) sample *= scale;
  return mix;
}

}  // namespace

std::vector<PendingSound> ParseSoundRecipes(std::string_view text, std::string_view origin) {
  // Nesting is judged on the raw text, before the parser builds anything from it.
  if (const std::string deep = JsonNestingProblem(text); !deep.empty())
    throw SoundRecipeError(Str(origin, ": ", deep));
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& error) {
    throw SoundRecipeError(Str(origin, ": not valid JSON: ", error.what()));
  }
  std::vector<Recipe> recipes;
  try {
    const Node top(root, std::string(origin), "$");
    top.ExpectObject({"sounds", "about"});
    if (!top.Has("sounds")) top.Fail("missing \"sounds\" (a list of sound recipes)");
    const Node sounds = top.Child("sounds");
    if (!sounds.value().is_array()) sounds.Fail("expected a list of sound recipes");
    std::set<std::string> names;
    for (size_t i = 0; i < sounds.value().size(); ++i)
      recipes.push_back(ParseRecipe(sounds.Item(i), names));
  } catch (const Json::exception& error) {
    // Every access is checked first; this only guards against a case missed there.
    throw SoundRecipeError(Str(origin, ": ", error.what()));
  }
  std::vector<PendingSound> sounds;
  sounds.reserve(recipes.size());
  for (Recipe& recipe : recipes) {
    PendingSound sound;
    // Name, channels and frames are taken before the recipe is moved from below.
    sound.name = recipe.name;
    sound.channels = recipe.channels;
    sound.frames = FramesOf(recipe);
    auto shared = std::make_shared<const Recipe>(std::move(recipe));
    // Both closures share one const recipe and hold their own copy of origin, because the viewed
    // text may be gone by the time they run.
    sound.render = [shared, where = std::string(origin)](const std::atomic<bool>* stop,
                                                         int threads) {
      return RenderSamples(*shared, where, stop, threads);
    };
    // Renders on the calling thread alone and, without a stop flag, runs to the end.
    sound.make = [shared, where = std::string(origin)] {
      return std::make_unique<AudioClip>(shared->name, shared->channels,
                                         RenderSamples(*shared, where, nullptr, 1));
    };
    sounds.push_back(std::move(sound));
  }
  return sounds;
}

std::vector<std::unique_ptr<AudioClip>> SynthesizeAllFromText(std::string_view text,
                                                              std::string_view origin) {
  std::vector<std::unique_ptr<AudioClip>> clips;
  // Clips come out in recipe order; if one sound throws, those already made are dropped with the
  // list.
  for (const PendingSound& sound : ParseSoundRecipes(text, origin)) clips.push_back(sound.make());
  return clips;
}

std::vector<PendingSound> ParseSoundRecipes(const std::filesystem::path& recipesFile) {
  // Binary mode hands over the file's bytes without newline translation.
  std::ifstream file(recipesFile, std::ios::binary);
  if (!file) throw SoundRecipeError(Str(recipesFile.string(), ": cannot be read"));
  std::ostringstream text;
  text << file.rdbuf();
  // The path serves as origin, so that errors name the file.
  return ParseSoundRecipes(text.str(), recipesFile.string());
}

std::vector<std::unique_ptr<AudioClip>> SynthesizeAll(const std::filesystem::path& recipesFile) {
  std::vector<std::unique_ptr<AudioClip>> clips;
  for (const PendingSound& sound : ParseSoundRecipes(recipesFile)) clips.push_back(sound.make());
  return clips;
}

}  // namespace heelwell::engine
