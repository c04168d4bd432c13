// Auto-shape drawing and hit tests: the hatch patterns a metafile records and a screen shows,
// the converters each device takes, what pen and brush kinds leave out, the description of draw
// mode 2, and the hit test of a shape's paths judged by shapely on a grid of points.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <QPolygonF>

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "drawing/geomhelpers.h"
#include "drawing/metatagdc.h"
#include "drawing/shapedesc.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "framework/records.h"
#include "layout/glyphrun.h"
#include "shapes/border.h"
#include "shapes/placard.h"
#include "shapes/tag.h"

namespace {

// A shape of no family whose paths the test sets: six squares 16 px apart in the third path.
std::unique_ptr<TCTemplate> SixHatches()
{
    auto s = std::make_unique<TCTemplate>();
    s->SetFrameRect({0, 0, 6 * 16 * 15, 16 * 15});
    for (int i = 0; i < 6; ++i) {
        const int32_t l = i * 16 * 15, r = l + 14 * 15;
        s->m_third.points.insert(s->m_third.points.end(), {{l, 0}, {r, 0}, {r, 14 * 15}, {l, 14 * 15}});
        s->m_third.types.insert(s->m_third.types.end(), {6, 2, 2, 1});
    }
    s->m_second = {{{0, 0}, {0, 1}, {1, 1}}, {6, 2, 1}};
    s->m_outline = {{{0, 0}, {0, 1}}, {6, 2}};
    s->m_cyclePatterns = 1;
    s->m_pen.m_style = 2; // dashed: not a pen the GDI engine takes
    s->m_pen.m_color = 0x000000;
    s->m_brush.m_fillKind = 1;
    s->m_brush.m_foreColor = 0xFFFFFF;
    return s;
}

// The rows of every monochrome pattern brush an enhanced metafile creates, in order.
std::vector<std::array<uint8_t, 8>> MonoBrushes(const std::vector<uint8_t>& emf)
{
    std::vector<std::array<uint8_t, 8>> out;
    auto u32 = [&](size_t at) {
        return uint32_t(emf[at]) | uint32_t(emf[at + 1]) << 8 | uint32_t(emf[at + 2]) << 16 | uint32_t(emf[at + 3]) << 24;
    };
    constexpr uint32_t kCreateMonoBrush = 93;
    for (size_t at = 0; at + 8 <= emf.size();) {
        const uint32_t type = u32(at), size = u32(at + 4);
        if (size < 8 || at + size > emf.size())
            break;
        if (type == kCreateMonoBrush) {
            const uint32_t offBmi = u32(at + 16), offBits = u32(at + 24);
            const int32_t height = int32_t(u32(at + offBmi + 8));
            std::array<uint8_t, 8> rows{};
            for (int y = 0; y < 8; ++y) {
                const int stored = height > 0 ? 7 - y : y; // bottom-up unless the height is negative
                rows[size_t(y)] = emf[at + offBits + size_t(stored) * 4];
            }
            out.push_back(rows);
        }
        at += size;
    }
    return out;
}

std::array<uint8_t, 8> PatternRows(int index)
{
    const std::array<uint16_t, 8> bits = GetFillPatternBits(int8_t(index), false);
    std::array<uint8_t, 8> rows{};
    for (int y = 0; y < 8; ++y)
        rows[size_t(y)] = uint8_t(bits[size_t(y)] & 0xFF);
    return rows;
}

TCDrawContext Context96()
{
    TCDrawContext ctx;
    return ctx;
}

// A path through the context (frame at the origin), as drawing converts it.
TCShapePath OnDevice(const TCShapePath& path, const TCDrawContext& ctx)
{
    TCShapePath out = path;
    for (TPoint& p : out.points)
        p = {ctx.ToDeviceX(p.x), ctx.ToDeviceY(p.y)};
    return out;
}

// The polylines of a flattener's poly-Bezier pieces, evaluated finely.
std::vector<QPolygonF> PieceLines(const TCPathFlattener& f)
{
    std::vector<QPolygonF> out;
    for (int i = 0; i < f.m_figureCount; ++i) {
        const std::vector<TPoint> pts = f.Figure(i);
        if (pts.empty())
            continue;
        QPolygonF line{QPointF(pts[0].x, pts[0].y)};
        for (size_t k = 1; k + 2 < pts.size(); k += 3) {
            const QPointF a = line.back(), b(pts[k].x, pts[k].y), c(pts[k + 1].x, pts[k + 1].y),
                          d(pts[k + 2].x, pts[k + 2].y);
            for (int j = 1; j <= 16; ++j) {
                const double t = j / 16.0, u = 1 - t;
                line << u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
            }
        }
        out.push_back(line);
    }
    return out;
}

double DistanceToLine(const QPointF& p, const QPolygonF& line)
{
    double best = 1e18;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], d = line[i + 1] - a;
        const double len2 = QPointF::dotProduct(d, d);
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
        const QPointF q = a + t * d - p;
        best = std::min(best, std::hypot(q.x(), q.y()));
    }
    if (line.size() == 1)
        best = std::hypot(p.x() - line[0].x(), p.y() - line[0].y());
    return best;
}

