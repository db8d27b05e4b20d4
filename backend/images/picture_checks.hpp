#pragma once
// What is checked of a downloaded picture before SDL2_image sees it. The size checks limit the
// pixels; these limit the work: a PNG may not inflate past the image its header declares, a JPEG
// may not go over the picture more than kJpegMaxScans times, an SVG must stay within a budget of
// bytes, elements and path segments. An SVG is read as SDL2_image's own parser reads it, so that
// what is checked is what would be drawn.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace heelwell::backend {

// The SVG budget. Every element may cost a fill of the whole picture, so the number of elements
// allowed shrinks with the declared size: kSvgMaxElements up to kSvgFullElementsPixels, then in
// proportion (64 at the largest picture of 1024x1024).
inline constexpr size_t kSvgMaxBytes = 256 * 1024;
inline constexpr size_t kSvgMaxElements = 1024;
inline constexpr size_t kSvgFullElementsPixels = 256 * 256;
inline constexpr size_t kSvgMaxPathSegments = 8192;
inline constexpr size_t kSvgMaxAttributes = 100;  // of one element
// Each scan of a progressive JPEG goes over the whole picture, however few bytes it has; an
// encoder makes about ten.
inline constexpr size_t kJpegMaxScans = 64;

// The PNG in `bytes` (whose header has been read) made ready for decoding: only the chunks the
// picture is made of (IHDR, PLTE, tRNS, IDAT, IEND), and only once its image data is known to
// inflate to no more than the declared image needs. nullopt with the reason in `error` otherwise.
std::optional<std::string> BoundedPng(std::string_view bytes, std::string* error);

// Empty when the JPEG in `bytes` has at most kJpegMaxScans scans, else why not.
std::string JpegRefusal(std::string_view bytes);

// A start tag of an SVG as SDL2_image's parser reads it: a tag runs from '<' to the next '>'
// (quotes do not hide one); declarations, instructions and end tags are none; the name runs to
// the first white space; an attribute is a name up to white space or '=' and the text inside the
// next pair of quotes after it, whatever lies between.
struct SvgStartTag {
  size_t at = 0;  // where its '<' is
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  bool closed = false;  // "/>": its end comes with it
  // The value of the attribute called `name`, if any: the last one, as the parser takes each in
  // turn.
  std::optional<std::string_view> Attribute(std::string_view name) const;
};
// The start tags of an SVG text in order, and the style sheets the parser reads: the text
// between one tag and the next while inside a style element.
struct SvgMarkup {
  std::vector<SvgStartTag> startTags;
  std::vector<std::string_view> styleSheets;
};
SvgMarkup ReadSvgMarkup(std::string_view text);

// The width and height a viewBox gives, read as the parser reads it (four numbers, each where the
// last one ended, apart from white space, ',' and '%' between them); nullopt unless both are
// positive numbers written plainly enough that the parser reads the same.
std::optional<std::pair<double, double>> SvgViewBoxSize(std::string_view viewBox);

// Empty when the SVG text of a `width` x `height` picture is within the budget above, has no
// dashed strokes (whose work has no bound) and is clear of what SDL2_image's SVG code is known to
// mishandle (a second svg element, a gradient of one stop, a style sheet rule left open); else
// why not.
std::string SvgRefusal(std::string_view text, int width, int height);

}  // namespace heelwell::backend
