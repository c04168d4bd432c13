// The fill renderers of TCDBrush: the dispatch by fill kind, solid, translucent and pattern fills,
// and the four gradient families drawn as solid bands clipped to the shape. Bands are drawn
// without anti-aliasing, or seams would show between them. Classic metafiles cannot keep a clip
// path: there a gradient is two XOR passes around a black fill of the shape, with the PostScript
// escapes that let a PostScript device clip by path instead.
#include <algorithm>
#include <cmath>

#include <QTransform>

#include "app/appenv.h"
#include "drawing/dbrushfill.h"
#include "drawing/drawrender_p.h"
#include "drawing/geomhelpers.h"
#include "drawing/metatagdc.h"
#include "drawing/shapedesc.h"
#include "framework/gdi/dc.h"
#include "framework/records.h"
#include "view/viewhosts.h"

using namespace drawrender;

namespace {

constexpr size_t kFastGradientOption = 1360;
// GDI escapes for PostScript drivers. The ignore escape suppresses the driver's output with 1 and
// resumes it with 0; the clip escape saves the clip with 0, restores it with 1 and intersects it
// with the path just defined with 2.
constexpr int kPostscriptIgnore = 38;
constexpr int kBeginPath = 4096;
constexpr int kClipToPath = 4097;
constexpr int kEndPath = 4098;

// Rounds lengths and counts from zero up, so 2.5 gives 3; the cast truncates towards zero, which
// makes it no rounding for negative values.
int32_t R(double v) { return int32_t(v + 0.5); }

std::vector<QPoint> ToQ(const TPoint* p, int n)
{
    std::vector<QPoint> q;
    q.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        q.emplace_back(p[i].x, p[i].y);
    return q;
}

int TotalPoints(const int32_t* counts, int polygonCount)
{
    // A negative count adds nothing, so the total can be used as an array length.
    int total = 0;
    for (int i = 0; i < polygonCount; ++i)
        total += std::max(counts[i], 0);
    return total;
}

TRect FillBox(const TPoint* points, int total)
{
    // No points give the default rectangle, and BoxOfPoints is not asked about an empty list.
    return total > 0 ? BoxOfPoints(points, size_t(total)) : TRect{};
}

void EscapeWord(fw::DC& dc, int escape, uint16_t word)
{
    uint8_t b[2];
    fw::PutU16(b, word);
    dc.Escape(escape, b);
}

void EndPathEscape(fw::DC& dc)
{
    // Render mode 0, fill mode 1 (alternate), background mode 1 (transparent), a null pen (5).
    uint8_t info[26] = {};
    fw::PutU16(info + 2, 1);
    fw::PutU16(info + 4, 1);
    fw::PutU32(info + 6, 5);
    dc.Escape(kEndPath, info);
}

// GDI's object types: 4 is a classic metafile's device context, 12 an enhanced one's.
bool IsClassicMetafile(const fw::DC& dc) { return GetDcObjectType(dc) == 4; }
bool IsEnhancedMetafile(const fw::DC& dc) { return GetDcObjectType(dc) == 12; }

} // namespace

// Coarse bands while a scroll repaints or when the fast-gradient display option is on.
struct TCGradientSpeed {
    bool scrolling = false;
    bool fastOption = false;
};
// Read afresh for each layout because scrolling starts and stops between draws. Without an
// application environment the option counts as off.
TCGradientSpeed CurrentGradientSpeed()
{
    TCGradientSpeed s;
    s.scrolling = ViewGlobals().fastScrollPaint;
    if (const TCAppEnv* env = GetAppEnv())
        s.fastOption = env->GetOptionU32(kFastGradientOption) != 0;
    return s;
}

// Splits the length that one pair of neighbouring colours covers into steps bands of about
// bandWidth. BuildWorkColors must have run and left at least two colours, since their number
// divides the step setting.
void TCDBrushFill::CalcGradientSteps(int32_t length, int32_t& steps, int32_t& bandWidth)
{
    const double L = length;
    const double segments = std::max<double>(double(m_workColors.size()) - 1.0, 0.0);
    // The step setting is for the whole gradient, so it is shared among the colour pairs: 256
    // steps over three colours give 128 for each of the two pairs.
    const int32_t S = R(m_steps / segments);
    const TCGradientSpeed speed = CurrentGradientSpeed();
    int32_t c, w, n;
    // The fast option does not coarsen printer or metafile output, where m_vectorOutput is 1;
    // scrolling does so regardless.
    if (speed.scrolling || (m_vectorOutput == 0 && speed.fastOption)) {
        c = std::min<int32_t>(length, 50);
        // Width and count are corrected in turn so that both keep their lower limits. A length of
        // 20 starts with width 20, is raised to 5 bands, and ends as 5 bands of 4 while scrolling,
        // or as 4 bands of 5 under the fast option.
        w = std::max(20, R(L / c));
        n = std::max(5, R(L / w));
        w = std::max(speed.scrolling ? 2 : 5, R(L / n));
        n = std::max(2, R(L / w));
    } else if (m_flags & kFixedStepFlag) {
        if (m_fillKind == 12) {
            // Kind 12 passes a length in angular units rather than pixels, so it has its own
            // divisor: 120 for three colours gives 40 bands of 3.
            c = fw::MulDiv(length, 100, 300);
            w = std::max(2, R(L / c));
        } else {
            c = std::min<int32_t>(length, 256);
            w = std::max(5, R(L / c));
        }
        n = std::max(2, R(L / w));
    } else {
        // At least three steps are assumed, which also keeps the divisor from being zero. A length
        // of 400 with 256 steps gives bands 2 wide, the minimum, and so 200 of them.
        const int32_t s2 = S > 3 ? S : 3;
        w = std::max(2, R(L / s2));
        n = std::max(2, R(L / w));
    }
    steps = n;
    bandWidth = w;
    // DrawGradient passes this count to its band loop, so it has to agree with the steps handed
    // back.
    m_lastStepCount = n;
}