// The farthest either of two polylines strays from the other.
double Apart(const QPolygonF& a, const QPolygonF& b)
{
    double worst = 0;
    for (const QPointF& p : a)
        worst = std::max(worst, DistanceToLine(p, b));
    for (const QPointF& p : b)
        worst = std::max(worst, DistanceToLine(p, a));
    return worst;
}

// The own conversion's polylines of a path, one per sub-path.
std::vector<QPolygonF> OwnLines(TCTemplate& s, const TCShapePath& path)
{
    std::vector<QPolygonF> out;
    for (size_t i = 0; i < path.points.size();) {
        s.m_flatPoints.clear();
        s.m_closed = 0;
        s.FlattenSubPathOwn(path, i);
        if (s.m_flatPoints.empty())
            continue;
        QPolygonF line;
        for (const TPoint& p : s.m_flatPoints)
            line << QPointF(p.x, p.y);
        if (s.m_closed)
            line << line.front();
        out.push_back(line);
    }
    s.m_flatPoints.clear();
    return out;
}

struct RecordSeen {
    uint32_t type;
    std::vector<uint8_t> bytes;
    int32_t I32(size_t at) const { return int32_t(fw::RecordView(bytes).U32(at)); }
    QRect Bounds() const { return QRect(QPoint(I32(8), I32(12)), QPoint(I32(16), I32(20))); }
};

std::vector<RecordSeen> Records(const std::vector<uint8_t>& emf)
{
    std::vector<RecordSeen> out;
    fw::WalkEmfRecords(emf, [&](uint32_t type, fw::RecordView r) {
        out.push_back({type, std::vector<uint8_t>(r.data(), r.data() + r.size())});
        return true;
    });
    return out;
}

} // namespace

TEST(ShapeDraw, HatchPatternsCycleOnMetafilesOnly)
{
    fw::gditest::EnsureGuiApp();
    // The five patterns of the cycle are told apart by their rows.
    for (int a : {2, 3, 4, 5, 6})
        for (int b : {2, 3, 4, 5, 6})
            if (a != b) {
                ASSERT_NE(PatternRows(a), PatternRows(b));
            }
    auto s = SixHatches();
    const TRect where = s->GetFrameRect();
    {
        fw::EmfRecorder emf(QRect(), 96);
        ASSERT_EQ(GetDcObjectType(emf), 12);
        s->DrawWithMode(emf, where, Context96(), 1);
        const std::vector<std::array<uint8_t, 8>> brushes = MonoBrushes(emf.Finish());
        std::vector<int> seen;
        for (const auto& rows : brushes)
            for (int index = 1; index <= 16; ++index)
                if (rows == PatternRows(index)) {
                    seen.push_back(index);
                    break;
                }
        // The first six brushes go to the six squares (a seventh is selected after the last).
        ASSERT_GE(seen.size(), 6u);
        EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 6), (std::vector<int>{4, 5, 6, 2, 3, 4}));
    }
    // On screen every square shows pattern 4: black where its bit is 0, the brush's white else.
    fw::ImageDC dc(6 * 16, 16, 0x808080);
    s->DrawWithMode(dc, where, Context96(), 1);
    const std::array<uint8_t, 8> four = PatternRows(4);
    int checked = 0, wrong = 0;
    for (int i = 0; i < 6; ++i)
        for (int y = 2; y < 12; ++y)
            for (int x = i * 16 + 2; x < i * 16 + 12; ++x) {
                const bool set = (four[size_t(y % 8)] >> (7 - x % 8)) & 1;
                const QRgb c = dc.image().pixel(x, y);
                wrong += set ? c != qRgb(255, 255, 255) : c != qRgb(0, 0, 0);
                ++checked;
            }
    EXPECT_GT(checked, 500);
    EXPECT_EQ(wrong, 0);
}

