/*
 * Fills a rectangle with a blend of two colours in one of 23 patterns, drawn as a run of bands,
 * rings or wedges. PaintGradient settles the pattern and the colour order, then steps the colour
 * from band to band and asks MakeBrush for each brush. On 15 and 16-bit screens these brushes are
 * dithered tiles, otherwise solid ones. Several patterns draw past the rectangle's sides and
 * nothing here clips them, so the device context's clipping has to confine them.
 */
#include "present/gradient.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "present/showclock.h"

namespace {

using fw::COLORREF;

// Colour stepping in 1/100 units, in 16-bit accumulators as the bands were always coloured.
class ColourStepper {
public:
    // A channel of 255 becomes 25500, which fits 16 bits. Steps are cut toward zero, so n steps at
    // the default scale can stop a little short of the end colour but do not pass it: 0 to 255 in
    // 256 steps adds 99 each time and ends at 25344, shown as 253.
    ColourStepper(COLORREF from, COLORREF to, int n, int scale = 100)
    {
        const int f[3] = {fw::GetRValue(from), fw::GetGValue(from), fw::GetBValue(from)};
        const int t[3] = {fw::GetRValue(to), fw::GetGValue(to), fw::GetBValue(to)};
        for (int i = 0; i < 3; ++i) {
            m_acc[i] = int16_t(f[i] * 100);
            m_step[i] = int16_t((t[i] - f[i]) * scale / std::max(1, n));
        }
    }
    COLORREF Current() const { return fw::RGB(m_acc[0] / 100, m_acc[1] / 100, m_acc[2] / 100); }
    void Advance()
    {
        for (int i = 0; i < 3; ++i)
            m_acc[i] = int16_t(m_acc[i] + m_step[i]);
    }

private:
    int16_t m_acc[3];
    int16_t m_step[3];
};

// Rows of ones of the dither table, one bit per position (position 0 is the leftmost).
constexpr const char* kDither[8] = {
    "0000000000000000", "0000000101000000", "0101000001010000", "0101001001011000",
    "0101101001011010", "0111101011011010", "1111101011111010", "1111101111111110",
};

// k is 0 to 7 and picks the density: row k has 2k ones in 16 places. The large form repeats the 4
// by 4 pattern twice each way: x 5, y 6 is position 53, which becomes 21 and reads place 9, the
// same as x 1, y 2 of the small one.
bool DitherBit(int k, int i, bool large)
{
    if (!large)
        return kDither[k][i] == '1';
    // Each group of four is written twice: position i of 32 reads group (i mod 32) / 8.
    const int p = i % 32;
    return kDither[k][(p / 8) * 4 + p % 4] == '1';
}

int ScreenBits() { return fw::ScreenDC().GetDeviceCaps(fw::BITSPIXEL); }

} // namespace

CGradientPainter::CGradientPainter(int screenBits, bool largePattern)
{
    // A negative depth means asking the screen. Only 15 and 16 bits set a pattern side here; a
    // side of zero makes MakeBrush return solid brushes.
    const int bits = screenBits < 0 ? ScreenBits() : screenBits;
    if (bits == 15 || bits == 16)
        m_patternSide = largePattern ? 8 : 4;
}

void CGradientPainter::SetStyle(int n) { m_style = std::clamp(n, 0, 23); }

fw::LogBrush CGradientPainter::MakeBrush(COLORREF c) const
{
    if (!m_patternSide)
        return fw::LogBrush::Solid(c);
    const int side = m_patternSide;
    QImage tile(side, side, QImage::Format_RGB32);
    const int ch[3] = {fw::GetRValue(c), fw::GetGValue(c), fw::GetBValue(c)};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            int v[3];
            for (int j = 0; j < 3; ++j) {
                // The upper five bits give the base and the lower three the share of pixels raised
                // by 8. For 100 the base is 96 and row 4 raises half of them to 104, so the tile
                // averages 100. The cap matters for a base of 248, which would reach 256.
                const int base = ch[j] & 0xF8;
                v[j] = DitherBit(ch[j] & 7, i, side == 8) ? std::min(base + 8, 255) : base;
            }
            tile.setPixel(x, y, qRgb(v[0], v[1], v[2]));
        }
    }
    fw::LogBrush b = fw::LogBrush::Pattern(tile);
    b.style = fw::BS_DIBPATTERN;
    return b;
}

