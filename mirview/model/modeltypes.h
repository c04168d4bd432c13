// Plain geometry of the document model: rectangles and points in twips, with Windows RECT
// semantics (right and bottom are the far edges, not the last unit inside).
#pragma once

#include <cstdint>

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const TRect&) const = default;
};
