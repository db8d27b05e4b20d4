#pragma once
// Makes the game's sounds from the small recipes kept as content (oscillators, noise, envelopes,
// sweeps, one-pole filters, note sequences), so the repo holds no audio files.
//
// A recipes file is {"sounds": [sound, ...]}. A sound: "name", "duration" (s), optional
// "channels" (1 or 2), "loop" (its end runs on into its start), "peak" (loudest sample, default
// 0.7), "seed" (noise), "about" (a note for authors) and "layers". A layer: "wave" (sine, square,
// saw, triangle, white, pink), "freq" and "freqEnd" (Hz, an exponential sweep), "duty" (square),
// "start" and "length" (s), "gain", "pan" (stereo sounds), "adsr" [attack s, decay s, sustain
// level, release s], "lowpass", "lowpassEnd" and "highpass" (Hz), "vibrato" and "tremolo"
// [rate Hz, depth 0..1], "repeat" {"count", "every" (s), "pitchStep", "gainStep"} and "notes"
// {"bpm", "seq": "C5:1 E5+G5:0.5 r:1", "legato"} in place of "freq".
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace heelwell::engine {

// A recipe that cannot be made: says the file, the place in it and what was expected.
class SoundRecipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by a PendingSound's render when its `stop` flag was raised while it ran.
class SoundMakingStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "making the sound was called off"; }
};

// A sound whose recipe has been read and checked, made when asked: make() renders its clip and
// render() only its samples (`channels` * `frames` of them; the same samples whenever either
// runs, on however many threads); both throw SoundRecipeError when the sound comes out silent.
// render() makes a long sound on up to `threads` threads (its caller's among them), looks at
// `stop` (when given) between the parts of the sound and throws SoundMakingStopped once it is
// set.
struct PendingSound {
  std::string name;
  int channels = 1;
  std::int64_t frames = 0;
  std::function<std::vector<float>(const std::atomic<bool>* stop, int threads)> render;
  std::function<std::unique_ptr<AudioClip>()> make;
};
// Every recipe of the file, in file order, read and checked but not yet made. Throws
// SoundRecipeError.
std::vector<PendingSound> ParseSoundRecipes(const std::filesystem::path& recipesFile);
std::vector<PendingSound> ParseSoundRecipes(std::string_view json, std::string_view origin);

// Every sound of the file, in file order. Throws SoundRecipeError.
std::vector<std::unique_ptr<AudioClip>> SynthesizeAll(const std::filesystem::path& recipesFile);
// The same from recipes text; `origin` names it in errors.
std::vector<std::unique_ptr<AudioClip>> SynthesizeAllFromText(std::string_view json,
                                                              std::string_view origin);

}  // namespace heelwell::engine
