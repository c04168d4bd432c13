// The 58 page transitions of the slide show: each copies parts of the new page over the old
// picture, step by step, and a final copy leaves exactly the new page.
#include "present/showcanvas.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "framework/gdi/muldiv.h"
#include "present/showclock.h"

namespace {

using fw::MulDiv;

// One transition's drawing onto the target: copies of the new page, the white leading-edge
// lines, and the steps with their pacing.
class TransitionPainter {
public:
    // Canvas, target and page are held by reference, so all three must outlive the painter. W and
    // H come from the page, and a page narrower than 640 pixels sets small, which gives many
    // patterns finer steps.
    TransitionPainter(CShowCanvas& canvas, fw::DC& dc, const QImage& page)
        : m_canvas(canvas), m_dc(dc), m_page(page), W(page.width()), H(page.height()), small(W < 640)
    {
    }

    // The same place of the new page.
    void Copy(int x, int y, int w, int h) { CopyFrom(x, y, w, h, x, y); }
    // x and y are the place on the target, sx and sy the place in the page. The slide patterns
    // make the two differ, so a part of the page appears displaced.
    void CopyFrom(int x, int y, int w, int h, int sx, int sy)
    {
        // Patterns rely on empty and negative extents being dropped here. The growing box in
        // Boxes, for one, starts with side strips of negative height, and Sweeps starts rays at x
        // = W, where no width is left.
        if (w <= 0 || h <= 0)
            return;
        m_dc.BitBlt(x, y, w, h, m_page, sx, sy, fw::SRCCOPY);
        Touch(QRect(x, y, w, h));
    }
    // Stretched or mirrored (negative source extent).
    void Stretch(int x, int y, int w, int h, int sx, int sy, int sw, int sh)
    {
        if (w <= 0 || h <= 0 || sw == 0 || sh == 0)
            return;
        m_dc.StretchBlt(x, y, w, h, m_page, sx, sy, sw, sh, fw::SRCCOPY);
        Touch(QRect(x, y, w, h));
    }
    // Draws with the pen selected in the target, which PlayPageTransition sets to white. The
    // touched rectangle is built from two corner points that QRect counts as inside, so a
    // horizontal line marks one row and not zero.
    void Line(int x1, int y1, int x2, int y2)
    {
        m_dc.MoveTo(x1, y1);
        m_dc.LineTo(x2, y2);
        Touch(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))));
    }
    // Joins each point to the one before it. The outline is not closed by itself, so a closed box
    // must repeat its first point, as Boxes does.
    void Path(std::initializer_list<QPoint> pts)
    {
        const QPoint* p = pts.begin();
        for (size_t i = 1; i < pts.size(); ++i)
            Line(p[i - 1].x(), p[i - 1].y(), p[i].x(), p[i].y());
    }
    void HLine(int y) { Line(0, y, W, y); }
    void VLine(int x) { Line(x, 0, x, H); }

    // A paced step: present what it drew, wait for the next tick (no wait after a long step),
    // then Ctrl's slow motion.
    void BeginStep() { m_start = ShowClock().tickCount(); }
    // Ends one step and starts timing the next, so a loop needs BeginStep only once, before its
    // first step. The wait counts from m_start, which means drawing time is part of the step and
    // not added to it.
    void EndStep()
    {
        PresentDirty();
        WaitNextTick(m_start);
        BeginStep();
    }
    void PresentDirty()
    {
        // Strips and lines may run past the page, such as a line at y = H or x = -1, so the
        // rectangle is cut to the page before it is presented.
        if (!m_dirty.isEmpty())
            m_canvas.Present(m_dirty.intersected(QRect(0, 0, W, H)));
        // Clearing it makes the next step present only its own drawing.
        m_dirty = QRect();
    }

    fw::DC& dc() { return m_dc; }
    const QImage& page() const { return m_page; }

    CShowCanvas& m_canvas;
    fw::DC& m_dc;
    const QImage& m_page;
    const int W, H;
    const bool small;

private:
    // Uniting with a null QRect gives the other rectangle, so the first touch after a present
    // needs no special case.
    void Touch(const QRect& r) { m_dirty |= r.normalized(); }
    uint32_t m_start = 0;
    // One bounding rectangle and not a region: two strips at opposite edges make the whole area
    // between them count as dirty.
    QRect m_dirty;
};

// Fisher-free shuffle as the show always did it: n swaps of two random entries.
template <class T> void SwapShuffle(std::vector<T>& v)
{
    const int n = int(v.size());
    // Avoids a remainder by zero below.
    if (n == 0)
        return;
    // The two indexes may be equal, which leaves the list as it was. Since entries are only
    // swapped, each one stays in the list exactly once and no line or cell is lost.
    for (int i = 0; i < n; ++i) {
        const int a = ShowRand() % n;
        const int b = ShowRand() % n;
        std::swap(v[a], v[b]);
    }
}

