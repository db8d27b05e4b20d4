#pragma once
// The sound card through SDL2: float stereo at 44.1 kHz, filled by the mixer on SDL's audio thread.
#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/audio/audio_device.hpp"

namespace heelwell::backend {

class SdlAudioDevice : public engine::AudioDevice {
 public:
  // Called on the audio thread with every block just mixed (a level meter, a recording).
  using Monitor = std::function<void(const float* interleavedStereo, int frames)>;

  // `blockFrames`: frames per callback; smaller is quicker to answer, larger is safer on slow
  // machines.
  explicit SdlAudioDevice(int blockFrames = 1024);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Opens the default output device (throws engine::AudioDeviceError with SDL's reason) and
  // starts the callback. SDL converts if the card wants another format or rate.
  void Start(engine::Mixer& mixer) override;
  void Stop() override;
  bool Running() const { return device_ != 0; }

  // Replaces the monitor; safe while running.
  void SetMonitor(Monitor monitor);

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);

  int blockFrames_;
  std::uint32_t device_ = 0;
  engine::Mixer* mixer_ = nullptr;
  std::mutex monitorMutex_;
  Monitor monitor_;
};

}  // namespace heelwell::backend