void CGradientPainter::PaintGradient(fw::DC& dc, const QRect& rect)
{
    // GDI rectangle grown by one on every side.
    const int L = rect.left() - 1, T = rect.top() - 1, R = rect.right() + 2, B = rect.bottom() + 2;
    // QRect's right() is inclusive, hence the 2 added there against 1 taken off at the left. A
    // rectangle 100 wide from 0 gives L -1, R 101 and W 102.
    const int W = R - L, H = B - T;
    int s = m_style;
    if (s == 0)
        s = ShowRand() % 23 + 1;
    // Equal colours leave nothing to blend, so even a randomly drawn pattern becomes the solid
    // fill.
    if (m_start == m_end)
        s = 1;
    m_painted = s;
    // These patterns share the code of a partner and differ by running the colours the other way.
    m_reverse = s == 3 || s == 5 || s == 7 || s == 14 || s == 15 || s == 17 || s == 18 || s == 21 || s == 23;
    const COLORREF from = m_reverse ? m_end : m_start, to = m_reverse ? m_start : m_end;
    if (s < 1 || s > 23)
        return;
    if (s == 1) {
        dc.FillRect(QRect(L, T, W, H), fw::LogBrush::Solid(m_start));
        return;
    }
    // Without a pen the bands get no outlines between them. Pen and brush are put back at the end.
    const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Null());
    const fw::LogBrush oldBrush = dc.GetBrush();
    auto fillPolygon = [&](std::initializer_list<QPoint> pts, COLORREF c) {
        dc.SelectBrush(MakeBrush(c));
        const std::vector<QPoint> v(pts);
        dc.Polygon(v);
    };
    auto fillRect = [&](int l, int t, int r, int b, COLORREF c) {
        if (r > l && b > t)
            dc.FillRect(QRect(l, t, r - l, b - t), MakeBrush(c));
    };

    switch (s) {
    case 2:
    case 3: {
        const int n = std::clamp(std::min(W / 2, H / 2), 2, 256);
        const int dx = W / (2 * n), dy = H / (2 * n);
        ColourStepper c(from, to, n);
        // Alternate filling of two nested rectangles paints the ring between them and leaves the
        // inside alone. The sides are whole pixels, so a middle part can remain: 700 by 600 gives
        // 256 rings of 1 pixel and a middle of 188 by 88, filled with the end colour below.
        const int oldFill = dc.SetPolyFillMode(fw::ALTERNATE);
        for (int k = 0; k < n; ++k) {
            const int o0x = k * dx, o0y = k * dy, o1x = (k + 1) * dx, o1y = (k + 1) * dy;
            const std::vector<QPoint> pts = {{L + o0x, T + o0y}, {R - o0x, T + o0y}, {R - o0x, B - o0y}, {L + o0x, B - o0y},
                                             {L + o1x, T + o1y}, {R - o1x, T + o1y}, {R - o1x, B - o1y}, {L + o1x, B - o1y}};
            const int counts[2] = {4, 4};
            dc.SelectBrush(MakeBrush(c.Current()));
            dc.PolyPolygon(pts, counts);
            c.Advance();
        }
        dc.SetPolyFillMode(oldFill);
        fillRect(L + n * dx, T + n * dy, R - n * dx, B - n * dy, to);
        break;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
        const bool vertical = s <= 5;
        const int extent = vertical ? W : H;
        const int n = std::clamp(extent, 2, 256);
        // Edges are cut from a fractional width, so neighbours share an edge and no gap opens. At
        // 1000 pixels a band is 3.90625 wide and the edges fall on 0, 3, 7, 11.
        const double band = double(extent) / n;
        ColourStepper c(from, to, n);
        for (int k = 0; k < n; ++k) {
            const int a = int(k * band), b = int((k + 1) * band);
            if (vertical)
                fillRect(L + a, T, L + b, B, c.Current());
            else
                fillRect(L, T + a, R, T + b, c.Current());
            c.Advance();
        }
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11: {
        const bool right = s >= 10, bottom = s == 9 || s == 11;
        // Drawn as around the top-left corner and mirrored to the others.
        auto X = [&](int x) { return right ? L + R - x : x; };
        auto Y = [&](int y) { return bottom ? T + B - y : y; };
        auto poly = [&](std::vector<QPoint> pts, COLORREF col) {
            for (QPoint& p : pts)
                p = QPoint(X(p.x()), Y(p.y()));
            dc.SelectBrush(MakeBrush(col));
            dc.Polygon(pts);
        };
        const int bw = W / 10, bh = H / 10;
        const int g = std::max(1, std::min(256, (H - bh) / 8));
        const int h = (W - bw) / g, l = (H - bh) / g;
        poly({{L, T}, {L + bw, T}, {L + bw, T + bh}, {L, T + bh}}, from);
        ColourStepper c(from, to, g);
        int x = L + bw, y = T + bh;
        for (int k = 1; k <= g; ++k) {
            // The corner block already used the first colour, so the colour moves on before each
            // L-shaped step.
            c.Advance();
            poly({{x + h, T}, {x, T}, {x, y}, {L, y}, {L, y + l}, {x + h, y + l}}, c.Current());
            x += h;
            y += l;
        }
        // Whole-number steps can stop short of the far sides; this last shape fills what is left
        // with the end colour.
        poly({{R, T}, {x, T}, {x, y}, {L, y}, {L, B}, {R, B}}, to);
        break;
    }
    case 12:
    case 13:
    case 14:
    case 15: {
        const bool fromRight = s == 13 || s == 14;
        const int n = std::min(W + H, 256);
        // The added 1 makes the strips reach the far corner: 300 by 200 gives steps of 2, and 256
        // of them cover 512 of the 500 needed.
        const int step = (W + H) / n + 1;
        ColourStepper c(from, to, n);
        for (int k = 0; k < n; ++k) {
            const int a = k * step, b = (k + 1) * step;
            if (fromRight)
                fillPolygon({{R - a, T}, {R - b, T}, {R, T + b}, {R, T + a}}, c.Current());
            else
                fillPolygon({{L + a, T}, {L + b, T}, {L, T + b}, {L, T + a}}, c.Current());
            c.Advance();
        }
        break;
    }
    case 16:
    case 17: {
        // The diagonal as diameter lets the first circle reach the corners. Each smaller circle is
        // painted over the one before, so the order from large to small must stay.
        const int D = int(std::sqrt(double(W) * W + double(H) * H));
        const int cx = L + W / 2, cy = T + H / 2;
        const int sl = cx - D / 2, st = cy - D / 2;
        dc.FillRect(QRect(sl, st, D, D), MakeBrush(from));
        const int n = std::max(1, std::min({W / 8, H / 8, 256}));
        ColourStepper c(from, to, n);
        for (int k = 0; k < n; ++k) {
            const int in = k * D / (2 * n);
            dc.SelectBrush(MakeBrush(c.Current()));
            dc.Ellipse(sl + in, st + in, sl + D - in, st + D - in);
            c.Advance();
        }
        break;
    }
    case 18:
    case 19: {
        const int cx = L + W / 2, cy = T + H / 2;
        const int xs = W / 64 + 1, ys = H / 64 + 1;
        // The wedges take 32 + 64 + 32 = 128 steps, half of the 256 given, so the doubled scale is
        // what carries the colour through the full range.
        ColourStepper c(from, to, 256, 200);
        // Each call paints one wedge in the upper half and its mirror image in the lower half in
        // the same colour, going from the right side over the top and bottom to the left.
        auto pair = [&](QPoint a1, QPoint a2, QPoint b1, QPoint b2) {
            fillPolygon({{cx, cy}, a1, a2}, c.Current());
            fillPolygon({{cx, cy}, b1, b2}, c.Current());
            c.Advance();
        };
        int y = cy, y2 = cy;
        for (int i = 0; i < 32; ++i, y -= ys, y2 += ys)
            pair({R, y}, {R, y - ys}, {R, y2}, {R, y2 + ys});
        int x = R;
        for (int i = 0; i < 64; ++i, x -= xs)
            pair({x, T}, {x - xs, T}, {x, B}, {x - xs, B});
        y = T, y2 = B;
        for (int i = 0; i < 32; ++i) {
            const int d = i == 0 ? xs : ys;
            pair({L, y}, {L, y + d}, {L, y2}, {L, y2 - d});
            y += d;
            y2 -= d;
        }
        break;
    }
    case 20:
    case 21:
    case 22:
    case 23: {
        const bool rows = s <= 21;
        const int extent = rows ? H : W;
        const int n = std::max(1, std::min(extent / 2, 256));
        const int band = extent / n;
        const int centre = rows ? T + H / 2 : L + W / 2;
        ColourStepper c(from, to, n);
        // Bands grow outward from the centre in pairs of one colour. A height of 600 gives 256
        // bands of 2 rows, or 512 rows each way, so the outer ones lie beyond the rectangle.
        for (int k = 0; k < n; ++k) {
            const int a = centre + k * band, b = centre - (k + 1) * band;
            if (rows) {
                fillRect(L, a, R, a + band, c.Current());
                fillRect(L, b, R, b + band, c.Current());
            } else {
                fillRect(a, T, a + band, B, c.Current());
                fillRect(b, T, b + band, B, c.Current());
            }
            c.Advance();
        }
        break;
    }
    default:
        break;
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}