// Puts the colours in drawing order, from the list or from the foreground and background pair: as
// stored, reversed, or mirrored so that the gradient ends on the colour it began with. Other kinds
// leave the list empty, and DrawGradient then draws nothing.
void TCDBrushFill::BuildWorkColors()
{
    m_workColors.clear();
    const uint32_t c1 = m_foreColor, c2 = m_backColor;
    const bool useList = IsMultiColour() && !m_colors.empty();
    const std::vector<uint32_t>& L = m_colors;
    auto reversed = [&]() { return std::vector<uint32_t>(L.rbegin(), L.rend()); };
    auto mirror = [&](std::vector<uint32_t> a) {
        // a followed by a reversed without its first element (the shared end).
        std::vector<uint32_t> out = a;
        // The test looks at i before the decrement, so the last element is skipped: {1, 2, 3}
        // becomes {1, 2, 3, 2, 1}, with the middle colour once.
        for (size_t i = a.size(); i-- > 1;)
            out.push_back(a[i - 1]);
        return out;
    };
    switch (m_fillKind) {
    case 2: case 3: case 9: case 11: case 17: case 18: case 19: case 20:
        m_workColors = useList ? L : std::vector<uint32_t>{c1, c2};
        break;
    case 4: case 6: case 12:
        m_workColors = useList ? mirror(L) : std::vector<uint32_t>{c1, c2, c1};
        break;
    case 5: case 7: case 13:
        m_workColors = useList ? mirror(reversed()) : std::vector<uint32_t>{c2, c1, c2};
        break;
    case 8: case 10:
        m_workColors = useList ? reversed() : std::vector<uint32_t>{c2, c1};
        break;
    default:
        break;
    }
    // Bands are blended between two neighbours, so a single colour is doubled to form a pair.
    if (m_workColors.size() == 1)
        m_workColors.push_back(m_workColors.front());
}

// Points that cross themselves leave holes, because alternate filling is set for the call; the
// previous mode is put back for the caller.
void TCDBrushFill::FillPolygon(fw::DC& dc, const TPoint* points, int count, tagSHAPEDESC* desc)
{
    const int32_t c = count;
    const int old = dc.SetPolyFillMode(fw::ALTERNATE);
    RenderPolygons(dc, points, &c, 1, 0, desc);
    dc.SetPolyFillMode(old);
}

void TCDBrushFill::FillRect(fw::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // An empty rectangle stops here. The fill mode is left alone, as it makes no difference to a
    // single rectangle.
    if (right == left || bottom == top)
        return;
    const TPoint pts[4] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
    const int32_t c = 4;
    RenderPolygons(dc, pts, &c, 1, 0, nullptr);
}

void TCDBrushFill::FillPolyPolygon(fw::DC& dc, const TPoint* points, const int32_t* counts, int polygonCount,
                               int alternate, int passValue, tagSHAPEDESC* desc)
{
    const int old = dc.SetPolyFillMode(alternate ? fw::ALTERNATE : fw::WINDING);
    RenderPolygons(dc, points, counts, polygonCount, passValue, desc);
    dc.SetPolyFillMode(old);
}

// Prepares the state that the draw methods read, chooses one by fill kind, and empties the working
// colours afterwards. The fill mode must already be set on the device, as the callers that take
// several polygons do.
void TCDBrushFill::RenderPolygons(fw::DC& dc, const TPoint* points, const int32_t* counts, int polygonCount,
                              int passValue, tagSHAPEDESC* desc)
{
    if (!points || !counts || polygonCount <= 0)
        return;
    const int type = GetDcObjectType(dc);
    const bool vector = type == 4 || type == 12 || dc.IsPrinting();
    // Must be set before a gradient is laid out, since CalcGradientSteps reads it. Tiled patterns
    // are left out even on a printer or in a metafile.
    m_vectorOutput = (vector && !(m_fillKind == 1 && m_pattern >= 3)) ? 1 : 0;
    BuildWorkColors();
    // Metafiles and these kinds are filled from the polygons; dropping the description also
    // switches off the exact-shape branches further down.
    const bool noDesc = type == 4 || type == 12 || m_fillKind == 6 || m_fillKind == 7 || m_fillKind == 13
                        || (m_fillKind >= 17 && m_fillKind <= 20);
    const tagSHAPEDESC* d = noDesc ? nullptr : desc;
    switch (m_fillKind) {
    case 1:
        DrawPatternFill(dc, points, counts, polygonCount, passValue, d);
        break;
    case 2: case 3: case 4: case 5: case 6: case 7: case 17: case 18: case 19: case 20:
        DrawGradient(0, dc, points, counts, polygonCount, d);
        break;
    case 8: case 9:
        DrawGradient(1, dc, points, counts, polygonCount, d);
        break;
    case 10: case 11:
        DrawGradient(2, dc, points, counts, polygonCount, d);
        break;
    case 12: case 13:
        DrawGradient(3, dc, points, counts, polygonCount, d);
        break;
    default:
        break;
    }
    m_workColors.clear();
}

// Fills groups of polygons one after another while the gradient runs through all of them, because
// each group is laid out on the box of the whole set. groupEnds holds the index after each group's
// last polygon: with ends {2, 3} and counts {4, 4, 5}, the first group takes 8 points and the
// second starts at point 8.
void TCDBrushFill::FillOutlineGroups(fw::DC& dc, const int32_t* groupEnds, int groupCount, const TPoint* points,
                                 const int32_t* counts, int polygonCount, int alternate, int passValue)
{
    if (!groupEnds || !points || !counts || groupCount <= 0 || polygonCount <= 0)
        return;
    const int old = dc.SetPolyFillMode(alternate ? fw::ALTERNATE : fw::WINDING);
    m_vectorOutput = 1;
    BuildWorkColors();
    const TRect all = FillBox(points, TotalPoints(counts, polygonCount));
    int first = 0, at = 0;
    for (int g = 0; g < groupCount; ++g) {
        // An end that lies before the group's start makes the group empty, and one past the last
        // polygon is cut, so counts is not read beyond its end.
        const int end = std::clamp(groupEnds[g], first, polygonCount);
        const int n = end - first;
        if (n > 0) {
            switch (m_fillKind) {
            case 1:
                DrawPatternFill(dc, points + at, counts + first, n, passValue, nullptr);
                break;
            case 2: case 3: case 4: case 5: case 6: case 7: case 17: case 18: case 19: case 20:
                DrawGradient(0, dc, points + at, counts + first, n, nullptr, &all);
                break;
            case 8: case 9:
                DrawGradient(1, dc, points + at, counts + first, n, nullptr, &all);
                break;
            case 10: case 11:
                DrawGradient(2, dc, points + at, counts + first, n, nullptr, &all);
                break;
            case 12: case 13:
                DrawGradient(3, dc, points + at, counts + first, n, nullptr, &all);
                break;
            default:
                break;
            }
        }
        // Moves on by this group's points even when its kind drew nothing, or the next group would
        // read the wrong points.
        at += TotalPoints(counts + first, n);
        first = end;
    }
    m_workColors.clear();
    dc.SetPolyFillMode(old);
}

