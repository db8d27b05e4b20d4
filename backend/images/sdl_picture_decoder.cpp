#include "backend/images/sdl_picture_decoder.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "backend/images/picture_checks.hpp"
#include "backend/images/sdl_image_library.hpp"
#include "backend/images/sdl_image_lock.hpp"
#include "engine/util/log.hpp"

namespace heelwell::backend {

using engine::Str;

namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The svg element must start within this many bytes (SDL2_image looks no further).
constexpr size_t kSvgHeadBytes = 4096;

// Plain char may be signed: without the cast 0xFF would widen to 0xFFFFFFFF. The caller checks
// that `at` is in range.
uint32_t Byte(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}
uint32_t BigEndian16(std::string_view bytes, size_t at) {
  return (Byte(bytes, at) << 8) | Byte(bytes, at + 1);
}
uint32_t BigEndian32(std::string_view bytes, size_t at) {
  return (BigEndian16(bytes, at) << 16) | BigEndian16(bytes, at + 2);
}
// Larger values would turn negative as int; held at the maximum they are still seen as too big.
int ClampSide(uint64_t side) {
  return side > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(side);
}

PictureHeader ReadPng(std::string_view bytes) {
  // The IHDR chunk must come first: 4 bytes of length, its type, then width and height.
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return {};
  // Signature, length and type take 8 + 4 + 4 bytes, so the width starts at 16 and the height at
  // 20; hence the minimum of 24.
  return {"PNG", ClampSide(BigEndian32(bytes, 16)), ClampSide(BigEndian32(bytes, 20))};
}

bool IsStartOfFrame(uint32_t marker) {
  // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Hops from segment to segment until a frame header gives the size. Running out of bytes on the
// way yields an empty header.
PictureHeader ReadJpeg(std::string_view bytes) {
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (Byte(bytes, at) != 0xFF) return {};
    uint32_t marker = Byte(bytes, at + 1);
    if (marker == 0xFF) {  // fill byte
      // Moves one byte only, as the second 0xFF may itself begin the marker.
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return {};  // image data before any frame header
    const uint32_t length = BigEndian16(bytes, at + 2);
    // The length includes its own two bytes, so a smaller value is broken.
    if (length < 2) return {};
    if (IsStartOfFrame(marker)) {
      if (at + 9 > bytes.size()) return {};
      // After marker, length and one precision byte come the height at offset 5 and the width at
      // 7, each two bytes. That is why 9 bytes must be present.
      return {"JPG", static_cast<int>(BigEndian16(bytes, at + 7)),
              static_cast<int>(BigEndian16(bytes, at + 5))};
    }
    // The marker's two bytes are not part of the length: a segment at 2 with length 16 is followed
    // by one at 20.
    at += 2 + length;
  }
  return {};
}

// A length of the svg element in pixels: a plain number or one in "px", nothing around it and
// short enough that the SVG parser reads the same number; -1 for anything else.
double PixelLength(std::string_view text) {
  static const std::regex re("([0-9]{1,16}(\\.[0-9]{0,8})?|\\.[0-9]{1,8})(px)?");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, re)) return -1;
  return std::stod(m[1]);
}

