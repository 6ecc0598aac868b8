#include "app/SnakeGame.h"

#include "app/StateFactory.h"

SnakeGame::SnakeGame(const std::string& captionText, int w, int h, int unit) : Engine(captionText, w, h, unit)
{
    firstState = STATE_TITLE;
    stateFactory = createState;
}

void SnakeGame::parseArguments(int argc, char** argv)
{
    commandLine = parseCommandLine(argc, argv, stdout);
    returnToMenu = commandLine.returnToMenu;
}
