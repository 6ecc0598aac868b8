#pragma once
#include "core/rules/Rule.h"
