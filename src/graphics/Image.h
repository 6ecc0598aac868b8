#pragma once
#include "graphics/Colour.h"
#include "graphics/PixelRuns.h"
#include "graphics/SdlHandle.h"

#include <SDL.h>
#include <string>
#include <vector>

// One or more pictures (frames) loaded from files, drawn onto another surface. Magenta
// (255, 0, 255) is transparent in every loaded frame. An image owns its surfaces: it cannot be
// copied, and moving it hands the surfaces over, so a surface is never freed twice. Assigning a
// fresh Image() to a member frees whatever that member held.
class Image
{
  public:
    bool convertOnDraw = false; // convert each frame to the destination's format at its first draw
    int x = 0;                  // a position kept for the owner; draw() takes its own
    int y = 0;
    int alpha = 255;                   // only the low 8 bits reach SDL; exactly 0 draws nothing
    std::vector<SurfaceHandle> frames; // in load order; null where a file failed to load
    std::vector<bool> converted;       // one flag per frame

    // Adds one frame read from the file. A file that cannot be read still takes its frame
    // number (the frame draws nothing), so later frames keep their numbers; it prints
    // "Error: '<path>' could not be opened: <reason>" on standard error and returns false.
    bool load(const std::string& path);
    // Draws frame number `frame` with its top-left corner at (x, y); positions are SDL's 16-bit
    // rectangle coordinates and SDL clips what lies outside the destination.
    void draw(int frame, SDL_Surface* destination, int x, int y);
    void drawFirst(SDL_Surface* destination, int x, int y);
    // Whether draw(frame, destination, x, y) now writes every pixel of the destination's clip
    // rectangle, so that nothing drawn there before shows: the frame is opaque (converted and
    // without a transparent pixel, see makeOpaqueView), drawn without alpha and covers it.
    bool hidesAll(int frame, const SDL_Surface* destination, int x, int y) const;
    // Frees every frame; the next load is frame 0 again. Settings stay.
    void free();

    int frameCount() const;
    int width() const;  // of frame 0
    int height() const; // of frame 0

    void setAlpha(int value) { alpha = value; }
    int getAlpha() const { return alpha; }
    void setX(int value) { x = value; }
    int getX() const { return x; }
    void setY(int value) { y = value; }
    int getY() const { return y; }

    // Pixel access to any surface. Lock around a series of putPixel calls; lock and unlock only
    // act when SDL requires locking for the surface (a pixel offset, or a hardware, asynchronous
    // or run-length encoded surface).
    static void lock(SDL_Surface* surface);
    static void unlock(SDL_Surface* surface);
    // Writes the colour's red, green and blue (low 8 bits each), mapped to the surface's format.
    // Points outside the surface are ignored.
    static void putPixel(SDL_Surface* surface, int x, int y, const Colour& colour);
    // Writes an already mapped pixel value: its low bytes, as many as the surface has per pixel.
    static void putPixelValue(SDL_Surface* surface, int x, int y, Uint32 pixel);

  private:
    // After a frame's conversion: a view of it without the colour key when no pixel of it has
    // the key's value (see draw).
    void makeOpaqueView(int frame);
    void dropOpaqueView(int frame);

    // Per frame: null, or a surface sharing the converted frame's pixels without the colour key.
    // A frame that holds no transparent pixel looks exactly the same with or without its key,
    // but SDL's keyed blitter still tests every pixel: a full-screen background costs some
    // twenty times a plain copy. Such a frame keeps its key and is drawn through its view.
    // Declared after the frames, so they go first: they borrow their frames' pixels.
    std::vector<SurfaceHandle> opaqueViews;
    // Per frame: the frame as runs of the pixels SDL's blit writes onto the last destination's
    // format, for frames that hold transparent pixels (see PixelRuns).
    std::vector<PixelRuns> pixelRuns;
};