// Replaces just the brush. Pen, raster operation and fill mode are the caller's, which lets the
// same call paint, invert with XOR, or do no more than trace a path.
void TCDBrushFill::FillSolidPolygons(fw::DC& dc, uint32_t colour, const TPoint* points, const int32_t* counts,
                                 int polygonCount)
{
    const fw::LogBrush old = dc.SelectBrush(fw::LogBrush::Solid(colour));
    const int total = TotalPoints(counts, polygonCount);
    const std::vector<QPoint> q = ToQ(points, total);
    if (polygonCount == 1) {
        dc.Polygon(q);
    } else {
        std::vector<int> c(counts, counts + polygonCount);
        dc.PolyPolygon(q, c);
    }
    dc.SelectBrush(old);
}

// ---- auto-shape outlines ------------------------------------------------------------------------

int TCDBrushFill::AddCurvePath(QPainterPath& path, int& index, const tagSHAPEDESC& desc)
{
    // Appends one figure of the outline to the path, starting at index, and returns 1 when the
    // outline is used up, or 0 with index at the next figure. Type 6 starts a figure, 2 is a
    // straight line, 4 a point on a smooth curve, and 1 the last point, which closes the figure.
    // Curve points are gathered in run and added together when the curve ends.
    const auto* pts = static_cast<const TPoint*>(desc.outlinePoints);
    const uint8_t* types = desc.outlineTypes;
    const int count = desc.outlineCount;
    if (!pts || !types || count <= 0 || index >= count) {
        // Moves index to the end and reports the outline as finished, so the loop in
        // ShapeOutlinePath stops.
        index = std::max(count, 0);
        return 1;
    }
    auto P = [&](int i) { return QPointF(pts[i].x, pts[i].y); };
    std::vector<QPointF> run;
    bool begun = false;
    auto flush = [&]() {
        // A single point makes no curve and is dropped.
        if (run.size() >= 2)
            AddCardinal(path, run, !begun);
        run.clear();
    };
    uint8_t prev = 6;
    for (int i = std::max(index, 0); i < count; ++i) {
        const uint8_t t = types[i];
        if (t == 6) {
            flush();
            // A second start belongs to the next figure, so it is left unread. The next call
            // begins with it and gets past it, as begun is false again there.
            if (begun) {
                index = i;
                return 0;
            }
            begun = true;
            path.moveTo(P(i));
        } else if (t == 2) {
            flush();
            path.lineTo(P(i));
        } else if (t == 4) {
            // A curve run begins with the point before it, where the curve leaves the previous
            // piece. Points that repeat their neighbour are skipped: types 6, 4, 4, 1 with
            // distinct points make one run of four.
            if (prev != 4 && i > 0 && !(pts[i - 1] == pts[i]))
                run.push_back(P(i - 1));
            if (i == 0 || !(pts[i - 1] == pts[i]))
                run.push_back(P(i));
        } else if (t == 1) {
            // After a curve the closing point is still part of the curve; otherwise a straight
            // line leads to it.
            if (prev == 4) {
                run.push_back(P(i));
                flush();
            } else {
                path.lineTo(P(i));
            }
            path.closeSubpath();
            index = i + 1;
            return index >= count ? 1 : 0;
        }
        prev = t;
    }
    flush();
    index = count;
    return 1;
}

// Both arrays and a positive count are required here, so callers that test this first can build
// the path without checking again.
bool TCDBrushFill::HasShapeOutline(const tagSHAPEDESC* desc)
{
    return desc && desc->kind == 7 && desc->autoShapeCode != 0 && desc->outlinePoints && desc->outlineTypes
           && desc->outlineCount > 0;
}

QPainterPath TCDBrushFill::ShapeOutlinePath(const tagSHAPEDESC& desc)
{
    QPainterPath path;
    // Figures inside others become holes, whichever way they run.
    path.setFillRule(Qt::OddEvenFill);
    int index = 0;
    while (!AddCurvePath(path, index, desc)) {
    }
    return path;
}

// ---- solid, translucent and pattern fills ------------------------------------------------------