// Strips of 8 pixels with a white line at the moving edge. The line lies where the next strip will
// be copied, so each step wipes out the line of the step before. Pixels missed at the end are left
// to FinishTransition.
void StripWipes(TransitionPainter& p, int n)
{
    const int W = p.W, H = p.H;
    p.BeginStep();
    switch (n) {
    case 1:
        for (int o = 0; o < H;) {
            // The last strip is pulled back to stay on the page. With H = 100 the offsets run 0, 8
            // up to 96, and the last strip goes to row 91 and covers rows 91 to 98.
            p.Copy(0, std::min(o, H - 9), W, 8);
            o += 8;
            p.HLine(o);
            p.EndStep();
        }
        break;
    case 2:
        // Running down to -8 lets a partial strip at the top be drawn. With H = 100 the last y is
        // -5, which is clamped to 0.
        for (int y = H - 9; y >= -8; y -= 8) {
            p.Copy(0, std::max(y, 0), W, 8);
            p.HLine(y - 1);
            p.EndStep();
        }
        break;
    case 3:
        for (int o = 0; o < W;) {
            p.Copy(std::min(o, W - 8), 0, 8, H);
            o += 8;
            p.VLine(o);
            p.EndStep();
        }
        break;
    case 4:
        for (int x = W - 8; x >= -8; x -= 8) {
            p.Copy(std::max(x, 0), 0, 8, H);
            p.VLine(x - 1);
            p.EndStep();
        }
        break;
    case 11: {
        int a = 0, b = W - 9;
        // Stops when the two strips meet or cross, which can leave a narrow gap. With W = 100 the
        // last pair is a = 40 and b = 51, so columns 48 to 50 wait for the final copy.
        while (b > a) {
            p.Copy(a, 0, 8, H);
            p.Copy(b, 0, 8, H);
            a += 8;
            p.VLine(a);
            // Drawn before b is lowered: b - 1 is the last column of the next strip on the right,
            // as the raised a is the first column of the next one on the left.
            p.VLine(b - 1);
            b -= 8;
            p.EndStep();
        }
        break;
    }
    case 12: {
        int b = W / 2, a = b - 8;
        // Goes on while either side still has room, since the halves need not finish in the same
        // step.
        while (a >= 0 || b <= W - 9) {
            p.Copy(a, 0, 8, H);
            p.Copy(b, 0, 8, H);
            p.VLine(a - 1);
            b += 8;
            p.VLine(b);
            a -= 8;
            p.EndStep();
        }
        break;
    }
    case 13: {
        int a = 0, b = H - 9;
        while (b >= a) {
            p.Copy(0, a, W, 8);
            p.Copy(0, b, W, 8);
            a += 8;
            p.HLine(a);
            p.HLine(b - 1);
            b -= 8;
            p.EndStep();
        }
        break;
    }
    case 14: {
        int b = H / 2, a = b - 8;
        while (a >= 0 || b <= H - 9) {
            p.Copy(0, a, W, 8);
            p.Copy(0, b, W, 8);
            p.HLine(a - 1);
            b += 8;
            p.HLine(b);
            a -= 8;
            p.EndStep();
        }
        break;
    }
    default:
        break;
    }
}

// A rectangle grows from one corner in 50 steps. Each step copies an L of two boxes, one for the
// new columns and one for the new rows, then draws the white edge outside it.
void CornerBoxes(TransitionPainter& p, int n)
{
    const int W = p.W, H = p.H;
    // Edges are computed from the step number and not added up, so rounding does not build up and
    // X(50) is exactly W.
    auto X = [&](int i) { return MulDiv(i, W, 50); };
    auto Y = [&](int i) { return MulDiv(i, H, 50); };
    auto box = [&](int l, int t, int r, int b) { p.Copy(l, t, r - l, b - t); };
    p.BeginStep();
    for (int i = 0; i < 50; ++i) {
        switch (n) {
        case 5:
            // With W = 1000 and H = 500, step i = 2 copies columns 40 to 59 down to row 29, then
            // rows 20 to 29 from the left edge to column 59. That covers the previous lines at
            // column 40 and row 20.
            box(X(i), 0, X(i + 1), Y(i + 1));
            box(0, Y(i), X(i + 1), Y(i + 1));
            p.Path({{0, Y(i + 1)}, {X(i + 1), Y(i + 1)}, {X(i + 1), 0}});
            break;
        case 6:
            box(X(49 - i), 0, X(50 - i), Y(i + 1));
            box(X(49 - i), Y(i), W, Y(i + 1));
            p.Path({{X(49 - i) - 1, 0}, {X(49 - i) - 1, Y(i + 1)}, {W, Y(i + 1)}});
            break;
        case 7:
            box(X(i), Y(49 - i), X(i + 1), H);
            box(0, Y(49 - i), X(i + 1), Y(50 - i));
            p.Path({{0, Y(49 - i) - 1}, {X(i + 1), Y(49 - i) - 1}, {X(i + 1), H}});
            break;
        // Pattern 8, growing from the bottom right. Where the rectangle grows left or up, the line
        // is one pixel before its edge, because the next box ends just there and will cover it.
        default:
            box(X(49 - i), Y(49 - i), W, H);
            box(X(49 - i), Y(49 - i), X(50 - i), H);
            p.Path({{X(49 - i) - 1, H - 1}, {X(49 - i) - 1, Y(49 - i) - 1}, {W, Y(49 - i) - 1}});
            break;
        }
        p.EndStep();
    }
}

