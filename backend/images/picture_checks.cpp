#include "backend/images/picture_checks.hpp"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/util/log.hpp"

namespace heelwell::backend {

using engine::Str;

namespace {

constexpr size_t kPngSignatureBytes = 8;

uint32_t BigEndian32(std::string_view bytes, size_t at) {
  auto b = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Channels of a PNG colour type at a bit depth it allows; 0 for a combination PNG does not have.
int Channels(int colorType, int depth) {
  struct Layout {
    int colorType;
    int channels;
    bool belowEight;  // 1, 2 and 4 bits allowed
    bool sixteen;     // 16 bits allowed
  };
  constexpr Layout kLayouts[] = {
      {0, 1, true, true},   // grey
      {2, 3, false, true},  // RGB
      {3, 1, true, false},  // palette
      {4, 2, false, true},  // grey and alpha
      {6, 4, false, true},  // RGBA
  };
  for (const Layout& l : kLayouts) {
    if (l.colorType != colorType) continue;
    const bool allowed = depth == 8 || (l.belowEight && (depth == 1 || depth == 2 || depth == 4)) ||
                         (l.sixteen && depth == 16);
    return allowed ? l.channels : 0;
  }
  return 0;
}

// The bytes the image data of a `width` x `height` PNG inflates to: one filter byte and the
// packed pixels of each row, of each of the seven passes when interlaced.
uint64_t InflatedSize(uint64_t width, uint64_t height, uint64_t bitsPerPixel, bool interlaced) {
  auto rows = [&](uint64_t w, uint64_t h) {
    return w == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8);
  };
  if (!interlaced) return rows(width, height);
  // Adam7: first column, first row, column step and row step of each pass.
  constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t total = 0;
  for (const auto& p : kPasses) {
    const uint64_t w = width > static_cast<uint64_t>(p[0]) ? (width - p[0] + p[2] - 1) / p[2] : 0;
    const uint64_t h = height > static_cast<uint64_t>(p[1]) ? (height - p[1] + p[3] - 1) / p[3] : 0;
    total += rows(w, h);
  }
  return total;
}

bool KeptChunk(std::string_view type) {
  return type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT" || type == "IEND";
}

bool IsNumberStart(std::string_view text, size_t at) {
  const char c = text[at];
  auto digitOrDot = [&](size_t i) {
    return i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.');
  };
  if (c == '+' || c == '-') return digitOrDot(at + 1);
  return digitOrDot(at);
}

// Moves past one number of path data (sign, digits, fraction, exponent) starting at `at`.
size_t SkipNumber(std::string_view text, size_t at) {
  auto digits = [&](size_t i) {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i;
  };
  if (text[at] == '+' || text[at] == '-') ++at;
  at = digits(at);
  if (at < text.size() && text[at] == '.') at = digits(at + 1);
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t e = at + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && text[e] >= '0' && text[e] <= '9') at = digits(e);
  }
  return at;
}

// Segments of path data: each number may end one (a cubic's six numbers count as six, which is
// about what the rasterizer makes of a curve), and each closing of a path draws one more.
size_t PathSegments(std::string_view data) {
  size_t segments = 0;
  for (size_t at = 0; at < data.size();) {
    if (IsNumberStart(data, at)) {
      ++segments;
      at = SkipNumber(data, at);
      continue;
    }
    if (data[at] == 'z' || data[at] == 'Z') ++segments;
    ++at;
  }
  return segments;
}

// White space as SDL2_image's parser knows it.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

SvgStartTag ReadTag(std::string_view tag, size_t at) {
  SvgStartTag out;
  out.at = at;
  size_t i = 0;
  while (i < tag.size() && IsSpace(tag[i])) ++i;
  size_t nameEnd = i;
  while (nameEnd < tag.size() && !IsSpace(tag[nameEnd])) ++nameEnd;
  out.name = tag.substr(i, nameEnd - i);
  i = nameEnd + 1;
  while (i < tag.size() && out.attributes.size() <= kSvgMaxAttributes) {
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    if (i >= tag.size()) break;
    if (tag[i] == '/') {
      out.closed = true;
      break;
    }
    const size_t nameStart = i;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=') ++i;
    const std::string_view name = tag.substr(nameStart, i - nameStart);
    ++i;  // the character that ended the name
    while (i < tag.size() && tag[i] != '"' && tag[i] != '\'') ++i;
    if (i >= tag.size()) break;
    const char quote = tag[i++];
    const size_t valueStart = i;
    while (i < tag.size() && tag[i] != quote) ++i;
    out.attributes.emplace_back(name, tag.substr(valueStart, i - valueStart));
    ++i;
  }
  return out;
}

}  // namespace

