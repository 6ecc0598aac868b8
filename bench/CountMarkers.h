#pragma once
// Marks the stretch of a benchmark whose instructions are counted on ARM under qemu:
// bench/arm/insn_count.c counts what the main thread runs from a call of helixirCountOn to the
// next call of helixirCountOff. Both are empty functions that are never inlined, so every call
// reaches the symbol.
extern "C" void helixirCountOn();
extern "C" void helixirCountOff();
