// Rect: the engine's integer rectangle, stored left, top, right, bottom; and the integer point that
// window and pixel coordinates travel in.
#pragma once
#include <cstdint>

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const IntPoint& o) const { return x == o.x && y == o.y; }
};
