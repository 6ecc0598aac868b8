#include "input/VolumeKeys.h"

#include <SDL.h>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace
{
// SDL2's own values (its ABI, stable across 2.x): the key event types, the volume scancodes and
// where a keyboard event keeps its repeat flag and its scancode.
constexpr Uint32 kKeyDown = 0x300;
constexpr Uint32 kKeyUp = 0x301;
constexpr Sint32 kScancodeVolumeUp = 128;
constexpr Sint32 kScancodeVolumeDown = 129;
constexpr std::size_t kRepeatOffset = 13;
constexpr std::size_t kScancodeOffset = 16;
// More changes than any frame sees; beyond it the oldest are kept.
constexpr std::size_t kMaxPending = 64;

using EventFilter = int (*)(void* userdata, void* event);
using AddEventWatch = void (*)(EventFilter filter, void* userdata);

struct Change {
    bool up;
    bool pressed;
};

std::mutex pendingLock;
std::vector<Change> pending;
std::atomic<bool> anyPending{false}; // spares every frame the lock while nothing is noted

// Called by SDL2 for every event it queues, on the thread that queues it.
int noteVolumeKey(void*, void* event)
{
    Uint32 type = 0;
    std::memcpy(&type, event, sizeof type);
    if (type != kKeyDown && type != kKeyUp) {
        return 1;
    }
    Sint32 scancode = 0;
    std::memcpy(&scancode, static_cast<const Uint8*>(event) + kScancodeOffset, sizeof scancode);
    const bool repeat = static_cast<const Uint8*>(event)[kRepeatOffset] != 0;
    if ((scancode != kScancodeVolumeUp && scancode != kScancodeVolumeDown) || repeat) {
        return 1;
    }
    const std::lock_guard<std::mutex> hold(pendingLock);
    if (pending.size() < kMaxPending) {
        pending.push_back(Change{scancode == kScancodeVolumeUp, type == kKeyDown});
        anyPending = true;
    }
    return 1;
}
} // namespace

namespace VolumeKeys
{
bool watch()
{
#ifdef __EMSCRIPTEN__
    return false; // in a browser SDL2 is no library to look up, and a look-up ends the program
#endif
    // Only an SDL2 already loaded (by sdl12-compat) is watched: none is loaded for it.
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!sdl2) {
        return false;
    }
    const auto add = reinterpret_cast<AddEventWatch>(dlsym(sdl2, "SDL_AddEventWatch"));
    const auto remove = reinterpret_cast<AddEventWatch>(dlsym(sdl2, "SDL_DelEventWatch"));
    if (add && remove) {
        remove(noteVolumeKey, nullptr); // one watch, however often SDL was started
        add(noteVolumeKey, nullptr);
    }
    dlclose(sdl2); // drops only this reference: sdl12-compat keeps SDL2 loaded
    {
        const std::lock_guard<std::mutex> hold(pendingLock);
        pending.clear();
        anyPending = false;
    }
    return add && remove;
}

void drain(const std::function<void(bool up, bool pressed)>& use)
{
    if (!anyPending) {
        return;
    }
    std::vector<Change> changes;
    {
        const std::lock_guard<std::mutex> hold(pendingLock);
        changes.swap(pending);
        anyPending = false;
    }
    for (const Change& change : changes) {
        use(change.up, change.pressed);
    }
}
} // namespace VolumeKeys