void Boxes(TransitionPainter& p, int n)
{
    const int W = p.W, H = p.H;
    p.BeginStep();
    if (n == 9) {
        // Measured from the shorter side, so on a wide page the box starts as a flat bar. For 800
        // by 600, a is 301: the bar spans columns 301 to 498, and b - t is -2, so the first step
        // has no side strips.
        const int a = std::min(W, H) / 2 + 1;
        int l = a, t = a, r = W - a, b = H - a;
        for (int step = 0; step < (a + 8) / 8; ++step) {
            p.Copy(l, t, r - l, 8);
            p.Copy(l, b, r - l + 8, 8);
            p.Copy(l, t, 8, b - t);
            p.Copy(r, t, 8, b - t);
            p.Path({{l - 1, t - 1}, {r + 8, t - 1}, {r + 8, b + 8}, {l - 1, b + 8}, {l - 1, t - 1}});
            // Every edge moves out by 8 pixels and stops at the page border. In the 800 by 600
            // case 38 steps bring the left edge from 301 to 5, and the remaining rim is left to
            // the final copy.
            l = std::max(0, l - 8), t = std::max(0, t - 8), r = std::min(W, r + 8), b = std::min(H, b + 8);
            p.EndStep();
        }
        return;
    }
    // The frame closes inward. Its white outline lies on the outer pixels of the next, smaller
    // ring, which therefore covers it.
    int l = 0, t = 0, r = W - 9, b = H - 9;
    while (t < b && l < r) {
        p.Copy(l, t, r - l, 8);
        p.Copy(l, b, r - l, 8);
        p.Copy(l, t + 8, 8, b - t - 8);
        p.Copy(r, t, 8, b - t + 8);
        p.Path({{l + 8, t + 8}, {r - 1, t + 8}, {r - 1, b - 1}, {l + 8, b - 1}, {l + 8, t + 8}});
        l += 8, t += 8, r -= 8, b -= 8;
        p.EndStep();
    }
}

void Interlace(TransitionPainter& p, int n)
{
    ShowSeedWithTime();
    const int s = ShowRand() % 17 + 16;
    p.BeginStep();
    for (int i = 0; i < s; ++i) {
        if (n == 15 || n == 28)
            for (int y = i; y < p.H; y += s)
                p.Copy(0, y, p.W, 1);
        if (n == 16 || n == 28)
            for (int x = i; x < p.W; x += s)
                p.Copy(x, 0, 1, p.H);
        p.EndStep();
    }
}

void RandomLines(TransitionPainter& p, int n)
{
    ShowSeedWithTime();
    const bool rows = n == 17;
    const int N = rows ? p.H : p.W;
    // Line numbers are held in 16 bits, so they are distinct only up to 65536 lines.
    std::vector<uint16_t> lines(size_t(std::max(0, N)));
    std::iota(lines.begin(), lines.end(), uint16_t(0));
    SwapShuffle(lines);
    // Presents in about a hundred steps whatever the page size: 1080 lines give an interval of 10
    // and 108 steps. The lower limit of 1 keeps the remainder below valid on pages under 100
    // lines.
    const int interval = std::max(1, N / 100);
    p.BeginStep();
    for (int i = 0; i < N; ++i) {
        const int v = lines[size_t(i)];
        auto copyLine = [&] {
            if (rows)
                p.Copy(0, v, p.W, 1);
            else
                p.Copy(v, 0, 1, p.H);
        };
        copyLine();
        // Lines copied between two steps gather in the dirty rectangle and appear with the next
        // one. Those after the last step appear with the final copy.
        if (i % interval == 0) {
            // Pattern 19 shuffles column numbers and at each step also copies the row with the
            // same number.
            if (n == 19)
                p.Copy(0, v, p.W, 1);
            else
                copyLine();
            p.EndStep();
        }
    }
}

