// Item effects of the slide show: an item (its frame's metafile) appears over the page with one
// of effects 0..31, composed in a work bitmap over the shown-page copy, and joins that copy.
#include "present/showcanvas.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "present/colorplay.h"
#include "present/showclock.h"
#include "present/showpageset.h"

namespace {

// One item effect's drawing: the composite in the work bitmap, copies to the target (cut to the
// show's screen) and to the shown-page copy.
class ItemPainter {
public:
    ItemPainter(CShowCanvas& canvas, fw::PainterDC& work, fw::DC* target, MetafileColorContext& ctx, const TRect& outer)
        : m_canvas(canvas), m_work(work), m_target(target), m_ctx(ctx), L(outer.left), T(outer.top), R(outer.right),
          B(outer.bottom), w(outer.Width()), h(outer.Height())
    {
    }

    // Copies the shown page's (sx, sy, cw, ch) into the work bitmap at (dx, dy), then plays the item.
    void Background(int sx, int sy, int cw, int ch, int dx, int dy)
    {
        if (cw > 0 && ch > 0)
            m_work.BitBlt(dx, dy, cw, ch, m_canvas.ShownPage(), sx, sy, fw::SRCCOPY);
    }
    void Play() { m_canvas.PlayItemMetafile(m_work, m_ctx); }
    // The composite of O, whose top-left lies at (ox, oy) of the screen.
    void ComposeAll(int ox = 0, int oy = 0)
    {
        // ox and oy are added to L and T, so zero means the item's final place. The page copy
        // covers the whole w by h area and so removes the ink of an earlier Play, which keeps
        // repeated calls from drawing the item twice.
        Background(L + ox, T + oy, w, h, 0, 0);
        Play();
    }
    // Work (sx, sy, cw, ch) to the target at (x, y), cut to the screen.
    void ToTarget(int x, int y, int cw, int ch, int sx, int sy)
    {
        if (!m_target)
            return;
        QRect d(x, y, cw, ch);
        const QRect& screen = ShowScreenRect();
        if (!screen.isEmpty())
            d = d.intersected(screen);
        if (d.isEmpty())
            return;
        // The source origin moves by as much as the cut took off the left and top. With x = -20,
        // cw = 100 and a screen starting at 0, d begins at 0 and is 80 wide, and the source starts
        // at sx + 20.
        m_target->BitBlt(d.left(), d.top(), d.width(), d.height(), *m_work.TargetImage(), sx + d.left() - x,
                         sy + d.top() - y, fw::SRCCOPY);
        m_dirty |= d;
    }
    void ToShown(int x, int y, int cw, int ch, int sx, int sy)
    {
        BlitImage(m_canvas.ShownPage(), x, y, *m_work.TargetImage(), sx, sy, cw, ch);
    }
    // The whole composite at O to the target and the shown page.
    void FinishBoth()
    {
        ToTarget(L, T, w, h, 0, 0);
        ToShown(L, T, w, h, 0, 0);
    }
    void Present()
    {
        // m_dirty grows only in ToTarget, so without a target, or when everything was cut away,
        // nothing is presented.
        if (!m_dirty.isEmpty())
            m_canvas.Present(m_dirty);
        m_dirty = QRect();
    }

