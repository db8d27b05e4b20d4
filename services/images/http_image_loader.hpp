#pragma once
// The game's image loader: a GET through the HTTP service, then decoding on a worker thread.
#include <memory>
#include <unordered_map>

#include "engine/core/main_thread_queue.hpp"
#include "services/http/http_client.hpp"
#include "services/images/image_loader.hpp"
#include "services/images/picture_decoder.hpp"
#include "services/timing/timed_worker.hpp"

namespace heelwell::services {

// A picture body above kPictureBodyCap fails the download; the decoder refuses pictures larger
// than kMaxPictureSide on a side. Every failure is logged once, with the address made safe for
// the log. Both services, and the queue, must outlive the loader; destruction cancels every load
// under way.
//
// Pictures are decoded on a worker of the loader's own, never on the main thread; the picture
// and the callback reach the game through `mainThread`. On a lockstep `clock` (headless runs) the
// worker decodes only while the frame clock moves: a picture whose download reached the game in
// one frame is shown in the next, which waits for its decoding, so the frame it appears in never
// depends on how fast the machine decodes. Without a clock (the game in a window) a picture is
// shown in the first frame after its decoding ends, and no frame ever waits for one.
class HttpImageLoader final : public ImageLoader {
 public:
  HttpImageLoader(HttpClient& http, const PictureDecoder& decoder,
                  engine::MainThreadQueue& mainThread,
                  std::shared_ptr<ServiceClock> clock = nullptr);
  ~HttpImageLoader() override;
  HttpImageLoader(const HttpImageLoader&) = delete;
  HttpImageLoader& operator=(const HttpImageLoader&) = delete;

  ImageLoadId Load(std::string url, engine::Ref<engine::Image> target,
                   ImageDoneCallback onDone) override;
  void Cancel(ImageLoadId id) override;

  // Loads whose callback has not run yet.
  size_t Pending() const { return live_.size(); }

 private:
  struct LoadState;

  void Downloaded(const std::shared_ptr<LoadState>& load, HttpResult result);
  // Main thread: shows the picture, if any and the image is still there, and reports the end.
  void Finish(const std::shared_ptr<LoadState>& load, std::optional<DecodedPicture> picture);

  HttpClient& http_;
  const PictureDecoder& decoder_;
  engine::MainThreadQueue& mainThread_;
  std::unordered_map<ImageLoadId, std::shared_ptr<LoadState>> live_;
  ImageLoadId nextId_ = 1;
  // Declared last: stopped first, so no decoding runs once the loader starts to go.
  TimedWorker decoding_;
};

}  // namespace heelwell::services
