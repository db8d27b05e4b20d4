// The page links SDL2_image into the game itself: the library is there from the start.
#include "backend/images/sdl_image_library.hpp"

namespace heelwell::backend {

const SdlImageLibrary* SdlImageLibrary::Open(const std::string& /*soname*/,
                                             std::string* /*error*/) {
  static const SdlImageLibrary linked{&IMG_Load, &IMG_LoadPNG_RW, &IMG_LoadJPG_RW,
                                      &IMG_LoadSizedSVG_RW};
  return &linked;
}

const SdlImageLibrary* SdlImageLibrary::Open(std::string* error) {
  return Open({}, error);
}

}  // namespace heelwell::backend
