#pragma once
// Downloads a picture into an interface image and reports when the download has finished.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/handle.hpp"

namespace heelwell::engine {
class Image;
}

namespace heelwell::services {

// Runs on the main thread once per load: `pictureShown` is false when the download or the
// decoding failed, or the image no longer exists; the download has finished either way.
using ImageDoneCallback = std::function<void(bool pictureShown)>;
// Names one load for Cancel; 0 is never a load.
using ImageLoadId = uint64_t;

class ImageLoader {
 public:
  virtual ~ImageLoader() = default;

  // Starts downloading the picture at `url` (http or https) into `target`. On success the image
  // shows the picture (it keeps its own copy); a failure leaves it as it was. `onDone` runs on
  // the main thread, never inside this call, unless the load is cancelled first.
  virtual ImageLoadId Load(std::string url, engine::Ref<engine::Image> target,
                           ImageDoneCallback onDone) = 0;
  // Main thread: after this returns the load's callback never runs. Unknown ids are ignored.
  virtual void Cancel(ImageLoadId id) = 0;
};

}  // namespace heelwell::services
