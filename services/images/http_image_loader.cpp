/*
 * Downloads a picture, decodes it and puts it on an interface image. Load starts the GET and keeps
 * its request id in live_ under the load's own id; the client's callback leads to Finish, which
 * removes the entry, tries to show the picture and reports the outcome. Cancel and the destructor
 * use live_ to call off requests under way.
 */
#include "services/images/http_image_loader.hpp"

#include <utility>

#include "engine/render/sprite.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/util/log.hpp"
#include "services/http/url_check.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

HttpImageLoader::HttpImageLoader(HttpClient& http, const PictureDecoder& decoder)
    : http_(http), decoder_(decoder) {}

HttpImageLoader::~HttpImageLoader() {
  for (const auto& [id, request] : live_) http_.Cancel(request);
}

ImageLoadId HttpImageLoader::Load(std::string url, engine::Ref<engine::Image> target,
                                  ImageDoneCallback onDone) {
  // The entry in live_ is stored after Get returns. This relies on Get never calling back from
  // inside: Finish would then erase nothing, and a finished load would stay listed.
  const ImageLoadId id = nextId_++;
  HttpOptions options;
  options.maxBodyBytes = kPictureBodyCap;
  // The client calls back on the main thread and never after Cancel, which the destructor makes
  // for every load still under way, so `this` outlives every callback.
  live_[id] = http_.Get(url, options,
                        [this, id, url, target, onDone = std::move(onDone)](HttpResult result) {
                          Finish(id, url, target, std::move(result), onDone);
                        });
  return id;
}

void HttpImageLoader::Cancel(ImageLoadId id) {
  auto found = live_.find(id);
  // A load that has finished or was already cancelled has no entry, so cancelling it again does
  // nothing.
  if (found == live_.end()) return;
  http_.Cancel(found->second);
  live_.erase(found);
}

void HttpImageLoader::Finish(ImageLoadId id, const std::string& url,
                             const engine::Ref<engine::Image>& target, HttpResult result,
                             const ImageDoneCallback& onDone) {
  // Erased before onDone runs, so inside that callback Pending() no longer counts this load and
  // cancelling its id has no effect.
  live_.erase(id);
  bool shown = false;
  if (!result.ok) {
    // The HTTP service has logged why.
  } else if (engine::Image* image = target.Get()) {
    std::string error;
    std::optional<DecodedPicture> picture = decoder_.Decode(result.body, &error);
    if (picture) {
      // The pixels are moved, not copied: at 1024 by 1024 they take 4 MiB.
      auto pixels = std::make_shared<const std::vector<uint8_t>>(std::move(picture->rgba));
      image->SetRuntimeSprite(std::make_unique<engine::Sprite>(UrlForLog(url), picture->width,
                                                               picture->height, std::move(pixels)));
      shown = true;
    } else {
      Log::Warning(Str("image loader: the picture at ", UrlForLog(url), " was not shown: ", error));
    }
  } else {
    Log::Info(Str("image loader: the image for ", UrlForLog(url), " is gone; picture dropped"));
  }
  // Success, failure and a vanished image all end here, after the sprite is set; an empty onDone
  // is allowed.
  if (onDone) onDone(shown);
}

}  // namespace heelwell::services