TEST(ShapeDraw, ConvertersFollowTheDevice)
{
    fw::gditest::EnsureGuiApp();
    auto flat = [](TCTemplate& s, const fw::DC* dc, bool own) {
        s.m_flatPoints.clear();
        size_t i = 0;
        own ? s.FlattenSubPathOwn(s.m_outline, i) : s.FlattenSubPath(s.m_outline, i, dc);
        std::vector<TPoint> out = s.m_flatPoints;
        s.m_flatPoints.clear();
        return out;
    };
    fw::EmfRecorder emf(QRect(), 96);
    fw::ImageDC screen(10, 10);
    // The folded note's curls (a curve run in its second figure) take the own conversion into
    // an enhanced metafile whatever the pen; a thin solid wave takes the spline conversion.
    TCPlacard note;
    note.CreateShape({0, 0, 3000, 3000}, 129);
    note.m_outline.points.erase(note.m_outline.points.begin(), note.m_outline.points.begin() + 2);
    note.m_outline.types.erase(note.m_outline.types.begin(), note.m_outline.types.begin() + 2);
    EXPECT_EQ(flat(note, &emf, false), flat(note, nullptr, true));
    EXPECT_NE(flat(note, &screen, false), flat(note, nullptr, true));
    TCPlacard wave;
    wave.CreateShape({0, 0, 3000, 3000}, 307);
    wave.m_pen.m_style = 1;
    wave.m_pen.m_width = 1;
    EXPECT_EQ(flat(wave, &emf, false), flat(wave, &screen, false));
    EXPECT_NE(flat(wave, &emf, false), flat(wave, nullptr, true));
    // The own conversion: a move-to alone is one point, a closing point after it two.
    TCTemplate bits;
    bits.m_outline = {{{1, 1}, {5, 5}, {9, 9}}, {6, 6, 1}};
    EXPECT_EQ(flat(bits, nullptr, true), (std::vector<TPoint>{{1, 1}}));
    bits.m_flatPoints.clear();
    size_t i = 1;
    bits.FlattenSubPathOwn(bits.m_outline, i);
    EXPECT_EQ(bits.m_flatPoints, (std::vector<TPoint>{{5, 5}, {9, 9}}));
    // A curve run of two points is a straight segment.
    bits.m_outline = {{{0, 0}, {10, 10}}, {6, 4}};
    EXPECT_EQ(flat(bits, nullptr, true), (std::vector<TPoint>{{0, 0}, {0, 0}, {10, 10}}));
}

TEST(ShapeDraw, PenAndBrushKindsLeaveTheirPassesOut)
{
    fw::gditest::EnsureGuiApp();
    const TRect where{0, 0, 1500, 1500};
    // Pen kind 0 and no fill: nothing at all.
    TCBorder ellipse;
    ellipse.CreateShape(where, 107);
    ellipse.m_pen.m_style = 0;
    ellipse.m_brush.m_fillKind = 0;
    fw::ImageDC blank(110, 110);
    const QImage before = blank.image().copy();
    ellipse.DrawWithMode(blank, where, Context96(), 0);
    EXPECT_EQ(blank.image(), before);
    // A solid pen of width 0 strokes nothing either.
    ellipse.m_pen.m_style = 1;
    ellipse.m_pen.m_width = 0;
    ellipse.DrawWithMode(blank, where, Context96(), 0);
    EXPECT_EQ(blank.image(), before);

    // Brush kind 0: the bevel's hatched faces are black on white, never the grey below.
    TCBorder bevel;
    bevel.CreateShape(where, 102);
    bevel.m_brush.m_fillKind = 0;
    fw::ImageDC grey(110, 110, 0x808080);
    bevel.DrawWithMode(grey, where, Context96(), 0);
    int white = 0, greyLeft = 0;
    // The right face: x from 7/8 to 8/8 of 100 px, between its diagonals.
    for (int y = 30; y < 70; ++y)
        for (int x = 90; x < 98; ++x) {
            const QRgb c = grey.image().pixel(x, y);
            white += c == qRgb(255, 255, 255);
            greyLeft += c == qRgb(128, 128, 128);
        }
    EXPECT_GT(white, 50);
    EXPECT_EQ(greyLeft, 0);

    // Mode 2 with a description: nothing drawn (not even the shadow), the description takes the
    // code and the area; without one the shadow alone.
    TCBorder box;
    box.CreateShape(where, 201);
    box.m_brush.m_fillKind = 1;
    fw::ImageDC quiet(110, 110);
    tagSHAPEDESC desc;
    box.DrawWithMode(quiet, where, Context96(), 2, &desc);
    EXPECT_EQ(quiet.image(), before);
    EXPECT_EQ(desc.kind, 7);
    EXPECT_EQ(desc.autoShapeCode, 201);
    ASSERT_EQ(desc.outlineCount, int32_t(box.m_second.points.size()));
    // In device units, and the shape's own points untouched.
    EXPECT_EQ(static_cast<const TPoint*>(desc.outlinePoints)[2], (TPoint{100, 100}));
    EXPECT_EQ(box.m_second.points[2], (TPoint{1500, 1500}));
    ASSERT_TRUE(box.m_shade.m_shown);
    box.DrawWithMode(quiet, where, Context96(), 2);
    EXPECT_EQ(quiet.image().pixel(102, 102), fw::ToQColor(box.m_shade.m_color).rgb()); // offset 60 = 4 px
    EXPECT_EQ(quiet.image().pixel(50, 2), qRgb(255, 255, 255));                         // no fill, no pen
}

