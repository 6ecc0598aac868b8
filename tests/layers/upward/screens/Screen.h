#pragma once
#include "app/SnakeGame.h"
#include "core/rules/Rule.h"
#include "engine/Engine.h"