void Blocks(TransitionPainter& p, int n)
{
    ShowSeedWithTime();
    const int W = p.W, H = p.H;
    const int b = p.small ? 12 : (n == 27 ? 4 * (ShowRand() % 8) + 16 : 4 * (ShowRand() % 8) + 8);
    // Rounded up so that a partial column or row still counts: W = 1000 with b = 16 gives 63
    // columns.
    const int columns = (W + b - 1) / b, rows = (H + b - 1) / b;
    std::vector<QPoint> cells;
    cells.reserve(size_t(columns) * rows);
    for (int x = 0; x < W; x += b)
        for (int y = 0; y < H; y += b)
            cells.emplace_back(x, y);
    const int count = int(cells.size());
    // Orders cells by their distance from the top left along the diagonal, x + y, and settles ties
    // by x so that the order is fully determined.
    auto byDiagonal = [](const QPoint& a, const QPoint& c) {
        return a.x() + a.y() != c.x() + c.y() ? a.x() + a.y() < c.x() + c.y() : a.x() < c.x();
    };
    // Swaps left and right on the cell grid. Using the column count and not W keeps cells aligned:
    // with 63 columns of 16, x = 0 becomes 992 and 992 becomes 0.
    auto mirror = [&] {
        for (QPoint& c : cells)
            c.setX(b * (columns - 1) - c.x());
    };
    // The list order is the drawing order. Pattern 21 starts at the top left. Mirroring after the
    // sort keeps the order but moves the cells, so 22 starts at the top right.
    switch (n) {
    case 20:
    case 27: SwapShuffle(cells); break;
    case 21: std::sort(cells.begin(), cells.end(), byDiagonal); break;
    case 22:
        std::sort(cells.begin(), cells.end(), byDiagonal);
        mirror();
        break;
    case 23:
        // Reversed by exchanging the arguments. Negating the result instead would call equal cells
        // smaller than each other, which std::sort does not allow. The order starts at the bottom
        // right, and the mirror turns that into the bottom left.
        std::sort(cells.begin(), cells.end(), [&](const QPoint& a, const QPoint& c) { return byDiagonal(c, a); });
        mirror();
        break;
    default: std::sort(cells.begin(), cells.end(), [&](const QPoint& a, const QPoint& c) { return byDiagonal(c, a); }); break;
    }
    // At most 100 steps, and the added 1 keeps the interval above zero. With 2500 cells it is 26,
    // which makes 97 steps.
    const int interval = count / 100 + 1;
    auto copyCell = [&](const QPoint& c) {
        if (n != 27) {
            p.Copy(c.x(), c.y(), b, b);
            return;
        }
        // A disc: the cell through an elliptic clip region.
        const fw::Region disc = fw::Region::Ellipse(c.x(), c.y(), c.x() + b, c.y() + b);
        p.dc().SelectClipRgn(&disc);
        p.Copy(c.x(), c.y(), b, b);
        // The clip must come off before the next cell, or later copies, the final one included,
        // would be held inside this disc. The corners around the discs keep the old picture until
        // that final copy.
        p.dc().SelectClipRgn(nullptr);
    };
    p.BeginStep();
    for (int i = 0; i < count; ++i) {
        copyCell(cells[size_t(i)]);
        if (i % interval == 0) {
            copyCell(cells[size_t(i)]);
            p.EndStep();
        }
    }
}

// Cells are copied one at a time along lanes that alternate in direction, with a white square
// running ahead. Pattern 25 has lanes across the page, 26 has them down the page.
void Snake(TransitionPainter& p, int n)
{
    const int W = p.W, H = p.H;
    const int b = p.small ? 12 : 48;
    const bool byRows = n == 25;
    const int across = byRows ? W : H, along = byRows ? H : W;
    int steps = 0;
    int lane = 0;
    for (int o = 0; o < along; o += b, ++lane) {
        const bool reversed = lane % 2 == 1;
        // Odd lanes count from the far end. With across = 1920 and b = 48, c = 0 gives 1872 and
        // the head goes to 1824.
        auto pos = [&](int c) { return reversed ? across - c - b : c; };
        // The next cell covers the white square. After the last cell of a lane the head falls
        // outside the page, so no square is left behind.
        for (int c = 0; c <= across; c += b) {
            const int at = pos(c), head = pos(c + b);
            if (byRows) {
                p.Copy(at, o, b, b);
                p.dc().FillRect(QRect(head, o, b, b), fw::LogBrush::Solid(0xFFFFFF));
            } else {
                p.Copy(o, at, b, b);
                p.dc().FillRect(QRect(o, head, b, b), fw::LogBrush::Solid(0xFFFFFF));
            }
            p.PresentDirty();
            // FillRect goes straight to the target and is not recorded as touched, so the head
            // needs its own present.
            p.m_canvas.Present(byRows ? QRect(head, o, b, b).intersected(QRect(0, 0, W, H))
                                      : QRect(o, head, b, b).intersected(QRect(0, 0, W, H)));
            // There is no EndStep here, so the pattern sets its own pace: a short sleep after
            // every second cell, counted across lanes, and its own call for slow motion.
            if (steps++ % 2 == 1)
                ShowClock().sleep(1);
            SlowWhileCtrl();
        }
    }
}

// A line walk visiting every point from (x1, y1) up to, not including, (x2, y2).
template <class Fn> void LineWalk(int x1, int y1, int x2, int y2, Fn fn)
{
    const int dx = x2 - x1, dy = y2 - y1;
    // One point per pixel of the longer axis, so neighbouring points are at most one pixel apart
    // each way. If both ends are the same, steps is 0 and the loop never reaches the division.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i < steps; ++i) {
        // Adds half a step with the sign of the distance, then truncates, which rounds alike in
        // both directions. From (0, 0) to (4, 2) the y values are 0, 1, 1, 2. The 64-bit product
        // keeps long lines from overflowing.
        const int x = x1 + int((int64_t(dx) * i * 2 + (dx >= 0 ? steps : -steps)) / (2 * int64_t(steps)));
        const int y = y1 + int((int64_t(dy) * i * 2 + (dy >= 0 ? steps : -steps)) / (2 * int64_t(steps)));
        fn(x, y);
    }
}

