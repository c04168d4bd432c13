#include "outlinetext.h"

#include <cstdlib>
#include <memory>

#include <QFontMetrics>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// One glyph's outline, cut out of the result at the close-figure marks.
struct GlyphPoly {
    std::vector<QPoint> points;
    std::vector<uint8_t> types;
    QRect Bounds() const
    {
        QRect r(points.front(), QSize(1, 1));
        for (const QPoint& p : points)
            r = r.united(QRect(p, QSize(1, 1)));
        return r;
    }
};

struct Result {
    int glyphs = 0;
    std::vector<GlyphPoly> polys;
};

Result Outline(const char16_t* text, const tagCharOption& opt, const QString& face = QStringLiteral("NanumGothic"))
{
    CMagicChar mc;
    fw::LogFont lf;
    lf.faceName = face;
    lf.height = -72;
    EXPECT_GT(mc.SetText(text, &lf, &opt), 0);
    EXPECT_EQ(mc.RequestedHeight(), -72);
    tagPOLYWORD pw;
    Result r;
    r.glyphs = mc.GetPolyWord(&pw);
    if (r.glyphs == 0) {
        EXPECT_EQ(pw.count, 0);
        EXPECT_EQ(pw.points, nullptr);
        return r;
    }
    GlyphPoly cur;
    for (int i = 0; i < pw.count; ++i) {
        cur.points.push_back(pw.points[i]);
        cur.types.push_back(pw.types[i]);
        if (pw.types[i] & fw::PT_CLOSEFIGURE) {
            r.polys.push_back(cur);
            cur = {};
        }
    }
    EXPECT_TRUE(cur.points.empty()) << "points after the last close-figure mark";
    std::free(pw.points);
    std::free(pw.types);
    return r;
}

QFont PrimaryFont(const QString& face)
{
    fw::LogFont lf;
    lf.faceName = face;
    lf.height = -1000;
    QFont f = fw::QFontFromLogFont(lf, 1.0);
    f.setPixelSize(1000);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPoint Shift(const GlyphPoly& a, const GlyphPoly& b)
{
    return b.points.front() - a.points.front();
}

TEST(MagicChar, HangulAndLatinGlyphsAreClosedAndSitOnTheirBlackBoxes)
{
    const Result r = Outline(u"가A", tagCharOption{});
    ASSERT_EQ(r.glyphs, 2);
    ASSERT_EQ(r.polys.size(), 2u);
    for (const GlyphPoly& g : r.polys) {
        // Every contour starts with a move and returns to its start point.
        size_t start = 0;
        for (size_t i = 0; i <= g.points.size(); ++i) {
            if (i == g.points.size() || (i > 0 && g.types[i] == fw::PT_MOVETO)) {
                EXPECT_EQ(g.types[start], fw::PT_MOVETO);
                EXPECT_EQ(g.points[i - 1], g.points[start]) << "contour from point " << start;
                EXPECT_EQ(g.types[i - 1] & ~fw::PT_CLOSEFIGURE, fw::PT_LINETO);
                start = i;
            } else if (i > 0) {
                const uint8_t t = g.types[i] & ~fw::PT_CLOSEFIGURE;
                EXPECT_TRUE(t == fw::PT_LINETO || t == fw::PT_BEZIERTO);
            }
        }
    }
    // Placed at x = the advances before it, y = the ascent.
    const QFontMetrics fm(PrimaryFont(QStringLiteral("NanumGothic")));
    const QRect boxes[2] = {fm.boundingRect(QChar(0xAC00)).translated(0, fm.ascent()),
                            fm.boundingRect(QChar('A')).translated(fm.horizontalAdvance(QChar(0xAC00)), fm.ascent())};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QRect got = r.polys[size_t(i)].Bounds();
        EXPECT_NEAR(got.left(), boxes[i].left(), 3);
        EXPECT_NEAR(got.top(), boxes[i].top(), 3);
        EXPECT_NEAR(got.right(), boxes[i].right(), 3);
        EXPECT_NEAR(got.bottom(), boxes[i].bottom(), 3);
    }
}