    CShowCanvas& m_canvas;
    fw::PainterDC& m_work;
    fw::DC* m_target;
    MetafileColorContext& m_ctx;
    // Edges and size of the item's rectangle with its 10-pixel margin. Work bitmap coordinates are
    // screen coordinates minus (L, T) while the item stands at its place.
    const int L, T, R, B, w, h;

private:
    // Bounding rectangle of all copies to the target since the last Present; several copies can
    // share one presentation.
    QRect m_dirty;
};

// Moves the item in 10-pixel steps from the top (1), bottom (2), left (3) or right (4) edge. M
// keeps the margin only on the trailing side: its 10 pixels of page background cover what the
// previous step left behind. A step longer than that margin would leave a trail.
void FlyFromEdge(ItemPainter& p, int e)
{
    const QRect& screen = ShowScreenRect();
    const int screenW = screen.width(), screenH = screen.height();
    // M at the item's place (GDI edges) and the offsets it starts from.
    int ml, mt, mr, mb, ox = 0, oy = 0, steps, dx = 0, dy = 0;
    switch (e) {
    case 1:
        ml = p.L + 10, mt = p.T, mr = p.R - 10, mb = p.B - 10;
        // With B = 243 this gives 23 steps and oy = -230, so M's bottom edge starts at row 3 and
        // reaches 233 at the last step, where the offset is 0.
        steps = std::max(0, (p.B - 10) / 10);
        oy = -steps * 10, dy = 10;
        break;
    case 2:
        // The item's 10 pixels of background below it; a margin past the work bitmap would
        // carry no background and leave traces.
        ml = p.L + 10, mt = p.T + 10, mr = p.R - 10, mb = p.B;
        steps = std::max(0, (screenH - p.T - 10) / 10);
        oy = steps * 10, dy = -10;
        break;
    case 3:
        ml = p.L, mt = p.T + 10, mr = p.R - 10, mb = p.B - 10;
        steps = std::max(0, (p.R - 10) / 10);
        ox = -steps * 10, dx = 10;
        break;
    default:
        ml = p.L + 10, mt = p.T + 10, mr = p.R, mb = p.B - 10;
        steps = std::max(0, (screenW - p.L - 10) / 10);
        ox = steps * 10, dx = -10;
        break;
    }
    // Step 0 shows the starting offset, hence steps + 1 positions. Those wholly off the screen are
    // skipped without pacing or presenting.
    for (int k = 0; k <= steps; ++k, ox += dx, oy += dy) {
        const QRect m(ml + ox, mt + oy, mr - ml, mb - mt);
        const QRect v = m.intersected(screen);
        if (!v.isEmpty()) {
            // The work bitmap holds O moved by the offset.
            p.Background(v.left(), v.top(), v.width(), v.height(), v.left() - (p.L + ox), v.top() - (p.T + oy));
            p.Play();
            p.ToTarget(v.left(), v.top(), v.width(), v.height(), v.left() - (p.L + ox), v.top() - (p.T + oy));
            PaceStep();
            p.Present();
        }
    }
    p.ComposeAll();
    p.ToTarget(ml, mt, mr - ml, mb - mt, ml - p.L, mt - p.T);
    // The shown page takes the item only after the flight, because each step reads its clean
    // background from there.
    p.ToShown(p.L, p.T, p.w, p.h, 0, 0);
    p.Present();
}

// Flies in from the top left (5), top right (6), bottom left (7) or bottom right (8). The whole
// outer rectangle moves, so there is background margin on both trailing sides.
void FlyFromCorner(ItemPainter& p, int e)
{
    const QRect& screen = ShowScreenRect();
    const int screenW = screen.width(), screenH = screen.height();
    int dx, dy, sx, sy;
    switch (e) {
    case 5: dx = p.R, dy = p.B, sx = -1, sy = -1; break;
    case 6: dx = screenW - p.L, dy = p.B, sx = 1, sy = -1; break;
    case 7: dx = p.R, dy = screenH - p.B, sx = -1, sy = 1; break;
    default: dx = screenW - p.R, dy = screenH - p.B, sx = 1, sy = 1; break;
    }
    // The longer distance sets the number of steps and both axes share it. For dx = 433 and dy =
    // 243, n is 43 with steps of 10 and 5 pixels.
    const int n = std::max(1, std::max(dx, dy) / 10);
    const int stepX = dx / n, stepY = dy / n;
    for (int k = 1; k <= n; ++k) {
        // The offset is counted back from the last step, so k = n gives exactly 0 whatever the
        // divisions rounded away.
        const int ox = sx * (n - k) * stepX, oy = sy * (n - k) * stepY;
        const QRect v = QRect(p.L + ox, p.T + oy, p.w, p.h).intersected(screen);
        if (v.isEmpty())
            continue;
        p.Background(v.left(), v.top(), v.width(), v.height(), v.left() - (p.L + ox), v.top() - (p.T + oy));
        p.Play();
        p.ToTarget(v.left(), v.top(), v.width(), v.height(), v.left() - (p.L + ox), v.top() - (p.T + oy));
        PaceStep();
        p.Present();
    }
    p.ComposeAll();
    // No copy to the target is needed here: the last step has already drawn the item there at
    // offset 0.
    p.ToShown(p.L, p.T, p.w, p.h, 0, 0);
}

// Uncovers the finished composite line by line: rows downwards (9) or upwards (10), columns
// rightwards (11) or leftwards (12). The item itself does not move, so one composition serves all
// the lines.
void WipeLines(ItemPainter& p, int e)
{
    p.ComposeAll();
    PaceEveryN(5);
    const bool rows = e <= 10;
    const int count = rows ? p.h : p.w;
    for (int i = 0; i < count; ++i) {
        const int line = (e == 9 || e == 11) ? i : count - 1 - i;
        if (rows)
            p.ToTarget(p.L, p.T + line, p.w, 1, 0, line);
        else
            p.ToTarget(p.L + line, p.T, 1, p.h, line, 0);
        PaceEveryN(0);
        p.Present();
    }
    p.FinishBoth();
    p.Present();
}

// The item slides within its own rectangle, entering at the top (13), bottom (14), left (15) or
// right (16) edge. Only the c rows or columns already inside are shown. Their background comes
// from the place where they appear, so the page seems to stand still behind the moving item.
void SlideIntoBox(ItemPainter& p, int e)
{
    const bool rows = e <= 14;
    const int extent = rows ? p.h : p.w;
    const int s = std::max(1, extent / 25);
    // c may stop short of the full extent: for 103 rows s is 4 and the last c is 101. The full
    // composite after the loop supplies the rest.
    for (int c = 1; c <= extent; c += s) {
        switch (e) {
        case 13:
            p.Background(p.L, p.T, p.w, c, 0, p.h - c);
            p.Play();
            p.ToTarget(p.L, p.T, p.w, c, 0, p.h - c);
            break;
        case 14:
            p.Background(p.L, p.B - c, p.w, c, 0, 0);
            p.Play();
            p.ToTarget(p.L, p.B - c, p.w, c, 0, 0);
            break;
        case 15:
            p.Background(p.L, p.T, c, p.h, p.w - c, 0);
            p.Play();
            p.ToTarget(p.L, p.T, c, p.h, p.w - c, 0);
            break;
        default:
            p.Background(p.R - c, p.T, c, p.h, 0, 0);
            p.Play();
            p.ToTarget(p.R - c, p.T, c, p.h, 0, 0);
            break;
        }
        PaceStep();
        p.Present();
    }
    ShowClock().sleep(1);
    p.ComposeAll();
    p.FinishBoth();
    p.Present();
}

// Uncovers the composite two mirrored lines at a time, as columns (17, 18) or rows (19, 20). 17
// and 19 run from the outer edges to the middle, 18 and 20 from the middle outwards. Lines met
// twice around the middle just receive the same pixels again.
void LinePairs(ItemPainter& p, int e)
{
    p.ComposeAll();
    const bool columns = e <= 18;
    const int n = columns ? p.w : p.h;
    auto line = [&](int i) {
        if (i < 0 || i >= n)
            return;
        if (columns)
            p.ToTarget(p.L + i, p.T, 1, p.h, i, 0);
        else
            p.ToTarget(p.L, p.T + i, p.w, 1, 0, i);
    };
    auto pair = [&](int a, int b) {
        line(a);
        line(b);
        PaceStep();
        p.Present();
    };
    if (e == 17 || e == 19) {
        for (int i = 0; i <= n / 2; ++i)
            pair(i, n - 1 - i);
    } else {
        // The -1 fails the range check in line, so this pair draws one line at most.
        if (n % 2 == 1)
            pair(n / 2 + 1, -1);
        for (int i = n / 2; i >= 0; --i)
            pair(i, n - 1 - i);
    }
    p.ComposeAll();
    p.FinishBoth();
    p.Present();
}

// The halves of the item move along one axis, columns for 21 and 22, rows for 23 and 24. In 21 and
// 23 they enter at the outer edges and meet in the middle; in 22 and 24 they come out of the
// middle and move apart.
void Halves(ItemPainter& p, int e)
{
    const bool columns = e <= 22;
    const int extent = columns ? p.w : p.h;
    const int s = std::max(1, extent / 50), m = extent / 2;
    // Strips along the axis: background from the screen at a into the work at b, c wide.
    auto strip = [&](int a, int b, int c) {
        if (columns)
            p.Background(a, p.T, c, p.h, b, 0);
        else
            p.Background(p.L, a, p.w, c, 0, b);
    };
    auto show = [&](int a, int b, int c) {
        if (columns)
            p.ToTarget(a, p.T, c, p.h, b, 0);
        else
            p.ToTarget(p.L, a, p.w, c, 0, b);
    };
    const int lo = columns ? p.L : p.T, hi = columns ? p.R : p.B;
    for (int c = s; c <= m; c += s) {
        if (e == 21 || e == 23) {
            // With 243 columns m is 121, so at c = 40 the item's columns 81 to 120 stand at the
            // left edge and 121 to 160 at the right. Both backgrounds must be laid before the
            // single Play, which draws the item over the two strips at once.
            strip(lo, m - c, c);
            strip(hi - c, m, c);
            p.Play();
            show(lo, m - c, c);
            show(hi - c, m, c);
        } else {
            strip(lo + m - c, 0, c);
            strip(lo + m, extent - c - 1, c);
            p.Play();
            show(lo + m - c, 0, c);
            show(lo + m, extent - c - 1, c);
        }
        p.Present();
    }
    p.ComposeAll();
    p.FinishBoth();
    p.Present();
}

// Uncovers the composite in random order, as squares (25), rows (26) or columns (27).
void RandomParts(ItemPainter& p, int e)
{
    ShowSeedWithTime();
    p.ComposeAll();
    std::vector<QRect> parts;
    if (e == 25) {
        // The side is chosen for about 1000 squares. An area of 243 by 103 gives k = 5 and 49 by
        // 21 squares, the last column and row cut to 3 pixels.
        const int k = std::max(1, int(std::sqrt(double(p.w) * p.h / 1000)));
        for (int x = 0; x < p.w; x += k)
            for (int y = 0; y < p.h; y += k)
                parts.emplace_back(x, y, std::min(k, p.w - x), std::min(k, p.h - y));
    } else if (e == 26) {
        for (int y = 0; y < p.h; ++y)
            parts.emplace_back(0, y, p.w, 1);
    } else {
        for (int x = 0; x < p.w; ++x)
            parts.emplace_back(x, 0, 1, p.h);
    }
    const int n = int(parts.size());
    // Swapping only reorders the parts, so each is still drawn exactly once and the target ends
    // complete without a final full copy.
    for (int i = 0; i < n; ++i)
        std::swap(parts[size_t(ShowRand() % n)], parts[size_t(ShowRand() % n)]);
    for (int i = 0; i < n; ++i) {
        const QRect& r = parts[size_t(i)];
        p.ToTarget(p.L + r.left(), p.T + r.top(), r.width(), r.height(), r.left(), r.top());
        if (i % 10 == 0) {
            ShowClock().sleep(1);
            p.Present();
        }
    }
    // Shows the parts copied since the last multiple of ten.
    p.Present();
    p.ToShown(p.L, p.T, p.w, p.h, 0, 0);
}

// Opens the item like a folded sheet, from the left (28), right (29), top (30) or bottom (31).
// Each step lays a strip s wide at its final place and, next to it, a growing flap from the item's
// opposite side.
void Unfold(ItemPainter& p, int e)
{
    const bool columns = e <= 29;
    const int extent = columns ? p.w : p.h;
    const int s = std::max(1, extent / 50), m = extent / 2;
    const int lo = columns ? p.L : p.T, hi = columns ? p.R : p.B;
    // The item's own span [a, a + c) shown at screen position t, over the background there.
    auto piece = [&](int t, int a, int c) {
        // The flap has no width in the first step of 28 and 30.
        if (c <= 0)
            return;
        if (columns) {
            p.Background(t, p.T, c, p.h, a, 0);
            p.Play();
            p.ToTarget(t, p.T, c, p.h, a, 0);
        } else {
            p.Background(p.L, t, p.w, c, 0, a);
            p.Play();
            p.ToTarget(p.L, t, p.w, c, 0, a);
        }
    };
    if (e == 28 || e == 30) {
        // With 243 columns s is 4. At f = 40 the columns 40 to 43 land in place and columns 198 to
        // 237 appear beside them, from L + 44 on. The loop ends near the middle, so the full
        // composite below is what completes the item.
        for (int f = 0; f < m - s; f += s) {
            piece(lo + f, f, s);
            piece(lo + f + s, extent - f - s - 1, f);
            p.Present();
        }
    } else {
        // The mirrored case: at g = 40 columns 202 to 205 land in place and columns 0 to 39 stand
        // directly to their left.
        for (int g = s; g < m - s; g += s) {
            piece(hi - g - 1, extent - g - 1, s);
            piece(hi - 2 * g - 1, 0, g);
            p.Present();
        }
    }
    p.ComposeAll();
    p.FinishBoth();
    p.Present();
}

} // namespace