// Rays are drawn as rows of square blocks and each ray is presented as soon as it is complete. No
// tick is waited for, so the speed depends on the drawing itself.
void Sweeps(TransitionPainter& p, int n)
{
    const int W = p.W, H = p.H;
    const int s = p.small ? 2 : 16;
    // The centre is rounded down to the block grid: with W = 1000 and s = 16 it is 496, not 500.
    const int cx = W / 2 / s * s, cy = H / 2 / s * s;
    auto walk = [&](int x1, int y1, int x2, int y2) {
        LineWalk(x1, y1, x2, y2, [&](int x, int y) {
            // Copies a block only where the walk meets a grid line, not at every pixel. The block
            // is cut at the right and bottom edges, and at x = W or y = H nothing is left of it,
            // so CopyFrom skips it.
            if (x % s == 0 || y % s == 0)
                p.Copy(x, y, std::min(s, W - x), std::min(s, H - y));
        });
        p.PresentDirty();
    };
    auto toCentre = [&](int x, int y) { walk(x, y, cx, cy); };
    switch (n) {
    // Clockwise from the top middle, round all four sides and back. Pattern 30 makes the same
    // round the other way.
    case 29:
        for (int x = cx; x < W; x += s) toCentre(x, 0);
        for (int y = 0; y < H; y += s) toCentre(W, y);
        for (int x = W - 1; x >= 0; x -= s) toCentre(x, H);
        for (int y = H - 1; y >= 0; y -= s) toCentre(0, y);
        for (int x = 0; x <= cx; x += s) toCentre(x, 0);
        break;
    case 30:
        for (int x = cx; x >= 0; x -= s) toCentre(x, 0);
        for (int y = 0; y < H; y += s) toCentre(0, y);
        for (int x = 0; x < W; x += s) toCentre(x, H);
        for (int y = H - 1; y >= 0; y -= s) toCentre(W, y);
        for (int x = W - 1; x >= cx; x -= s) toCentre(x, 0);
        break;
    case 31:
        // Whole lines through the middle, so half a turn covers the page. The upper end moves
        // right, then the right end moves down, which turns clockwise; pattern 32 turns the other
        // way.
        for (int x = 0; x < W; x += s) walk(x, 0, W - x, H);
        for (int y = 0; y < H; y += s) walk(0, H - y, W, y);
        break;
    default:
        for (int y = 0; y < H; y += s) walk(0, y, W, H - y);
        for (int x = 0; x < W; x += s) walk(W - x, 0, x, H);
        break;
    }
}

// A roll of depth d shows the page mirrored and moves on by r, half its depth. The strip it has
// just left is copied the right way round, or mirrored pixels would stay behind.
void Rolls(TransitionPainter& p, int n)
{
    const int W = p.W, H = p.H;
    const int r = p.small ? 4 : 16, d = p.small ? 8 : 32;
    p.BeginStep();
    switch (n) {
    case 33:
        for (int o = 0; o < H; o += r) {
            const int y = std::min(o, H - r), h = std::min(H - y, d);
            // Starting at the lower edge with a negative height turns the band upside down. At o =
            // 32 with a large page, rows 32 to 63 are mirrored while rows 16 to 31 are set right.
            p.Stretch(0, y, W, h, 0, y + h, W, -h);
            if (o > 0)
                p.Copy(0, o - r, W, r);
            p.EndStep();
        }
        break;
    case 34:
        for (int y = H; y >= 0; y -= r) {
            const int yd = std::max(y - d, 0), h = std::min(y - yd, d);
            if (h > 0)
                p.Stretch(0, yd, W, h, 0, yd + h, W, -h);
            // In the first step the roll still touches the bottom edge and has uncovered nothing.
            if (y != H)
                p.Copy(0, y, W, r);
            p.EndStep();
        }
        break;
    case 35:
        for (int o = 0; o < W; o += r) {
            const int x = std::min(o, W - r), w = std::min(W - x, d);
            p.Stretch(x, 0, w, H, x + w, 0, -w, H);
            if (o > 0)
                p.Copy(o - r, 0, r, H);
            p.EndStep();
        }
        break;
    default:
        for (int x = W; x >= 0; x -= r) {
            const int xd = std::max(x - d, 0), w = std::min(x - xd, d);
            if (w > 0)
                p.Stretch(xd, 0, w, H, xd + w, 0, -w, H);
            if (x != W)
                p.Copy(x, 0, r, H);
            p.EndStep();
        }
        break;
    }
}

