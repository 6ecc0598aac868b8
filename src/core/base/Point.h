#pragma once

// A screen position or offset in pixels, (0, 0) at the top left.
struct Point {
    int x = 0;
    int y = 0;

    constexpr Point() = default;
    constexpr Point(int px, int py) : x(px), y(py) {}

    constexpr Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
    constexpr Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
    Point& operator-=(const Point& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Point& o) const { return !(*this == o); }

    // x*x + y*y; worked out in unsigned arithmetic so that far-apart points wrap instead of
    // overflowing (callers compare it as an unsigned distance).
    constexpr int lengthSquared() const
    {
        const unsigned ux = static_cast<unsigned>(x);
        const unsigned uy = static_cast<unsigned>(y);
        return static_cast<int>(ux * ux + uy * uy);
    }
};
