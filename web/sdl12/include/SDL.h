// The SDL 1.2 interface the game uses, for the browser build, over SDL2.
//
// Only what the game calls is here. The 1.2 types and functions live in the namespace sdl12, made
// visible to the game by a using-directive, so that they never meet SDL2's own functions of the
// same names at link time (SDL2 is linked into the same program). What SDL2 kept unchanged from
// 1.2 (the fixed-size integers, SDL_RWops, the clock, SDL_GetError, the audio format constants) is
// SDL2's own.
//
// Surfaces are SDL2 surfaces underneath, as sdl12-compat makes them on the desktop, so a blit or a
// fill runs the same SDL2 code on both and writes the same pixels.
#ifndef HELIXIR_WEB_SDL12_H
#define HELIXIR_WEB_SDL12_H

#ifndef __cplusplus
#error "This SDL 1.2 layer is for C++"
#endif

#include <SDL2/SDL_audio.h>
#include <SDL2/SDL_endian.h>
#include <SDL2/SDL_error.h>
#include <SDL2/SDL_rwops.h>
#include <SDL2/SDL_stdinc.h>
#include <SDL2/SDL_timer.h>
#include <SDL2/SDL_version.h>

namespace sdl12
{

// SDL_Init
constexpr Uint32 SDL_INIT_TIMER = 0x00000001;
constexpr Uint32 SDL_INIT_AUDIO = 0x00000010;
constexpr Uint32 SDL_INIT_VIDEO = 0x00000020;
constexpr Uint32 SDL_INIT_CDROM = 0x00000100;
constexpr Uint32 SDL_INIT_JOYSTICK = 0x00000200;
constexpr Uint32 SDL_INIT_NOPARACHUTE = 0x00100000;
constexpr Uint32 SDL_INIT_EVENTTHREAD = 0x01000000;
constexpr Uint32 SDL_INIT_EVERYTHING = 0x0000FFFF;

int SDL_Init(Uint32 flags);
int SDL_InitSubSystem(Uint32 flags);
void SDL_QuitSubSystem(Uint32 flags);
Uint32 SDL_WasInit(Uint32 flags);
void SDL_Quit();

// 1.2 takes an int where SDL2 takes an SDL_bool.
inline SDL_RWops* SDL_RWFromFP(FILE* file, int autoclose)
{
    // The leading :: reaches SDL2's global function; unqualified, lookup inside sdl12 would find
    // this wrapper itself and call it again. Any nonzero autoclose becomes SDL_TRUE, so 2 behaves
    // as 1.
    return ::SDL_RWFromFP(file, autoclose ? SDL_TRUE : SDL_FALSE);
}

// Surfaces
constexpr Uint32 SDL_SWSURFACE = 0x00000000;
// Surface and video-mode flags share one Uint32 and are combined with OR; every bit is distinct.
// SDL_SWSURFACE is zero, so it means the absence of SDL_HWSURFACE and cannot be tested with &.
constexpr Uint32 SDL_HWSURFACE = 0x00000001;
constexpr Uint32 SDL_ASYNCBLIT = 0x00000004;
constexpr Uint32 SDL_ANYFORMAT = 0x10000000;
constexpr Uint32 SDL_HWPALETTE = 0x20000000;
constexpr Uint32 SDL_DOUBLEBUF = 0x40000000;
constexpr Uint32 SDL_FULLSCREEN = 0x80000000;
constexpr Uint32 SDL_OPENGL = 0x00000002;
constexpr Uint32 SDL_RESIZABLE = 0x00000010;
constexpr Uint32 SDL_NOFRAME = 0x00000020;
constexpr Uint32 SDL_HWACCEL = 0x00000100;
constexpr Uint32 SDL_SRCCOLORKEY = 0x00001000;
constexpr Uint32 SDL_RLEACCELOK = 0x00002000;
constexpr Uint32 SDL_RLEACCEL = 0x00004000;
constexpr Uint32 SDL_SRCALPHA = 0x00010000;
constexpr Uint32 SDL_PREALLOC = 0x01000000;

// The fourth byte is padding, not alpha: TTF_RenderText_Solid ignores it and always passes 255 to
// SDL2.
struct SDL_Color {
    Uint8 r;
    Uint8 g;
    Uint8 b;
    Uint8 unused;
};

// colors points to ncolors entries, indexed by an 8-bit pixel's value.
struct SDL_Palette {
    int ncolors;
    SDL_Color* colors;
};

// Each channel packs into a pixel value as (c >> loss) << shift, within its mask. For a 32-bit
// format with Rmask 0x00FF0000, Rshift is 16 and Rloss is 0, so red 0x80 becomes 0x00800000.
struct SDL_PixelFormat {
    SDL_Palette* palette;
    Uint8 BitsPerPixel;
    Uint8 BytesPerPixel;
    Uint8 Rloss, Gloss, Bloss, Aloss;
    Uint8 Rshift, Gshift, Bshift, Ashift;
    Uint32 Rmask, Gmask, Bmask, Amask;
    Uint32 colorkey; // the colour key, in the surface's own pixel format
    Uint8 alpha;     // the surface's alpha
};

// Position is signed 16-bit and size unsigned 16-bit, narrower than SDL2's ints, so a coordinate
// beyond 32767 does not fit.
struct SDL_Rect {
    Sint16 x, y;
    Uint16 w, h;
};

struct SDL_Surface {
    Uint32 flags;
    SDL_PixelFormat* format;
    int w, h;
    // Bytes from the start of one row to the next. Because it is a Uint16, a row wider than 65535
    // bytes does not fit; at 4 bytes per pixel that caps the width at 16383.
    Uint16 pitch;
    void* pixels;
    // A nonzero value here makes SDL_MUSTLOCK report that the surface needs locking.
    int offset;
    void* hwdata;
    SDL_Rect clip_rect;
    Uint32 unused1;
    Uint32 locked;
    void* sdl2; // the SDL2 surface holding the pixels (this layer's own; 1.2 keeps its blit map here)
    unsigned int format_version;
    int refcount;
};

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
SDL_Surface* SDL_GetVideoSurface();
int SDL_Flip(SDL_Surface* screen);
void SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
char* SDL_VideoDriverName(char* name, int length);
void SDL_WM_SetCaption(const char* title, const char* icon);
int SDL_WM_ToggleFullScreen(SDL_Surface* surface);
int SDL_ShowCursor(int toggle);

// What 1.2 tells of the display: the size of the video mode, or of the page's canvas before one.
struct SDL_VideoInfo {
    // The bit widths add up to 32 (1+1+6+1, seven single bits, then 16), so the flags fill exactly
    // one Uint32 ahead of video_mem.
    Uint32 hw_available : 1;
    Uint32 wm_available : 1;
    Uint32 UnusedBits1 : 6;
    Uint32 UnusedBits2 : 1;
    Uint32 blit_hw : 1;
    Uint32 blit_hw_CC : 1;
    Uint32 blit_hw_A : 1;
    Uint32 blit_sw : 1;
    Uint32 blit_sw_CC : 1;
    Uint32 blit_sw_A : 1;
    Uint32 blit_fill : 1;
    Uint32 UnusedBits3 : 16;
    Uint32 video_mem;
    SDL_PixelFormat* vfmt;
    // The current display size in pixels, as the comment above describes.
    int current_w;
    int current_h;
};
const SDL_VideoInfo* SDL_GetVideoInfo();
// The layer is SDL 1.2.15 to the game: it is not sdl12-compat, and scales no window of its own.
const SDL_version* SDL_Linked_Version();

SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 Rmask, Uint32 Gmask,
                                  Uint32 Bmask, Uint32 Amask);
