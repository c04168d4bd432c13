// The placard family's geometry and handles: outlines, hatched folds and filled silhouettes of
// the ribbons, scrolls, waves and the folded note, built in frame units from the handle
// positions, and the constraints, rubber bands, cursors and rescale of their handle drags.
#include "shapes/placard.h"

#include <cmath>

#include "drawing/geomhelpers.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "shapes/shapepath.h"

namespace {

// The single-precision constant nearest 1/30.
constexpr double kThirtieth = double(float(1.0 / 30));

using fw::MulDiv;

int HandleCount(int code)
{
    switch (code) {
    case 300: case 301: case 305: case 306: case 310: case 315: return 3;
    case 129: case 302: case 307: case 311: case 312: case 316: return 1;
    default: return 0;
    }
}

bool IsRibbon(int code)
{
    return code == 300 || code == 301 || code == 305 || code == 306 || code == 310 || code == 315;
}

// The fold rolls' arc width over their height, in single precision; a fold of no height (a
// wing under 4 units) gives 0 rather than an infinite scale.
double FoldRatio(int32_t e, int32_t s)
{
    if (s == 0)
        return 0;
    return double(float(double(e) / s));
}

} // namespace

void TCPlacard::BuildOutline()
{
    if (m_shapeCode == 0)
        return;
    m_outline = {};
    m_third = {};
    const int code = m_shapeCode;
    const int32_t W = FrameWidth(), H = FrameHeight();
    if (int(m_handlePoints.size()) < HandleCount(code) || HandleCount(code) == 0)
        return;
    const TPoint P0 = Bounded(m_handlePoints[0]);
    const TPoint P1 = IsRibbon(code) ? Bounded(m_handlePoints[1]) : TPoint{};
    const TPoint P2 = IsRibbon(code) ? Bounded(m_handlePoints[2]) : TPoint{};
    const int32_t X0 = P0.x, Y0 = P0.y, Y1 = P1.y, X2 = P2.x, Y2 = P2.y;
    const int32_t k = TruncToInt(W * kThirtieth);
    TCShapePathWriter w(m_outline), t(m_third);
    TRect text;
    if (IsRibbon(code))
        m_wingSize = X2;
    switch (code) {
    case 129: {
        const int32_t a = (W - X0) >> 2, b = (H - Y0) >> 2, c = W - ((W - X0 - a) >> 1);
        w.M(W, Y0); w.L(X0, H);
        w.M(X0, H); w.L(0, H); w.L(0, 0); w.L(W, 0); w.L(W, Y0); w.C(c, Y0 + b); w.Z(X0 + a, Y0);
        t.M(W, Y0); t.C(c, Y0 + b); t.C(X0 + a, Y0); t.L(X0, H);
        text = {a, b, W - a, H - b};
        break;
    }
    case 300: {
        const int32_t q = TruncToInt((H - Y1) * 0.5), s = TruncToInt(q * 0.5);
        const int32_t e = k < (X2 >> 1) ? k : X2 >> 1;
        const double g = FoldRatio(e, s);
        w.M(X0 + X2, Y1); w.L(X0 + X2, H - s);
        w.M(W - X0 - X2, Y1); w.L(W - X0 - X2, H - s);
        w.M(W - X0, H - q - s); w.L(W - X0, s); w.Arc(W - X0 - e, s, s, 0, 90, g); w.C(W - X0 - e, 0);
        w.L(X0 + e, 0); w.Arc(X0 + e, s, s, 90, 180, g); w.C(X0, s); w.L(X0, H - q - s);
        w.M(X0, H - Y1); w.L(0, H - Y1); w.L(X2, H - (Y1 >> 1)); w.L(0, H); w.L(X0 + X2 - e, H);
        w.Arc(X0 + X2 - e, H - s, s, 270, 90, g); w.C(X0 + X2 - e, H - q); w.L(X0 + e, H - q);
        w.ArcCw(X0 + e, H - q - s, s, 270, 90, g); w.C(X0 + e, Y1); w.L(W - X0 - e, Y1);
        w.ArcCw(W - X0 - e, H - q - s, s, 90, 270, g); w.C(W - X0 - e, H - q); w.L(W - X0 - X2 + e, H - q);
        w.Arc(W - X0 - X2 + e, H - s, s, 90, 270, g); w.C(W - X0 - X2 + e, H); w.L(W, H);
        w.L(W - X2, H - (Y1 >> 1)); w.L(W, H - Y1); w.L(W - X0, H - Y1);
        t.M(X0 + X2, Y1); t.L(X0 + e, Y1); t.Arc(X0 + e, Y1 + s, s, 90, 270, g); t.C(X0 + e, H - q);
        t.L(X0 + X2 - e, H - q); t.ArcCw(X0 + X2 - e, H - s, s, 90, 0, g); t.Z(X0 + X2, H - s);
        t.M(W - X0 - X2, Y1); t.L(W - X0 - e, Y1); t.ArcCw(W - X0 - e, Y1 + s, s, 90, 270, g);
        t.C(W - X0 - e, H - q); t.L(W - X0 - X2 + e, H - q); t.Arc(W - X0 - X2 + e, H - s, s, 90, 180, g);
        t.Z(W - X0 - X2, H - s);
        text = {X0 + e, s, W - X0 - e, H - 2 * q};
        break;
    }
    case 305: {
        const int32_t q = TruncToInt(Y1 * 0.5), s = TruncToInt(q * 0.5);
        const int32_t e = k < (X2 >> 1) ? k : X2 >> 1;
        const double g = FoldRatio(e, s);
        w.M(X0 + X2, s); w.L(X0 + X2, Y1);
        w.M(W - X0 - X2, s); w.L(W - X0 - X2, Y1);
        w.M(X0, q + s); w.L(X0, H - s); w.Arc(X0 + e, H - s, s, 180, 270, g); w.C(X0 + e, H);
        w.L(W - X0 - e, H); w.Arc(W - X0 - e, H - s, s, 270, 360, g); w.C(W - X0, H - s); w.L(W - X0, q + s);
        w.M(X0, H - Y1); w.L(0, H - Y1); w.L(X2, (H - Y1) >> 1); w.L(0, 0); w.L(X0 + X2 - e, 0);
        w.ArcCw(X0 + X2 - e, s, s, 90, 270, g); w.C(X0 + X2 - e, q); w.L(X0 + e, q);
        w.Arc(X0 + e, q + s, s, 90, 270, g); w.C(X0 + e, Y1); w.L(W - X0 - e, Y1);
        w.Arc(W - X0 - e, q + s, s, 270, 90, g); w.C(W - X0 - e, q); w.L(W - X0 - X2 + e, q);
        w.ArcCw(W - X0 - X2 + e, s, s, 270, 90, g); w.C(W - X0 - X2 + e, 0); w.L(W, 0);
        w.L(W - X2, (H - Y1) >> 1); w.L(W, H - Y1); w.L(W - X0, H - Y1);
        t.M(X0 + X2, Y1); t.L(X0 + e, Y1); t.ArcCw(X0 + e, Y1 - s, s, 270, 90, g); t.C(X0 + e, q);
        t.L(X0 + X2 - e, q); t.Arc(X0 + X2 - e, s, s, 270, 360, g); t.Z(X0 + X2, s);
        t.M(W - X0 - X2, Y1); t.L(W - X0 - e, Y1); t.Arc(W - X0 - e, Y1 - s, s, 270, 90, g);
        t.C(W - X0 - e, q); t.L(W - X0 - X2 + e, q); t.ArcCw(W - X0 - X2 + e, s, s, 270, 180, g);
        t.Z(W - X0 - X2, s);
        text = {X0 + e, 2 * q, W - X0 - e, H - s};
        break;
    }
    case 310:
        w.M(X0 + X2, Y1); w.L(X0 + X2, H);
        w.M(W - X0 - X2, Y1); w.L(W - X0 - X2, H);
        w.M(W - X0, Y1); w.L(W - X0, 0); w.L(X0, 0); w.L(X0, Y1);
        w.M(X0, H - Y1); w.L(0, H - Y1); w.L(X2, H - (Y1 >> 1)); w.L(0, H); w.L(X0 + X2, H); w.L(X0, Y1);
        w.L(W - X0, Y1); w.L(W - X0 - X2, H); w.L(W, H); w.L(W - X2, H - (Y1 >> 1)); w.L(W, H - Y1);
        w.L(W - X0, H - Y1);
        t.M(X0 + X2, Y1); t.L(X0, Y1); t.Z(X0 + X2, H);
        t.M(W - X0 - X2, Y1); t.L(W - X0, Y1); t.Z(W - X0 - X2, H);
        text = {X0, 0, W - X0, Y1};
        break;
    case 315:
        w.M(X0 + X2, 0); w.L(X0 + X2, Y1);
        w.M(W - X0 - X2, 0); w.L(W - X0 - X2, Y1);
        w.M(X0, Y1); w.L(X0, H); w.L(W - X0, H); w.L(W - X0, Y1);
        w.M(X0, H - Y1); w.L(0, H - Y1); w.L(X2, (H - Y1) >> 1); w.L(0, 0); w.L(X0 + X2, 0); w.L(X0, Y1);
        w.L(W - X0, Y1); w.L(W - X0 - X2, 0); w.L(W, 0); w.L(W - X2, (H - Y1) >> 1); w.L(W, H - Y1);
        w.L(W - X0, H - Y1);
        t.M(X0 + X2, Y1); t.L(X0, Y1); t.Z(X0 + X2, 0);
        t.M(W - X0 - X2, Y1); t.L(W - X0, Y1); t.Z(W - X0 - X2, 0);
        text = {X0, Y1, W - X0, H};
        break;
    case 301: {
        const int32_t a = (H - Y1) >> 1;
        w.M(X0 + X2, H - 2 * a); w.L(X0 + X2, H - a);
        w.M(W - X0 - X2, H - 2 * a); w.L(W - X0 - X2, H - a);
        w.M(W - X0, H - 2 * a); w.L(W - X0, 0); w.L(X0, 0); w.L(X0, H - 2 * a);
        w.M(X0, a); w.C(MulDiv(X0, 2, 3), MulDiv(a, 1, 4) + a); w.C(MulDiv(X0, 1, 3), MulDiv(a, 1, 2) + a);
        w.C(0, 2 * a); w.L(X2, H - Y2); w.L(0, H); w.C(MulDiv(X0, 1, 3), H - MulDiv(a, 1, 2));
        w.C(MulDiv(X0, 2, 3), H - MulDiv(a, 3, 4)); w.C(X0 + X2, H - a); w.L(X0, H - 2 * a);
        w.L(W - X0, H - 2 * a); w.L(W - X0 - X2, H - a); w.C(W - MulDiv(X0, 2, 3), H + MulDiv(a, 1, 4) - a);
        w.C(W - MulDiv(X0, 1, 3), H + MulDiv(a, 1, 2) - a); w.C(W, H); w.L(W - X2, H - Y2); w.L(W, 2 * a);
        w.C(W - MulDiv(X0, 1, 3), MulDiv(a, 1, 2) + a); w.C(W - MulDiv(X0, 2, 3), MulDiv(a, 1, 4) + a);
        w.C(W - X0, a);
        t.M(X0 + X2, H - 2 * a); t.L(X0, H - 2 * a); t.Z(X0 + X2, H - a);
        t.M(W - X0 - X2, H - 2 * a); t.L(W - X0, H - 2 * a); t.Z(W - X0 - X2, H - a);
        text = {X0, 0, W - X0, H - 2 * a};
        break;
    }
    case 306: {
        const int32_t a = Y1 >> 1;
        w.M(X0 + X2, a); w.L(X0 + X2, 2 * a);
        w.M(W - X0 - X2, a); w.L(W - X0 - X2, 2 * a);
        w.M(X0, 2 * a); w.L(X0, H); w.L(W - X0, H); w.L(W - X0, 2 * a);
        w.M(X0, H - a); w.C(MulDiv(X0, 2, 3), H - MulDiv(a, 1, 4) - a); w.C(MulDiv(X0, 1, 3), H - MulDiv(a, 1, 2) - a);
        w.C(0, H - 2 * a); w.L(X2, ((H - Y1) >> 1) + a); w.L(0, 0); w.C(MulDiv(X0, 1, 3), MulDiv(a, 1, 2));
        w.C(MulDiv(X0, 2, 3), MulDiv(a, 3, 4)); w.C(X0 + X2, a); w.L(X0, 2 * a); w.L(W - X0, 2 * a);
        w.L(W - X0 - X2, a); w.C(W - MulDiv(X0, 2, 3), a - MulDiv(a, 1, 4)); w.C(W - MulDiv(X0, 1, 3), a - MulDiv(a, 1, 2));
        w.C(W, 0); w.L(W - X2, ((H - Y1) >> 1) + a); w.L(W, H - 2 * a);
        w.C(W - MulDiv(X0, 1, 3), H - MulDiv(a, 1, 2) - a); w.C(W - MulDiv(X0, 2, 3), H - MulDiv(a, 1, 4) - a);
        w.C(W - X0, H - a);
        t.M(X0 + X2, 2 * a); t.L(X0, 2 * a); t.Z(X0 + X2, a);
        t.M(W - X0 - X2, 2 * a); t.L(W - X0, 2 * a); t.Z(W - X0 - X2, a);
        text = {X0, 2 * a, W - X0, H};
        break;
    }
    case 302: {
        const int32_t m = Y0 >> 1, n = Y0 >> 2;
        w.M(Y0, H - m); w.L(Y0, Y0 + m);
        w.M(W - Y0, Y0); w.L(W - Y0, m);
        w.M(W - m, Y0); w.L(W - m, m);
        w.M(m, 2 * Y0); w.L(m, Y0 + m); w.ArcCw(m + n, Y0 + m, n, 180, 0); w.C(Y0, Y0 + m);
        w.ArcCw(m, Y0 + m, m, 0, 90); w.C(m, Y0); w.L(W - m, Y0); w.Arc(W - m, m, m, 270, 180); w.C(W - Y0, m);
        w.Arc(W - m - n, m, n, 180, 0); w.C(W - m, m);
        w.M(0, Y0 + m); w.L(0, H - m); w.Arc(m, H - m, m, 180, 0); w.C(Y0, H - m); w.L(W - m, H - m);
        w.Arc(W - m, H - Y0, m, 270, 0); w.C(W, H - Y0); w.L(W, m);
        t.M(m, 2 * Y0); t.Arc(m, Y0 + m, m, 270, 0); t.C(Y0, Y0 + m); t.Arc(m + n, Y0 + m, n, 0, 180);
        t.Z(m, Y0 + m);
        t.M(W - m, Y0); t.Arc(W - m, m, m, 270, 180); t.C(W - Y0, m); t.Arc(W - m - n, m, n, 180, 0);
        t.Z(W - m, m);
        text = {Y0, Y0, W - m, H - m};
        break;
    }
    case 311: {
        const int32_t m = X0 >> 1, n = X0 >> 2;
        w.M(X0 + m, X0); w.L(W - m, X0);
        w.M(m, H - X0); w.L(X0, H - X0);
        w.M(m, H - m); w.L(X0, H - m);
        w.M(2 * X0, m); w.L(X0 + m, m); w.Arc(X0 + m, m + n, n, 90, 270); w.C(X0 + m, X0);
        w.Arc(X0 + m, m, m, 270, 180); w.C(X0, m); w.L(X0, H - m); w.ArcCw(m, H - m, m, 360, 90);
        w.C(m, H - X0); w.ArcCw(m, H - m - n, n, 90, 270); w.C(m, H - m);
        w.M(X0 + m, 0); w.L(W - m, 0); w.ArcCw(W - m, m, m, 90, 270); w.C(W - m, X0); w.L(W - m, H - m);
        w.ArcCw(W - X0, H - m, m, 360, 270); w.C(W - X0, H); w.L(m, H);
        t.M(X0 + m, m); t.Arc(X0 + m, m + n, n, 90, 270); t.C(X0 + m, X0); t.Arc(X0 + m, m, m, 270, 360);
        t.Z(2 * X0, m);
        t.M(m, H - m); t.Arc(m, H - m - n, n, 270, 90); t.C(m, H - X0); t.Arc(m, H - m, m, 90, 360);
        t.Z(X0, H - m);
        text = {X0, X0, W - m, H - m};
        break;
    }
    case 316: {
        const int32_t d = W - X0, m = d >> 1, n = d >> 2;
        w.M(m, d); w.L(X0 - m, d);
        w.M(X0, H - d); w.L(W - m, H - d);
        w.M(X0, H - m); w.L(W - m, H - m);
        w.M(X0 - d, m); w.L(X0 - m, m); w.ArcCw(X0 - m, m + n, n, 90, 270); w.C(X0 - m, d);
        w.ArcCw(X0 - m, m, m, 270, 0); w.C(X0, m); w.L(X0, H - m); w.Arc(W - m, H - m, m, 180, 90);
        w.C(W - m, H - d); w.Arc(W - m, H - m - n, n, 90, 270); w.C(W - m, H - m);
        w.M(X0 - m, 0); w.L(m, 0); w.Arc(m, m, m, 90, 270); w.C(m, d); w.L(m, H - m);
        w.Arc(d, H - m, m, 180, 270); w.C(d, H); w.L(W - m, H);
        t.M(X0 - d, m); t.Arc(X0 - m, m, m, 180, 270); t.C(X0 - m, d); t.Arc(X0 - m, m + n, n, 270, 90);
        t.Z(X0 - m, m);
        t.M(X0, H - m); t.Arc(W - m, H - m, m, 180, 90); t.C(W - m, H - d); t.Arc(W - m, H - m - n, n, 90, 270);
        t.Z(W - m, H - m);
        text = {m, d, X0, H - m};
        break;
    }
    case 307: case 312:
        WaveFigure(m_outline, code, W, H, Y0, m_wingSize);
        text = {0, Y0, W, H - Y0};
        break;
    default:
        return;
    }
    const double sx = W == 0 ? 0 : 1, sy = H == 0 ? 0 : 1;
    m_textRect = {TruncToInt(text.left * sx) + m_frameRect.left, TruncToInt(text.top * sy) + m_frameRect.top,
                  TruncToInt(text.right * sx) + m_frameRect.left, TruncToInt(text.bottom * sy) + m_frameRect.top};
    ScaleGridPath(m_outline, sx, sy);
    ScaleGridPath(m_third, sx, sy);
}

