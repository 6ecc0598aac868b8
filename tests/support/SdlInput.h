#pragma once
// Input pushed into SDL's event queue, and a working directory like the one the launcher makes:
// what the tests and the headless drivers of the real game share. No test framework here.
#include <SDL.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

namespace testsupport
{

inline void pushJoyButton(int button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.type = e.type;
    e.jbutton.which = 0;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

inline void pushKey(SDLKey sym, bool down, SDLMod mod = KMOD_NONE)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

inline void pushAxis(int axis, int value)
{
    SDL_Event e{};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.type = e.type;
    e.jaxis.axis = static_cast<Uint8>(axis);
    e.jaxis.value = static_cast<Sint16>(value);
    SDL_PushEvent(&e);
}

// The window gaining or losing something: SDL_APPINPUTFOCUS (the keyboard), SDL_APPACTIVE
// (lost: minimised) or SDL_APPMOUSEFOCUS.
inline void pushActive(Uint8 state, bool gain)
{
    SDL_Event e{};
    e.type = SDL_ACTIVEEVENT;
    e.active.type = e.type;
    e.active.gain = gain ? 1 : 0;
    e.active.state = state;
    SDL_PushEvent(&e);
}

inline void pushQuit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// A fresh working directory like the one the launcher makes, from the list of the shipped data
// (data/shipped.txt): the items of kind "link" linked, those of kind "copy" copied.
class WorkingDirectory
{
  public:
    WorkingDirectory()
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/helixir-test-XXXXXX";
        path = mkdtemp(pattern);
        const fs::path data = HELIXIR_DATA_DIR;
        std::ifstream list(data / "shipped.txt");
        std::string line;
        while (std::getline(list, line)) {
            std::istringstream fields(line);
            std::string item, how;
            fields >> item >> how;
            if (item.empty() || item[0] == '#' || !fs::exists(data / item)) {
                continue;
            }
            if (how == "link") {
                fs::create_symlink(data / item, fs::path(path) / item);
            } else if (how == "copy") {
                fs::copy(data / item, fs::path(path) / item, fs::copy_options::recursive);
            }
        }
        previous = fs::current_path().string();
        fs::current_path(path);
    }
    ~WorkingDirectory()
    {
        std::error_code ec;
        std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(path, ec);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    std::string path;
    std::string previous;
};

} // namespace testsupport
