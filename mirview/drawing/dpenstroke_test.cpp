// Line strokers in geometry and in pixels: bands and joins, the one-pixel walks of dashes and
// dots, compound rows on paper and in classic metafiles, typed figures, and the metafile outline
// of a dashed line through the object's own drawing.
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawbasic.h"
#include "drawing/dpenstroke.h"
#include "drawing/metatagdc.h"
#include "drawing/shapedesc.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "layout/glyphrun.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kRed = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

uint32_t Px(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return fw::RGB(qRed(c), qGreen(c), qBlue(c));
}

TCDPenStroke Pen(int style, int width, uint8_t pattern = 2)
{
    TCDPenStroke p;
    p.m_style = style;
    p.m_width = width;
    p.m_color = kBlack;
    p.m_backColor = kRed;
    p.m_pattern = pattern;
    p.UpdateWidthMetrics();
    return p;
}

// Runs of inked (non-background) pixels along a row or a column, alternating ink and gap,
// starting with the first ink.
std::vector<int> Runs(const QImage& img, bool row, int fixed, int from, int to, uint32_t background)
{
    std::vector<int> runs;
    bool ink = true;
    int length = 0, i = from;
    while (i < to && Px(img, row ? i : fixed, row ? fixed : i) == background)
        ++i;
    for (; i < to; ++i) {
        const bool here = Px(img, row ? i : fixed, row ? fixed : i) != background;
        if (here == ink) {
            ++length;
            continue;
        }
        runs.push_back(length);
        ink = here;
        length = 1;
    }
    runs.push_back(length);
    return runs;
}

TEST(PenStrokeGeometry, BandsAndJoinsFollowTheWidth)
{
    // Even and odd widths: the odd pixel goes to the second side.
    EXPECT_EQ(Pen(1, 10).BandCorners({0, 0}, {100, 0}, 0),
              (std::array<TPoint, 4>{TPoint{0, -5}, TPoint{100, -5}, TPoint{100, 5}, TPoint{0, 5}}));
    EXPECT_EQ(Pen(1, 11).BandCorners({0, 0}, {100, 0}, 0),
              (std::array<TPoint, 4>{TPoint{0, -5}, TPoint{100, -5}, TPoint{100, 6}, TPoint{0, 6}}));

    const TCDPenStroke wide = Pen(1, 10);
    // A right angle is mitred: the outer edges meet at (105, -5), the inner ones at (95, 5).
    const std::vector<TPoint> mitre = wide.JoinPolygon({0, 0}, {100, 0}, {100, 100});
    ASSERT_EQ(mitre.size(), 6u);
    EXPECT_EQ(mitre[1], (TPoint{105, -5}));
    EXPECT_EQ(mitre[4], (TPoint{95, 5}));
    // A shallow turn (under 30 degrees) and a turn back past 150 take the four-point join.
    EXPECT_EQ(wide.JoinPolygon({0, 0}, {100, 0}, {200, 20}).size(), 4u);
    EXPECT_EQ(wide.JoinPolygon({0, 0}, {100, 0}, {0, 10}).size(), 4u);
    EXPECT_TRUE(wide.JoinPolygon({0, 0}, {0, 0}, {10, 10}).empty());
}

TEST(PenStrokeWalk, OnePixelDashesRunElevenThenTwelveWithGapsOfSix)
{
    fw::gditest::EnsureGuiApp();
    {
        fw::ImageDC dc(200, 20, kWhite);
        TCDPenStroke pen = Pen(3, 1);
        ASSERT_EQ(pen.m_dashUnit, 3);
        const TPoint line[2] = {{10, 10}, {150, 10}};
        pen.DrawDashedPolyline(dc, line, 2);
        const std::vector<int> runs = Runs(dc.image(), true, 10, 0, 150, kWhite);
        ASSERT_GE(runs.size(), 5u);
        EXPECT_EQ(runs[0], 11);
        EXPECT_EQ(runs[1], 6);
        EXPECT_EQ(runs[2], 12);
        EXPECT_EQ(runs[3], 6);
        EXPECT_EQ(runs[4], 12);
        EXPECT_EQ(Px(dc.image(), 10, 10), kBlack);
    }
    {
        // A dash open at a vertex runs on: 5 pixels across, then 6 down.
        fw::ImageDC dc(40, 60, kWhite);
        TCDPenStroke pen = Pen(3, 1);
        const TPoint bend[3] = {{10, 10}, {15, 10}, {15, 50}};
        pen.DrawDashedPolyline(dc, bend, 3);
        for (int x = 10; x < 15; ++x)
            EXPECT_EQ(Px(dc.image(), x, 10), kBlack) << x;
        const std::vector<int> down = Runs(dc.image(), false, 15, 10, 50, kWhite);
        ASSERT_GE(down.size(), 3u);
        EXPECT_EQ(down[0], 6);
        EXPECT_EQ(down[1], 6);
        EXPECT_EQ(down[2], 12);
    }
}

