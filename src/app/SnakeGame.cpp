#include "app/SnakeGame.h"

#include "app/StateFactory.h"
#include "engine/Platform.h"

#include <SDL_mixer.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

SnakeGame::SnakeGame(const std::string& captionText, int w, int h, int unit) : Engine(captionText, w, h, unit)
{
    firstState = STATE_TITLE;
    stateFactory = createState;
}

SnakeGame::~SnakeGame()
{
    saveSettings();
}

int SnakeGame::init()
{
    if (!settingsPath.empty()) {
        settings.knownButton = [](const std::string& button) { return KeyMap::actionByName(button) >= 0; };
        settings.knownKey = [](const std::string& key) { return KeyMap::keyByName(key) != SDLK_UNKNOWN; };
        settings.load(settingsPath);
        for (const Settings::Binding& binding : settings.settings.bindings) {
            std::vector<SDLKey> keys;
            for (const std::string& name : binding.keys) {
                keys.push_back(KeyMap::keyByName(name));
            }
            keyMap.bind(binding.button, keys);
        }
        for (const std::string& message : settings.messages) {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
        if (settings.settings.scaleGiven) {
            Platform::setWindowScale(settings.settings.scale, true);
        }
    }
    if (commandLine.scale > 0) {
        Platform::setWindowScale(commandLine.scale, false);
    }

    if (const int failure = Engine::init()) {
        return failure;
    }

    if (!settingsPath.empty()) {
        Mix_VolumeMusic(settings.settings.volume);
    }
    const bool fullscreen =
        commandLine.fullscreen.value_or(!settingsPath.empty() && settings.settings.fullscreen);
    Platform::setFullscreen(screen, fullscreen);
    startVolume = Mix_VolumeMusic(-1);
    startFullscreen = Platform::isFullscreen(screen);
    started = true;
    return 0;
}

void SnakeGame::saveSettings()
{
    if (!started || settingsPath.empty()) {
        return;
    }
    started = false;
    // Only what the player changed this run is written back, into the file as it is by then (a
    // run started with --window leaves a fullscreen setting as it is, and another copy of the
    // game keeps what it saved meanwhile).
    SettingsFile::Changes changes;
    const int volume = Mix_VolumeMusic(-1);
    if (volume != startVolume) {
        changes.volume = volume;
    }
    const bool fullscreen = Platform::isFullscreen(screen);
    if (fullscreen != startFullscreen) {
        changes.fullscreen = fullscreen;
    }
    for (const std::string& message : settings.save(changes).messages) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

std::string SnakeGame::userSettingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        return std::string(config) + "/helixir/settings.ini";
    }
    std::string home;
    if (const char* given = std::getenv("HOME"); given && given[0] != '\0') {
        home = given;
    } else if (const passwd* account = getpwuid(getuid()); account && account->pw_dir) {
        // Without HOME (started by a service or with a cleaned environment) the account's home
        // folder, as the launcher finds it.
        home = account->pw_dir;
    }
    if (home.empty() || home[0] != '/') {
        return std::string();
    }
    return home + "/.config/helixir/settings.ini";
}
