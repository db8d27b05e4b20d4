#pragma once
// SDL types named by the backend's own headers, without pulling SDL into everyone who includes
// them.
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
// NOLINTNEXTLINE(bugprone-reserved-identifier): SDL_ttf names its font type so; this must match.
struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;  // NOLINT(bugprone-reserved-identifier): as above
