#pragma once
#include "app/CommandLine.h"
#include "core/data/SettingsFile.h"
#include "engine/Engine.h"
#include "graphics/DataFile.h"

#include <memory>
#include <string>

// The game: the engine, starting with the title screen, with the factory that knows every screen.
// On the desktop it also applies the player's settings file at start-up and writes back what
// the player changed while playing (the volume, fullscreen) when it ends.
class SnakeGame final : public Engine
{
  public:
    // What this run's command line asked for (buildGame fills it in).
    CommandLine commandLine;
    // The settings file; empty: none is read or written (the handheld, the tests).
    std::string settingsPath;
    SettingsFile settings;
    // Set for a run whose frames nobody sees: pictures and sounds that cannot be opened are not
    // said (see GameBuilder.h).
    std::unique_ptr<QuietDataFiles> quietDataFiles;

    SnakeGame(const std::string& caption, int width, int height, int unit);
    ~SnakeGame() override;

    // Reads the settings file, then starts the engine with the settings and the command line.
    int init() override;
    // Writes the volume and fullscreen back to the settings file when the player changed them;
    // says once on standard error when the file cannot be written. The destructor does it.
    void saveSettings();

    // $XDG_CONFIG_HOME/helixir/settings.ini ($HOME/.config/... when that is unset, empty or
    // not an absolute path, and the account's home folder when HOME is unset or empty); empty
    // when no home folder is known.
    static std::string userSettingsPath();

  private:
    // The volume and fullscreen as the run began, to tell what the player changed.
    int startVolume = -1;
    bool startFullscreen = false;
    bool started = false;
};
