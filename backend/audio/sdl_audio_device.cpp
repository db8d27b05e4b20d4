/*
 * Opens SDL's default output and lets its audio thread pull blocks from the mixer. Start and Stop
 * bracket the time in which the callback may use the mixer, which must therefore live until Stop
 * returns. The monitor has its own mutex, because it can be replaced while blocks are being
 * played.
 */
#include "backend/audio/sdl_audio_device.hpp"

#include <SDL.h>

#include "engine/audio/mixer.hpp"
#include "engine/util/log.hpp"

namespace heelwell::backend {

using engine::Mixer;
using engine::Str;

SdlAudioDevice::SdlAudioDevice(int blockFrames) : blockFrames_(blockFrames) {}

SdlAudioDevice::~SdlAudioDevice() {
  Stop();
}

void SdlAudioDevice::Start(Mixer& mixer) {
  // Closes a device left from an earlier Start, so each subsystem start is matched by one quit.
  Stop();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw engine::AudioDeviceError(Str("SDL audio: ", SDL_GetError()));
  SDL_AudioSpec want{};
  want.freq = Mixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = Mixer::kOutputChannels;
  // SDL's field has 16 bits, so block sizes must stay below 65536.
  want.samples = static_cast<Uint16>(blockFrames_);
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  // Set before the device exists, because the callback uses it without a null check.
  mixer_ = &mixer;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts, so the callback always gets the mixer's own format.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    // Copied before the clean-up, whose SDL calls could replace the message.
    const std::string reason = SDL_GetError();
    mixer_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw engine::AudioDeviceError(Str("SDL audio: cannot open the output device: ", reason));
  }
  device_ = device;
  engine::Log::Info(Str("Audio on \"", SDL_GetCurrentAudioDriver(), "\", ", have.freq, " Hz, ",
                        static_cast<int>(have.channels), " channels, ", have.samples,
                        " frames per block"));
  // SDL opens devices paused; this starts the callbacks.
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioDevice::Stop() {
  if (device_ == 0) return;
  // Closing waits for a running callback to return, so the mixer is free afterwards.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  mixer_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::SetMonitor(Monitor monitor) {
  std::lock_guard lock(monitorMutex_);
  monitor_ = std::move(monitor);
}

void SdlAudioDevice::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto& device = *static_cast<SdlAudioDevice*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(sizeof(float) * Mixer::kOutputChannels);
  device.mixer_->Mix(out, frames);
  // The monitor runs under this lock, so it must not call SetMonitor itself.
  std::lock_guard lock(device.monitorMutex_);
  if (device.monitor_) device.monitor_(out, frames);
}

}  // namespace heelwell::backend
