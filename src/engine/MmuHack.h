#pragma once

// The handheld's memory tweak: its kernel module is reloaded at start and removed at the end,
// and every frame the data cache is written back over the screen buffer before the flip.
// The desktop build runs no command (there is no such module, and the program may run as
// root in a directory we do not trust), prints nothing about it and flushes nothing.
class MmuHack
{
  public:
    bool load();
    void unload();
    void flushCache(void* begin, void* end);
};
