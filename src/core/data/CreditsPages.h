#pragma once
#include <cstddef>

// Limits of the credits pages, kept by the credits compiler and by the credits screen.

// Characters on one page: the text starts at x 10 in the credits font, and the right half of the
// screen, from x 155, shows static that would leave trails over anything reaching into it.
constexpr std::size_t CREDITS_MAX_PAGE_LENGTH = 17;

// Pages read from "credits.crd", at 5 seconds each about 25 minutes of credits; a larger file is
// shown up to that page, which then closes the show.
constexpr std::size_t CREDITS_MAX_PAGES = 300;