namespace {

// The kind-46 comment: polygons, opacity and colour for a player that composites them itself.
// Records past the 16-bit length are split between polygons.
void WritePolygonFillRecords(fw::DC& dc, const TPoint* points, const int32_t* counts, int polygonCount,
                             uint8_t opacity, uint32_t colour)
{
    // Each round gathers as many whole polygons as fit in one record. A record holds the polygon
    // count, opacity, colour and point count, then the points, then the number of points in each
    // polygon.
    int start = 0, offset = 0;
    while (start < polygonCount) {
        int end = start, pointsIn = 0;
        while (end < polygonCount) {
            const int next = pointsIn + std::max(counts[end], 0);
            // The stored length is one more than the bytes after the header, which are 14 fixed, 8
            // for each point and 4 for each polygon: one triangle gives 43.
            const int len = 15 + 8 * next + 4 * (end - start + 1);
            // The first polygon is taken even if it is too large, or the loop would never move on.
            if (end > start && (len > 0xFFFF || next > 0xFFFF))
                break;
            pointsIn = next;
            ++end;
            if (len > 0xFFFF)
                break; // one polygon too large for a record: written alone, cut to fit
        }
        const int C = end - start;
        int N = pointsIn;
        // Shortens a lone oversized polygon: with one polygon the limit comes to 8189 points.
        while (15 + 8 * N + 4 * C > 0xFFFF)
            --N;
        std::vector<uint8_t> rec(kMetaTagHeaderSize + size_t(14 + 8 * N + 4 * C));
        fw::PutU32(rec.data(), kMetaTagSignature);
        fw::PutU16(rec.data() + 4, uint16_t(15 + 8 * N + 4 * C));
        fw::PutU16(rec.data() + 6, kMetaTagPolygonFill);
        uint8_t* p = rec.data() + kMetaTagHeaderSize;
        fw::PutU32(p, uint32_t(C));
        fw::PutU32(p + 4, opacity);
        fw::PutU32(p + 8, colour);
        fw::PutU16(p + 12, uint16_t(N));
        p += 14;
        for (int i = 0; i < N; ++i, p += 8) {
            fw::PutU32(p, uint32_t(points[offset + i].x));
            fw::PutU32(p + 4, uint32_t(points[offset + i].y));
        }
        // Counts are held to N so that a shortened polygon does not claim points the record lacks.
        for (int i = 0; i < C; ++i, p += 4)
            fw::PutU32(p, uint32_t(std::min(std::max(counts[start + i], 0), N)));
        dc.Escape(fw::MFCOMMENT, rec);
        // Advances by the full number of points, including those cut off, so the next polygon
        // starts at its own first point.
        offset += pointsIn;
        start = end;
    }
}

QImage DitherTile(int transparency, uint32_t colour)
{
    static const uint8_t levels[5][8] = {
        {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}, {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE},
        {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},
        {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}};
    // More transparency means a lower level: 30 percent takes level 3, 50 percent level 2. A set
    // bit becomes white, which the masking step in DrawPatternFill leaves unchanged, and a clear
    // bit becomes black.
    const int level = transparency <= 20 ? 4 : transparency <= 40 ? 3 : transparency <= 60 ? 2 : transparency <= 80 ? 1 : 0;
    (void)colour;
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, ((levels[level][y] >> (7 - x)) & 1) ? 0xFFFFFFFF : 0xFF000000);
    return tile;
}

void PatternMarker(fw::DC& dc, uint8_t what)
{
    const uint8_t rec[6] = {'T', 'N', 'P', 'P', what, 1};
    dc.Escape(fw::MFCOMMENT, rec);
}

} // namespace

