#pragma once
#include <cstddef>

// The lines an arrow cursor can stand on, as their y positions from top to bottom. Up and Down
// move the arrow to the line above or below, wrapping round at the ends; an arrow that stands on
// none of the lines stays where it is.
class ArrowLines
{
  public:
    template <std::size_t N> constexpr ArrowLines(const int (&ys)[N]) : lines(ys), count(static_cast<int>(N))
    {
    }

    // The index of the line at y, or -1 when y is on no line.
    int indexOf(int y) const;
    // Where the arrow at y goes with Up, and with Down.
    int above(int y) const;
    int below(int y) const;

  private:
    const int* lines;
    int count;
};
