#pragma once
#include "core/base/Clock.h"
#include "engine/Engine.h"