TEST(PenStrokeWalk, DotsCountFromTheStartOfTheOutlineNotOfEachSegment)
{
    fw::gditest::EnsureGuiApp();
    for (int width : {1, 4}) {
        SCOPED_TRACE(width);
        fw::ImageDC whole(120, 20, kWhite), split(120, 20, kWhite);
        TCDPenStroke a = Pen(4, width), b = Pen(4, width);
        const TPoint one[2] = {{10, 10}, {110, 10}};
        const TPoint two[3] = {{10, 10}, {17, 10}, {110, 10}};
        a.DrawDottedCurve(whole, one, 2, nullptr);
        b.DrawDottedCurve(split, two, 3, nullptr);
        EXPECT_EQ(whole.image(), split.image());
        const std::vector<int> runs = Runs(whole.image(), true, 10, 0, 120, kWhite);
        EXPECT_GT(runs.size(), 4u) << "the walk leaves gaps";
    }
}

TEST(PenStrokeWalk, ThinLinesStillInkOnPaper)
{
    // Printers select no drawing pen; one-pixel strokes must not vanish under it.
    fw::gditest::EnsureGuiApp();
    fw::ImageDC paper(200, 20, kWhite, 600);
    paper.SetTechnology(fw::DT_RASPRINTER);
    const TPoint line[2] = {{10, 10}, {150, 10}};
    TCDPenStroke dashed = Pen(3, 1);
    dashed.DrawDashedPolyline(paper, line, 2);
    EXPECT_EQ(Px(paper.image(), 12, 10), kBlack);
    const TPoint box[4] = {{20, 2}, {60, 2}, {60, 18}, {20, 18}};
    TCDPenStroke solid = Pen(1, 1);
    solid.DrawPolygon(paper, box, 4, nullptr);
    EXPECT_EQ(Px(paper.image(), 40, 2), kBlack);
    EXPECT_EQ(Px(paper.image(), 40, 10), kWhite) << "the ring is not filled";
}