std::optional<std::string> BoundedPng(std::string_view bytes, std::string* error) {
  auto fail = [&](std::string reason) -> std::optional<std::string> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  std::string kept(bytes.substr(0, kPngSignatureBytes));
  uint64_t expected = 0;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return fail("could not start reading the image data");
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  bool dataEnded = false;
  bool sawHeader = false;
  bool sawEnd = false;
  unsigned char scratch[64 * 1024];

  for (size_t at = kPngSignatureBytes; !sawEnd;) {
    if (bytes.size() - at < 12) return fail("the PNG is cut short");
    const uint32_t length = BigEndian32(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (length > bytes.size() - at - 12) return fail("the PNG is cut short");
    const std::string_view data = bytes.substr(at + 8, length);
    if (!sawHeader) {
      if (type != "IHDR" || length != 13) return fail("the PNG does not start with its header");
      const int depth = static_cast<unsigned char>(data[8]);
      const int channels = Channels(static_cast<unsigned char>(data[9]), depth);
      const int interlace = static_cast<unsigned char>(data[12]);
      if (channels == 0 || data[10] != 0 || data[11] != 0 || interlace > 1)
        return fail("the PNG header describes no picture PNG has");
      expected = InflatedSize(BigEndian32(data, 0), BigEndian32(data, 4),
                              static_cast<uint64_t>(channels * depth), interlace == 1);
      sawHeader = true;
    } else if (type == "IDAT" && !dataEnded) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      z.avail_in = static_cast<uInt>(data.size());
      while (z.avail_in > 0 && !dataEnded) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (z.total_out > expected) {
          return fail(Str("its image data inflates past the ", BigEndian32(bytes, 16), "x",
                          BigEndian32(bytes, 20), " pixels it declares"));
        }
        if (rc == Z_STREAM_END) {
          dataEnded = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
          return fail("its image data is damaged");
        }
      }
    }
    sawEnd = type == "IEND";
    if (KeptChunk(type)) kept.append(bytes.substr(at, 12 + static_cast<size_t>(length)));
    at += 12 + static_cast<size_t>(length);
  }
  if (!dataEnded) return fail("its image data ends early");
  return kept;
}

std::string JpegRefusal(std::string_view bytes) {
  auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
  size_t scans = 0;
  for (size_t at = 2; at + 1 < bytes.size();) {
    if (byte(at) != 0xFF) {
      ++at;  // entropy-coded data of a scan
      continue;
    }
    const unsigned marker = byte(at + 1);
    // Stuffed bytes, restart markers and fill bytes lie inside the data of a scan.
    if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0xFF) {
      at += marker == 0xFF ? 1 : 2;
      continue;
    }
    if (marker == 0xD9) break;  // the end of the image
    if (marker == 0x01) {
      at += 2;
      continue;
    }
    if (at + 3 >= bytes.size()) break;
    const size_t length = static_cast<size_t>(byte(at + 2)) << 8 | byte(at + 3);
    if (marker == 0xDA && ++scans > kJpegMaxScans)
      return Str("the JPEG has more than ", kJpegMaxScans, " scans");
    at += 2 + length;
  }
  return {};
}

std::optional<std::pair<double, double>> SvgViewBoxSize(std::string_view viewBox) {
  // The parser copies at most 63 characters of a number; shorter ones are read alike.
  constexpr size_t kMostDigits = 32;
  double numbers[4] = {};
  size_t at = 0;
  for (int n = 0; n < 4; ++n) {
    if (n > 0) {
      while (at < viewBox.size() &&
             (IsSpace(viewBox[at]) || viewBox[at] == ',' || viewBox[at] == '%'))
        ++at;
    }
    if (at >= viewBox.size() || !IsNumberStart(viewBox, at)) return std::nullopt;
    const size_t end = SkipNumber(viewBox, at);
    if (end - at > kMostDigits) return std::nullopt;
    numbers[n] = std::strtod(std::string(viewBox.substr(at, end - at)).c_str(), nullptr);
    at = end;
  }
  if (!(numbers[2] > 0) || !(numbers[3] > 0)) return std::nullopt;
  return std::pair{numbers[2], numbers[3]};
}

std::optional<std::string_view> SvgStartTag::Attribute(std::string_view wanted) const {
  std::optional<std::string_view> found;
  for (const auto& [name, value] : attributes)
    if (name == wanted) found = value;
  return found;
}