// The page moves in as a whole, so each step copies a larger part from a shifted source. Most
// loops stop short of the full page because the final copy completes it.
void Slides(TransitionPainter& p, int n)
{
    const int W = p.W, H = p.H;
    const int dv = p.small ? 2 : 16, dh = p.small ? 2 : 32;
    p.BeginStep();
    switch (n) {
    case 37:
        for (int k = dv; k < H; k += dv) {
            // Enters from the top, lower edge first: with H = 600 and k = 16, page rows 584 to 599
            // appear at rows 0 to 15.
            p.CopyFrom(0, 0, W, std::min(H, k), 0, std::max(H - k, 0));
            p.HLine(std::min(H, k));
            p.EndStep();
        }
        break;
    case 38:
        for (int a = H - dv; a > -dv; a -= dv) {
            p.CopyFrom(0, std::max(a, 0), W, std::min(H, H - a), 0, 0);
            p.HLine(a - 1);
            p.EndStep();
        }
        break;
    case 39:
        for (int k = dh; k < W; k += dh) {
            p.CopyFrom(0, 0, std::min(W, k), H, std::max(W - k, 0), 0);
            p.VLine(k);
            p.EndStep();
        }
        break;
    case 40:
        for (int x = W - dh;; x -= dh) {
            p.CopyFrom(std::max(x, 0), 0, std::min(W, W - x), H, 0, 0);
            p.VLine(x - 1);
            p.EndStep();
            // Tested after drawing, so the step that reaches the left edge, with the full page in
            // view, is still shown.
            if (x <= 0)
                break;
        }
        break;
    case 41:
        for (int k = dv; k < H / 2; k += dv) {
            const int h = std::min(H / 2, k);
            // The upper half comes down from the top and the lower half up from the bottom, to
            // meet in the middle. With H = 600 and k = 16, rows 284 to 299 appear at the top and
            // rows 300 to 315 at the bottom.
            p.CopyFrom(0, 0, W, h, 0, std::max(H / 2 - k, 0));
            p.CopyFrom(0, H - k, W, h, 0, H / 2);
            p.HLine(h);
            p.HLine(H - k - 1);
            p.EndStep();
        }
        break;
    case 42:
        for (int a = H / 2 - dv; a > -dv; a -= dv) {
            const int h = std::min(H / 2 - a, H / 2);
            // The reverse: both halves come out of the middle, the upper one moving up with its
            // first rows ahead, the lower one moving down with its last rows ahead.
            p.CopyFrom(0, a, W, h, 0, 0);
            p.CopyFrom(0, H / 2, W, h, 0, H - h);
            p.HLine(a - 1);
            p.HLine(H / 2 + h);
            p.EndStep();
        }
        break;
    case 43:
        for (int k = dv; k < W / 2; k += dv) {
            const int w = std::min(W / 2, k);
            p.CopyFrom(0, 0, w, H, std::max(W / 2 - k, 0), 0);
            p.CopyFrom(W - w, 0, w, H, W / 2, 0);
            p.VLine(k);
            p.VLine(W - w - 1);
            p.EndStep();
        }
        break;
    case 44:
        for (int a = W / 2 - dv; a > -dv; a -= dv) {
            const int w = std::min(W / 2 - a, W / 2);
            p.CopyFrom(a, 0, w, H, 0, 0);
            p.CopyFrom(W / 2, 0, w, H, W - w, 0);
            p.VLine(a - 1);
            p.VLine(W / 2 + w);
            p.EndStep();
        }
        break;
    default: {
        // Whole pixels per step, so the slide can end short: W = 1023 gives 25 per step and 1000
        // after 40 steps. The final copy closes the last 23 columns.
        const int sx = W / 40, sy = H / 40;
        for (int k = 1; k <= 40; ++k) {
            const int w = k * sx, h = k * sy, x = W - w, y = H - h;
            switch (n) {
            case 45:
                // Enters at the top left with the page's bottom right corner first. The other
                // three do the same from their own corner, each leading with the opposite corner
                // of the page.
                p.CopyFrom(0, 0, w, h, W - w, H - h);
                p.Path({{0, h}, {w, h}, {w, 0}});
                break;
            case 46:
                p.CopyFrom(x, 0, W - x, h, 0, H - h);
                p.Path({{x - 1, 0}, {x - 1, h}, {W, h}});
                break;
            case 47:
                p.CopyFrom(0, y, w, H - y, W - w, 0);
                p.Path({{0, y + 1}, {w, y + 1}, {w, H}});
                break;
            default:
                p.CopyFrom(x, y, W - x, H - y, 0, 0);
                p.Path({{x - 1, H}, {x - 1, y - 1}, {W, y - 1}});
                break;
            }
            p.EndStep();
        }
        break;
    }
    }
}

