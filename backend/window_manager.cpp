/*
 * Asks the X server's root window whether a window manager has announced itself; other video
 * drivers, builds without X11 and a failed window query all answer false.
 */
#include "backend/window_manager.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(HEELWELL_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace heelwell::backend {

bool WithoutWindowManager(SDL_Window* window) {
#if defined(HEELWELL_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // SDL checks the version set above, so it must be filled in before this call.
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  Display* display = info.info.x11.display;
  // A window manager that follows the desktop conventions names its own window on the root.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int rc = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data);
  // A missing property still returns Success, with count 0, so the return code alone is not
  // enough.
  const bool announced = rc == Success && data && count == 1;
  if (data) XFree(data);
  return !announced;
#else
  (void)window;
  return false;
#endif
}

}  // namespace heelwell::backend
