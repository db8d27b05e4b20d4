#pragma once
// SDL2_image notes which of its formats are set up in one unguarded global, which every PNG and
// JPEG load and save writes. The picture decoder runs on a worker thread while the main thread
// may load or save a picture, so each such call into SDL2_image holds this lock.
#include <mutex>

namespace heelwell::backend {

inline std::mutex& SdlImageMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace heelwell::backend