void InterleavedSlides(TransitionPainter& p, int n)
{
    const int W = p.W, H = p.H;
    // k is how far the strip has come in. With W = 1920 and k = 32, page columns 1888 to 1919
    // appear at the left edge; fromRight puts columns 0 to 31 at the right edge.
    auto fromLeft = [&](int y, int h, int k) { p.CopyFrom(0, y, std::min(W, k), h, std::max(W - k, 0), y); };
    auto fromRight = [&](int y, int h, int k) { p.CopyFrom(std::max(W - k, 0), y, std::min(W, k), h, 0, y); };
    p.BeginStep();
    switch (n) {
    case 49:
    case 50: {
        const int s = p.small ? 4 : 32;
        // Four passes, each sliding in every fourth row, so the old picture shows through until
        // the last pass.
        for (int i = 0; i < 4; ++i) {
            for (int k = s; k < W; k += s) {
                for (int y = i; y < H; y += 4)
                    n == 49 ? fromLeft(y, 1, k) : fromRight(y, 1, k);
                p.EndStep();
            }
            // The slide stops before k reaches W, which leaves these rows displaced. They are set
            // in place here, since the remaining passes still have to run before the final copy.
            for (int y = i; y < H; y += 4)
                p.Copy(0, y, W, 1);
        }
        break;
    }
    case 51: {
        const int s = p.small ? 2 : 32;
        for (int k = s; k < W; k += s) {
            for (int y = 0; y < H; ++y)
                y % 2 == 0 ? fromLeft(y, 1, k) : fromRight(y, 1, k);
            p.EndStep();
        }
        break;
    }
    case 52: {
        // Bands of height b alternate, so the period is twice b: one set enters from the left, the
        // other from the right. Pattern 53 does the same with columns from top and bottom.
        const int b = p.small ? 6 : 32, period = p.small ? 12 : 64;
        for (int k = b; k < W; k += b) {
            for (int y = 0; y < H; y += period)
                fromLeft(y, b, k);
            for (int y = b; y < H; y += period)
                fromRight(y, b, k);
            p.EndStep();
        }
        break;
    }
    default: {
        const int b = p.small ? 6 : 32, period = p.small ? 12 : 64;
        for (int k = b; k < H; k += b) {
            for (int x = 0; x < W; x += period)
                p.CopyFrom(x, 0, b, std::min(H, k), x, std::max(H - k, 0));
            for (int x = b; x < W; x += period)
                p.CopyFrom(x, std::max(H - k, 0), b, std::min(H, k), x, 0);
            p.EndStep();
        }
        break;
    }
    }
}

void Stretches(TransitionPainter& p, int n)
{
    const int W = p.W, H = p.H;
    // The mode belongs to the caller's target, so it is put back at the end, before the final
    // copy.
    const int old = p.dc().SetStretchBltMode(fw::WHITEONBLACK);
    p.BeginStep();
    switch (n) {
    case 54:
    case 55: {
        const int s = p.small ? 8 : 64;
        for (int h = 32; h < H; h += s) {
            // The whole page is squeezed into h rows and grows from the top edge for 54, from the
            // bottom edge for 55.
            if (n == 54) {
                p.Stretch(0, 0, W, h, 0, 0, W, H);
                p.HLine(h);
            } else {
                p.Stretch(0, H - h, W, h, 0, 0, W, H);
                p.HLine(H - h - 1);
            }
            p.EndStep();
        }
        break;
    }
    case 56: {
        const int s = p.small ? 4 : 32;
        for (int h = 0; h < H / 2;) {
            p.Stretch(0, 0, W, h, 0, 0, W, H / 2);
            h += s;
            p.Stretch(0, H - h, W, h, 0, H / 2, W, H / 2);
            p.EndStep();
        }
        break;
    }
    default: {
        const int s = p.small ? 4 : 32;
        for (int h = s; h < H / 2; h += s) {
            // Both halves grow out of the middle: the upper one ends at H / 2 and the lower one
            // starts there.
            p.Stretch(0, H / 2 - h, W, h, 0, 0, W, H / 2);
            p.Stretch(0, H / 2, W, h, 0, H / 2, W, H / 2);
            p.EndStep();
        }
        break;
    }
    }
    p.dc().SetStretchBltMode(old);
}

// One cell of the page shrunk into 4 by 4 pixels of the mosaic as a COLORONCOLOR stretch does it:
// each pixel takes the page pixel under its centre. Sampled directly: a stretch call per cell
// (4096 in the last step) cost ten times the show's tick.
void ShrinkCell(QImage& mosaic, int x, int y, const QImage& page, int sx, int sy, int sw, int sh)
{
    for (int yy = 0; yy < 4; ++yy) {
        // Takes the middle of each quarter: a cell 100 rows high is sampled at rows 12, 37, 62 and
        // 87 from its top.
        const int64_t py = sy + int64_t(std::floor((yy + 0.5) * sh / 4.0));
        const bool rowIn = py >= 0 && py < page.height();
        // Reading and writing whole QRgb values needs 32-bit images on both sides, which Mosaic
        // provides. The mosaic is not range checked: x + 4 and y + 4 must stay within it.
        const QRgb* in = rowIn ? reinterpret_cast<const QRgb*>(page.constScanLine(int(py))) : nullptr;
        QRgb* out = reinterpret_cast<QRgb*>(mosaic.scanLine(y + yy)) + x;
        for (int xx = 0; xx < 4; ++xx) {
            const int64_t px = sx + int64_t(std::floor((xx + 0.5) * sw / 4.0));
            // Samples outside the page become black. The top byte is set because Format_RGB32
            // expects it to be 0xFF.
            out[xx] = in && px >= 0 && px < page.width() ? (in[px] | 0xFF000000u) : 0xFF000000u;
        }
    }
}

