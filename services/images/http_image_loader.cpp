#include "services/images/http_image_loader.hpp"

#include <utility>

#include "engine/render/sprite.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/util/log.hpp"
#include "services/http/url_check.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

// One load, shared by the loader and the closures of its decoding. Only the main thread reads or
// writes it, so `cancelled` needs no lock: the worker merely carries it to the main thread.
struct HttpImageLoader::LoadState {
  ImageLoadId id = 0;
  std::string url;
  engine::Ref<engine::Image> target;
  ImageDoneCallback onDone;
  HttpRequestId request = 0;  // 0 once the download has reached the loader
  bool cancelled = false;     // Cancel or destruction: nothing more happens for this load
};

HttpImageLoader::HttpImageLoader(HttpClient& http, const PictureDecoder& decoder,
                                 engine::MainThreadQueue& mainThread,
                                 std::shared_ptr<ServiceClock> clock)
    : http_(http),
      decoder_(decoder),
      mainThread_(mainThread),
      decoding_("image loader", std::move(clock)) {}

HttpImageLoader::~HttpImageLoader() {
  decoding_.Stop();
  for (const auto& [id, load] : live_) {
    load->cancelled = true;
    if (load->request != 0) http_.Cancel(load->request);
  }
}

ImageLoadId HttpImageLoader::Load(std::string url, engine::Ref<engine::Image> target,
                                  ImageDoneCallback onDone) {
  auto load = std::make_shared<LoadState>();
  load->id = nextId_++;
  load->url = std::move(url);
  load->target = target;
  load->onDone = std::move(onDone);
  HttpOptions options;
  options.maxBodyBytes = kPictureBodyCap;
  live_[load->id] = load;
  // The client calls back on the main thread and never after Cancel, which the destructor makes
  // for every download still under way, so `this` outlives every callback.
  load->request = http_.Get(load->url, options, [this, load](HttpResult result) {
    load->request = 0;
    Downloaded(load, std::move(result));
  });
  return load->id;
}

void HttpImageLoader::Cancel(ImageLoadId id) {
  auto found = live_.find(id);
  if (found == live_.end()) return;
  const std::shared_ptr<LoadState>& load = found->second;
  load->cancelled = true;
  if (load->request != 0) http_.Cancel(load->request);
  live_.erase(found);
}

void HttpImageLoader::Downloaded(const std::shared_ptr<LoadState>& load, HttpResult result) {
  if (!result.ok) {
    Finish(load, std::nullopt);  // the HTTP service has logged why
    return;
  }
  if (!load->target.Get()) {
    Log::Info(
        Str("image loader: the image for ", UrlForLog(load->url), " is gone; picture dropped"));
    Finish(load, std::nullopt);
    return;
  }
  // Decoded on the worker; the outcome goes back to the main thread, where a load cancelled in
  // the meantime (or a loader gone) drops it. The decoder and the queue outlive the worker.
  decoding_.Post(0, [this, load, body = std::move(result.body)] {
    std::string error;
    std::optional<DecodedPicture> picture = decoder_.Decode(body, &error);
    mainThread_.Post([this, load, picture = std::move(picture), error]() mutable {
      if (load->cancelled) return;
      if (!picture) {
        Log::Warning(
            Str("image loader: the picture at ", UrlForLog(load->url), " was not shown: ", error));
      } else if (!load->target.Get()) {
        Log::Info(
            Str("image loader: the image for ", UrlForLog(load->url), " is gone; picture dropped"));
      }
      Finish(load, std::move(picture));
    });
  });
}

void HttpImageLoader::Finish(const std::shared_ptr<LoadState>& load,
                             std::optional<DecodedPicture> picture) {
  live_.erase(load->id);
  load->cancelled = true;  // done: nothing more happens for it
  bool shown = false;
  if (engine::Image* image = load->target.Get(); image && picture) {
    auto pixels = std::make_shared<const std::vector<uint8_t>>(std::move(picture->rgba));
    image->SetRuntimeSprite(std::make_unique<engine::Sprite>(UrlForLog(load->url), picture->width,
                                                             picture->height, std::move(pixels)));
    shown = true;
  }
  if (load->onDone) load->onDone(shown);
}

}  // namespace heelwell::services