TEST(ShapeHit, AgreesWithShapelyOnAGrid)
{
    // The smiley in 1500 twips at 96 dpi (100 px): face r 50 about (50, 50), eyes r 6.67 about
    // (33.3, 33.3) and (66.7, 33.3) (also hatched), the mouth a lower half circle r 30 about
    // (50, 53.3). The tolerance: 1 mm = MulDiv(57, 96, 1440) = 4 px, half a thin pen 0.
    TCBorder smiley;
    smiley.CreateShape({0, 0, 1500, 1500}, 112);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hits.txt"));
    {
        std::ofstream out(path.toStdString());
        for (int only = 0; only <= 1; ++only)
            for (int y = -10; y <= 110; y += 2)
                for (int x = -10; x <= 110; x += 2)
                    out << only << ' ' << x << ' ' << y << ' '
                        << smiley.HitTestShapeAt(96, 96, 100, {x * 15, y * 15}, only) << '\n';
    }
    // The shape is as it was.
    TCBorder fresh;
    fresh.CreateShape({0, 0, 1500, 1500}, 112);
    EXPECT_EQ(smiley.m_outline, fresh.m_outline);

    static const char kJudge[] = R"(
import sys
from shapely.geometry import Point, LineString
import math
face = Point(50, 50).buffer(50, 256)
eyes = [Point(100/3, 100/3).buffer(20/3, 256), Point(200/3, 100/3).buffer(20/3, 256)]
mouth = LineString([(50 + 30*math.cos(a/100*math.pi), 160/3 + 30*math.sin(a/100*math.pi)) for a in range(0, 101)])
t = 4
curves = [face.exterior] + [e.exterior for e in eyes]
compared = wrong = 0
for line in open(sys.argv[1]):
    only, x, y, got = map(int, line.split())
    p = Point(x, y)
    # Device points are whole pixels (truncated) and the curves splines: 2.5 px either side of a
    # boundary is left undecided.
    near = lambda d, at: abs(d - at) < 2.5
    if any(near(c.distance(p), t) for c in curves) or near(mouth.distance(p), t) or near(face.exterior.distance(p), 0):
        continue
    if min(Point(mouth.coords[0]).distance(p), Point(mouth.coords[-1]).distance(p)) < t + 2:
        continue
    if abs(x + 4) < 2.5 or abs(x - 104) < 2.5 or abs(y + 4) < 2.5 or abs(y - 104) < 2.5:
        continue
    inside = -4 <= x <= 104 and -4 <= y <= 104
    band = any(c.distance(p) <= t for c in curves) or mouth.distance(p) <= t or any(e.contains(p) for e in eyes)
    want = 0
    if inside:
        if not only and face.contains(p):
            want = 2
        elif band:
            want = 1
    compared += 1
    if want != got:
        wrong += 1
        print('wrong', only, x, y, got, want)
print('compared', compared, 'wrong', wrong)
)";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kJudge), path});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QString result = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    if (py.exitCode() != 0 && result.isEmpty())
        GTEST_SKIP() << "shapely is not available: " << py.readAllStandardError().constData();
    const QStringList last = result.split('\n').last().split(' ');
    ASSERT_EQ(last.size(), 4) << result.toStdString();
    EXPECT_GT(last[1].toInt(), 3000) << result.toStdString();
    EXPECT_EQ(last[3].toInt(), 0) << result.toStdString();
}

