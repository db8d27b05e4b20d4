#pragma once
// The size in pixels a label takes as drawn: its wrapped lines' width and height, and its widest
// single word (wrapping can only break such a word inside itself).
namespace heelwell::backend {

struct TextExtent {
  int width = 0;
  int height = 0;
  int widestWord = 0;
};

}  // namespace heelwell::backend