void TCPlacard::WaveFigure(TCShapePath& path, int code, int32_t W, int32_t H, int32_t Y0, int32_t V)
{
    TCShapePathWriter w(path);
    w.M(0, Y0); w.C(V, 0); w.C(3 * V, 0);
    if (code == 312) {
        w.C(7 * V, 2 * Y0); w.C(9 * V, 2 * Y0); w.C(W - 9 * V, 0); w.C(W - 7 * V, 0);
    }
    w.C(W - 3 * V, 2 * Y0); w.C(W - V, 2 * Y0); w.C(W, Y0); w.L(W, H - Y0); w.C(W - V, H); w.C(W - 3 * V, H);
    if (code == 312) {
        w.C(W - 7 * V, H - 2 * Y0); w.C(W - 9 * V, H - 2 * Y0); w.C(9 * V, H); w.C(7 * V, H);
    }
    w.C(3 * V, H - 2 * Y0); w.C(V, H - 2 * Y0); w.Z(0, H - Y0);
}

void TCPlacard::BuildSecondPath()
{
    if (m_shapeCode == 0)
        return;
    m_second = {};
    const int code = m_shapeCode;
    const int32_t W = FrameWidth(), H = FrameHeight();
    if (int(m_handlePoints.size()) < HandleCount(code) || HandleCount(code) == 0)
        return;
    const TPoint P0 = Bounded(m_handlePoints[0]);
    const int32_t X0 = P0.x, Y0 = P0.y;
    const int32_t Y1 = IsRibbon(code) ? Bounded(m_handlePoints[1].y) : 0;
    const int32_t V = Bounded(m_wingSize);
    const int32_t k = TruncToInt(W * kThirtieth);
    TCShapePathWriter w(m_second);
    switch (code) {
    case 129:
        w.M(W, Y0); w.L(X0, H); w.L(0, H); w.L(0, 0); w.Z(W, 0);
        break;
    case 300: {
        const int32_t q = TruncToInt((H - Y1) * 0.5), s = TruncToInt(q * 0.5);
        const int32_t e = k < (V >> 1) ? k : V >> 1;
        const double g = FoldRatio(e, s);
        w.M(W - X0, H - Y1); w.L(W - X0, s); w.Arc(W - X0 - e, s, s, 0, 90, g); w.C(W - X0 - e, 0);
        w.L(X0 + e, 0); w.Arc(X0 + e, s, s, 90, 180, g); w.C(X0, s); w.L(X0, H - Y1); w.L(0, H - Y1);
        w.L(V, H - (Y1 >> 1)); w.L(0, H); w.L(X0 + V - e, H); w.Arc(X0 + V - e, H - s, s, 270, 360, g);
        w.C(X0 + V, H - s); w.L(X0 + V, Y1); w.L(W - X0 - V, Y1); w.L(W - X0 - V, H - s);
        w.Arc(W - X0 - V + e, H - s, s, 180, 270, g); w.C(W - X0 - V + e, H); w.L(W, H);
        w.L(W - V, H - (Y1 >> 1)); w.Z(W, H - Y1);
        break;
    }
    case 305: {
        const int32_t q = TruncToInt(Y1 * 0.5), s = TruncToInt(q * 0.5);
        const int32_t e = k < (V >> 1) ? k : V >> 1;
        const double g = FoldRatio(e, s);
        w.M(X0, H - Y1); w.L(0, H - Y1); w.L(V, (H - Y1) >> 1); w.L(0, 0); w.L(X0 + V - e, 0);
        w.ArcCw(X0 + V - e, s, s, 90, 360, g); w.C(X0 + V, s); w.L(X0 + V, Y1); w.L(W - X0 - V, Y1);
        w.L(W - X0 - V, s); w.ArcCw(W - X0 - V + e, s, s, 180, 90, g); w.C(W - X0 - V + e, 0); w.L(W, 0);
        w.L(W - V, (H - Y1) >> 1); w.L(W, H - Y1); w.L(W - X0, H - Y1); w.L(W - X0, H - s);
        w.ArcCw(W - X0 - e, H - s, s, 360, 270, g); w.C(W - X0 - e, H); w.L(X0 + e, H);
        w.ArcCw(X0 + e, H - s, s, 270, 180, g); w.Z(X0, H - s);
        break;
    }
    case 310:
        w.M(W - X0, H - Y1); w.L(W - X0, 0); w.L(X0, 0); w.L(X0, H - Y1); w.L(0, H - Y1);
        w.L(V, H - (Y1 >> 1)); w.L(0, H); w.L(X0 + V, H); w.L(X0 + V, Y1); w.L(W - X0 - V, Y1);
        w.L(W - X0 - V, H); w.L(W, H); w.L(W - V, H - (Y1 >> 1)); w.Z(W, H - Y1);
        break;
    case 315:
        w.M(W - X0, H - Y1); w.L(W - X0, H); w.L(X0, H); w.L(X0, H - Y1); w.L(0, H - Y1);
        w.L(V, (H - Y1) >> 1); w.L(0, 0); w.L(X0 + V, 0); w.L(X0 + V, Y1); w.L(W - X0 - V, Y1);
        w.L(W - X0 - V, 0); w.L(W, 0); w.L(W - V, (H - Y1) >> 1); w.Z(W, H - Y1);
        break;
    case 301: {
        const int32_t a = (H - Y1) >> 1;
        w.M(W - X0, a); w.L(W - X0, 0); w.L(X0, 0); w.L(X0, a); w.C(MulDiv(X0, 2, 3), MulDiv(a, 1, 4) + a);
        w.C(MulDiv(X0, 1, 3), MulDiv(a, 1, 2) + a); w.C(0, 2 * a); w.L(V, H - (Y1 >> 1) - a); w.L(0, H);
        w.C(MulDiv(X0, 1, 3), H - MulDiv(a, 1, 2)); w.C(MulDiv(X0, 2, 3), H - MulDiv(a, 3, 4)); w.C(X0 + V, H - a);
        w.L(X0 + V, H - 2 * a); w.L(W - X0 - V, H - 2 * a); w.L(W - X0 - V, H - a);
        w.C(W - MulDiv(X0, 2, 3), H + MulDiv(a, 1, 4) - a); w.C(W - MulDiv(X0, 1, 3), H + MulDiv(a, 1, 2) - a);
        w.C(W, H); w.L(W - V, H - (Y1 >> 1) - a); w.L(W, 2 * a); w.C(W - MulDiv(X0, 1, 3), MulDiv(a, 1, 2) + a);
        w.C(W - MulDiv(X0, 2, 3), MulDiv(a, 1, 4) + a); w.Z(W - X0, a);
        break;
    }
    case 306: {
        const int32_t a = Y1 >> 1;
        w.M(W - X0, H - a); w.L(W - X0, H); w.L(X0, H); w.L(X0, H - a);
        w.C(MulDiv(X0, 2, 3), H - MulDiv(a, 1, 4) - a); w.C(MulDiv(X0, 1, 3), H - MulDiv(a, 1, 2) - a);
        w.C(0, H - 2 * a); w.L(V, ((H - Y1) >> 1) + a); w.L(0, 0); w.C(MulDiv(X0, 1, 3), a - MulDiv(a, 1, 2));
        w.C(MulDiv(X0, 2, 3), a - MulDiv(a, 1, 4)); w.C(X0 + V, a); w.L(X0 + V, 2 * a); w.L(W - X0 - V, 2 * a);
        w.L(W - X0 - V, a); w.C(W - MulDiv(X0, 2, 3), a - MulDiv(a, 1, 4)); w.C(W - MulDiv(X0, 1, 3), a - MulDiv(a, 1, 2));
        w.C(W, 0); w.L(W - V, ((H - Y1) >> 1) + a); w.L(W, H - 2 * a);
        w.C(W - MulDiv(X0, 1, 3), H - MulDiv(a, 1, 2) - a); w.C(W - MulDiv(X0, 2, 3), H - MulDiv(a, 1, 4) - a);
        w.C(W - X0, H - a);
        break;
    }
    case 302: {
        const int32_t m = Y0 >> 1;
        w.M(0, H - m); w.Arc(m, H - m, m, 180, 0); w.C(Y0, H - m); w.L(W - m, H - m);
        w.Arc(W - m, H - Y0, m, 270, 0); w.C(W, H - Y0); w.L(W, m); w.Arc(W - m, m, m, 0, 180);
        w.C(W - Y0, m); w.L(W - Y0, Y0); w.L(m, Y0); w.Arc(m, Y0 + m, m, 90, 180); w.Z(0, Y0 + m);
        break;
    }
    case 311: {
        const int32_t m = X0 >> 1;
        w.M(X0 + m, 0); w.Arc(X0 + m, m, m, 90, 180); w.C(X0, m); w.L(X0, H - X0); w.L(m, H - X0);
        w.Arc(m, H - m, m, 90, 270); w.C(m, H); w.L(W - X0, H); w.Arc(W - X0, H - m, m, 270, 360);
        w.C(W - m, H - m); w.L(W - m, X0); w.Arc(W - m, m, m, 270, 90); w.Z(W - m, 0);
        break;
    }
    case 316: {
        const int32_t d = W - X0, m = d >> 1;
        w.M(m, 0); w.Arc(m, m, m, 90, 270); w.C(m, d); w.L(m, H - m); w.Arc(d, H - m, m, 180, 270); w.C(d, H);
        w.L(W - m, H); w.Arc(W - m, H - m, m, 270, 90); w.C(W - m, H - d); w.L(X0, H - d); w.L(X0, m);
        w.Arc(X0 - m, m, m, 0, 90); w.Z(X0 - m, 0);
        break;
    }
    case 307: case 312:
        WaveFigure(m_second, code, W, H, Y0, V);
        break;
    default:
        return;
    }
    ScaleGridPath(m_second, W == 0 ? 0 : 1, H == 0 ? 0 : 1);
}

