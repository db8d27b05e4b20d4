#pragma once
// Decodes downloaded pictures with SDL2_image, from memory: PNG, JPEG, GIF and SVG.
#include <string>
#include <utility>

#include "services/images/picture_decoder.hpp"

namespace heelwell::backend {

// The size a picture declares is read from its own header before anything is decoded, and a
// picture over `maxSide` pixels on a side is refused then, so a small body cannot make the game
// allocate a huge surface; the work it may cost is bounded too (picture_checks.hpp): a PNG
// is inflated no further than its declared image, an SVG must keep within a budget. The format
// is told to SDL2_image, so the decoder that runs is the one whose header was checked; an SVG is
// drawn at exactly the checked size. Other formats are refused. Safe to call from any thread.
class SdlPictureDecoder final : public services::PictureDecoder {
 public:
  // `library` names the SDL2_image to open when the first picture is decoded (a test names one
  // that is not there: every picture then fails, as a picture that cannot be read does).
  explicit SdlPictureDecoder(int maxSide = services::kMaxPictureSide,
                             std::string library = kLibrary)
      : maxSide_(maxSide), library_(std::move(library)) {}

  static constexpr const char* kLibrary = "libSDL2_image-2.0.so.0";

  std::optional<services::DecodedPicture> Decode(std::string_view bytes,
                                                 std::string* error) const override;

 private:
  int maxSide_;
  std::string library_;
};

// What the header of a picture says, without decoding it: the format SDL2_image names ("PNG",
// "JPG", "GIF", "SVG") and the size; an empty format when it is none of these or unreadable.
struct PictureHeader {
  const char* format = nullptr;
  int width = 0;
  int height = 0;
};
PictureHeader ReadPictureHeader(std::string_view bytes);

}  // namespace heelwell::backend