// Draws the item at (10, 10) of the work bitmap over whatever background is there. The effects
// call it repeatedly, so the DC state and ctx.workDC are put back at the end.
void CShowCanvas::PlayItemMetafile(fw::DC& work, MetafileColorContext& ctx)
{
    if (!m_itemMetafile)
        return;
    const int iw = m_itemRect.Width(), ih = m_itemRect.Height();
    const int saved = work.SaveDC();
    work.SetMapMode(fw::MM_ANISOTROPIC);
    work.SetViewportOrg(10, 10);
    work.SetViewportExt(std::max(1, iw - 3), std::max(1, ih - 3));
    const fw::Region clip = fw::Region::Rect(10, 10, 10 + iw, 10 + ih);
    // Clipping to the item's rectangle keeps ink out of the margin, which the flights rely on as
    // pure background.
    work.SelectClipRgn(&clip);
    fw::DC* const oldDC = ctx.workDC;
    ctx.workDC = &work;
    // A fresh stack for each play, so that no marker state carries over from the previous one.
    if (ctx.markers)
        ctx.markers = std::make_unique<MarkerKindStack>();
    PlayColorMappedMetafile(*m_itemMetafile, ctx);
    ctx.workDC = oldDC;
    work.RestoreDC(saved);
}

// Plays the current item's effect and merges the item into the shown page. A null target means no
// sound and no animation, just the merge. The result is 1 on every path; m_playedEffect stays -1
// when there was no page or item.
int CShowCanvas::PlayItemEffect(fw::DC* target, CShowPageSet& pages, int page)
{
    m_playedEffect = -1;
    if (m_shown.isNull() || !m_item)
        return 1;
    const TRect outer{m_itemRect.left - 10, m_itemRect.top - 10, m_itemRect.right + 10, m_itemRect.bottom + 10};
    m_target = target;
    QImage& workImage = EnsureItemBitmap(outer.Width(), outer.Height());
    fw::PainterDC work(&workImage);
    MetafileColorContext ctx;
    const CPresentPage* record = pages.GetPage(page);
    pages.FillPlayOptions(ctx, &work, record ? pages.TextShadow(*record) : 0);
    int e = m_itemEffect;
    if (e == CPresentFrame::kRandomEffect) {
        ShowSeedWithTime();
        // Gives 0 to 42, so the plain copy can be drawn too.
        e = ShowRand() % 43;
    }
    if (target) {
        m_item->PlaySound();
    } else {
        e = 0;
    }
    // Set before the effect runs, since a draw-in may replace it: for 42 the tests expect a value
    // from 32 to 41 afterwards.
    m_playedEffect = e;
    ItemPainter p(*this, work, target, ctx, outer);
    if (e >= 32 && e <= 42) {
        PlayMetafileDrawIn(work, outer, ctx, e);
    } else if (e >= 1 && e <= 4) {
        FlyFromEdge(p, e);
    } else if (e >= 5 && e <= 8) {
        FlyFromCorner(p, e);
    } else if (e >= 9 && e <= 12) {
        WipeLines(p, e);
    } else if (e >= 13 && e <= 16) {
        SlideIntoBox(p, e);
    } else if (e >= 17 && e <= 20) {
        LinePairs(p, e);
    } else if (e >= 21 && e <= 24) {
        Halves(p, e);
    } else if (e >= 25 && e <= 27) {
        RandomParts(p, e);
    } else if (e >= 28 && e <= 31) {
        Unfold(p, e);
    } else {
        // Effect 0 and any number outside 1 to 42 show the item at once.
        p.ComposeAll();
        p.FinishBoth();
        p.Present();
    }
    CShowPageSet::FreePlayOptions(ctx);
    m_target = nullptr;
    return 1;
}
