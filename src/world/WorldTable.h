#pragma once
#include "world/CurlLibrary.h"

#include <cstdio>
#include <string>

// helixir --world: the top entries of the world table at `url`, one a line on `out` ("#rank name
// tag score character", and "live" for a game played live), then 0. When no table is set (url
// empty, `settingsPath` saying where to set one) or it cannot be read, a sentence on `err` and 1.
int printWorldTable(const std::string& url, const std::string& settingsPath, const CurlLibrary& library,
                    std::FILE* out, std::FILE* err, long timeoutMs = 15000);
