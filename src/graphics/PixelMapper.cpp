/*
 * Copies the format's losses, shifts and alpha mask; the format pointer stays only for palettised
 * mapping.
 */
#include "graphics/PixelMapper.h"

PixelMapper::PixelMapper(const SDL_PixelFormat* pixelFormat)
    : format(pixelFormat), palettised(pixelFormat->palette != nullptr), rLoss(pixelFormat->Rloss),
      gLoss(pixelFormat->Gloss), bLoss(pixelFormat->Bloss), rShift(pixelFormat->Rshift),
      gShift(pixelFormat->Gshift), bShift(pixelFormat->Bshift), aMask(pixelFormat->Amask)
{
}
