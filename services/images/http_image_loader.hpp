#pragma once
// The game's image loader: a GET through the HTTP service, then decoding on the main thread.
#include <memory>
#include <unordered_map>

#include "services/http/http_client.hpp"
#include "services/images/image_loader.hpp"
#include "services/images/picture_decoder.hpp"

namespace heelwell::services {

// A picture body above kPictureBodyCap fails the download; the decoder refuses pictures larger
// than kMaxPictureSide on a side. Every failure is logged once, with the address made safe for
// the log. Both services must outlive the loader; destruction cancels every load under way.
class HttpImageLoader final : public ImageLoader {
 public:
  HttpImageLoader(HttpClient& http, const PictureDecoder& decoder);
  ~HttpImageLoader() override;
  HttpImageLoader(const HttpImageLoader&) = delete;
  HttpImageLoader& operator=(const HttpImageLoader&) = delete;

  ImageLoadId Load(std::string url, engine::Ref<engine::Image> target,
                   ImageDoneCallback onDone) override;
  void Cancel(ImageLoadId id) override;

  // Loads whose callback has not run yet.
  size_t Pending() const { return live_.size(); }

 private:
  void Finish(ImageLoadId id, const std::string& url, const engine::Ref<engine::Image>& target,
              HttpResult result, const ImageDoneCallback& onDone);

  HttpClient& http_;
  const PictureDecoder& decoder_;
  std::unordered_map<ImageLoadId, HttpRequestId> live_;
  ImageLoadId nextId_ = 1;
};

}  // namespace heelwell::services