TEST(ShapeDraw, AreaPolygonsForOtherParts)
{
    // A box's area, flattened: its four corners; through a context at 96 dpi from (1440, 720) on
    // the page, 96 and 48 pixels further on; the shape's own points stay in twips.
    TCBorder box;
    box.CreateShape({0, 0, 1500, 750}, 200);
    EXPECT_EQ(box.TakeDevicePoints(), (std::vector<TPoint>{{0, 0}, {0, 750}, {1500, 750}, {1500, 0}}));
    TCDrawContext ctx;
    for (int32_t form : {0, 1}) {
        SCOPED_TRACE(form);
        std::vector<TPoint> points;
        std::vector<int32_t> counts;
        int figures = 0;
        box.TransformForOutput(points, counts, figures, ctx, 1440, 720, 2940, 1470, &form);
        EXPECT_EQ(figures, 1);
        const std::vector<TPoint> corners{{96, 48}, {96, 98}, {196, 98}, {196, 48}};
        if (form == 0) {
            EXPECT_EQ(points, corners);
            EXPECT_EQ(counts, (std::vector<int32_t>{4}));
            continue;
        }
        // The form byte gives poly-Bezier pieces: the start, then a straight piece of three points
        // (at a quarter, at three quarters, at the end) to each corner and back to the start.
        ASSERT_EQ(counts, (std::vector<int32_t>{13}));
        EXPECT_EQ(points[0], corners[0]);
        for (size_t k = 1; k <= 4; ++k)
            EXPECT_EQ(points[3 * k], corners[k % 4]) << k;
        EXPECT_EQ(points[1], (TPoint{96, 61})); // 60.5 and 85.5, rounded
        EXPECT_EQ(points[2], (TPoint{96, 86}));
    }
    EXPECT_EQ(box.m_second.points[2], (TPoint{1500, 750}));
    // A shape whose area was never built gets one for the call and keeps none.
    TCBorder bare;
    bare.CreateShape({0, 0, 1500, 750}, 107);
    bare.m_second = {};
    EXPECT_EQ(bare.TakeDevicePoints().size() > 24, true);
    EXPECT_TRUE(bare.m_second.points.empty());
    // The own conversion keeps each figure's count.
    std::vector<int32_t> counts;
    TCBorder donut;
    donut.CreateShape({0, 0, 800, 800}, 117);
    const std::vector<TPoint> rings = donut.GetFlatSecondPathCounted(counts);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(size_t(counts[0] + counts[1]), rings.size());
}