TEST(PenStrokeCompound, RowsOnPaperAndInClassicMetafiles)
{
    fw::gditest::EnsureGuiApp();
    struct Case {
        int style;
        bool printing;
        const char* rows; // from row 0: I ink, G gap, - untouched
    };
    const Case cases[] = {
        {9, true, "I-GGGG-III-G-GGGGI"},
        {6, true, "I-GGGGGGGGGGGG-I"},
        {8, false, "IGGII"},
        {9, false, "IGGIIGGIG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        fw::ImageDC image(100, 60, kGreen);
        TCMetaTagDC classic;
        fw::DC* dc = &image;
        if (c.printing) {
            image.SetTechnology(fw::DT_RASPRINTER);
        } else {
            classic.AttachFrom(image);
            classic.SetMetafileType(4);
            dc = &classic;
        }
        TCDPenStroke pen = Pen(c.style, 1);
        const TPoint line[2] = {{10, 30}, {90, 30}};
        if (c.printing)
            pen.DrawCompoundRowsPolyline(*dc, line, 2);
        else
            pen.DrawCompoundPolyline(*dc, line, 2, nullptr, nullptr, nullptr, 0);
        const int e = int(std::string(c.rows).size());
        ASSERT_EQ(pen.GetLineCode(c.printing), e);
        const int top = 30 - e / 2;
        for (int r = 0; r < e; ++r) {
            const uint32_t want = c.rows[r] == 'I' ? kBlack : c.rows[r] == 'G' ? kRed : kGreen;
            EXPECT_EQ(Px(image.image(), 50, top + r), want) << "row " << r;
        }
        EXPECT_EQ(Px(image.image(), 50, top - 1), kGreen);
        EXPECT_EQ(Px(image.image(), 50, top + e), kGreen);
    }
}

TEST(PenStrokeCompound, RowsTurnCornersAndTransparentGapsStayUnpainted)
{
    fw::gditest::EnsureGuiApp();
    fw::ImageDC image(100, 100, kGreen);
    TCMetaTagDC classic;
    classic.AttachFrom(image);
    classic.SetMetafileType(4);
    TCDPenStroke pen = Pen(6, 1);
    pen.m_transparentGaps = 1;
    const TPoint ring[4] = {{20, 20}, {80, 20}, {80, 80}, {20, 80}};
    pen.DrawCompoundPolygon(classic, ring, 4, nullptr, nullptr, nullptr);
    const QImage& img = image.image();
    // Rows -2 and +1 of each edge are ink; the three gap rows are left alone.
    int inkAbove = 0, gaps = 0;
    for (int y = 15; y <= 25; ++y) {
        inkAbove += Px(img, 50, y) == kBlack;
        gaps += Px(img, 50, y) == kRed;
    }
    EXPECT_EQ(inkAbove, 2);
    EXPECT_EQ(gaps, 0);
    // The corner rows meet: the outer ink row reaches the mitred corner on both edges.
    EXPECT_EQ(Px(img, 50, 18), kBlack);
    EXPECT_EQ(Px(img, 82, 50), kBlack);
    EXPECT_EQ(Px(img, 82, 18), kBlack) << "mitred outer corner";
    EXPECT_EQ(Px(img, 50, 50), kGreen);
}

TEST(PenStrokeCompound, TypedFigureClosesOnlyAtACloseMark)
{
    fw::gditest::EnsureGuiApp();
    const TPoint square[4] = {{20, 20}, {80, 20}, {80, 80}, {20, 80}};
    const uint8_t closedTypes[4] = {6, 2, 2, 1}, openTypes[4] = {6, 2, 2, 2};
    tagSHAPEDESC desc;
    desc.kind = 7;
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed);
        fw::ImageDC dc(100, 100, kWhite);
        TCDPenStroke pen = Pen(6, 1);
        int32_t start = 0;
        pen.DrawCompoundPolyline(dc, square, 4, &start, closed ? closedTypes : openTypes, &desc, 0);
        EXPECT_EQ(start, 4);
        // The left edge (from the last point back to the first) only when closed.
        bool leftInked = false;
        for (int x = 16; x <= 24; ++x)
            leftInked |= Px(dc.image(), x, 50) == kBlack;
        EXPECT_EQ(leftInked, closed);
        bool topInked = false;
        for (int y = 16; y <= 24; ++y)
            topInked |= Px(dc.image(), 50, y) == kBlack;
        EXPECT_TRUE(topInked);
    }
}

TEST(PenStrokeObject, DashedLineIntoAClassicMetafileIsOneDashedPen)
{
    // Into metafiles a line is one path of a dashed pen (a GDI pen: metafiles keep GDI records),
    // its dashes the style's array in pen widths: 6 on, 3 off for style 3 at one pixel.
    fw::gditest::EnsureGuiApp();
    TCDrawLine line;
    line.SetAsLine({150, 300}, {2850, 300});
    line.SetPen(3, 15, kBlack, kWhite, 2, 0);
    fw::ImageDC image(220, 40, kWhite);
    TCMetaTagDC classic;
    classic.AttachFrom(image);
    classic.SetMetafileType(4);
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = 96;
    ctx.zoom = 100;
    ASSERT_TRUE(line.DrawWithMode(classic, TRect{0, 0, 0, 0}, ctx, 1, nullptr));
    const std::vector<int> runs = Runs(image.image(), true, 20, 0, 200, kWhite);
    ASSERT_GE(runs.size(), 5u);
    EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + 5), (std::vector<int>{6, 3, 6, 3, 6}));
}

} // namespace