TEST(MagicChar, LinesGapsAndAlignment)
{
    const QFontMetrics fm(PrimaryFont(QStringLiteral("NanumGothic")));
    tagCharOption opt;
    opt.lineGap = 37;
    // A, line feed, A: the second glyph is one line height plus the gap lower.
    Result r = Outline(u"A\nA", opt);
    ASSERT_EQ(r.polys.size(), 2u);
    EXPECT_EQ(Shift(r.polys[0], r.polys[1]), QPoint(0, fm.height() + 37));
    // Two line feeds first: two empty lines each move the line top.
    r = Outline(u"\n\nA", opt);
    const Result plain = Outline(u"A", opt);
    ASSERT_EQ(r.polys.size(), 1u);
    EXPECT_EQ(Shift(plain.polys[0], r.polys[0]), QPoint(0, 2 * (fm.height() + 37)));
    // A trailing line feed adds no line; carriage returns are dropped.
    EXPECT_EQ(Outline(u"AB\n", opt).polys.size(), 2u);
    EXPECT_EQ(Outline(u"A\r\nA", opt).polys[1].points, Outline(u"A\nA", opt).polys[1].points);

    // Alignment of a one-glyph second line under "AAA" (gap 10 between glyphs).
    const int adv = fm.horizontalAdvance(QChar('A')) + 10;
    struct Case { int align; int x; };
    for (Case c : {Case{0, 0}, Case{1, 2 * adv}, Case{2, adv}, Case{3, adv}}) {
        SCOPED_TRACE(c.align);
        tagCharOption o;
        o.align = c.align;
        o.charGap = 10;
        r = Outline(u"AAA\nA\n\nA", o);
        ASSERT_EQ(r.polys.size(), 5u);
        EXPECT_EQ(Shift(r.polys[0], r.polys[3]).x(), c.x);
        EXPECT_EQ(Shift(r.polys[0], r.polys[1]).x(), adv);
    }
    // Distribution spreads a short line's glyphs across the block.
    tagCharOption dist;
    dist.align = 3;
    r = Outline(u"AAAA\nAA", dist);
    ASSERT_EQ(r.polys.size(), 6u);
    EXPECT_EQ(Shift(r.polys[4], r.polys[5]).x(), 3 * fm.horizontalAdvance(QChar('A')));
}

TEST(MagicChar, CompositeRunsAreOneGlyphOfThreeUnits)
{
    // Between 0xFFFF marks three units make one glyph: measured by the first, the other two
    // drawn one advance to the right.
    const QFontMetrics fm(PrimaryFont(QStringLiteral("NanumGothic")));
    const Result r = Outline(u"\uFFFF\u1100\u1161\u11A8\uFFFFA", tagCharOption{});
    const Result a = Outline(u"A", tagCharOption{});
    ASSERT_EQ(r.glyphs, 4);
    EXPECT_EQ(Shift(a.polys[0], r.polys[3]), QPoint(fm.horizontalAdvance(QChar(0x1100)), 0));
}

TEST(MagicChar, SpacesGiveNothingAndSetTextRejectsEmptyText)
{
    EXPECT_EQ(Outline(u"   ", tagCharOption{}).glyphs, 0);
    CMagicChar mc;
    EXPECT_EQ(mc.SetText(nullptr), -1);
    EXPECT_EQ(mc.SetText(u""), -1);
    // The default text is still there.
    tagPOLYWORD pw;
    EXPECT_GT(mc.GetPolyWord(&pw), 0);
    std::free(pw.points);
    std::free(pw.types);
}

