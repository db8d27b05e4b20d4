#pragma once
// A picture as the bytes of a PNG file (8-bit RGBA, no row filter, deflate at its fastest level).
// The rows are compressed in parts, several at once, each part a run of whole deflate blocks, and
// joined into the one stream a PNG holds: a screenshot is written in a fraction of the time one
// stream would take, and reads back as the same pixels in any reader.
#include <string>

#include "backend/images/image.hpp"

namespace heelwell::backend {

// The file's bytes; empty when the picture is empty or inconsistent (its bytes are not width *
// height * 4) or the compressor fails.
std::string EncodePng(const Image& image);

}  // namespace heelwell::backend