// pitch is an int here, while the surface's own pitch field is a Uint16.
SDL_Surface* SDL_CreateRGBSurfaceFrom(void* pixels, int width, int height, int depth, int pitch, Uint32 Rmask,
                                      Uint32 Gmask, Uint32 Bmask, Uint32 Amask);
void SDL_FreeSurface(SDL_Surface* surface);
int SDL_LockSurface(SDL_Surface* surface);
void SDL_UnlockSurface(SDL_Surface* surface);
int SDL_SetColorKey(SDL_Surface* surface, Uint32 flag, Uint32 key);
int SDL_SetAlpha(SDL_Surface* surface, Uint32 flag, Uint8 alpha);
SDL_bool SDL_SetClipRect(SDL_Surface* surface, const SDL_Rect* rect);
void SDL_GetClipRect(SDL_Surface* surface, SDL_Rect* rect);
SDL_Surface* SDL_ConvertSurface(SDL_Surface* src, SDL_PixelFormat* fmt, Uint32 flags);
SDL_Surface* SDL_DisplayFormat(SDL_Surface* surface);
SDL_Surface* SDL_DisplayFormatAlpha(SDL_Surface* surface);
int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);
// The 1.2 name for a blit; it forwards to SDL_UpperBlit unchanged.
inline int SDL_BlitSurface(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    return SDL_UpperBlit(src, srcrect, dst, dstrect);
}
int SDL_FillRect(SDL_Surface* dst, SDL_Rect* dstrect, Uint32 color);
Uint32 SDL_MapRGB(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b);
Uint32 SDL_MapRGBA(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
void SDL_GetRGB(Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b);
void SDL_GetRGBA(Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b, Uint8* a);
inline bool SDL_MUSTLOCK(const SDL_Surface* surface)
{
    // Locking is needed only when offset is nonzero or one of the three flags is set. A surface
    // with flags 0 and offset 0 returns false, so its pixels can be written without
    // SDL_LockSurface.
    return surface->offset || (surface->flags & (SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL)) != 0;
}

// Keys
enum SDLKey {
    // Values below 128 are the characters' ASCII codes, so keyOf passes SDL2's keycodes 1 to 127
    // straight through. Unnumbered entries count on from the one before: SDLK_1 is 49, SDLK_z is
    // 122, SDLK_KP9 is 265 and SDLK_F15 is 296.
    SDLK_UNKNOWN = 0,
    SDLK_FIRST = 0,
    SDLK_BACKSPACE = 8,
    SDLK_TAB = 9,
    SDLK_CLEAR = 12,
    SDLK_RETURN = 13,
    SDLK_PAUSE = 19,
    SDLK_ESCAPE = 27,
    SDLK_SPACE = 32,
    SDLK_EXCLAIM = 33,
    SDLK_QUOTEDBL = 34,
    SDLK_HASH = 35,
    SDLK_DOLLAR = 36,
    SDLK_AMPERSAND = 38,
    SDLK_QUOTE = 39,
    SDLK_LEFTPAREN = 40,
    SDLK_RIGHTPAREN = 41,
    SDLK_ASTERISK = 42,
    SDLK_PLUS = 43,
    SDLK_COMMA = 44,
    SDLK_MINUS = 45,
    SDLK_PERIOD = 46,
    SDLK_SLASH = 47,
    SDLK_0 = 48,
    SDLK_1,
    SDLK_2,
    SDLK_3,
    SDLK_4,
    SDLK_5,
    SDLK_6,
    SDLK_7,
    SDLK_8,
    SDLK_9,
    SDLK_COLON = 58,
    SDLK_SEMICOLON = 59,
    SDLK_LESS = 60,
    SDLK_EQUALS = 61,
    SDLK_GREATER = 62,
    SDLK_QUESTION = 63,
    SDLK_AT = 64,
    SDLK_LEFTBRACKET = 91,
    SDLK_BACKSLASH = 92,
    SDLK_RIGHTBRACKET = 93,
    SDLK_CARET = 94,
    SDLK_UNDERSCORE = 95,
    SDLK_BACKQUOTE = 96,
    SDLK_a = 97,
    SDLK_b,
    SDLK_c,
    SDLK_d,
    SDLK_e,
    SDLK_f,
    SDLK_g,
    SDLK_h,
    SDLK_i,
    SDLK_j,
    SDLK_k,
    SDLK_l,
    SDLK_m,
    SDLK_n,
    SDLK_o,
    SDLK_p,
    SDLK_q,
    SDLK_r,
    SDLK_s,
    SDLK_t,
    SDLK_u,
    SDLK_v,
    SDLK_w,
    SDLK_x,
    SDLK_y,
    SDLK_z,
    SDLK_DELETE = 127,
    SDLK_WORLD_0 = 160, // 160 to 255: the international keys, "world 0" to "world 95"
    SDLK_WORLD_95 = 255,
    SDLK_KP0 = 256,
    SDLK_KP1,
    SDLK_KP2,
    SDLK_KP3,
    SDLK_KP4,
    SDLK_KP5,
    SDLK_KP6,
    SDLK_KP7,
    SDLK_KP8,
    SDLK_KP9,
    SDLK_KP_PERIOD = 266,
    SDLK_KP_DIVIDE = 267,
    SDLK_KP_MULTIPLY = 268,
    SDLK_KP_MINUS = 269,
    SDLK_KP_PLUS = 270,
    SDLK_KP_ENTER = 271,
    SDLK_KP_EQUALS = 272,
    SDLK_UP = 273,
    SDLK_DOWN = 274,
    SDLK_RIGHT = 275,
    SDLK_LEFT = 276,
    SDLK_INSERT = 277,
    SDLK_HOME = 278,
    SDLK_END = 279,
    SDLK_PAGEUP = 280,
    SDLK_PAGEDOWN = 281,
    SDLK_F1 = 282,
    SDLK_F2,
    SDLK_F3,
    SDLK_F4,
    SDLK_F5,
    SDLK_F6,
    SDLK_F7,
    SDLK_F8,
    SDLK_F9,
    SDLK_F10,
    SDLK_F11,
    SDLK_F12,
    SDLK_F13,
    SDLK_F14,
    SDLK_F15,
    SDLK_NUMLOCK = 300,
    SDLK_CAPSLOCK = 301,
    SDLK_SCROLLOCK = 302,
    SDLK_RSHIFT = 303,
    SDLK_LSHIFT = 304,
    SDLK_RCTRL = 305,
    SDLK_LCTRL = 306,
    SDLK_RALT = 307,
    SDLK_LALT = 308,
    SDLK_RMETA = 309,
    SDLK_LMETA = 310,
    SDLK_LSUPER = 311,
    SDLK_RSUPER = 312,
    SDLK_MODE = 313,
    SDLK_COMPOSE = 314,
    SDLK_HELP = 315,
    SDLK_PRINT = 316,
    SDLK_SYSREQ = 317,
    SDLK_BREAK = 318,
    SDLK_MENU = 319,
    SDLK_POWER = 320,
    SDLK_EURO = 321,
    SDLK_UNDO = 322,
    // One past the last key, 323, so an array indexed by SDLKey can be sized with it.
    SDLK_LAST
};

enum SDLMod {
    // The modifiers are single bits that combine with OR. Events.cpp masks SDL2's modifier state
    // with 0x7FFF, which clears only KMOD_RESERVED.
    KMOD_NONE = 0x0000,
    KMOD_LSHIFT = 0x0001,
    KMOD_RSHIFT = 0x0002,
    KMOD_LCTRL = 0x0040,
    KMOD_RCTRL = 0x0080,
    KMOD_LALT = 0x0100,
    KMOD_RALT = 0x0200,
    KMOD_LMETA = 0x0400,
    KMOD_RMETA = 0x0800,
    KMOD_NUM = 0x1000,
    KMOD_CAPS = 0x2000,
    KMOD_MODE = 0x4000,
    KMOD_RESERVED = 0x8000
};
// Each pair covers the left and right key, so mod & KMOD_SHIFT is nonzero when either Shift is
// held. These are ints, not SDLMod, so storing a combination in an SDLMod needs a cast.
constexpr int KMOD_CTRL = KMOD_LCTRL | KMOD_RCTRL;
constexpr int KMOD_SHIFT = KMOD_LSHIFT | KMOD_RSHIFT;
constexpr int KMOD_ALT = KMOD_LALT | KMOD_RALT;
constexpr int KMOD_META = KMOD_LMETA | KMOD_RMETA;

struct SDL_keysym {
    // Only the low 8 bits of SDL2's scancode are kept, so two distinct SDL2 scancodes can arrive
    // with the same value here.
    Uint8 scancode;
    SDLKey sym;
    SDLMod mod;
    // Always 0 in the events this layer makes, because no typed text is translated.
    Uint16 unicode;
};

// For a lone character or a world key, the name lives in a static buffer that the next call
// overwrites; copy it if it must be kept.
char* SDL_GetKeyName(SDLKey key);
SDLMod SDL_GetModState();
// Only delay 0 and interval 0 succeed; any request to turn repeat on returns -1.
int SDL_EnableKeyRepeat(int delay, int interval);
int SDL_EnableUNICODE(int enable);

// Events
enum SDL_EventType : Uint8 {
    // The unnumbered entries count on from 0: SDL_QUIT is 12 and SDL_SYSWMEVENT is 13.
    // SDL_NUMEVENTS is 32, so every type has a bit in a 32-bit mask.
    SDL_NOEVENT = 0,
    SDL_ACTIVEEVENT,
    SDL_KEYDOWN,
    SDL_KEYUP,
    SDL_MOUSEMOTION,
    SDL_MOUSEBUTTONDOWN,
    SDL_MOUSEBUTTONUP,
    SDL_JOYAXISMOTION,
    SDL_JOYBALLMOTION,
    SDL_JOYHATMOTION,
    SDL_JOYBUTTONDOWN,
    SDL_JOYBUTTONUP,
    SDL_QUIT,
    SDL_SYSWMEVENT,
    SDL_VIDEORESIZE = 16,
    SDL_VIDEOEXPOSE = 17,
    SDL_USEREVENT = 24,
    SDL_NUMEVENTS = 32
};

// A key's or a button's state in its event.
constexpr Uint8 SDL_RELEASED = 0;
constexpr Uint8 SDL_PRESSED = 1;

constexpr Uint32 SDL_EVENTMASK(int type)
{
    // type must be below 32, or the shift overflows the Uint32. For example, SDL_KEYDOWN (2) gives
    // 0x4, and SDL_USEREVENT (24) gives 0x01000000.
    return 1u << type;
}
constexpr Uint32 SDL_ACTIVEEVENTMASK = SDL_EVENTMASK(SDL_ACTIVEEVENT);
constexpr Uint32 SDL_KEYDOWNMASK = SDL_EVENTMASK(SDL_KEYDOWN);
constexpr Uint32 SDL_KEYUPMASK = SDL_EVENTMASK(SDL_KEYUP);
constexpr Uint32 SDL_KEYEVENTMASK = SDL_KEYDOWNMASK | SDL_KEYUPMASK;
// Types 7 to 11 give bits 0x80 through 0x800, so this mask is 0xF80. SDL_QUITMASK is 0x1000.
constexpr Uint32 SDL_JOYEVENTMASK = SDL_EVENTMASK(SDL_JOYAXISMOTION) | SDL_EVENTMASK(SDL_JOYBALLMOTION) |
                                    SDL_EVENTMASK(SDL_JOYHATMOTION) | SDL_EVENTMASK(SDL_JOYBUTTONDOWN) |
                                    SDL_EVENTMASK(SDL_JOYBUTTONUP);
constexpr Uint32 SDL_QUITMASK = SDL_EVENTMASK(SDL_QUIT);
constexpr Uint32 SDL_ALLEVENTS = 0xFFFFFFFF;

// The bits of SDL_GetAppState and of an active event's state. Events.cpp starts with all three set
// and clears or sets them as the window changes.
constexpr Uint8 SDL_APPMOUSEFOCUS = 0x01;
constexpr Uint8 SDL_APPINPUTFOCUS = 0x02;
constexpr Uint8 SDL_APPACTIVE = 0x04;

struct SDL_ActiveEvent {
    Uint8 type;
    // gain is 1 when the bits in state were just set and 0 when they were cleared.
    Uint8 gain;
    Uint8 state;
};
struct SDL_KeyboardEvent {
    Uint8 type;
    Uint8 which;
    Uint8 state;
    SDL_keysym keysym;
};
struct SDL_MouseMotionEvent {
    Uint8 type, which, state;
    Uint16 x, y;
    Sint16 xrel, yrel;
};
struct SDL_MouseButtonEvent {
    Uint8 type, which, button, state;
    Uint16 x, y;
};
struct SDL_JoyAxisEvent {
    Uint8 type, which, axis;
    Sint16 value;
};
struct SDL_JoyHatEvent {
    Uint8 type, which, hat, value;
};
struct SDL_JoyButtonEvent {
    Uint8 type, which, button, state;
};
struct SDL_ResizeEvent {
    Uint8 type;
    int w, h;
};
struct SDL_QuitEvent {
    Uint8 type;
};
struct SDL_UserEvent {
    Uint8 type;
    int code;
    void* data1;
    void* data2;
};
// Every member begins with its Uint8 type, so reading type is valid whichever member was written.
// matches() relies on this to filter the queue by type.
union SDL_Event {
    Uint8 type;
    SDL_ActiveEvent active;
    SDL_KeyboardEvent key;
    SDL_MouseMotionEvent motion;
    SDL_MouseButtonEvent button;
    SDL_JoyAxisEvent jaxis;
    SDL_JoyHatEvent jhat;
    SDL_JoyButtonEvent jbutton;
    SDL_ResizeEvent resize;
    SDL_QuitEvent quit;
    SDL_UserEvent user;
};

// Selects what SDL_PeepEvents does: append to the queue, copy from it without removing, or copy
// and remove.
enum SDL_eventaction { SDL_ADDEVENT, SDL_PEEKEVENT, SDL_GETEVENT };

void SDL_PumpEvents();
// Pumps SDL2 first. With a null event, it reports whether an event is waiting but leaves that
// event queued.
int SDL_PollEvent(SDL_Event* event);
int SDL_PeepEvents(SDL_Event* events, int numevents, SDL_eventaction action, Uint32 mask);
int SDL_PushEvent(SDL_Event* event);
Uint8 SDL_GetAppState();

// Joysticks: a game controller seen by SDL2 is joystick 0 here, its buttons and axes numbered as
// SDL2's game controller numbers them (what sdl12-compat gives the desktop game).
struct SDL_Joystick;
// Counts every device SDL2 sees, even though only one device is ever opened at a time.
int SDL_NumJoysticks();
// Any index returns the same single handle once a device is open; the index matters only while
// none is.
SDL_Joystick* SDL_JoystickOpen(int index);
void SDL_JoystickClose(SDL_Joystick* joystick);

} // namespace sdl12

#ifndef HELIXIR_WEB_SDL12_INTERNAL
using namespace sdl12;
#endif

#endif
