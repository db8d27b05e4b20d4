#pragma once
// Turns the bytes of a downloaded picture into RGBA pixels; the image loader's decoding step.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace heelwell::services {

// The largest picture accepted, in pixels per side; a larger one is refused before it is decoded.
inline constexpr int kMaxPictureSide = 1024;

struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows from the top
};

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  // The picture in `bytes`, or nullopt with the reason in `error`. Never throws; safe to call
  // from the main thread while the game runs.
  virtual std::optional<DecodedPicture> Decode(std::string_view bytes,
                                               std::string* error) const = 0;
};

}  // namespace heelwell::services