void Mosaic(TransitionPainter& p)
{
    const int W = p.W, H = p.H;
    const int old = p.dc().SetStretchBltMode(fw::HALFTONE);
    const QImage page = p.page().convertToFormat(QImage::Format_RGB32);
    // Large enough for the last step: 64 cells of 4 pixels each way.
    QImage mosaic(256, 256, QImage::Format_RGB32);
    p.BeginStep();
    // Seven steps, from 1 to 64 cells each way. With W = 1920 and n = 4, a cell is 480 wide and
    // the first one is sampled at columns 60, 180, 300 and 420.
    for (int n = 1; n <= 64; n *= 2) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                ShrinkCell(mosaic, 4 * j, 4 * i, page, MulDiv(W, j, n), MulDiv(H, i, n), W / n, H / n);
        // Only this corner has been filled so far; the rest of the mosaic must not reach the
        // screen.
        const QImage cells = mosaic.copy(0, 0, 4 * n, 4 * n);
        p.dc().StretchBlt(0, 0, W, H, cells, 0, 0, 4 * n, 4 * n, fw::SRCCOPY);
        // The stretch bypasses the painter's own copying, so nothing is marked dirty and the page
        // is presented here. EndStep then only does the waiting.
        p.m_canvas.Present(QRect(0, 0, W, H));
        p.EndStep();
    }
    p.dc().SetStretchBltMode(old);
}

} // namespace

void CShowCanvas::PlayPageTransition(fw::DC* dc, bool showBottom)
{
    if (!dc)
        return;
    // With no page there is nothing to play, so the visible area is filled with black and no
    // transition is recorded.
    if (!m_hasPage) {
        QRect box;
        dc->GetClipBox(&box);
        dc->FillRect(box, fw::LogBrush::Solid(0));
        Present(box);
        return;
    }
    // The pattern and the final copy both draw through m_target, so it must be set before either
    // runs.
    m_target = dc;
    // The patterns' edge lines use this pen. The old one goes back only after the final copy.
    const fw::LogPen oldPen = dc->SelectPen(fw::StockPen(fw::WHITE_PEN));
    int n = m_transition;
    if (n == kRandomTransition) {
        ShowSeedWithTime();
        // Gives 0 to 58, where 0 plays no pattern and the page simply appears. A new pattern needs
        // this range, the check below and the switch in PlayTransitionPattern changed together.
        n = ShowRand() % 59;
    }
    // Keeps the number actually drawn, not the request for a random one.
    m_playedTransition = n;
    if (n >= 1 && n <= 58)
        PlayTransitionPattern(n);
    FinishTransition(showBottom);
    dc->SelectPen(oldPen);
}

// Covers white lines, displaced strips and gaps that a pattern leaves, and is the whole change
// when no pattern ran.
void CShowCanvas::FinishTransition(bool showBottom)
{
    if (!m_target || !m_hasPage)
        return;
    // A page 1500 high on a screen of 1000 is copied from row 500. The patterns do not know this
    // offset; it is applied only here.
    const int sy = showBottom ? m_pageHeight - m_screenHeight : 0;
    m_target->BitBlt(0, 0, m_pageWidth, m_pageHeight, m_basePage, 0, sy, fw::SRCCOPY);
    Present(QRect(0, 0, m_pageWidth, m_pageHeight));
}

// Needs a target that is not null. The number is passed on because each group picks its variant
// from it, and in several groups the last variant is the default branch, so a number sent to the
// wrong group can play that one unnoticed.
void CShowCanvas::PlayTransitionPattern(int n)
{
    TransitionPainter p(*this, *m_target, m_basePage);
    switch (n) {
    case 1: case 2: case 3: case 4: case 11: case 12: case 13: case 14: StripWipes(p, n); break;
    case 5: case 6: case 7: case 8: CornerBoxes(p, n); break;
    case 9: case 10: Boxes(p, n); break;
    case 15: case 16: case 28: Interlace(p, n); break;
    case 17: case 18: case 19: RandomLines(p, n); break;
    case 20: case 21: case 22: case 23: case 24: case 27: Blocks(p, n); break;
    case 25: case 26: Snake(p, n); break;
    case 29: case 30: case 31: case 32: Sweeps(p, n); break;
    case 33: case 34: case 35: case 36: Rolls(p, n); break;
    case 37: case 38: case 39: case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48:
        Slides(p, n);
        break;
    case 49: case 50: case 51: case 52: case 53: InterleavedSlides(p, n); break;
    case 54: case 55: case 56: case 57: Stretches(p, n); break;
    case 58: Mosaic(p); break;
    default: break;
    }
}