// ---- handles -------------------------------------------------------------------------------

namespace {

int32_t Limited(int32_t v, int32_t lo, int32_t hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

} // namespace

void TCPlacard::ConstrainHandlePoint(TPoint& p, int index)
{
    const int code = m_shapeCode;
    const int32_t W = FrameWidth(), H = FrameHeight();
    if (int(m_handlePoints.size()) < HandleCount(code) || HandleCount(code) == 0)
        return;
    const TPoint P0 = Bounded(m_handlePoints[0]);
    const int32_t V = Bounded(m_wingSize);
    switch (code) {
    case 129:
        p.x = Limited(p.x, W >> 1, W);
        p.y = Limited(p.y, H >> 1, H);
        return;
    case 302:
        p.x = P0.x;
        p.y = Limited(p.y, 0, std::min(TruncToInt(W * 0.6666666666666666), TruncToInt(H * 0.4)));
        return;
    case 307: case 312:
        p.x = P0.x;
        p.y = Limited(p.y, 0, TruncToInt(H * 0.3333333333333333));
        return;
    case 311:
        p.y = P0.y;
        p.x = Limited(p.x, 0, std::min(TruncToInt(W * 0.4), TruncToInt(H * 0.6666666666666666)));
        return;
    case 316:
        p.y = P0.y;
        p.x = Limited(p.x, W - std::min(TruncToInt(W * 0.4), TruncToInt(H * 0.6666666666666666)), W);
        return;
    default:
        break;
    }
    if (!IsRibbon(code))
        return;
    const TPoint P1 = Bounded(m_handlePoints[1]), P2 = Bounded(m_handlePoints[2]);
    const bool down = code == 305 || code == 306 || code == 315;
    switch (index) {
    case 0:
        p.y = P0.y;
        p.x = Limited(p.x, V, (W >> 1) - V);
        break;
    case 1:
        p.x = P1.x;
        if (down)
            p.y = Limited(p.y, 0, TruncToInt(H * 0.3333333333333333));
        else
            p.y = Limited(p.y, H - TruncToInt(H * 0.3333333333333333), H);
        break;
    case 2:
        p.y = P2.y;
        p.x = Limited(p.x, 0, std::min(P0.x, P1.x - P0.x));
        break;
    default:
        break;
    }
}

void TCPlacard::MoveAdjustHandle(TPoint& p, int index)
{
    if (index < 0 || size_t(index) >= m_handlePoints.size())
        return;
    m_handlePoints[size_t(index)] = p;
    const int code = m_shapeCode;
    if (index == 1 && m_handlePoints.size() >= 3) {
        const int64_t Y1 = m_handlePoints[1].y, top = m_frameRect.top, bottom = m_frameRect.bottom;
        if (code == 300 || code == 310)
            m_handlePoints[2].y = Bounded(bottom - ((Y1 - top) >> 1));
        else if (code == 305 || code == 315)
            m_handlePoints[2].y = Bounded(top + ((bottom - Y1) >> 1));
    }
    ClearPaths();
    ClearSites();
    BuildOutline();
    BuildSecondPath();
    BuildSites();
    for (TPoint& h : m_handlePoints)
        h = {Bounded(int64_t(h.x) + m_frameRect.left), Bounded(int64_t(h.y) + m_frameRect.top)};
}

void TCPlacard::DrawHandleDragFeedback(fw::DC& dc, const TRect& r, const TPoint& p, int index)
{
    const int code = m_shapeCode;
    auto line = [&](std::initializer_list<TPoint> pts) {
        bool first = true;
        for (const TPoint& q : pts) {
            first ? (void)dc.MoveTo(q.x, q.y) : (void)dc.LineTo(q.x, q.y);
            first = false;
        }
    };
    switch (code) {
    case 129:
        line({{r.right, r.top}, {r.right, p.y}, {p.x, r.bottom}, {r.left, r.bottom}});
        line({{r.right, p.y}, {p.x, p.y}, {p.x, r.bottom}});
        return;
    case 302: case 307: case 312:
        line({{r.left, p.y}, {r.right, p.y}});
        return;
    case 311: case 316:
        line({{p.x, r.top}, {p.x, r.bottom}});
        return;
    default:
        break;
    }
    if (!IsRibbon(code))
        return;
    const bool down = code == 305 || code == 306 || code == 315;
    switch (index) {
    case 0: line({{p.x, r.top}, {p.x, r.bottom}}); break;
    case 1: line({{r.left, p.y}, {r.right, p.y}}); break;
    case 2:
        if (down)
            line({{r.left, r.top}, {p.x, p.y}, {r.left, 2 * p.y - r.top}});
        else
            line({{r.left, 2 * p.y - r.bottom}, {p.x, p.y}, {r.left, r.bottom}});
        break;
    default:
        break;
    }
}

int TCPlacard::GetHandleCursor(int index) const
{
    const int code = m_shapeCode;
    if (IsRibbon(code))
        return index == 0 || index == 2 ? 30 : index == 1 ? 31 : 29;
    if (code == 302 || code == 307 || code == 312)
        return 31;
    if (code == 311 || code == 316)
        return 30;
    return 29;
}

int TCPlacard::ScaleToRect(const TRect& rect)
{
    if (m_outline.points.empty())
        return 0;
    const int32_t w0 = FrameWidth() == 0 ? 1 : FrameWidth();
    const int32_t w1 = WidthOf(rect);
    m_wingSize = TruncToInt((double(w1) / w0) * m_wingSize);
    return TCTemplate::ScaleToRect(rect);
}
