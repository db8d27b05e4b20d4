#pragma once
// SDL types named by the backend's own headers, without pulling SDL into everyone who includes
// them.
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;
