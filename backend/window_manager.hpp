#pragma once
// Whether a window manager looks after the game's window. On an X display without one (a bare X
// server, a kiosk), nobody answers the request to go fullscreen: the window keeps its size while
// SDL already reports the display's, and the picture is drawn cropped or not at all.
struct SDL_Window;

namespace heelwell::backend {

// True only on an X display that has no window manager of the common kind (none has announced
// itself on the root window). Elsewhere, and whenever it cannot tell, false.
bool WithoutWindowManager(SDL_Window* window);

}  // namespace heelwell::backend
