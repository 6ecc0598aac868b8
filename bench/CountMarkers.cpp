/*
 * Empty markers; the empty asm statement stops calls to them being dropped.
 */
#include "CountMarkers.h"

extern "C" __attribute__((noinline)) void helixirCountOn()
{
    asm volatile("");
}

extern "C" __attribute__((noinline)) void helixirCountOff()
{
    asm volatile("");
}