// Pattern 0 draws nothing, 1 is solid in the background colour, 2 solid in the foreground colour,
// and higher numbers are two-colour tiles. The device state is saved once past the empty cases,
// and each later exit restores it, so the branches are free to change pen, brush, clip and raster
// operation.
void TCDBrushFill::DrawPatternFill(fw::DC& dc, const TPoint* points, const int32_t* counts, int polygonCount,
                               int passValue, const tagSHAPEDESC* desc)
{
    if (m_pattern == 0)
        return;
    const int total = TotalPoints(counts, polygonCount);
    if (total == 0)
        return;
    const int saved = dc.SaveDC();
    // Without the null pen, the current pen would draw a border round each polygon and rectangle.
    dc.SelectPen(fw::LogPen::Null());
    const TRect box = FillBox(points, total);
    const std::vector<QPoint> q = ToQ(points, total);
    const std::vector<int> c(counts, counts + polygonCount);
    auto polyPolygon = [&]() { dc.PolyPolygon(q, c); };
    // An auto-shape with curved edges fills its own outline, smoothed, rather than the polygons.
    const bool outline = HasShapeOutline(desc);
    // Smoothing is turned on for the curved edge and put back afterwards; a textured brush takes a
    // separate route.
    auto fillOutline = [&](const QBrush& brush) {
        const bool smooth = dc.GetSmoothing();
        dc.SetSmoothing(true);
        if (brush.style() == Qt::TexturePattern)
            FillWithTexture(dc, ShapeOutlinePath(*desc), brush);
        else
            dc.GpFillPath(ShapeOutlinePath(*desc), brush);
        dc.SetSmoothing(smooth);
    };

    if (m_pattern <= 2) {
        const uint32_t colour = m_pattern == 1 ? m_backColor : m_foreColor;
        // Opacity in whole percent: 255 and 254 give 100 and count as solid, 128 gives 50, and 1
        // gives 0, so that nothing is painted on passes 1 and 2.
        const int p = int(m_opacity * 100 / 255.0 + 0.5);
        if (IsClassicMetafile(dc)) {
            // These passes paint with plain raster operations; other pass values write the comment
            // record with the real opacity instead.
            if (passValue == 1 || passValue == 2) {
                if (p == 100 && outline) {
                    fillOutline(QBrush(Argb(colour, 255)));
                } else if (p == 100) {
                    dc.SelectBrush(fw::LogBrush::Solid(colour));
                    polyPolygon();
                } else if (p > 0) {
                    // Screen door: invert the box with the colour, mask the shape with the dither
                    // pattern, invert again, so that the colour shows through the pattern's holes.
                    const QRect r(box.left, box.top, box.Width(), box.Height());
                    dc.SelectBrush(fw::LogBrush::Solid(colour));
                    // For a background D and colour C this leaves D xor C. The mask turns the
                    // shape's black pattern pixels to 0 and keeps the rest, and the second
                    // inversion gives C on the black pixels and D everywhere else, also outside
                    // the shape.
                    dc.PatBlt(r.x(), r.y(), r.width(), r.height(), fw::PATINVERT);
                    dc.SetROP2(fw::R2_MASKPEN);
                    dc.SetTextColor(0);
                    dc.SelectBrush(fw::LogBrush::Pattern(DitherTile(100 - p, colour)));
                    dc.SetPolyFillMode(fw::ALTERNATE);
                    polyPolygon();
                    dc.SelectBrush(fw::LogBrush::Solid(colour));
                    dc.SetTextColor(0xFFFFFF);
                    dc.SetROP2(fw::R2_COPYPEN);
                    dc.PatBlt(r.x(), r.y(), r.width(), r.height(), fw::PATINVERT);
                }
            } else {
                WritePolygonFillRecords(dc, points, counts, polygonCount, m_opacity, colour);
            }
        } else if (outline) {
            // 0xFFFFFFFF stands for no colour here, and nothing is drawn for it.
            if (colour != 0xFFFFFFFF)
                fillOutline(QBrush(Argb(colour, m_opacity)));
        } else if (m_opacity < 255 && !IsEnhancedMetafile(dc)) {
            if (colour != 0xFFFFFFFF) {
                QPainterPath path;
                // The path carries its own fill rule, so the device's mode has to be copied to
                // keep the same holes.
                path.setFillRule(dc.GetState().polyFillMode == fw::WINDING ? Qt::WindingFill : Qt::OddEvenFill);
                int at = 0;
                for (int i = 0; i < polygonCount; ++i) {
                    QPolygonF poly;
                    for (int k = 0; k < counts[i]; ++k)
                        poly << QPointF(points[at + k].x, points[at + k].y);
                    path.addPolygon(poly);
                    path.closeSubpath();
                    at += counts[i];
                }
                dc.GpFillPath(path, QBrush(Argb(colour, m_opacity)));
            }
        } else if (colour != 0xFFFFFFFF) {
            dc.SelectBrush(fw::LogBrush::Solid(colour));
            polyPolygon();
        }
        dc.RestoreDC(saved);
        return;
    }

    uint32_t fore = m_foreColor, back = m_backColor;
    if (fore == 0xFFFFFFFF && back == 0xFFFFFFFF) {
        dc.RestoreDC(saved);
        return;
    }
    // When one colour is missing, the other stands in for it, so the tile comes out in a single
    // colour.
    if (fore == 0xFFFFFFFF)
        fore = back;
    if (back == 0xFFFFFFFF)
        back = fore;
    const fw::LogBrush pattern = fw::LogBrush::Pattern(PatternTile(m_pattern, fore, back, dc.IsPrinting()));
    if (IsClassicMetafile(dc)) {
        uint8_t begin[22] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
        fw::PutU32(begin + 6, uint32_t(box.left));
        fw::PutU32(begin + 10, uint32_t(box.top));
        fw::PutU32(begin + 14, uint32_t(box.right));
        fw::PutU32(begin + 18, uint32_t(box.bottom));
        dc.Escape(fw::MFCOMMENT, begin);
        const uint8_t open[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
        dc.Escape(fw::MFCOMMENT, open);
        dc.SelectBrush(fw::LogBrush::Null());
        EscapeWord(dc, kPostscriptIgnore, 1);
        // With pattern P and background D, the first pass leaves D xor P in the box, the black
        // fill makes the shape 0, and the second pass gives P inside the shape and D outside. Both
        // passes must draw the same rectangle with the same brush.
        const int oldRop = dc.SetROP2(fw::R2_XORPEN);
        auto patternRect = [&]() {
            PatternMarker(dc, 6);
            dc.SelectBrush(pattern);
            // GDI leaves out the right and bottom edge of a rectangle, so one is added to cover
            // the outermost points.
            dc.Rectangle(box.left, box.top, box.right + 1, box.bottom + 1);
            PatternMarker(dc, 7);
        };
        patternRect();
        EscapeWord(dc, kPostscriptIgnore, 0);
        EscapeWord(dc, kClipToPath, 0);
        dc.SelectPen(fw::StockPen(fw::WHITE_PEN));
        // The polygons that follow are there to define the PostScript path; with this operation
        // they leave the pixels of other devices alone.
        dc.SetROP2(fw::R2_NOP);
        EscapeWord(dc, kBeginPath, 0);
        FillSolidPolygons(dc, 0, points, counts, polygonCount);
        EndPathEscape(dc);
        EscapeWord(dc, kClipToPath, 2);
        dc.SelectPen(fw::LogPen::Null());
        EscapeWord(dc, kPostscriptIgnore, 1);
        dc.SetROP2(fw::R2_COPYPEN);
        EscapeWord(dc, kPostscriptIgnore, 0);
        dc.SelectBrush(fw::LogBrush::Solid(0));
        // A PostScript driver skips the black fill, as it did the first pattern pass, and draws
        // the second pass inside its clip path.
        EscapeWord(dc, kPostscriptIgnore, 1);
        FillSolidPolygons(dc, 0, points, counts, polygonCount);
        EscapeWord(dc, kPostscriptIgnore, 0);
        dc.SetROP2(fw::R2_XORPEN);
        patternRect();
        EscapeWord(dc, kClipToPath, 1);
        dc.SetROP2(oldRop);
        const uint8_t close[6] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0};
        dc.Escape(fw::MFCOMMENT, close);
    } else if (outline) {
        fillOutline(TextureBrush(dc, m_pattern, fore, back));
    } else {
        // Between these calls the polygons are recorded rather than drawn. The path becomes the
        // clip for one pattern-filled rectangle, and RestoreDC removes it again.
        dc.BeginPath();
        FillSolidPolygons(dc, 0, points, counts, polygonCount);
        dc.EndPath();
        dc.SelectClipPath(fw::RGN_AND);
        dc.SelectBrush(pattern);
        dc.Rectangle(box.left, box.top, box.right + 1, box.bottom + 1);
    }
    dc.RestoreDC(saved);
}

// ---- gradients ------------------------------------------------------------------------------

namespace {

// Bands are kept in painting order, which matters for nested shapes: a later, smaller band covers
// the middle of the one before.
struct Band {
    uint32_t colour;
    std::vector<TPoint> points; // a polygon, or two points (a box) for ellipses
    bool ellipse = false;
};

// Blends each 8-bit channel from a at j = 0 to b at j = n - 1, cutting off fractions: from 0 to
// 255 with n = 5 the values are 0, 63, 127, 191 and 255. A count of one gives a and so avoids
// dividing by zero.
uint32_t Mix(uint32_t a, uint32_t b, int j, int n)
{
    if (j == 0 || n <= 1)
        return a;
    if (j >= n)
        return b;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
        const int v = x + int(double(y - x) * j / (n - 1));
        out |= uint32_t(v & 0xFF) << shift;
    }
    return out;
}

