#pragma once
// The size in pixels a label takes as drawn: its wrapped lines' width and height, and its widest
// single word (wrapping can only break such a word inside itself).
#include <functional>

namespace heelwell::backend {

struct TextExtent {
  int width = 0;
  int height = 0;
  int widestWord = 0;
};

// Whether a label of this extent fits a box `width` x `height` pixels: no word wider than the box,
// its lines no taller than the box (a pixel of slack for rounding).
inline bool FitsBox(const TextExtent& e, int width, float height) {
  return e.widestWord <= width && e.height <= height + 1;
}

// Larger text: the largest pixel size from `largest` down to `smallest` at which the label,
// wrapped at `width`, fits its box; `smallest` when none larger does (the authored size, which the
// content is made to fit). `measure` gives the extent at a pixel size.
inline int FittedPixelSize(const std::function<TextExtent(int pixelSize)>& measure, int largest,
                           int smallest, int width, float height) {
  for (int px = largest; px > smallest; --px)
    if (FitsBox(measure(px), width, height)) return px;
  return smallest;
}

}  // namespace heelwell::backend
