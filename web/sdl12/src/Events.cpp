// SDL 1.2's event queue over SDL2's: keys with their 1.2 names and numbers, the window's focus as
// SDL_ACTIVEEVENT, the quit request, and a game controller as a 1.2 joystick.
#include "Layer.h"

#include <cstdio>
#include <deque>

namespace sdl12
{
namespace
{
// 1.2 keeps at most this many events; what comes beyond is lost, as there.
constexpr std::size_t kMaxEvents = 128;

// The 1.2 queue is first in, first out. It is filled by translate, SDL_PushEvent and
// SDL_PeepEvents with SDL_ADDEVENT, and each of them stops at kMaxEvents.
std::deque<SDL_Event> queue;
// Starts with focus, mouse and shown all set; addActive keeps it current, and noteWindow resets
// it.
Uint8 appState = SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS | SDL_APPACTIVE;

// At most one device is open at a time. controller is set when SDL2 knows the device's layout,
// joystick otherwise, and id is the device's SDL2 instance id (-1 when none), which the event
// filters compare against each event's which.
struct Joystick {
    SDL_GameController* controller = nullptr;
    ::SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
};
Joystick opened;

void add(const SDL_Event& e)
{
    // A full queue drops the event silently, whereas SDL_PushEvent reports -1 in the same case.
    if (queue.size() < kMaxEvents) {
        queue.push_back(e);
    }
}

// The keys that are not characters (and the characters with names), each with its SDL2 code (none
// for the keys SDL2 does not know), its 1.2 number and its 1.2 name, in 1.2's order.
struct Key {
    // The SDL2 keycode, or ::SDLK_UNKNOWN where SDL2 has no key. keyOf skips such entries, so they
    // serve only SDL_GetKeyName.
    SDL_Keycode now;
    SDLKey then;
    const char* name;
};
// Each 1.2 number appears once, and each known SDL2 code appears once, so a search in either
// direction meets at most one match.
constexpr Key kKeys[] = {
    {::SDLK_BACKSPACE, sdl12::SDLK_BACKSPACE, "backspace"},
    {::SDLK_TAB, sdl12::SDLK_TAB, "tab"},
    {::SDLK_CLEAR, sdl12::SDLK_CLEAR, "clear"},
    {::SDLK_RETURN, sdl12::SDLK_RETURN, "return"},
    {::SDLK_PAUSE, sdl12::SDLK_PAUSE, "pause"},
    {::SDLK_ESCAPE, sdl12::SDLK_ESCAPE, "escape"},
    {::SDLK_SPACE, sdl12::SDLK_SPACE, "space"},
    {::SDLK_DELETE, sdl12::SDLK_DELETE, "delete"},
    {SDLK_KP_0, sdl12::SDLK_KP0, "[0]"},
    {SDLK_KP_1, sdl12::SDLK_KP1, "[1]"},
    {SDLK_KP_2, sdl12::SDLK_KP2, "[2]"},
    {SDLK_KP_3, sdl12::SDLK_KP3, "[3]"},
    {SDLK_KP_4, sdl12::SDLK_KP4, "[4]"},
    {SDLK_KP_5, sdl12::SDLK_KP5, "[5]"},
    {SDLK_KP_6, sdl12::SDLK_KP6, "[6]"},
    {SDLK_KP_7, sdl12::SDLK_KP7, "[7]"},
    {SDLK_KP_8, sdl12::SDLK_KP8, "[8]"},
    {SDLK_KP_9, sdl12::SDLK_KP9, "[9]"},
    {::SDLK_KP_PERIOD, sdl12::SDLK_KP_PERIOD, "[.]"},
    {::SDLK_KP_DIVIDE, sdl12::SDLK_KP_DIVIDE, "[/]"},
    {::SDLK_KP_MULTIPLY, sdl12::SDLK_KP_MULTIPLY, "[*]"},
    {::SDLK_KP_MINUS, sdl12::SDLK_KP_MINUS, "[-]"},
    {::SDLK_KP_PLUS, sdl12::SDLK_KP_PLUS, "[+]"},
    {::SDLK_KP_ENTER, sdl12::SDLK_KP_ENTER, "enter"},
    {::SDLK_KP_EQUALS, sdl12::SDLK_KP_EQUALS, "equals"},
    {::SDLK_UP, sdl12::SDLK_UP, "up"},
    {::SDLK_DOWN, sdl12::SDLK_DOWN, "down"},
    {::SDLK_RIGHT, sdl12::SDLK_RIGHT, "right"},
    {::SDLK_LEFT, sdl12::SDLK_LEFT, "left"},
    {::SDLK_INSERT, sdl12::SDLK_INSERT, "insert"},
    {::SDLK_HOME, sdl12::SDLK_HOME, "home"},
    {::SDLK_END, sdl12::SDLK_END, "end"},
    {::SDLK_PAGEUP, sdl12::SDLK_PAGEUP, "page up"},
    {::SDLK_PAGEDOWN, sdl12::SDLK_PAGEDOWN, "page down"},
    {::SDLK_F1, sdl12::SDLK_F1, "f1"},
    {::SDLK_F2, sdl12::SDLK_F2, "f2"},
    {::SDLK_F3, sdl12::SDLK_F3, "f3"},
    {::SDLK_F4, sdl12::SDLK_F4, "f4"},
    {::SDLK_F5, sdl12::SDLK_F5, "f5"},
    {::SDLK_F6, sdl12::SDLK_F6, "f6"},
    {::SDLK_F7, sdl12::SDLK_F7, "f7"},
    {::SDLK_F8, sdl12::SDLK_F8, "f8"},
    {::SDLK_F9, sdl12::SDLK_F9, "f9"},
    {::SDLK_F10, sdl12::SDLK_F10, "f10"},
    {::SDLK_F11, sdl12::SDLK_F11, "f11"},
    {::SDLK_F12, sdl12::SDLK_F12, "f12"},
    {::SDLK_F13, sdl12::SDLK_F13, "f13"},
    {::SDLK_F14, sdl12::SDLK_F14, "f14"},
    {::SDLK_F15, sdl12::SDLK_F15, "f15"},
    {SDLK_NUMLOCKCLEAR, sdl12::SDLK_NUMLOCK, "numlock"},
    {::SDLK_CAPSLOCK, sdl12::SDLK_CAPSLOCK, "caps lock"},
    {SDLK_SCROLLLOCK, sdl12::SDLK_SCROLLOCK, "scroll lock"},
    {::SDLK_RSHIFT, sdl12::SDLK_RSHIFT, "right shift"},
    {::SDLK_LSHIFT, sdl12::SDLK_LSHIFT, "left shift"},
    {::SDLK_RCTRL, sdl12::SDLK_RCTRL, "right ctrl"},
    {::SDLK_LCTRL, sdl12::SDLK_LCTRL, "left ctrl"},
    {::SDLK_RALT, sdl12::SDLK_RALT, "right alt"},
    {::SDLK_LALT, sdl12::SDLK_LALT, "left alt"},
    {::SDLK_UNKNOWN, sdl12::SDLK_RMETA, "right meta"},
    {::SDLK_UNKNOWN, sdl12::SDLK_LMETA, "left meta"},
    {SDLK_LGUI, sdl12::SDLK_LSUPER, "left super"},
    {SDLK_RGUI, sdl12::SDLK_RSUPER, "right super"},
    {::SDLK_MODE, sdl12::SDLK_MODE, "alt gr"},
    {SDLK_APPLICATION, sdl12::SDLK_COMPOSE, "compose"},
    {::SDLK_HELP, sdl12::SDLK_HELP, "help"},
    {SDLK_PRINTSCREEN, sdl12::SDLK_PRINT, "print screen"},
    {::SDLK_SYSREQ, sdl12::SDLK_SYSREQ, "sys req"},
    {::SDLK_UNKNOWN, sdl12::SDLK_BREAK, "break"},
    {::SDLK_MENU, sdl12::SDLK_MENU, "menu"},
    {::SDLK_POWER, sdl12::SDLK_POWER, "power"},
    {::SDLK_UNKNOWN, sdl12::SDLK_EURO, "euro"},
    {::SDLK_UNDO, sdl12::SDLK_UNDO, "undo"},
};

SDLKey keyOf(SDL_Keycode code)
{
    // Character keycodes in SDL2 equal their ASCII codes, and so do 1.2's, so 'a' (97) becomes
    // SDLK_a (97). Code 0 and codes of 128 and above go through the table; anything not found
    // yields SDLK_UNKNOWN.
    if (code > 0 && code < 128) {
        return static_cast<SDLKey>(code); // characters, backspace, tab, return, escape and delete
    }
    for (const Key& k : kKeys) {
        if (k.now == code && k.now != ::SDLK_UNKNOWN) {
            return k.then;
        }
    }
    return sdl12::SDLK_UNKNOWN;
}

void addActive(Uint8 gain, Uint8 state)
{
    // The bits change before the event is queued, so appState stays correct even when the queue is
    // full and the event is lost.
    const Uint8 before = appState;
    appState = gain ? (appState | state) : (appState & ~state);
    // An event is queued only on a real change. With appState 0x7, a focus loss makes it 0x5 and
    // queues gain 0 with state 0x2; a second focus loss leaves 0x5 and queues nothing.
    if (appState == before) {
        return;
    }
    SDL_Event e{};
    e.active.type = SDL_ACTIVEEVENT;
    e.active.gain = gain;
    e.active.state = state;
    add(e);
}

// Declared here so translate can open a pad when one arrives; the definition comes after
// SDL_Joystick.
void openPad(int index);

void translate(const ::SDL_Event& from)
{
    // Zeroed first, so every field a case does not set is 0, including which. SDL2 event types not
    // handled below produce no 1.2 event.
    SDL_Event e{};
    switch (from.type) {
    case ::SDL_QUIT:
        e.type = sdl12::SDL_QUIT;
        add(e);
        break;
    case ::SDL_KEYDOWN:
    case ::SDL_KEYUP:
        if (from.key.repeat) {
            break; // 1.2 repeats keys only when asked to, and the game does not ask
        }
        e.key.type = from.type == ::SDL_KEYDOWN ? sdl12::SDL_KEYDOWN : sdl12::SDL_KEYUP;
        e.key.state = from.key.state;
        // Truncating to 8 bits means SDL2 scancode 300, for instance, arrives as 44.
        e.key.keysym.scancode = static_cast<Uint8>(from.key.keysym.scancode);
        e.key.keysym.sym = keyOf(from.key.keysym.sym);
        e.key.keysym.mod = static_cast<SDLMod>(from.key.keysym.mod & 0x7FFF);
        e.key.keysym.unicode = 0;
        add(e);
        break;
    case ::SDL_WINDOWEVENT:
        switch (from.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: addActive(1, SDL_APPINPUTFOCUS); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: addActive(0, SDL_APPINPUTFOCUS); break;
        case SDL_WINDOWEVENT_ENTER: addActive(1, SDL_APPMOUSEFOCUS); break;
        case SDL_WINDOWEVENT_LEAVE: addActive(0, SDL_APPMOUSEFOCUS); break;
        // Minimized and hidden both clear SDL_APPACTIVE, and restored and shown both set it, so
        // either member of a pair yields the same single event.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: addActive(0, SDL_APPACTIVE); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: addActive(1, SDL_APPACTIVE); break;
        default: break;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Only the opened controller's events pass, and they keep SDL2's controller numbering for
        // buttons and axes.
        if (opened.controller && from.cbutton.which == opened.id) {
            e.jbutton.type =
                from.type == SDL_CONTROLLERBUTTONDOWN ? sdl12::SDL_JOYBUTTONDOWN : sdl12::SDL_JOYBUTTONUP;
            e.jbutton.button = from.cbutton.button;
            e.jbutton.state = from.cbutton.state;
            add(e);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (opened.controller && from.caxis.which == opened.id) {
            e.jaxis.type = sdl12::SDL_JOYAXISMOTION;
            e.jaxis.axis = from.caxis.axis;
            e.jaxis.value = from.caxis.value;
            add(e);
        }
        break;
    case ::SDL_JOYBUTTONDOWN:
    case ::SDL_JOYBUTTONUP:
        // SDL2 also sends raw joystick events for a device opened as a controller. The
        // !opened.controller test keeps those from arriving twice.
        if (!opened.controller && opened.joystick && from.jbutton.which == opened.id) {
            e.jbutton.type =
                from.type == ::SDL_JOYBUTTONDOWN ? sdl12::SDL_JOYBUTTONDOWN : sdl12::SDL_JOYBUTTONUP;
            e.jbutton.button = from.jbutton.button;
            e.jbutton.state = from.jbutton.state;
            add(e);
        }
        break;
    case ::SDL_JOYAXISMOTION:
        if (!opened.controller && opened.joystick && from.jaxis.which == opened.id) {
            e.jaxis.type = sdl12::SDL_JOYAXISMOTION;
            e.jaxis.axis = from.jaxis.axis;
            e.jaxis.value = from.jaxis.value;
            add(e);
        }
        break;
    // A browser shows a pad to the page only once one of its buttons is pressed, mostly after the
    // game has looked for one: the first pad to arrive is opened then, and one that leaves is
    // closed so that the next can take its place.
    case ::SDL_JOYDEVICEADDED:
        // For a device that was added, which is a device index, and it is passed to openPad. For a
        // removal, which is an instance id, matched against opened.id.
        if (!opened.joystick && !opened.controller) {
            openPad(from.jdevice.which);
        }
        break;
    case ::SDL_JOYDEVICEREMOVED:
        if ((opened.joystick || opened.controller) && from.jdevice.which == opened.id) {
            if (opened.controller) {
                SDL_GameControllerClose(opened.controller);
            }
            if (opened.joystick) {
                ::SDL_JoystickClose(opened.joystick);
            }
            // Resetting sets id back to -1, so no later event matches until another pad is opened.
            opened = Joystick();
        }
        break;
    default: break;
    }
}

bool matches(const SDL_Event& e, Uint32 mask)
{
    // A KEYDOWN event against SDL_KEYEVENTMASK (0xC) tests 0x4 & 0xC, which is nonzero, so it
    // matches.
    return (SDL_EVENTMASK(e.type) & mask) != 0;
}
} // namespace

void noteWindow(::SDL_Window*)
{
    // A new window counts as focused, hovered and shown, so focus changes are tracked from that
    // state.
    appState = SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS | SDL_APPACTIVE;
}

void SDL_PumpEvents()
{
    ::SDL_Event from;
    // Drains every waiting SDL2 event on each call; events that find the 1.2 queue full are lost.
    while (::SDL_PollEvent(&from)) {
        translate(from);
    }
}

int SDL_PollEvent(SDL_Event* event)
{
    SDL_PumpEvents();
    if (queue.empty()) {
        return 0;
    }
    if (event) {
        *event = queue.front();
        queue.pop_front();
    }
    return 1;
}

int SDL_PeepEvents(SDL_Event* events, int numevents, SDL_eventaction action, Uint32 mask)
{
    if (action == sdl12::SDL_ADDEVENT) {
        int added = 0;
        // Adding ignores the mask and stops at numevents or at a full queue; the return value
        // tells how many went in.
        for (; added < numevents && queue.size() < kMaxEvents; ++added) {
            queue.push_back(events[added]);
        }
        return added;
    }
    int found = 0;
    // Scans in queue order and skips events that do not match. With the queue [KEYDOWN, QUIT,
    // KEYUP], mask SDL_KEYEVENTMASK, SDL_GETEVENT and numevents 1, it returns KEYDOWN and leaves
    // [QUIT, KEYUP].
    for (auto it = queue.begin(); it != queue.end() && found < numevents;) {
        if (!matches(*it, mask)) {
            ++it;
            continue;
        }
        // With a null events array the matches are only counted, and with SDL_GETEVENT they are
        // still removed.
        if (events) {
            events[found] = *it;
        }
        ++found;
        // erase returns the iterator to the next element, so no element is skipped after a
        // removal.
        it = action == sdl12::SDL_GETEVENT ? queue.erase(it) : it + 1;
    }
    return found;
}

int SDL_PushEvent(SDL_Event* event)
{
    if (queue.size() >= kMaxEvents) {
        // A full queue returns -1 and leaves the event unqueued.
        return -1;
    }
    queue.push_back(*event);
    return 0;
}

Uint8 SDL_GetAppState()
{
    return appState;
}

SDLMod SDL_GetModState()
{
    // The same mask as in key events, so the state read here and the mod carried by a key event
    // agree.
    return static_cast<SDLMod>(::SDL_GetModState() & 0x7FFF);
}

int SDL_EnableKeyRepeat(int delay, int interval)
{
    // Calls that turn repeat off (0, 0) succeed. Any other pair sets an error and fails, since
    // translate drops SDL2's repeated keys.
    if (delay != 0 || interval != 0) {
        SDL_SetError("Key repeat is not offered");
        return -1;
    }
    return 0;
}

int SDL_EnableUNICODE(int enable)
{
    // Key events carry no characters here: the game reads keys, never typed text.
    (void)enable;
    return 0;
}

char* SDL_GetKeyName(SDLKey key)
{
    static char single[2];
    static char world[16];
    // The table is checked first, so keys such as space and return get their word names before the
    // character rules below apply.
    for (const Key& k : kKeys) {
        if (k.then == key) {
            return const_cast<char*>(k.name);
        }
    }
    // The other characters are named by themselves, except those the desktop's sdl12-compat
    // leaves unnamed; it calls the semicolon ");", and so does this layer, so that a settings
    // file reads the same on both.
    if (key == sdl12::SDLK_SEMICOLON) {
        return const_cast<char*>(");");
    }
    // Names are withheld for '%', for '{' through '~' and for the capital letters, which then fall
    // through to "unknown key". For example, SDLK_a gives "a" while 'A' gives "unknown key".
    const bool unnamed = key == '%' || (key >= '{' && key <= '~') || (key >= 'A' && key <= 'Z');
    if (key > sdl12::SDLK_SPACE && key < sdl12::SDLK_DELETE && !unnamed) {
        single[0] = static_cast<char>(key);
        single[1] = '\0';
        return single;
    }
    if (key >= sdl12::SDLK_WORLD_0 && key <= sdl12::SDLK_WORLD_95) {
        // key - SDLK_WORLD_0 ranges from 0 to 95, so SDLK_WORLD_0 + 5 (165) gives "world 5", which
        // fits the 16-byte buffer.
        std::snprintf(world, sizeof world, "world %d", key - sdl12::SDLK_WORLD_0);
        return world;
    }
    return const_cast<char*>("unknown key");
}

// Has no members: only the address of the one static instance serves as a handle.
struct SDL_Joystick {
};

int SDL_NumJoysticks()
{
    return ::SDL_NumJoysticks();
}

namespace
{
// Opens the device as a game controller where SDL2 knows its buttons, else as a joystick.
void openPad(int index)
{
    // Opens the device as a controller where SDL2 knows its layout. The id is taken from the
    // controller's underlying joystick, because the events filter on that instance id.
    if (SDL_IsGameController(index)) {
        opened.controller = SDL_GameControllerOpen(index);
        if (opened.controller) {
            opened.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(opened.controller));
        }
        return;
    }
    opened.joystick = ::SDL_JoystickOpen(index);
    if (opened.joystick) {
        opened.id = SDL_JoystickInstanceID(opened.joystick);
    }
}
} // namespace

SDL_Joystick* SDL_JoystickOpen(int index)
{
    static SDL_Joystick handle;
    // Once a device is open, the index is ignored: asking for index 1 after pad 0 arrived returns
    // pad 0's handle.
    if (!opened.joystick && !opened.controller) {
        openPad(index);
    }
    // One device at a time, the first asked for or arrived.
    return opened.joystick || opened.controller ? &handle : nullptr;
}

void SDL_JoystickClose(SDL_Joystick*)
{
    // The argument is ignored, and whatever device is open gets closed; the next pad to arrive, or
    // the next SDL_JoystickOpen, opens one again.
    if (opened.controller) {
        SDL_GameControllerClose(opened.controller);
    }
    if (opened.joystick) {
        ::SDL_JoystickClose(opened.joystick);
    }
    opened = Joystick();
}

} // namespace sdl12