TEST(ShapeDraw, GdiPiecesDrawTheOwnConversionsCurves)
{
    // The GDI engine's poly-Bezier pieces of every curved path follow the own conversion's
    // polyline, sub-path for sub-path, within two pixels at 100% and at 1000% alike (rounding,
    // not another curve, which would part by ten times as much at 1000%); the type-4 points
    // read as Bezier triples (the flattener's other reading) would draw another figure.
    fw::gditest::EnsureGuiApp();
    struct Case {
        int code;
        std::unique_ptr<TCTemplate> (*make)();
    };
    const Case cases[] = {
        {107, [] { return std::unique_ptr<TCTemplate>(new TCBorder); }}, // ellipse
        {112, [] { return std::unique_ptr<TCTemplate>(new TCBorder); }}, // face: eyes in the hatch
        {117, [] { return std::unique_ptr<TCTemplate>(new TCBorder); }}, // ring
        {129, [] { return std::unique_ptr<TCTemplate>(new TCPlacard); }}, // folded note's curls
        {307, [] { return std::unique_ptr<TCTemplate>(new TCPlacard); }}, // wave
        {424, [] { return std::unique_ptr<TCTemplate>(new TCTag); }}, // rounded box
        {436, [] { return std::unique_ptr<TCTemplate>(new TCTag); }}, // cloud
    };
    for (int zoom : {100, 1000}) {
        SCOPED_TRACE(zoom);
        TCDrawContext ctx = Context96();
        ctx.zoom = zoom;
        double worstTriples = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            auto s = c.make();
            s->CreateShape({0, 0, 4500, 3000}, c.code);
            int curved = 0;
            for (const TCShapePath* path : {&s->m_outline, &s->m_second, &s->m_third}) {
                if (path->points.empty())
                    continue;
                curved += std::count(path->types.begin(), path->types.end(), 4) > 0;
                const TCShapePath device = OnDevice(*path, ctx);
                TCPathFlattener pieces;
                TCTemplate::BezierPiecesOf(device, pieces);
                EXPECT_TRUE(pieces.m_bezierForm);
                const std::vector<QPolygonF> own = OwnLines(*s, device), drawn = PieceLines(pieces);
                ASSERT_EQ(drawn.size(), own.size());
                for (size_t i = 0; i < own.size(); ++i) {
                    EXPECT_LE(Apart(own[i], drawn[i]), 2.0) << "sub-path " << i;
                    EXPECT_EQ((pieces.Figure(int(i)).size() - 1) % 3, 0u);
                }
                TCPathFlattener triples;
                triples.SetBezierPath(device.points.data(), device.types.data(), int(device.points.size()), 2);
                const std::vector<QPolygonF> literal = PieceLines(triples);
                for (size_t i = 0; i < std::min(own.size(), literal.size()); ++i)
                    worstTriples = std::max(worstTriples, Apart(own[i], literal[i]));
            }
            EXPECT_GT(curved, 0);
        }
        EXPECT_GT(worstTriples, 5.0 * zoom / 100);
    }
    // A damaged record's long zigzag run takes fewer levels, not hundreds of megabytes.
    TCShapePath zigzag{{{0, 0}}, {6}};
    for (int i = 1; i <= 200000; ++i) {
        zigzag.points.push_back({i * 10, (i % 2) * 1000000});
        zigzag.types.push_back(4);
    }
    TCPathFlattener bounded;
    TCTemplate::BezierPiecesOf(zigzag, bounded);
    EXPECT_LE(bounded.ValidPointCount(), 1 << 20);
    EXPECT_GT(bounded.ValidPointCount(), 200000);
}

