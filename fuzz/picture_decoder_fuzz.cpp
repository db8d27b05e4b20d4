// The real picture decoder on whatever a catalogue server sends as a picture: PNG, JPEG, SVG or
// anything else. It must decode or refuse, within its work limits, without a crash, a leak or
// undefined behaviour, and what it decodes must be a picture of the size it says.
//
// The seeds in corpus/picture_decoder are written by write_picture_seeds (built beside the fuzz
// targets): every PNG layout, JPEGs baseline and progressive, SVGs of many features.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "backend/images/sdl_picture_decoder.hpp"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const heelwell::backend::SdlPictureDecoder decoder;
  std::string error;
  const auto picture =
      decoder.Decode(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (picture) {
    Check(picture->width > 0 && picture->width <= heelwell::services::kMaxPictureSide);
    Check(picture->height > 0 && picture->height <= heelwell::services::kMaxPictureSide);
    Check(picture->rgba.size() ==
          static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 4);
  } else {
    Check(!error.empty());
  }
  return 0;
}