// Width and height of the svg element, each else from its viewBox, read as SDL2_image's parser
// reads the element, which must be the first. Lengths in other units are refused: the size must
// be known before the picture is drawn.
PictureHeader ReadSvg(std::string_view bytes) {
  // The parser reads a text up to its first NUL byte: a picture with one is no SVG it could read
  // as a whole.
  if (bytes.find('\0') != std::string_view::npos) return {};
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  start = bytes.find_first_not_of(" \t\r\n", start);
  if (start == std::string_view::npos || bytes[start] != '<') return {};
  // The svg element comes first: inside any other (defs, say) the parser would pass it over.
  const std::vector<SvgStartTag> tags = ReadSvgMarkup(bytes).startTags;
  if (tags.empty() || tags.front().name != "svg" || tags.front().at >= kSvgHeadBytes) return {};
  const SvgStartTag& svg = tags.front();
  // The parser stops reading the element's attributes at a viewBox of fewer than four numbers:
  // every viewBox must be one it reads whole.
  for (const auto& [name, value] : svg.attributes)
    if (name == "viewBox" && !SvgViewBoxSize(value)) return {};

  const std::optional<std::string_view> widthText = svg.Attribute("width");
  const std::optional<std::string_view> heightText = svg.Attribute("height");
  double width = widthText ? PixelLength(*widthText) : 0;
  double height = heightText ? PixelLength(*heightText) : 0;
  if (width < 0 || height < 0) return {};
  if (width == 0 || height == 0) {
    const std::optional<std::string_view> viewBox = svg.Attribute("viewBox");
    const auto size = viewBox ? SvgViewBoxSize(*viewBox) : std::nullopt;
    if (!size) return {};
    if (width == 0) width = size->first;
    if (height == 0) height = size->second;
  }
  if (!(width > 0) || !(height > 0) || width > 1e9 || height > 1e9) return {};
  return {"SVG", static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The decoded picture's pixels as rows of RGBA bytes.
std::optional<services::DecodedPicture> ToRgba(SDL_Surface* decoded, std::string* error) {
  auto fail = [&](std::string reason) -> std::optional<services::DecodedPicture> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) return fail(Str("could not convert the picture: ", SDL_GetError()));
  services::DecodedPicture picture;
  picture.width = rgba->w;
  picture.height = rgba->h;
  const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
  picture.rgba.resize(rowBytes * static_cast<size_t>(rgba->h));
  if (SDL_LockSurface(rgba.get()) != 0)
    return fail(Str("could not read the pixels: ", SDL_GetError()));
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(picture.rgba.data() + rowBytes * static_cast<size_t>(y),
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                rowBytes);
  }
  SDL_UnlockSurface(rgba.get());
  return picture;
}

}  // namespace

// Whatever is neither PNG nor JPEG is tried as SVG, the one format here without a fixed signature.
PictureHeader ReadPictureHeader(std::string_view bytes) {
  if (bytes.size() >= sizeof(kPngSignature) &&
      std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) == 0) {
    return ReadPng(bytes);
  }
  if (bytes.size() >= 3 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xD8 &&
      Byte(bytes, 2) == 0xFF) {
    return ReadJpeg(bytes);
  }
  return ReadSvg(bytes);
}

std::optional<services::DecodedPicture> SdlPictureDecoder::Decode(std::string_view bytes,
                                                                  std::string* error) const {
  auto fail = [&](std::string reason) -> std::optional<services::DecodedPicture> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("the picture is empty");
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("the picture is too large");
  const PictureHeader header = ReadPictureHeader(bytes);
  if (!header.format) return fail("not a PNG, JPEG or SVG picture with a readable size");
  if (header.width <= 0 || header.height <= 0) return fail("the picture declares no size");
  if (header.width > maxSide_ || header.height > maxSide_) {
    return fail(Str("the picture is ", header.width, "x", header.height,
                    " pixels, over the limit of ", maxSide_, "x", maxSide_));
  }

  // The work a picture may cost is checked before any of it is done.
  std::optional<std::string> png;
  if (std::strcmp(header.format, "PNG") == 0) {
    std::string reason;
    png = BoundedPng(bytes, &reason);
    if (!png) return fail(std::move(reason));
    bytes = *png;
  } else {
    std::string reason = std::strcmp(header.format, "JPG") == 0
                             ? JpegRefusal(bytes)
                             : SvgRefusal(bytes, header.width, header.height);
    if (!reason.empty()) return fail(std::move(reason));
  }

  std::string unavailable;
  const SdlImageLibrary* images = SdlImageLibrary::Open(library_, &unavailable);
  if (!images) return fail(Str("pictures cannot be decoded: ", unavailable));
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!source) return fail(Str("could not read the picture: ", SDL_GetError()));
  SurfacePtr decoded;
  {
    std::lock_guard lock(SdlImageMutex());
    // The loader of the checked format itself, so nothing else guesses the format again.
    if (std::strcmp(header.format, "PNG") == 0) {
      decoded.reset(images->loadPng(source));
    } else if (std::strcmp(header.format, "JPG") == 0) {
      decoded.reset(images->loadJpg(source));
    } else {
      decoded.reset(images->loadSizedSvg(source, header.width, header.height));
    }
  }
  SDL_RWclose(source);
  if (!decoded)
    return fail(Str("could not decode the ", header.format, " picture: ", SDL_GetError()));
  if (decoded->w <= 0 || decoded->h <= 0 || decoded->w > maxSide_ || decoded->h > maxSide_) {
    return fail(Str("the decoded picture is ", decoded->w, "x", decoded->h, " pixels"));
  }

  return ToRgba(decoded.get(), error);
}

}  // namespace heelwell::backend
