// CShapeWarp: the 35 warp shapes of text art, each a formula over the points' bounding box.
#include "outlinetext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "framework/gdi/muldiv.h"

namespace {

constexpr double kPi = 3.1415927;

using fw::MulDiv;

double Rad(double degrees)
{
    return degrees * kPi / 180.0;
}

// A bracketed value: truncated toward zero, kept inside int range (NaN counts as 0).
int Trunc(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

// Square root of a² − b² without overflow; a negative radicand counts as 0.
int RootOfDifference(int64_t a, int64_t b)
{
    const int64_t radicand = a * a - b * b;
    return radicand > 0 ? Trunc(std::sqrt(double(radicand))) : 0;
}

} // namespace

// Works in place in two passes: the first finds the bounding box, the second bends each point from
// its own old position and that box alone, so point order has no effect. Only shape 0 returns 0;
// null or empty input, a flat block and an unknown shape return 1 with the points untouched.
int CShapeWarp::Warp(QPoint* points, int count, int shape)
{
    if (shape == 0)
        return 0;
    if (!points || count <= 0)
        return 1;
    int L = INT_MAX, T = INT_MAX, R = INT_MIN, B = INT_MIN;
    for (int i = 0; i < count; ++i) {
        L = std::min(L, points[i].x());
        R = std::max(R, points[i].x());
        T = std::min(T, points[i].y());
        B = std::max(B, points[i].y());
    }
    const int W = R - L, H = B - T;
    // Halves round down: W = 5 gives r = 2, so dx runs from -2 to 3.
    const int h = H / 2, r = W / 2;
    // The shapes divide by r too: a block narrower than two units stays as it is.
    if (W <= 0 || H <= 0 || r == 0)
        return 1;
    const int cx = L + r;

    for (int i = 0; i < count; ++i) {
        const int x = points[i].x(), y = points[i].y();
        const int dx = x - cx, dy = y - T;
        // A case that sets only one coordinate leaves the other where it was.
        int nx = x, ny = y;
        // Turns (dx, dy) by an angle that grows with the distance from the centre column, and adds
        // the horizontal result to x instead of replacing it. In a box from (0, 0) to (100, 40),
        // shape 1 gives the corner (100, 0) 40 degrees and moves it to (138, 32), while (50, 0)
        // stays.
        auto arch = [&](double degrees, bool flip) {
            const double t = Rad(degrees), c = std::cos(t), s = std::sin(t);
            if (!flip) {
                ny = Trunc(T + dy * c + dx * s);
                nx = x + Trunc(L + dx * c - dy * s);
            } else {
                nx = x - Trunc(L + dx * c - dy * s);
                ny = B - Trunc(T + dy * c + dx * s);
            }
        };
        switch (shape) {
        case 1: arch(40.0 * dx / r, false); break;
        case 2: ny = y + RootOfDifference(r, dx) / 4; break;
        case 3: {
            // With T = 0 and H = 100 the left edge has e = 90, which squeezes its 0..100 into
            // 90..100; at the right edge e is 0 and nothing moves. Shape 16 does the same with
            // half the height.
            const int e = MulDiv(R - x, 9 * H / 10, W);
            ny = e + MulDiv(y, H - e, H);
            break;
        }
        case 4: ny = y + MulDiv(h, L + r - x, W); break;
        case 5: {
            const int e = MulDiv(h, W - x, W), m = T + h;
            ny = m + MulDiv(y - m, h + e, H);
            break;
        }
        case 6: {
            const int y1 = MulDiv(B, W, H) - MulDiv(y, W, H);
            // D is a radius and t an angle from 80 to 460 degrees, so the text wraps round a ring.
            // With T = 0 the radius is about 1.5 W for the bottom row and 2.5 W for the top row.
            const double D = double(y1) + W - T + r;
            const double t = Rad(270.0 + 190.0 * dx / r);
            nx = Trunc(L + dx * std::cos(t) - D * std::sin(t));
            ny = Trunc(T + D * std::cos(t) + dx * std::sin(t));
            break;
        }
        case 7: arch(180.0 - 40.0 * dx / r, true); break;
        case 8: ny = y - RootOfDifference(r, dx) / 4; break;
        case 9: {
            const int n = 9 * H / 10, e = MulDiv(R - x, n, W);
            ny = n + MulDiv(y, H + e - n, H) - e;
            break;
        }
        case 10: ny = y - MulDiv(h, L + r - x, W); break;
        case 11: {
            const int e = MulDiv(h, x, W), m = T + h;
            ny = m + MulDiv(y - m, h + e, H);
            break;
        }
        // One full wave over the width, H high. The product is 64-bit because 360 times a width
        // can exceed int; the division leaves whole degrees.
        case 12: ny = y - Trunc(H * std::sin(Rad(double(int64_t(360) * (x - L) / W)))); break;
        case 13: {
            // dx and its sine change sign together, so s is the same on both sides of the centre.
            // For W = H = 100 and T = 0, the middle column spans 30..121 and the edges, with s =
            // 25, span -20..136.
            const int s = Trunc(dx * std::sin(Rad(30.0 * dx / r)));
            const int e = MulDiv(s, H, r), f = MulDiv(H, 3, 10);
            ny = (f - e) + MulDiv(H - f + e, 13 * y, 10 * H);
            break;
        }
        case 14: ny = y - MulDiv(h, std::abs(L + r - x), W); break;
        case 15: {
            const int e = MulDiv(R - x, 9 * H / 10, W);
            ny = MulDiv(y, H - e, H);
            break;
        }
        case 16: {
            const int d = MulDiv(R - x, h, W);
            ny = d + MulDiv(y, H - d, H);
            break;
        }
        case 17: {
            const int e = MulDiv(r, y, H);
            nx = L + r + MulDiv(x - L - r, r + e, W);
            break;
        }
        case 18: ny = y + Trunc(H * std::sin(Rad(double(int64_t(360) * (x - L) / W)))); break;
        case 19: {
            const int s = Trunc(dx * std::sin(Rad(30.0 * dx / r)));
            const int e = MulDiv(s, H, r);
            ny = MulDiv(y, H + e, H);
            break;
        }
        case 20: ny = y + MulDiv(h, std::abs(L + r - x), W); break;
        case 21: {
            const int n = 9 * H / 10, e = MulDiv(R - x, n, W);
            ny = MulDiv(y, H + e - n, H);
            break;
        }
        case 22: {
            const int e = MulDiv(R - x, h, W);
            ny = h + MulDiv(y, H + e - h, H) - e;
            break;
        }
        case 23: {
            const int e = MulDiv(r, H - y, H);
            nx = L + r + MulDiv(x - L - r, r + e, W);
            break;
        }
        case 24: arch(80.0 * dx / r, false); break;
        case 25: {
            // Stretches about mid-height: for W = H = 100 and T = 0 the edges have s = 32 and span
            // -64..164, while the middle column keeps 0..100.
            const int s = Trunc(dx * std::sin(Rad(40.0 * dx / r)));
            ny = MulDiv(MulDiv(y, r + 2 * s, H) - s, H, r);
            break;
        }
        case 26: {
            const int q = H / 2, c = T + q;
            nx = x - RootOfDifference(q, int64_t(y) - c) / 4;
            break;
        }
        case 27: {
            // d is the left margin and W / 5 + f the row's width: for W = 100 and L = 0 the top
            // row becomes 40..60 and the bottom row stays 0..100. Shape 33 swaps the two ends.
            const int d = MulDiv(B - y, 2 * W, 5 * H), f = MulDiv(y - T, 4 * W, 5 * H);
            nx = d + L + MulDiv(x - L, W / 5 + f, W);
            break;
        }
        case 28: {
            const int e = MulDiv(R - x, h, W);
            ny = MulDiv(y, H - e, H);
            break;
        }
        // The row that stays put lies r below the top, so it depends on the width and not on the
        // height.
        case 29: nx = x + MulDiv(r, T + r - y, W); break;
        case 30: arch(180.0 - 80.0 * dx / r, true); break;
        case 31: {
            const int s = Trunc(T + dx * std::sin(Rad(180.0 - 40.0 * dx / r)));
            ny = MulDiv(MulDiv(y, W + T - 2 * s, H) + s, H, r);
            break;
        }
        case 32: {
            const int q = H / 2, c = T + q;
            nx = x + RootOfDifference(q, int64_t(y) - c) / 4;
            break;
        }
        case 33: {
            const int d = MulDiv(y - T, 2 * W, 5 * H), f = MulDiv(B - y, 4 * W, 5 * H);
            nx = d + L + MulDiv(x - L, W / 5 + f, W);
            break;
        }
        case 34: {
            const int e = MulDiv(R - x, h, W);
            ny = MulDiv(y, H + e - h, H);
            break;
        }
        case 35: nx = x - MulDiv(r, T + r - y, W); break;
        default: return 1; // unknown shapes change nothing
        }
        points[i] = QPoint(nx, ny);
    }
    return 1;
}