// Takes the first valid form in a fixed order, and DescBox uses the same order, so the clip and
// the box that the bands are laid on describe the same shape. An arc is closed through its centre
// like a pie.
QPainterPath DescShape(const tagSHAPEDESC& d)
{
    QPainterPath p;
    if (d.ellipseValid) {
        p.addEllipse(d.ellipseBox.x, d.ellipseBox.y, d.ellipseBox.width, d.ellipseBox.height);
    } else if (d.rectValid) {
        p.addRect(d.rectBox.x, d.rectBox.y, d.rectBox.width, d.rectBox.height);
    } else if (d.roundRectValid) {
        p.addRoundedRect(d.roundRectBox.x, d.roundRectBox.y, d.roundRectBox.width, d.roundRectBox.height, d.radiusX,
                         d.radiusY);
    } else if (d.pieValid || d.arcValid) {
        const tagSHAPEDESC::Box& b = d.pieValid ? d.pieBox : d.arcBox;
        const double start = d.pieValid ? d.pieStart : d.arcStart, sweep = d.pieValid ? d.pieSweep : d.arcSweep;
        const QRectF r(b.x, b.y, b.width, b.height);
        // Starting at the centre makes arcTo add the first straight side, and closing the path
        // adds the second.
        p.moveTo(r.center());
        // Clockwise on screen, as the fill's angles are.
        p.arcTo(r, -start, -sweep);
        p.closeSubpath();
    }
    return p;
}

bool DescBox(const tagSHAPEDESC& d, TRect& box)
{
    const tagSHAPEDESC::Box* b = d.ellipseValid ? &d.ellipseBox
                                 : d.rectValid ? &d.rectBox
                                 : d.roundRectValid ? &d.roundRectBox
                                 : d.pieValid ? &d.pieBox
                                 : d.arcValid ? &d.arcBox
                                              : nullptr;
    if (!b)
        return false;
    box = TRect{b->x, b->y, b->x + b->width, b->y + b->height};
    return true;
}

} // namespace