TEST(MagicChar, AngleTurnsEachGlyphAboutItsOrigin)
{
    tagCharOption turned;
    turned.angle = 90;
    const Result a = Outline(u"L", tagCharOption{});
    const Result b = Outline(u"L", turned);
    ASSERT_EQ(a.polys.size(), 1u);
    ASSERT_EQ(b.polys.size(), 1u);
    ASSERT_EQ(a.polys[0].points.size(), b.polys[0].points.size());
    const QFontMetrics fm(PrimaryFont(QStringLiteral("NanumGothic")));
    const QPoint origin(0, fm.ascent());
    for (size_t i = 0; i < a.polys[0].points.size(); ++i) {
        const QPoint p = a.polys[0].points[i] - origin, q = b.polys[0].points[i] - origin;
        // A quarter turn counter-clockwise on screen: right becomes up.
        EXPECT_NEAR(q.x(), p.y(), 1);
        EXPECT_NEAR(q.y(), -p.x(), 1);
    }
}

TEST(MagicChar, HangulInALatinFaceComesFromAFallbackFont)
{
    const Result r = Outline(u"가", tagCharOption{}, QStringLiteral("DejaVu Sans"));
    ASSERT_EQ(r.glyphs, 1);
    EXPECT_GT(r.polys[0].points.size(), 20u);
}

TEST(MagicChar, ShapesOutsideTheTableLeaveTheLayout)
{
    const Result plain = Outline(u"Ab", tagCharOption{});
    for (int shape : {0, 36, -1}) {
        tagCharOption o;
        o.shape = shape;
        const Result r = Outline(u"Ab", o);
        ASSERT_EQ(r.polys.size(), plain.polys.size());
        for (size_t i = 0; i < r.polys.size(); ++i)
            EXPECT_EQ(r.polys[i].points, plain.polys[i].points) << shape;
    }
    tagCharOption wave;
    wave.shape = 12;
    EXPECT_NE(Outline(u"Ab", wave).polys[0].points, plain.polys[0].points);
}

TEST(ShapeWarp, FormulasOnABox)
{
    // L 0, T 0, R 100, B 50: W 100, H 50, h 25, r 50.
    const QPoint box[] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}, {50, 0}};
    struct Case {
        int shape;
        QPoint want[5];
    };
    const Case cases[] = {
        {2, {{0, 0}, {100, 0}, {0, 50}, {100, 50}, {50, 12}}},       // √(r² − dx²)/4 sags the middle
        {4, {{0, 13}, {100, -13}, {0, 63}, {100, 37}, {50, 0}}},     // MulDiv rounds halves away from zero
        {14, {{0, -13}, {100, -13}, {0, 37}, {100, 37}, {50, 0}}},
        {29, {{25, 0}, {125, 0}, {0, 50}, {100, 50}, {75, 0}}},
        {17, {{25, 0}, {75, 0}, {0, 50}, {100, 50}, {50, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        QPoint pts[5];
        std::copy(std::begin(box), std::end(box), pts);
        EXPECT_EQ(CShapeWarp().Warp(pts, 5, c.shape), 1);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(pts[i], c.want[i]) << i;
    }
    // Odd width: the rightmost point's radicand is negative and counts as 0.
    QPoint odd[] = {{0, 0}, {101, 0}, {0, 10}};
    CShapeWarp().Warp(odd, 3, 2);
    EXPECT_EQ(odd[1], QPoint(101, 0));
    // A flat or one-unit block stays; shape 0 says so.
    QPoint flat[] = {{0, 5}, {40, 5}};
    EXPECT_EQ(CShapeWarp().Warp(flat, 2, 1), 1);
    EXPECT_EQ(flat[1], QPoint(40, 5));
    QPoint thin[] = {{0, 0}, {1, 30}};
    CShapeWarp().Warp(thin, 2, 13);
    EXPECT_EQ(thin[1], QPoint(1, 30));
    EXPECT_EQ(CShapeWarp().Warp(flat, 2, 0), 0);
    // Every shape keeps points finite on a real outline.
    for (int shape = 1; shape <= 35; ++shape) {
        tagCharOption o;
        o.shape = shape;
        const Result r = Outline(u"가A", o);
        ASSERT_EQ(r.glyphs, 2) << shape;
        for (const GlyphPoly& g : r.polys)
            for (const QPoint& p : g.points)
                ASSERT_LT(std::abs(p.x()) + std::abs(p.y()), 1000000) << shape;
    }
}

} // namespace
