// The SDL_ttf 2.0 calls the game makes, for the browser build. SDL2_ttf kept the same functions;
// only those that return a surface differ, and this layer hands their result over as a 1.2 surface.
#ifndef HELIXIR_WEB_SDL12_TTF_H
#define HELIXIR_WEB_SDL12_TTF_H

#include "SDL.h"

// The layer's own sources include SDL2_ttf's header first: the font type and the C functions below
// are then SDL2_ttf's own (its struct's tag differs between releases), and only the calls of the
// namespace are ours. The game sees these declarations, of the same functions.
#ifdef HELIXIR_WEB_SDL12_INTERNAL
#ifndef SDL_TTF_MAJOR_VERSION
#error "the layer includes <SDL2/SDL_ttf.h> before this header"
#endif
#else
#include <SDL2/begin_code.h>

extern "C" {
typedef struct _TTF_Font TTF_Font;

#define TTF_STYLE_NORMAL 0x00
#define TTF_STYLE_BOLD 0x01
#define TTF_STYLE_ITALIC 0x02
#define TTF_STYLE_UNDERLINE 0x04
#define TTF_HINTING_NORMAL 0
#define TTF_HINTING_LIGHT 1
#define TTF_HINTING_MONO 2
#define TTF_HINTING_NONE 3

extern DECLSPEC int SDLCALL TTF_Init(void);
extern DECLSPEC int SDLCALL TTF_WasInit(void);
extern DECLSPEC void SDLCALL TTF_Quit(void);
extern DECLSPEC TTF_Font* SDLCALL TTF_OpenFont(const char* file, int ptsize);
extern DECLSPEC TTF_Font* SDLCALL TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize);
extern DECLSPEC void SDLCALL TTF_CloseFont(TTF_Font* font);
extern DECLSPEC int SDLCALL TTF_GetFontStyle(const TTF_Font* font);
extern DECLSPEC void SDLCALL TTF_SetFontStyle(TTF_Font* font, int style);
extern DECLSPEC int SDLCALL TTF_GetFontOutline(const TTF_Font* font);
extern DECLSPEC void SDLCALL TTF_SetFontOutline(TTF_Font* font, int outline);
extern DECLSPEC int SDLCALL TTF_GetFontHinting(const TTF_Font* font);
extern DECLSPEC void SDLCALL TTF_SetFontHinting(TTF_Font* font, int hinting);
extern DECLSPEC int SDLCALL TTF_GetFontKerning(const TTF_Font* font);
extern DECLSPEC void SDLCALL TTF_SetFontKerning(TTF_Font* font, int allowed);
extern DECLSPEC int SDLCALL TTF_FontHeight(const TTF_Font* font);
extern DECLSPEC int SDLCALL TTF_FontAscent(const TTF_Font* font);
extern DECLSPEC int SDLCALL TTF_FontDescent(const TTF_Font* font);
extern DECLSPEC int SDLCALL TTF_FontLineSkip(const TTF_Font* font);
extern DECLSPEC int SDLCALL TTF_SizeText(TTF_Font* font, const char* text, int* w, int* h);
}

#include <SDL2/close_code.h>
#endif

namespace sdl12
{
SDL_Surface* TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg);
inline const char* TTF_GetError()
{
    return SDL_GetError();
}
} // namespace sdl12

#endif