SvgMarkup ReadSvgMarkup(std::string_view text) {
  SvgMarkup markup;
  bool inStyle = false;
  for (size_t open = text.find('<'); open != std::string_view::npos;) {
    const size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) break;  // a tag never closed is never read
    const std::string_view tag = text.substr(open + 1, close - open - 1);
    size_t first = 0;
    while (first < tag.size() && IsSpace(tag[first])) ++first;
    if (first < tag.size() && tag[first] == '/') {
      const std::string_view name = ReadTag(tag.substr(first + 1), open).name;
      if (name == "style") inStyle = false;
    } else if (first < tag.size() && tag[first] != '!' && tag[first] != '?') {
      markup.startTags.push_back(ReadTag(tag, open));
      const SvgStartTag& start = markup.startTags.back();
      if (start.name == "style") inStyle = !start.closed;
    }
    open = text.find('<', close + 1);
    if (inStyle && open != std::string_view::npos)
      markup.styleSheets.push_back(text.substr(close + 1, open - close - 1));
  }
  return markup;
}

namespace {

// The rasterizer reads past the stops of a gradient that has one. The parser gives each stop to
// the gradient started last, wherever the stop stands, and a shape takes the stops its gradient
// has when the shape is read: at no element but a stop may that gradient have one.
bool HasGradientOfOneStop(const std::vector<SvgStartTag>& tags) {
  std::optional<size_t> stops;  // of the gradient started last
  for (const SvgStartTag& tag : tags) {
    if (tag.name == "stop") {
      if (stops) ++*stops;
      continue;
    }
    if (stops == size_t{1}) return true;
    if (tag.name == "linearGradient" || tag.name == "radialGradient") stops = 0;
  }
  return stops == size_t{1};
}

// The parser trips over a rule it finds open at the end of a style sheet; every brace must pair
// with the next, and nothing but white space may follow the last rule (a selector with no rule
// after it is open too).
bool BracesPairUp(std::string_view sheet) {
  bool open = false;
  bool pending = false;  // text since the last closing brace
  for (char c : sheet) {
    if (c != '{' && c != '}') {
      if (!open && !IsSpace(c)) pending = true;
      continue;
    }
    if (open == (c == '{')) return false;
    open = c == '{';
    if (!open) pending = false;
  }
  return !open && !pending;
}

}  // namespace

std::string SvgRefusal(std::string_view text, int width, int height) {
  if (text.size() > kSvgMaxBytes)
    return Str("the SVG is ", text.size(), " bytes, over the limit of ", kSvgMaxBytes);
  // The rasterizer cuts a dashed stroke into every one of its dashes, however long the path is
  // drawn outside the picture: a dash pattern is work without a bound.
  if (text.find("dasharray") != std::string_view::npos) return "the SVG has dashed strokes";
  const SvgMarkup markup = ReadSvgMarkup(text);
  const std::vector<SvgStartTag>& tags = markup.startTags;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const size_t maxElements =
      pixels <= kSvgFullElementsPixels
          ? kSvgMaxElements
          : static_cast<size_t>(kSvgMaxElements * kSvgFullElementsPixels / pixels);
  if (tags.size() > maxElements) {
    return Str("the SVG has more than ", maxElements, " elements, the limit for ", width, "x",
               height, " pixels");
  }
  // A second svg element would set the picture's size again, to anything; the parser reads only
  // so many attributes of a tag, and which it drops is not for this check to guess.
  size_t svgElements = 0;
  size_t segments = 0;
  for (const SvgStartTag& tag : tags) {
    if (tag.name == "svg" && ++svgElements > 1) return "the SVG has more than one svg element";
    if (tag.attributes.size() > kSvgMaxAttributes)
      return Str("an element of the SVG has more than ", kSvgMaxAttributes, " attributes");
    // Path data lies in the "d" and "points" attributes; other elements draw one shape each.
    for (const auto& [name, value] : tag.attributes) {
      if (name == "d" || name == "points") segments += PathSegments(value);
    }
    if (segments > kSvgMaxPathSegments)
      return Str("the SVG has more than ", kSvgMaxPathSegments, " path segments");
  }
  if (HasGradientOfOneStop(tags)) return "the SVG has a gradient of one stop";
  for (std::string_view sheet : markup.styleSheets) {
    if (!BracesPairUp(sheet)) return "the SVG has a style sheet whose braces do not pair up";
  }
  return {};
}

}  // namespace heelwell::backend