TEST(ShapeDraw, GdiEngineRecordsPiecesAndPlaysBackLikeTheScreen)
{
    fw::gditest::EnsureGuiApp();
    // The face (curved outline, eyes hatched) with a thin solid pen: the pen the GDI engine takes
    // on an enhanced metafile. 1500 twips are 100 pixels; the shadow lies 60 twips = 4 px off.
    TCBorder face;
    const TRect where{0, 0, 1500, 1500};
    face.CreateShape(where, 112);
    face.m_pen.m_style = 1;
    face.m_pen.m_pattern = 1;
    face.m_pen.m_width = 15;
    face.m_pen.m_color = 0x3080C0;
    face.m_brush.m_fillKind = 1;
    face.m_brush.m_pattern = 2;
    face.m_brush.m_foreColor = 0x80FFFF;
    face.SetShade(0x808080, 2, 60, 60, 1);
    const TCShapePath outline = face.m_outline;
    int outlineFigures = 0;
    for (uint8_t t : outline.types)
        outlineFigures += t == 6;

    // A frame of 120 pixels (3175 hundredths of a millimetre at 96 dpi) plays back at one to one.
    fw::EmfRecorder emf(QRect(0, 0, 3175, 3175), 96);
    ASSERT_TRUE(face.UseBezierOutline(emf, face.m_pen, true));
    face.DrawWithMode(emf, where, Context96(), 0);
    const std::vector<uint8_t> bytes = emf.Finish();
    EXPECT_EQ(face.m_outline, outline); // drawing gives its device copies back

    // Records: the stroke pieces outside the hatch's path bracket, the shadow's first, then
    // the clip path of the eyes, the pattern brush, the darkened text colour.
    const std::vector<RecordSeen> records = Records(bytes);
    std::vector<QRect> strokes;
    bool inPath = false, clip = false, hatchText = false;
    int pathPieces = 0;
    std::vector<std::array<uint8_t, 8>> brushes = MonoBrushes(bytes);
    std::vector<QRect> fills;
    for (const RecordSeen& r : records) {
        switch (r.type) {
        case fw::EMR_BEGINPATH: inPath = true; break;
        case fw::EMR_ENDPATH: inPath = false; break;
        case fw::EMR_SELECTCLIPPATH: clip = true; break;
        case fw::EMR_POLYBEZIERTO:
            EXPECT_EQ(r.I32(24) % 3, 0);
            inPath ? void(++pathPieces) : strokes.push_back(r.Bounds());
            break;
        case fw::EMR_SETTEXTCOLOR:
            // 0xC0 - 100, 0x80 - 100, 0x30 - 100 held at 0.
            hatchText = hatchText || uint32_t(r.I32(8)) == 0x001C5Cu;
            break;
        case fw::EMR_POLYPOLYGON: case fw::EMR_POLYPOLYGON16: case fw::EMR_POLYGON: case fw::EMR_POLYGON16:
            fills.push_back(r.Bounds());
            break;
        default: break;
        }
    }
    EXPECT_TRUE(clip);
    EXPECT_TRUE(hatchText);
    EXPECT_EQ(pathPieces, 2); // the two eyes
    ASSERT_FALSE(brushes.empty());
    EXPECT_EQ(brushes.back(), PatternRows(4));
    ASSERT_EQ(strokes.size(), size_t(2 * outlineFigures));
    QRect shadow, main;
    for (int i = 0; i < outlineFigures; ++i) {
        shadow |= strokes[size_t(i)];
        main |= strokes[size_t(outlineFigures + i)];
    }
    EXPECT_EQ(shadow, main.translated(4, 4));
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[0], fills[1].translated(4, 4)); // the shadow's fill, then the brush's

    // Mode 1 leaves the shadow out, mode 2 draws it alone: the outline's pieces once, where
    // they lay in mode 0, moved or not, and no hatch in mode 2.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        fw::EmfRecorder one(QRect(0, 0, 3175, 3175), 96);
        face.DrawWithMode(one, where, Context96(), mode);
        QRect pieces;
        int count = 0;
        bool hatch = false, open = false;
        for (const RecordSeen& r : Records(one.Finish())) {
            hatch = hatch || r.type == fw::EMR_BEGINPATH;
            open = r.type == fw::EMR_BEGINPATH || (open && r.type != fw::EMR_ENDPATH);
            if (r.type == fw::EMR_POLYBEZIERTO && !open) {
                pieces |= r.Bounds();
                ++count;
            }
        }
        EXPECT_EQ(count, outlineFigures);
        EXPECT_EQ(pieces, mode == 1 ? main : shadow);
        EXPECT_EQ(hatch, mode == 1);
    }

    // Played back, the picture is the screen's drawing but for anti-aliased edges and the hatch's
    // colours (the GDI engine darkens the pen colour for it and keeps the device's background).
    fw::ImageDC screen(120, 120, 0xFFFFFF), played(120, 120, 0xFFFFFF), direct(120, 120, 0xFFFFFF);
    face.DrawWithMode(screen, where, Context96(), 0);
    QString error;
    ASSERT_TRUE(fw::PlayEmf(played, bytes, QRect(0, 0, 120, 120), &error)) << error.toStdString();
    // The engine called on a plain device (no curves there: the own conversion's polylines).
    face.DrawGdiTemplate(direct, where, Context96());
    EXPECT_EQ(face.m_outline, outline);
    struct Share {
        double coverage, colour;
        int ink;
    };
    auto against = [&](const QImage& b) {
        int ink = 0, shape = 0, colour = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const QRgb p = screen.image().pixel(x, y), q = b.pixel(x, y);
                const bool inkP = p != qRgb(255, 255, 255), inkQ = q != qRgb(255, 255, 255);
                ink += inkP || inkQ;
                shape += inkP != inkQ;
                colour += std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64
                          || std::abs(qBlue(p) - qBlue(q)) > 64;
            }
        return Share{double(shape) / std::max(ink, 1), double(colour) / std::max(ink, 1), ink};
    };
    const Share metafile = against(played.image()), plain = against(direct.image());
    ASSERT_GT(metafile.ink, 5000);
    std::printf("GDI engine against the screen: %d ink pixels; played metafile %.2f%% differ in coverage, %.2f%% in "
                "colour; on a plain device %.2f%%, %.2f%%\n",
                metafile.ink, 100 * metafile.coverage, 100 * metafile.colour, 100 * plain.coverage, 100 * plain.colour);
    RecordProperty("coverage_differs_permille", int(1000 * metafile.coverage));
    RecordProperty("colour_differs_permille", int(1000 * metafile.colour));
    for (const Share& s : {metafile, plain}) {
        EXPECT_LT(s.coverage, 0.06);
        EXPECT_LT(s.colour, 0.10);
    }
}
