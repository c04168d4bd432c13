// MulDiv: a * b / c through a 64-bit intermediate, rounded to the nearest integer with halves
// away from zero. Header-only so layout and model code can scale lengths without the drawing layer.
#pragma once

#include <cstdint>
#include <limits>

namespace fw {

// Returns -1 when c is 0 or the result does not fit in 32 bits, as callers of the classic
// function expect; they never divide by zero.
constexpr int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t num = int64_t(a) * int64_t(b);
    const bool neg = (num < 0) != (c < 0);
    const uint64_t n = num < 0 ? uint64_t(-num) : uint64_t(num);
    const uint64_t d = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
    const uint64_t q = (n + d / 2) / d;   // halves round up in magnitude, i.e. away from zero
    if (q > uint64_t(std::numeric_limits<int32_t>::max()) + (neg ? 1u : 0u))
        return -1;
    return neg ? int32_t(-int64_t(q)) : int32_t(q);
}

} // namespace fw
