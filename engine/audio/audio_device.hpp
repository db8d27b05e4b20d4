#pragma once
// Where mixed sound goes: a backend's sound card, or nowhere in headless runs. Implemented below
// the engine (backend/) or beside it (NullAudioDevice).
#include <stdexcept>

namespace heelwell::engine {

class Mixer;

// Thrown by Start when the device cannot be opened; the game then runs silent.
class AudioDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Begins feeding the output from `mixer`, which must outlive the device's running.
  virtual void Start(Mixer& mixer) = 0;
  // Ends the feeding; once it returns, Mixer::Mix is no longer running or called. Idempotent.
  virtual void Stop() = 0;
};

}  // namespace heelwell::engine
