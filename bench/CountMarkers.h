#pragma once
// Marks the stretch of a benchmark whose instructions are counted on ARM under qemu:
// bench/arm/insn_count.c counts what the main thread runs from a call of helixirCountOn to the
// next call of helixirCountOff. Both are empty functions that are never inlined, so every call
// reaches the symbol.
extern "C" void helixirCountOn();
extern "C" void helixirCountOff();

// The same for SDL_Flip inside a measured frame: from helixirFlipOn to helixirFlipOff.
extern "C" void helixirFlipOn();
extern "C" void helixirFlipOff();