// Works in three stages: settle the box that the colours run across, build the bands from the
// working colours, then draw them cut to the shape in the way the device allows. Family 0 is
// linear, 1 nested rectangles, 2 nested ellipses and 3 wedges round a centre. A given boxOverride
// replaces the polygons' own box.
void TCDBrushFill::DrawGradient(int family, fw::DC& dc, const TPoint* points, const int32_t* counts, int polygonCount,
                            const tagSHAPEDESC* desc, const TRect* boxOverride)
{
    const int total = TotalPoints(counts, polygonCount);
    if (total == 0 || m_workColors.size() < 2)
        return;
    TRect box = boxOverride ? *boxOverride : FillBox(points, total);
    bool exact = false;
    // A turned or slanted shape is described about the origin at its unturned size: its bands are
    // laid out there and turned into place with it, about the centre of its device box.
    QTransform world;
    if (HasShapeOutline(desc)) {
        exact = true;
    } else if (desc && desc->kind >= 1 && desc->kind <= 5 && DescBox(*desc, box)) {
        exact = true;
        if (desc->pointDefined) {
            // Qt applies the last call first: a point is slanted, then turned, then moved to the
            // centre of the device box. Rotating by 360 minus the angle turns the opposite way, so
            // 30 becomes 330.
            world.translate((desc->boundsRect[0] + desc->boundsRect[2]) / 2.0,
                            (desc->boundsRect[1] + desc->boundsRect[3]) / 2.0);
            world.rotate(360 - desc->rotation);
            world.shear(desc->shearX, desc->shearY);
        }
    }
    if (desc && desc->kind == 7) {
        const int code = desc->autoShapeCode;
        if ((code == 231 || code == 239 || code == 240 || code == 307 || code == 312) && family < 3) {
            // The bands run past the shape at both ends. With a box 300 high, a centre of 50 and
            // an angle of 0, they cover 500, and the shape shows the part from 20 to 80 percent.
            box.top -= 100;
            box.bottom += 100;
        }
    }
    const int s = int(m_workColors.size()) - 1;
    std::vector<Band> bands;
    // The band loop overwrites both colour fields with each pair in turn, so the stored values are
    // kept here and put back once the bands are built.
    const uint32_t savedFore = m_foreColor, savedBack = m_backColor;

    // Calls make with n blended colours for each pair and once more with the last colour, while k
    // counts through: three colours and n = 4 give 9 calls.
    auto colourBands = [&](int n, auto&& make) {
        int k = 0;
        for (int i = 0; i < s; ++i) {
            const uint32_t a = m_workColors[size_t(i)], b = m_workColors[size_t(i + 1)];
            m_foreColor = a;
            m_backColor = b;
            for (int j = 0; j < n; ++j)
                make(Mix(a, b, j, n), k++);
        }
        make(m_workColors.back(), k);
    };

    if (family == 0) {
        int32_t W = box.Width(), H = box.Height();
        // The box is widened until the chosen centre is its middle. With a width of 100 and a
        // centre of 20, cx is 20 and rx 80, so it runs from 60 left of the shape to the shape's
        // right edge, 160 wide.
        const int32_t cx = fw::MulDiv(W, m_centreX, 100), cy = fw::MulDiv(H, m_centreY, 100);
        const int32_t rx = std::max(cx, W - cx), ry = std::max(cy, H - cy);
        TRect g{box.left + cx - rx, box.top + cy - ry, box.left + cx + rx, box.top + cy + ry};
        g.left = std::min(g.left, box.left);
        g.top = std::min(g.top, box.top);
        g.right = std::max(g.right, box.right);
        g.bottom = std::max(g.bottom, box.bottom);
        W = g.Width();
        H = g.Height();
        // Brings negative and large angles into 0 to 359: -45 becomes 315, which is octant 7.
        const int a = ((m_angle % 360) + 360) % 360;
        const int octant = a / 45, r = a % 90;
        const double t = std::tan(a * M_PI / 180.0);
        int32_t skew = 0;
        // In these octants bands lie across the width and are stacked up or down; in the others
        // they stand upright and move sideways. skew is how far a slanted band's ends are apart:
        // at 30 degrees and a width of 100 it is 57, which the sweep must cover as well. At right
        // angles it stays 0, and the tangent is not used.
        const bool vertical = octant == 0 || octant == 3 || octant == 4 || octant == 7;
        if (r != 0)
            skew = vertical ? std::abs(int32_t(W * t)) : std::abs(int32_t(H / t));
        const int32_t sweep = (vertical ? H : W) + skew;
        int32_t n = 2, w = 0;
        CalcGradientSteps(R(double(sweep) / s), n, w);
        // The distance from one band to the next. It is negative in octants 3 to 6, where the
        // first band lies at the far edge and the rest move back from it.
        const double d = double(sweep) / ((n - 1) * s + 1) * ((octant >= 3 && octant <= 6) ? -1 : 1);
        const int32_t di = int32_t(d);
        const int32_t L = g.left, T = g.top, Rr = g.right, B = g.bottom;
        // The first band for each octant. Points 0 and 1 are its starting edge and points 2 and 3
        // the edge one step further on; the loop below relies on that order when it moves the
        // second edge.
        TPoint base[4];
        switch (octant) {
        case 0: base[0] = {L, T}; base[1] = {Rr, T - skew}; base[2] = {Rr, T - skew + di}; base[3] = {L, T + di}; break;
        case 1: base[0] = {L, T}; base[1] = {L - skew, B}; base[2] = {L - skew + di, B}; base[3] = {L + di, T}; break;
        case 2: base[0] = {L - skew, T}; base[1] = {L, B}; base[2] = {L + di, B}; base[3] = {L - skew + di, T}; break;
        case 3: base[0] = {L, B}; base[1] = {Rr, B + skew}; base[2] = {Rr, B + skew + di}; base[3] = {L, B + di}; break;
        case 4: base[0] = {L, B + skew}; base[1] = {Rr, B}; base[2] = {Rr, B + di}; base[3] = {L, B + skew + di}; break;
        case 5: base[0] = {Rr + skew, T}; base[1] = {Rr, B}; base[2] = {Rr + di, B}; base[3] = {Rr + skew + di, T}; break;
        case 6: base[0] = {Rr, T}; base[1] = {Rr + skew, B}; base[2] = {Rr + skew + di, B}; base[3] = {Rr + di, T}; break;
        default: base[0] = {L, T - skew}; base[1] = {Rr, T}; base[2] = {Rr, T + di}; base[3] = {L, T - skew + di}; break;
        }
        const bool movesDown = vertical;
        colourBands(m_lastStepCount, [&](uint32_t colour, int k) {
            const int32_t off = int32_t(k * d);
            // A band reaches where the next one starts: with a pitch that is not whole, a band
            // of the truncated pitch would leave a pixel's seam before the next.
            const int32_t grow = int32_t((k + 1) * d) - off - di;
            Band b{colour, {}, false};
            for (size_t i = 0; i < 4; ++i) {
                const int32_t o = off + (i >= 2 ? grow : 0);
                const TPoint& p = base[i];
                b.points.push_back(movesDown ? TPoint{p.x, p.y + o} : TPoint{p.x + o, p.y});
            }
            bands.push_back(std::move(b));
        });
    } else if (family == 1 || family == 2) {
        const int32_t W = box.Width(), H = box.Height();
        const TPoint c{int32_t(box.left + int64_t(W) * m_centreX / 100), int32_t(box.top + int64_t(H) * m_centreY / 100)};
        // Half the size of the outermost band, measured to the farther side, so that it covers the
        // box even when the centre is off the middle. The product above is taken in 64 bits to
        // keep large boxes from overflowing.
        const int32_t hx = std::max(c.x - box.left, box.right - c.x), hy = std::max(c.y - box.top, box.bottom - c.y);
        int32_t n = 2, w = 0;
        CalcGradientSteps(fw::MulDiv(std::max(hx, hy), 100, 100 * s), n, w);
        const int32_t K = (n - 1) * s + 1;
        // An ellipse does not reach the corners of its box, so a slightly larger rectangle in the
        // first colour goes underneath.
        if (family == 2)
            bands.push_back({m_workColors.front(), {{c.x - hx - 5, c.y - hy - 5}, {c.x + hx + 5, c.y + hy + 5}}, false});
        colourBands(m_lastStepCount, [&](uint32_t colour, int k) {
            // The size shrinks evenly with k: with hx = 100 and K = 50, band 0 reaches 100 from
            // the centre, band 1 98 and band 25 50.
            const int32_t ex = int32_t(hx - int64_t(k) * hx / K), ey = int32_t(hy - int64_t(k) * hy / K);
            bands.push_back({colour, {{c.x - ex, c.y - ey}, {c.x + ex, c.y + ey}}, family == 2});
        });
        // The two corners are opened out into four for polygon drawing. In family 2 just the
        // rectangle at the front needs this; the ellipses keep their two corners.
        if (family == 1)
            for (Band& b : bands)
                b.points = {b.points[0], {b.points[0].x, b.points[1].y}, b.points[1], {b.points[1].x, b.points[0].y}};
        else
            bands.front().points = {bands.front().points[0], {bands.front().points[0].x, bands.front().points[1].y},
                                    bands.front().points[1], {bands.front().points[1].x, bands.front().points[0].y}};
    } else {
        const int32_t W = box.Width(), H = box.Height();
        const int32_t cx = int32_t(W * m_centreX * 0.01), cy = int32_t(H * m_centreY * 0.01);
        // The factor pushes the wedges' straight outer sides beyond the corners. For a box of 200
        // by 200 with its centre in the middle, Rad is 183, while a corner is 141 away.
        const int32_t rx = int32_t(1.3 * std::max(cx, W - cx)), ry = int32_t(1.3 * std::max(cy, H - cy));
        const TPoint c{box.left + cx, box.top + cy};
        const int32_t Rad = int32_t(std::sqrt(double(rx) * rx + double(ry) * ry));
        int32_t n = 2, w = 0;
        CalcGradientSteps(fw::MulDiv(360, 100, 150 * s), n, w);
        const double delta = 2 * M_PI / ((n - 1) * s);
        colourBands(m_lastStepCount, [&](uint32_t colour, int k) {
            // The first wedge is centred on the brush's angle. The sine is negated below because y
            // grows downwards, so angles run anticlockwise on screen.
            const double th = m_angle * M_PI / 180.0 - delta / 2 + k * delta;
            bands.push_back({colour,
                             {c,
                              {c.x + int32_t(Rad * std::cos(th)), c.y + int32_t(-Rad * std::sin(th))},
                              {c.x + int32_t(Rad * std::cos(th + delta)), c.y + int32_t(-Rad * std::sin(th + delta))}},
                             false});
        });
    }
    m_foreColor = savedFore;
    m_backColor = savedBack;

    const int saved = dc.SaveDC();
    dc.SelectPen(fw::LogPen::Null());
    // Draws the bands in order with whatever raster operation is set. ring is for the XOR passes,
    // where areas painted twice would cancel out.
    auto drawBands = [&](bool ring) {
        for (size_t i = 0; i < bands.size(); ++i) {
            const Band& b = bands[i];
            if (b.ellipse && boxOverride) {
                // Grouped outlines draw each ellipse as a dense polygon round its whole extent.
                const TPoint c{(b.points[0].x + b.points[1].x) / 2, (b.points[0].y + b.points[1].y) / 2};
                double from = 0, to = 2 * M_PI;
                std::vector<TPoint> ring = BuildDenseArcPoints((b.points[1].x - b.points[0].x) / 2,
                                                               (b.points[1].y - b.points[0].y) / 2, &from, &to);
                if (!ring.empty())
                    ring.pop_back(); // the list's closing (0, 0)
                for (TPoint& p : ring)
                    p = {p.x + c.x, p.y + c.y};
                const int32_t cnt = int32_t(ring.size());
                // Fewer than three points enclose no area and are skipped.
                if (cnt >= 3)
                    FillSolidPolygons(dc, b.colour, ring.data(), &cnt, 1);
            } else if (b.ellipse) {
                const fw::LogBrush old = dc.SelectBrush(fw::LogBrush::Solid(b.colour));
                dc.Ellipse(b.points[0].x, b.points[0].y, b.points[1].x, b.points[1].y);
                dc.SelectBrush(old);
            } else if (ring && family == 1 && i + 1 < bands.size()) {
                // A ring between this band and the next inner one: no area is inverted twice.
                std::vector<TPoint> two = b.points;
                two.insert(two.end(), bands[i + 1].points.begin(), bands[i + 1].points.end());
                const int32_t cnt[2] = {4, 4};
                FillSolidPolygons(dc, b.colour, two.data(), cnt, 2);
            } else {
                const int32_t cnt = int32_t(b.points.size());
                FillSolidPolygons(dc, b.colour, b.points.data(), &cnt, 1);
            }
        }
    };
    if (IsClassicMetafile(dc)) {
        EscapeWord(dc, kPostscriptIgnore, 1);
        // The same three steps as for a tiled pattern: bands by XOR, the shape in black, bands by
        // XOR again. Outside the shape the two passes cancel; inside, the second one falls on
        // black and shows the colours. Both passes must therefore paint exactly the same areas.
        const int oldRop = dc.SetROP2(fw::R2_XORPEN);
        drawBands(true);
        uint8_t zero[2] = {0, 0};
        // This call ends the suppression and also serves as a test: the clip escapes are sent just
        // when the device reports that it handles the escape.
        const bool ps = dc.Escape(kPostscriptIgnore, zero) > 0;
        if (ps)
            EscapeWord(dc, kClipToPath, 0);
        dc.SetROP2(fw::R2_NOP);
        int at = 0;
        for (int i = 0; i < polygonCount; ++i) {
            // Each polygon is traced as a path of its own, and then all of them together as the
            // path that the clip escape uses. The raster operation keeps these fills from touching
            // pixels.
            EscapeWord(dc, kBeginPath, 0);
            FillSolidPolygons(dc, 0, points + at, counts + i, 1);
            EndPathEscape(dc);
            at += counts[i];
        }
        EscapeWord(dc, kBeginPath, 0);
        FillSolidPolygons(dc, 0, points, counts, polygonCount);
        EndPathEscape(dc);
        if (ps)
            EscapeWord(dc, kClipToPath, 2);
        EscapeWord(dc, kPostscriptIgnore, 1);
        dc.SetROP2(fw::R2_COPYPEN);
        EscapeWord(dc, kPostscriptIgnore, 0);
        // Suppressed again so that a PostScript driver leaves out the black fill, which its clip
        // path makes unnecessary.
        EscapeWord(dc, kPostscriptIgnore, 1);
        FillSolidPolygons(dc, 0, points, counts, polygonCount);
        EscapeWord(dc, kPostscriptIgnore, 0);
        dc.SetROP2(fw::R2_XORPEN);
        drawBands(true);
        if (ps)
            EscapeWord(dc, kClipToPath, 1);
        dc.SetROP2(oldRop);
    } else if (exact && !IsEnhancedMetafile(dc)) {
        // The exact shape as the clip; bands without anti-aliasing.
        // Cut in the shape's own frame, where bands and shape edges are upright, then turned: bands
        // that meet there still meet exactly after the turn.
        const QPainterPath clip = HasShapeOutline(desc) ? ShapeOutlinePath(*desc) : DescShape(*desc);
        const bool smooth = dc.GetSmoothing();
        // Smoothed edges would let the background show between neighbouring bands.
        dc.SetSmoothing(false);
        for (const Band& b : bands) {
            QPainterPath band;
            if (b.ellipse) {
                band.addEllipse(QRectF(QPointF(b.points[0].x, b.points[0].y), QPointF(b.points[1].x, b.points[1].y)));
            } else {
                QPolygonF poly;
                for (const TPoint& p : b.points)
                    poly << QPointF(p.x, p.y);
                band.addPolygon(poly);
                band.closeSubpath();
            }
            // Each band is cut to the shape before it is turned. For a shape that is not turned,
            // world is the identity and changes nothing.
            dc.GpFillPath(world.map(band.intersected(clip)), QBrush(Argb(b.colour, 255)));
        }
        dc.SetSmoothing(smooth);
    } else {
        // For other devices the polygons become the clip under the device's current fill mode. The
        // bands are then painted normally, so nested ones may simply cover each other.
        dc.BeginPath();
        FillSolidPolygons(dc, 0, points, counts, polygonCount);
        dc.EndPath();
        dc.SelectClipPath(fw::RGN_AND);
        drawBands(false);
    }
    // Takes back the clip, the null pen and whatever else was changed since the save.
    dc.RestoreDC(saved);
}
