#pragma once
#include <SDL.h>
#include <cstddef>
#include <vector>

// A picture as SDL's blit draws it onto surfaces of one pixel format, kept as runs of the pixels
// it writes: drawing copies the runs and skips the transparent pixels between them. SDL's keyed
// blitter instead tests every pixel of the picture on every draw, which makes a 16x16 sprite cost
// thousands of instructions on the handheld's ARM.
//
// What the runs hold is learnt from SDL itself when they are made: the picture is blitted onto
// two scratch surfaces of the destination's format, one all zeros and one all ones. A pixel that
// comes out the same on both is written, with that value; one that leaves both as they were is
// transparent. Anything else (a blend that depends on what is below) makes no runs, and the
// picture keeps SDL's own blit. Only pictures without an alpha channel or a surface alpha below
// 255 are taken, so that every pixel is either copied or left alone.
class PixelRuns
{
  public:
    // Makes the runs for drawing `picture` onto `destination`, unless they were made (or found
    // unusable) for that picture and destination format as they are now: same pixel buffer, key
    // and alpha. The picture must not need locking, and its pixels must not be changed in place
    // afterwards (an Image's frames never are).
    void prepare(SDL_Surface* picture, const SDL_Surface* destination);
    // Whether the runs prepared last draw exactly as SDL's blit; false where SDL's blit is not a
    // plain copy of some pixels, or the formats are not 16 or 32 bits a pixel.
    bool usable() const { return madeFor.pixels != nullptr && ready; }

    // Draws as SDL_BlitSurface of the whole picture at (x, y) does: clipped to the destination's
    // clip rectangle. Only when usable(); the destination must not need locking.
    void draw(SDL_Surface* destination, int x, int y) const;

  private:
    struct Run {
        int y;
        int x;
        int length;
        std::size_t first; // byte offset of its first pixel in `pixels`
    };

    // What the runs were made from: the picture's pixels and state, the destination's format.
    struct Source {
        const void* pixels = nullptr;
        Uint32 flags = 0;
        Uint32 key = 0;
        Uint8 alpha = 0;
        int bytesPerPixel = 0;
        Uint32 masks[4] = {};
        bool operator==(const Source& other) const;
    };
    static Source sourceOf(const SDL_Surface* picture, const SDL_PixelFormat* destination);
    bool make(SDL_Surface* picture, const SDL_PixelFormat* destination);

    Source madeFor;
    bool ready = false;

    std::vector<Run> runs;
    std::vector<Uint8> pixels; // the written pixels in the destination's format, run after run
};
