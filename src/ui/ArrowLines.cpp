/*
 * A linear search maps a y to its line index; the neighbours wrap by modular arithmetic, adding
 * count first so the index stays non-negative.
 */
#include "ui/ArrowLines.h"

int ArrowLines::indexOf(int y) const
{
    for (int i = 0; i < count; ++i) {
        if (lines[i] == y) {
            return i;
        }
    }
    return -1;
}

int ArrowLines::above(int y) const
{
    const int i = indexOf(y);
    return i < 0 ? y : lines[(i + count - 1) % count];
}

int ArrowLines::below(int y) const
{
    const int i = indexOf(y);
    return i < 0 ? y : lines[(i + 1) % count];
}
