// Drawing of drawing objects in pixels and in records: the pipeline by draw mode, fills, strokes,
// the metafile passes and text art. Fixtures are small rasters with known colours at known pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "drawing/dbrush.h"
#include "drawing/dbrushfill.h"
#include "drawing/drawbasic.h"
#include "drawing/drawfactory.h"
#include "drawing/drawhelpers.h"
#include "drawing/drawobj.h"
#include "drawing/drawrender_p.h"
#include "drawing/drawtest_p.h"
#include "drawing/dpen.h"
#include "drawing/dshade.h"
#include "drawing/geomhelpers.h"
#include "drawing/metatagdc.h"
#include "drawing/shapedesc.h"
#include "drawing/texture.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "include/outlinetext.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/framegeom.h"

namespace {

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGrey = 0x808080, kWhite = 0xFFFFFF, kBlack = 0;

// 96 dpi at 100 %: 15 document units a pixel.
TCDrawContext Ctx96()
{
    TCDrawContext ctx;
    ctx.dpiX = ctx.dpiY = 96;
    ctx.zoom = 100;
    return ctx;
}

uint32_t Px(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return fw::RGB(qRed(c), qGreen(c), qBlue(c));
}

bool Near(uint32_t a, uint32_t b, int tol = 8)
{
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol)
            return false;
    return true;
}

// A rectangle 60 x 40 pixels at (30, 30): red fill, black 1-pixel pen, grey shadow 6 pixels off.
std::unique_ptr<TCDrawRectangle> ShadowedBox()
{
    auto r = std::make_unique<TCDrawRectangle>();
    r->SetAsRectangle({0, 0}, {900, 600});
    r->SetCornerRadius(0);
    r->SetPen(1, 15, kBlack, kWhite, 2, 0);
    r->SetBrush(1, kRed, kWhite, 2);
    r->SetShade(kGrey, 2, 90, 90, 1);
    return r;
}

TEST(DrawPipeline, ModesDrawShadowFillAndOutlineWhereTheyBelong)
{
    fw::gditest::EnsureGuiApp();
    const TCDrawContext ctx = Ctx96();
    const TRect at{450, 450, 1350, 1050};
    struct Case {
        int mode;
        uint32_t inside, edge, shadowOnly, outside;
    };
    // Inside (60, 50); left edge (30, 50); right of the box inside the shadow (93, 60); far away.
    const Case cases[] = {
        {0, kRed, kBlack, kGrey, kWhite},
        {1, kRed, kBlack, kWhite, kWhite},
        {2, kGrey, kWhite, kGrey, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto box = ShadowedBox();
        fw::ImageDC dc(140, 110);
        EXPECT_TRUE(box->DrawWithMode(dc, at, ctx, c.mode));
        const QImage& img = dc.image();
        EXPECT_TRUE(Near(Px(img, 60, 50), c.inside)) << std::hex << Px(img, 60, 50);
        EXPECT_TRUE(Near(Px(img, 30, 50), c.edge, 60)) << std::hex << Px(img, 30, 50);
        EXPECT_TRUE(Near(Px(img, 93, 60), c.shadowOnly)) << std::hex << Px(img, 93, 60);
        EXPECT_TRUE(Near(Px(img, 130, 5), c.outside));
    }
}

// A line keeps to the draw mode as every shape does: the frame's graphic pass (mode 2) draws its
// shadow alone and the body pass of a picture frame (mode 1) its body alone, so that a page draws
// each once.
TEST(DrawPipeline, ALineDrawsItsShadowAndBodyByMode)
{
    fw::gditest::EnsureGuiApp();
    struct Case {
        int mode;
        bool body, shadow;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TCDrawLine line;
        line.SetAsLine({150, 300}, {1350, 300});
        line.SetPen(1, 45, kBlack, kWhite, 2, 0);
        line.SetShade(kGrey, 2, 150, 150, 1);
        fw::ImageDC dc(110, 50, kWhite);
        EXPECT_TRUE(line.DrawWithMode(dc, TRect{0, 0, 0, 0}, Ctx96(), c.mode));
        // The body along row 20, the shadow ten pixels lower and to the right.
        EXPECT_EQ(Near(Px(dc.image(), 50, 20), kBlack), c.body) << std::hex << Px(dc.image(), 50, 20);
        EXPECT_EQ(Near(Px(dc.image(), 60, 30), kGrey), c.shadow) << std::hex << Px(dc.image(), 60, 30);
    }
}

TEST(DrawPipeline, ModeTwoWithADescriptionFillsAndRecordsTheShape)
{
    fw::gditest::EnsureGuiApp();
    auto e = std::make_unique<TCDrawEllipse>();
    e->SetAsEllipse(TRect{0, 0, 900, 600});
    e->SetBrush(2, kBlack, kWhite, 2); // a gradient: recorded, not drawn as a plain colour
    tagSHAPEDESC d;
    fw::ImageDC dc(100, 80);
    e->DrawWithMode(dc, TRect{0, 0, 900, 600}, Ctx96(), 2, &d);
    EXPECT_EQ(d.kind, TCDrawObj::kEllipse);
    EXPECT_EQ(d.shadowPass, 0);
    EXPECT_EQ(d.ellipseValid, 1);
    EXPECT_GT(d.ellipseBox.width, 50);
}

TEST(DrawPipeline, RoundedRectangleWithoutRadiusDrawsSquareAndStaysRounded)
{
    fw::gditest::EnsureGuiApp();
    TCDrawRoundRect r;
    r.SetAsRoundRect({0, 0}, {1500, 1500}, 0);
    r.SetPen(1, 15, kBlack, kWhite, 2, 0);
    r.SetBrush(1, kBlue, kWhite, 2);
    {
        fw::ImageDC dc(120, 120);
        r.DrawWithMode(dc, TRect{150, 150, 1650, 1650}, Ctx96(), 0);
        EXPECT_TRUE(Near(Px(dc.image(), 12, 12), kBlue, 80)); // the square corner is drawn
    }
    EXPECT_EQ(r.GetKind(), TCDrawObj::kRoundRect);
    tagSHAPEDESC d;
    r.DescribeShape(d, 0, 0);
    EXPECT_EQ(d.kind, TCDrawObj::kRectangle);

    r.SetCornerRadius(300);
    auto back = drawtest::RoundTrip<TCDrawRoundRect>(r);
    EXPECT_EQ(back->GetKind(), TCDrawObj::kRoundRect);
    EXPECT_EQ(back->GetCornerRadius(), 300);
    fw::ImageDC dc(120, 120);
    back->DrawWithMode(dc, TRect{150, 150, 1650, 1650}, Ctx96(), 0);
    EXPECT_TRUE(Near(Px(dc.image(), 11, 11), kWhite)); // rounded off
    EXPECT_TRUE(Near(Px(dc.image(), 60, 60), kBlue));
}

TEST(DrawPipeline, ShadowPassGivesThePenAndFillBack)
{
    fw::gditest::EnsureGuiApp();
    auto box = ShadowedBox();
    box->m_dpiX = box->m_dpiY = 1440;
    box->m_zoom = 100;
    box->SetPen(7, 15, kBlack, kRed, 3, 0);
    box->SetBrush(4, kBlue, kWhite, 2);
    const TCDPen pen = box->m_pen;
    const TCDBrush brush = box->m_brush;
    fw::ImageDC dc(60, 60);
    box->Draw(dc, 0, nullptr);
    EXPECT_TRUE(box->m_pen.SameValues(pen));
    EXPECT_TRUE(box->m_brush.SameValues(brush));
}

TEST(DrawPipeline, ClosedPolygonKeepsItsArrowheadsThroughDrawAndSave)
{
    fw::gditest::EnsureGuiApp();
    TCDrawPoly p;
    p.SetAsPoly({{0, 0}, {900, 0}, {900, 900}, {0, 900}});
    p.SetFlagA(1);
    p.SetArrowStyles(1, 3);
    fw::ImageDC dc(80, 80);
    p.DrawWithMode(dc, TRect{0, 0, 900, 900}, Ctx96(), 0);
    auto back = drawtest::RoundTrip<TCDrawPoly>(p);
    int32_t s = 0, e = 0;
    back->GetArrowStyles(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
}

TEST(DrawPipeline, KindsWithoutDrawingReportIt)
{
    TCDrawObj o;
    o.m_kind = 42;
    fw::ImageDC dc(10, 10);
    EXPECT_FALSE(o.DrawWithMode(dc, TRect{}, Ctx96(), 0));
}

// ---- the object type every drawing path asks ----

TEST(DcObjectType, OneAnswerForFramesPicturesAndDrawingObjects)
{
    fw::gditest::EnsureGuiApp();
    fw::DC plain;
    fw::ImageDC image(4, 4);
    fw::WmfRecorder wmf;
    fw::EmfRecorder emf;
    EXPECT_EQ(GetDcObjectType(plain), 0);
    EXPECT_EQ(GetDcObjectType(image), 0);
    EXPECT_EQ(GetDcObjectType(wmf), 4);
    EXPECT_EQ(GetDcObjectType(emf), 12);
    TCMetaTagDC overEmf;
    overEmf.AttachFrom(emf);
    EXPECT_EQ(GetDcObjectType(overEmf), 12);
    TCMetaTagDC overWmf;
    overWmf.AttachFrom(wmf);
    overWmf.SetMetafileType(4); // as the frame drawing sets it under a classic tagging context
    EXPECT_EQ(GetDcObjectType(overWmf), 4);
    TCMetaTagDC overImage;
    overImage.AttachFrom(image);
    EXPECT_EQ(GetDcObjectType(overImage), 0);
    overImage.SetMetafileType(4);
    EXPECT_EQ(GetDcObjectType(overImage), 4);
}

// ---- fills ----

// Band colours and polygons of a gradient as the GDI form draws them.
struct BandLog {
    std::vector<uint32_t> colours;
    int polygons = 0;
};

BandLog Bands(TCDBrushFill& b, int w, int h)
{
    fw::gditest::RecordingDC dc;
    b.FillRect(dc, 0, 0, w, h);
    BandLog log;
    bool inPath = false;
    uint32_t brush = 0;
    for (const QString& line : dc.Lines()) {
        if (line.startsWith("BeginPath"))
            inPath = true;
        if (line.startsWith("EndPath"))
            inPath = false;
        if (line.startsWith("SelectBrush")) {
            const int at = line.indexOf("color=0x");
            brush = line.mid(at + 8, 6).toUInt(nullptr, 16);
        }
        // A band is a polygon outside the clip path's bracket, in the brush selected for it.
        if (line.startsWith("Polygon") && !inPath) {
            ++log.polygons;
            log.colours.push_back(brush);
        }
    }
    return log;
}

TEST(GradientFill, BandCountsAndColourSteps)
{
    fw::gditest::EnsureGuiApp();
    {
        // Channels 200 to 100 over five steps, then the closing band.
        TCDBrushFill b;
        b.m_fillKind = 2;
        b.m_foreColor = fw::RGB(200, 200, 200);
        b.m_backColor = fw::RGB(100, 100, 100);
        b.m_steps = 5;
        const BandLog log = Bands(b, 40, 10);
        EXPECT_EQ(b.m_lastStepCount, 5);
        std::vector<int> reds;
        for (uint32_t c : log.colours)
            reds.push_back(fw::GetRValue(c));
        EXPECT_EQ(reds, (std::vector<int>{200, 175, 150, 125, 100, 100}));
    }
    for (int colours : {2, 3}) {
        SCOPED_TRACE(colours);
        TCDBrushFill b;
        b.m_fillKind = 2;
        b.m_colors = colours == 2 ? std::vector<uint32_t>{0x111111, 0xEEEEEE}
                                  : std::vector<uint32_t>{0x111111, 0x777777, 0xEEEEEE};
        b.m_flags = TCDBrush::kMultiColourFlag;
        const BandLog log = Bands(b, 100, 100);
        const int n = b.m_lastStepCount;
        // n bands per segment and the closing band.
        EXPECT_EQ(log.polygons, n * (colours - 1) + 1);
    }
}

TEST(GradientFill, AngleZeroRunsDownAndNinetyRunsRight)
{
    fw::gditest::EnsureGuiApp();
    for (int angle : {0, 90}) {
        SCOPED_TRACE(angle);
        TCDBrushFill b;
        b.m_fillKind = 2;
        b.m_foreColor = kBlack;
        b.m_backColor = kWhite;
        b.m_angle = angle;
        fw::ImageDC dc(100, 100, kRed);
        b.FillRect(dc, 10, 10, 90, 90);
        const QImage& img = dc.image();
        auto at = [&](int t) { return angle == 0 ? Px(img, 50, t) : Px(img, t, 50); };
        EXPECT_LT(fw::GetRValue(at(12)), 40);
        EXPECT_GT(fw::GetRValue(at(87)), 215);
        int last = -1;
        for (int t = 10; t < 90; ++t) {
            const int v = fw::GetGValue(at(t));
            EXPECT_GE(v, last) << t;
            last = v;
        }
        EXPECT_EQ(Px(img, 5, 5), kRed); // nothing outside the rectangle
    }
}

TEST(GradientFill, NothingOutsideTheEllipseOrTheTurnedRectangle)
{
    fw::gditest::EnsureGuiApp();
    auto e = std::make_unique<TCDrawEllipse>();
    e->SetAsEllipse(TRect{0, 0, 1200, 1200});
    e->SetBrush(10, kBlack, kBlue, 2);
    e->m_pen.m_style = 0;
    fw::ImageDC dc(100, 100, kWhite);
    e->DrawWithMode(dc, TRect{150, 150, 1350, 1350}, Ctx96(), 0);
    const QImage& img = dc.image();
    EXPECT_EQ(Px(img, 12, 12), kWhite);
    EXPECT_EQ(Px(img, 87, 12), kWhite);
    EXPECT_EQ(Px(img, 12, 87), kWhite);
    EXPECT_NE(Px(img, 50, 50), kWhite);

    TCDrawRectangle r;
    r.SetAsRectangle({0, 0}, {1200, 600});
    r.SetBrush(2, kBlack, kBlue, 2);
    r.m_pen.m_style = 0;
    r.Rotate(45, nullptr);
    fw::ImageDC dc2(140, 140, kWhite);
    r.DrawWithMode(dc2, TRect{600, 600, 1800, 1200}, Ctx96(), 0);
    int inked = 0, corners = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 140; ++x)
            inked += Px(dc2.image(), x, y) != kWhite;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{139, 0}, std::pair{0, 139}})
        corners += Px(dc2.image(), x, y) != kWhite;
    EXPECT_GT(inked, 1500);
    EXPECT_EQ(corners, 0);
}

// On a turned square, a gradient of kind 4 turns with the object while kind 6 stays with the
// page: the two upper edges' midpoints (the square's top and right side, turned 45 degrees) take
// one colour when the bands lie across the page and two colours when they turn.
TEST(GradientFill, BandsTurnWithTheObjectUnlessTheKindKeepsThemUpright)
{
    fw::gditest::EnsureGuiApp();
    for (int kind : {4, 6}) {
        SCOPED_TRACE(kind);
        TCDrawRectangle r;
        r.SetAsRectangle({0, 0}, {1200, 1200});
        r.SetCornerRadius(0);
        r.m_pen.m_style = 0;
        r.Rotate(45, nullptr);
        r.m_brush.m_fillKind = kind; // black, white, black
        r.m_brush.m_foreColor = kBlack;
        r.m_brush.m_backColor = kWhite;
        fw::ImageDC dc(160, 160, kBlue);
        r.DrawWithMode(dc, TRect{600, 600, 1800, 1800}, Ctx96(), 0);
        const QImage& img = dc.image();
        // The diamond's corners in pixels, from the turned corner points.
        std::vector<QPointF> c;
        for (const TPoint& p : r.GetCorners())
            c.emplace_back((p.x + 600) / 15.0, (p.y + 600) / 15.0);
        std::sort(c.begin(), c.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        const QPointF top = c[0], bottom = c[3];
        const QPointF left = c[1].x() < c[2].x() ? c[1] : c[2], right = c[1].x() < c[2].x() ? c[2] : c[1];
        const QPointF centre = (top + bottom) / 2;
        // A little inside each upper edge's midpoint.
        auto inside = [&](const QPointF& a, const QPointF& b) {
            const QPointF m = (a + b) / 2;
            const QPointF q = m + (centre - m) * 0.15;
            return qGray(img.pixel(int(q.x()), int(q.y())));
        };
        const int upperLeft = inside(top, left), upperRight = inside(top, right);
        EXPECT_GT(qGray(img.pixel(int(centre.x()), int(centre.y()))), 200) << "white across the middle";
        if (kind == 6) {
            EXPECT_LT(std::abs(upperLeft - upperRight), 40) << upperLeft << " " << upperRight;
        } else {
            EXPECT_GT(std::abs(upperLeft - upperRight), 100) << upperLeft << " " << upperRight;
        }
        EXPECT_EQ(Px(img, 2, 2), kBlue) << "nothing outside the square";
        // Across the bands from edge to edge, no seam lets the ground show through.
        const QPointF from = top + (bottom - top) * 0.1, to = top + (bottom - top) * 0.9;
        for (int i = 0; i <= 100; ++i) {
            const QPointF q = from + (to - from) * (i / 100.0);
            EXPECT_NE(Px(img, int(q.x()), int(q.y())), kBlue) << q.x() << "," << q.y();
        }
    }
}

// An auto-shape's typed outline: each call adds one figure (a second start ends it, a close mark
// closes it) and says whether the points are used up; curve runs become cardinal splines through
// their points, controls a sixth of the neighbours' span to either side.
TEST(ShapeOutline, FiguresComeOneACallAndCurvesPassThroughTheirPoints)
{
    const std::vector<TPoint> pts{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {200, 0}, {300, 50}, {400, 0}, {400, 0}};
    const std::vector<uint8_t> types{6, 2, 2, 1, 6, 4, 4, 4};
    tagSHAPEDESC d;
    d.kind = 7;
    d.autoShapeCode = 1;
    d.outlinePoints = pts.data();
    d.outlineTypes = types.data();
    d.outlineCount = int32_t(pts.size());
    QPainterPath first, second;
    int index = 0;
    EXPECT_EQ(TCDBrushFill::AddCurvePath(first, index, d), 0);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(first.boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(TCDBrushFill::AddCurvePath(second, index, d), 1);
    EXPECT_EQ(index, 8);
    // The run starts at the figure's first point and skips the repeated last one: two cubic
    // segments through (300, 50) to (400, 0).
    int cubics = 0;
    for (int i = 0; i < second.elementCount(); ++i)
        cubics += second.elementAt(i).type == QPainterPath::CurveToElement;
    EXPECT_EQ(cubics, 2);
    EXPECT_EQ(second.currentPosition(), QPointF(400, 0));
    // The first segment's controls: (200,0) + ((300,50) - (200,0)) / 6 and (300,50) - ((400,0) - (200,0)) / 6.
    const int c = [&] {
        for (int i = 0; i < second.elementCount(); ++i)
            if (second.elementAt(i).type == QPainterPath::CurveToElement)
                return i;
        return -1;
    }();
    ASSERT_GE(c, 0);
    EXPECT_NEAR(second.elementAt(c).x, 200 + 100 / 6.0, 1e-9);
    EXPECT_NEAR(second.elementAt(c).y, 50 / 6.0, 1e-9);
    EXPECT_NEAR(second.elementAt(c + 1).x, 300 - 200 / 6.0, 1e-9);
    EXPECT_NEAR(second.elementAt(c + 1).y, 50, 1e-9);
}

// Fills of an auto-shape with a curved outline keep to the curve, not to its polygon's box: a
// solid fill, a pattern and a gradient each leave the corners of a round shape blank.
TEST(ShapeOutline, FillsKeepToTheCurvedOutline)
{
    fw::gditest::EnsureGuiApp();
    // A circle of radius 40 about (50, 50) as a closed run of curve points.
    std::vector<TPoint> pts;
    std::vector<uint8_t> types;
    for (int k = 0; k <= 12; ++k) {
        const double a = k * M_PI / 6;
        pts.push_back({50 + int32_t(std::lround(40 * std::cos(a))), 50 + int32_t(std::lround(40 * std::sin(a)))});
        types.push_back(k == 0 ? 6 : k == 12 ? 1 : 4);
    }
    tagSHAPEDESC d;
    d.kind = 7;
    d.autoShapeCode = 120;
    d.outlinePresent = 1;
    d.outlinePoints = pts.data();
    d.outlineTypes = types.data();
    d.outlineCount = int32_t(pts.size());
    const TPoint box[4] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    const int32_t four = 4;
    struct Case {
        const char* name;
        int kind;
        uint8_t pattern;
    } cases[] = {{"solid", 1, 2}, {"pattern", 1, 9}, {"gradient", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCDBrushFill fill;
        fill.m_fillKind = c.kind;
        fill.m_pattern = c.pattern;
        fill.m_foreColor = kRed;
        fill.m_backColor = kBlue;
        fw::ImageDC dc(100, 100, kWhite);
        fill.FillPolyPolygon(dc, box, &four, 1, 1, 0, &d);
        EXPECT_EQ(Px(dc.image(), 14, 14), kWhite) << "a corner of the box, outside the circle";
        EXPECT_EQ(Px(dc.image(), 86, 86), kWhite);
        EXPECT_NE(Px(dc.image(), 50, 50), kWhite) << "the middle";
        EXPECT_NE(Px(dc.image(), 50, 14), kWhite) << "just inside the top of the circle";
    }
}

// A gradient is cut to the exact shape it fills: it covers just what the same shape's plain fill
// covers (told apart only along the smoothed edge), upright or turned (laid out in the shape's own
// frame and turned into place), and a rounded rectangle's corners are its own radius's.
TEST(GradientFill, AGradientCoversWhatThePlainFillCovers)
{
    fw::gditest::EnsureGuiApp();
    struct Case {
        const char* name;
        int kind;
        int32_t radius;
        double turn;
    } cases[] = {
        {"turned rectangle", TCDrawObj::kRectangle, 0, 30},
        {"turned rounded rectangle", TCDrawObj::kRoundRect, 200, 30},
        {"turned ellipse", TCDrawObj::kEllipse, 0, 30},
        {"turned pie", TCDrawObj::kPie, 0, 30},
        {"upright, well rounded", TCDrawObj::kRoundRect, 600, 0},
        {"turned, well rounded", TCDrawObj::kRoundRect, 600, 30},
    };
    auto make = [](const Case& c) -> std::unique_ptr<TCDrawObj> {
        switch (c.kind) {
        case TCDrawObj::kRoundRect: {
            auto o = std::make_unique<TCDrawRoundRect>();
            o->SetAsRoundRect({0, 0}, {1200, c.radius > 300 ? 1200 : 600}, c.radius);
            o->SetCornerRadius(c.radius);
            return o;
        }
        case TCDrawObj::kEllipse: {
            auto o = std::make_unique<TCDrawEllipse>();
            o->SetAsEllipse(TRect{0, 0, 1200, 600});
            return o;
        }
        case TCDrawObj::kPie: {
            auto o = std::make_unique<TCDrawPie>();
            o->SetAsPie({1200, 300}, {600, 0}, {600, 300});
            return o;
        }
        default: {
            auto o = std::make_unique<TCDrawRectangle>();
            o->SetAsRectangle({0, 0}, {1200, 600});
            o->SetCornerRadius(0);
            return o;
        }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage shots[2];
        for (int gradient : {0, 1}) {
            std::unique_ptr<TCDrawObj> o = make(c);
            o->m_pen.m_style = 0;
            o->SetBrush(gradient ? 2 : 1, kBlack, kRed, 2);
            if (c.turn != 0)
                o->Rotate(c.turn, nullptr);
            fw::ImageDC dc(140, 140, kWhite);
            o->DrawWithMode(dc, TRect{300, 300, 1500, 900}, Ctx96(), 0);
            shots[gradient] = dc.image();
        }
        int plain = 0, apart = 0;
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 140; ++x) {
                const bool a = Px(shots[0], x, y) != kWhite, b = Px(shots[1], x, y) != kWhite;
                plain += a;
                apart += a != b;
            }
        EXPECT_GT(plain, 1000);
        EXPECT_LT(apart, plain / 10) << apart << " of " << plain;
    }
}

// Grouped outlines (text art) draw a radial gradient's ellipses as dense polygons round their
// whole extent, clipped group by group; shapes of their own draw them as ellipses.
TEST(GradientFill, GroupedRadialBandsArePolygons)
{
    const TPoint square[4] = {{0, 0}, {60, 0}, {60, 60}, {0, 60}};
    const int32_t four = 4, groupEnd = 1;
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped);
        TCDBrushFill fill;
        fill.m_fillKind = 11;
        fill.m_foreColor = kRed;
        fill.m_backColor = kBlue;
        fw::gditest::RecordingDC dc;
        if (grouped)
            fill.FillOutlineGroups(dc, &groupEnd, 1, square, &four, 1, 1, 0);
        else
            fill.FillPolyPolygon(dc, square, &four, 1, 1, 0, nullptr);
        int ellipses = 0, dense = 0;
        for (const QString& line : dc.Lines()) {
            ellipses += line.startsWith("Ellipse");
            dense += line.startsWith("Polygon") && line.count(QLatin1Char(',')) > 40;
        }
        EXPECT_EQ(ellipses > 0, !grouped);
        EXPECT_EQ(dense > 0, grouped);
    }
}

TEST(SolidFill, OpacityCompositesAndPatternsScaleOnPaper)
{
    fw::gditest::EnsureGuiApp();
    TCDBrushFill b;
    b.m_fillKind = 1;
    b.m_pattern = 2;
    b.m_foreColor = kRed;
    b.m_opacity = 200;
    fw::ImageDC dc(20, 20, kWhite);
    b.FillRect(dc, 0, 0, 20, 20);
    // 200/255 of red over white.
    EXPECT_TRUE(Near(Px(dc.image(), 10, 10), fw::RGB(255, 55, 55), 3)) << std::hex << Px(dc.image(), 10, 10);

    fw::ImageDC paper(8, 8, kWhite, 600);
    paper.SetTechnology(fw::DT_RASPRINTER);
    const QBrush tex = drawrender::TextureBrush(paper, 5, kBlack, kWhite);
    EXPECT_DOUBLE_EQ(tex.transform().m11(), 4.0);
    fw::ImageDC screen(8, 8);
    EXPECT_TRUE(drawrender::TextureBrush(screen, 5, kBlack, kWhite).transform().isIdentity());
}

TEST(SolidFill, PatternZeroLeavesTheContextAlone)
{
    TCDBrushFill b;
    b.m_fillKind = 1;
    b.m_pattern = 0;
    fw::gditest::RecordingDC dc;
    b.FillRect(dc, 0, 0, 10, 10);
    for (const QString& line : dc.Lines())
        EXPECT_FALSE(line.startsWith("Polygon") || line.startsWith("SelectBrush")) << line.toStdString();
}

// ---- strokes ----

TEST(LineStroke, DoubleLineIsAFivePixelBandInkedOnItsOuterFifths)
{
    fw::gditest::EnsureGuiApp();
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        TCDrawLine line;
        line.SetAsLine({150, 300}, {1350, 300});
        line.SetPen(6, 15, kBlack, kRed, 2, 0);
        // A line's own value says whether its compound gaps stay unpainted.
        line.m_lineValue = transparent ? 1 : 0;
        fw::ImageDC dc(100, 40, 0x00FF00);
        line.DrawWithMode(dc, TRect{0, 0, 0, 0}, Ctx96(), 1);
        const QImage& img = dc.image();
        // The line's centre is row 20; the band rows 18 to 22.
        const uint32_t gap = transparent ? 0x00FF00 : kRed;
        EXPECT_EQ(Px(img, 50, 17), 0x00FF00u);
        EXPECT_EQ(Px(img, 50, 18), kBlack);
        for (int y = 19; y <= 21; ++y)
            EXPECT_EQ(Px(img, 50, y), gap) << y;
        EXPECT_EQ(Px(img, 50, 22), kBlack);
        EXPECT_EQ(Px(img, 50, 23), 0x00FF00u);
    }
}

TEST(LineStroke, StyledRulesInkWhereThePlainFormUsedToStandIn)
{
    fw::gditest::EnsureGuiApp();
    for (int style = 2; style <= 9; ++style) {
        SCOPED_TRACE(style);
        TCDrawLine shape;
        fw::ImageDC dc(200, 30, kWhite);
        DrawStyledLine(&shape, dc, 10, 15, 190, 15, style, 1, 0, kBlue);
        int inked = 0, gaps = 0;
        for (int x = 12; x < 188; ++x) {
            bool any = false;
            for (int y = 8; y <= 22; ++y)
                any |= Px(dc.image(), x, y) != kWhite;
            inked += any;
            gaps += !any;
        }
        EXPECT_GT(inked, 40);
        if (style >= 2 && style <= 5) {
            EXPECT_GT(gaps, 10) << "dashes leave gaps";
        }
    }
    TCDrawRectangle rect;
    fw::ImageDC dc(60, 60, kWhite);
    DrawStyledRect(&rect, dc, TRect{10, 10, 50, 50}, 2, 1, 0, kBlue);
    int inked = 0;
    for (int y = 10; y < 50; ++y)
        inked += Px(dc.image(), 10, y) != kWhite;
    EXPECT_GT(inked, 10);
    EXPECT_LT(inked, 40);
    EXPECT_EQ(Px(dc.image(), 30, 30), kWhite);
}

TEST(Arrowheads, LineEndsCarryTheirHeads)
{
    fw::gditest::EnsureGuiApp();
    for (int style = 1; style <= 17; ++style) {
        SCOPED_TRACE(style);
        TCDrawLine line;
        line.SetAsLine({150, 450}, {1350, 450});
        line.SetPen(1, 15, kBlack, kWhite, 2, 0);
        line.SetArrowStyles(0, style);
        fw::ImageDC dc(110, 60, kWhite);
        line.DrawWithMode(dc, TRect{0, 0, 0, 0}, Ctx96(), 0);
        // Ink in a box at the tip (the head, its bar) against the same box over the bare shaft.
        auto ink = [&](int x0) {
            int n = 0;
            for (int y = 22; y <= 38; ++y)
                for (int x = x0; x <= x0 + 11; ++x)
                    n += Px(dc.image(), x, y) != kWhite;
            return n;
        };
        EXPECT_GT(ink(80), ink(30) + 3);
    }
}

// ---- outlines and plain fills of the object's own points ----

// The outline alone: a line with an end head is stroked short of its tip and the head drawn at
// the real end, with or without a description; its points are given back as they were.
TEST(OutlineAlone, HeadsStandAtTheRealEndsAndThePointsComeBack)
{
    fw::gditest::EnsureGuiApp();
    for (bool described : {false, true}) {
        SCOPED_TRACE(described);
        TCDrawLine line;
        line.SetAsLine({10, 30}, {100, 30});
        line.SetPen(1, 3, kBlack, kWhite, 2, 0);
        line.SetArrowStyles(0, 1);
        const std::vector<TPoint> before = line.GetPoints();
        fw::ImageDC dc(120, 60, kWhite);
        tagSHAPEDESC d;
        line.DescribeShape(d, 16, 16);
        line.DrawGdiPlusPath(dc, 0, described ? &d : nullptr);
        EXPECT_EQ(line.GetPoints(), before);
        EXPECT_TRUE(Near(Px(dc.image(), 50, 30), kBlack)) << "the shaft";
        // The head is wider than the shaft.
        int headInk = 0, shaftInk = 0;
        for (int y = 20; y <= 40; ++y) {
            headInk += Px(dc.image(), 88, y) != kWhite;
            shaftInk += Px(dc.image(), 50, y) != kWhite;
        }
        EXPECT_GT(headInk, shaftInk + 2);
        EXPECT_EQ(Px(dc.image(), 5, 30), kWhite) << "nothing before the start";
    }
}

// An open polyline drawn from its own device points (a drawing tool's use) carries its heads at
// its real ends too, in the shadow's colour and place as well when it casts one.
TEST(OutlineAlone, AnOpenPolylineInDeviceUnitsCarriesItsHeads)
{
    fw::gditest::EnsureGuiApp();
    TCDrawPoly poly;
    poly.SetAsPoly({{10, 20}, {60, 20}, {100, 20}});
    poly.SetFlagA(0);
    poly.SetFlagB(0);
    poly.SetPen(1, 3, kBlack, kWhite, 2, 0);
    poly.SetNoFill(true);
    poly.SetArrowStyles(0, 1);
    poly.SetShade(kRed, 2, 0, 20, 1);
    fw::ImageDC dc(120, 60, kWhite);
    ASSERT_TRUE(DrawInDeviceUnits(poly, dc));
    auto rows = [&](int x, int y0, int y1, uint32_t colour) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            n += Near(Px(dc.image(), x, y), colour, 60);
        return n;
    };
    EXPECT_GT(rows(90, 10, 30, kBlack), rows(40, 10, 30, kBlack) + 2) << "the head on the line";
    EXPECT_GT(rows(90, 31, 50, kRed), rows(40, 31, 50, kRed) + 2) << "the head on the shadow";
}

// A rectangle's outline from a description turns with it: the box built about the origin at the
// unturned size and turned into place, against the upright GDI ring without one.
TEST(OutlineAlone, ADescribedTurnedBoxIsStrokedTurned)
{
    fw::gditest::EnsureGuiApp();
    TCDrawRectangle box;
    box.SetAsRectangle({20, 20}, {80, 60});
    box.SetCornerRadius(0);
    box.SetPen(1, 1, kBlack, kWhite, 2, 0);
    {
        fw::ImageDC dc(100, 100, kWhite);
        box.DrawGdiPlusPath(dc, 0, nullptr);
        EXPECT_NE(Px(dc.image(), 50, 20), kWhite) << "the upright top edge";
    }
    tagSHAPEDESC d;
    box.DescribeShape(d, 16, 16);
    d.pointDefined = 1;
    d.rotation = 90;
    d.unrotatedRect[2] = 60;
    d.unrotatedRect[3] = 40;
    d.boundsRect[0] = 20;
    d.boundsRect[1] = 20;
    d.boundsRect[2] = 80;
    d.boundsRect[3] = 60;
    fw::ImageDC dc(100, 100, kWhite);
    box.DrawGdiPlusPath(dc, 0, &d);
    // A quarter turn about the centre (50, 40): the 60 x 40 box now stands 40 wide and 60 high.
    EXPECT_EQ(Px(dc.image(), 50, 20), kWhite) << "no upright top edge";
    EXPECT_NE(Px(dc.image(), 50, 10), kWhite) << "the turned top edge";
    EXPECT_NE(Px(dc.image(), 30, 40), kWhite) << "the turned left edge";
}

// A plain colour of an upright shape without shadow takes the smoothed fill: an ellipse fills its
// corner box, not its corners; an arc's plain fill draws nothing; a removed fill reports itself.
TEST(PlainFill, SimpleShapesFillStraightAwayAndArcsNot)
{
    fw::gditest::EnsureGuiApp();
    TCDrawEllipse e;
    e.SetAsEllipse(TRect{10, 10, 90, 70});
    e.SetBrush(1, kRed, kWhite, 2);
    fw::ImageDC dc(100, 80, kWhite);
    EXPECT_EQ(e.FillByBrushKind(dc, nullptr), 0);
    EXPECT_EQ(Px(dc.image(), 50, 40), kRed);
    EXPECT_EQ(Px(dc.image(), 12, 12), kWhite);

    TCDrawArc arc;
    arc.SetAsArc({10, 10}, {90, 70});
    arc.SetBrush(1, kRed, kWhite, 2);
    fw::ImageDC arcDc(100, 80, kWhite);
    EXPECT_EQ(arc.FillSolidGdiPlus(arcDc, 0, 0), 0);
    EXPECT_EQ(fw::gditest::CountColor(arcDc.image(), arcDc.image().rect(), kWhite), 100 * 80);

    e.SetNoFill(true);
    EXPECT_NE(e.FillDevicePoints(dc), 0);
}

// ---- metafile passes ----

// Keeps what goes through the comment escape.
class EscapeLog : public fw::DC {
public:
    int Escape(int escape, std::span<const uint8_t> in) override
    {
        if (escape == fw::MFCOMMENT)
            comments.emplace_back(in.begin(), in.end());
        else
            escapes.push_back(escape);
        return 1;
    }
    std::vector<std::vector<uint8_t>> comments;
    std::vector<int> escapes;
};

TEST(MetafileFill, TwoTrianglesWriteOnePolygonRecord)
{
    EscapeLog target;
    TCMetaTagDC dc;
    dc.AttachFrom(target);
    dc.SetMetafileType(4);
    TCDBrushFill b;
    b.m_fillKind = 1;
    b.m_pattern = 2;
    b.m_foreColor = kRed;
    b.m_opacity = 128;
    const TPoint pts[6] = {{0, 0}, {10, 0}, {0, 10}, {20, 20}, {30, 20}, {20, 30}};
    const int32_t counts[2] = {3, 3};
    b.FillPolyPolygon(dc, pts, counts, 2, 1, 0, nullptr);
    ASSERT_EQ(target.comments.size(), 1u);
    EXPECT_EQ(target.comments[0].size(), 78u);
    const auto rec = ReadMetaTagRecord(target.comments[0]);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->kind, kMetaTagPolygonFill);
    EXPECT_EQ(rec->payloadLength, 71);
    fw::RecordView v(rec->payload);
    EXPECT_EQ(v.U32(0), 2u);
    EXPECT_EQ(v.U32(4), 128u);
    EXPECT_EQ(v.U32(8), kRed);
    EXPECT_EQ(v.U16(12), 6);
    EXPECT_EQ(v.I32(14 + 8 * 3), 20);
    EXPECT_EQ(v.U32(14 + 48 + 4), 3u);
}

TEST(MetafileFill, PolygonRecordsPastTheirLengthAreSplit)
{
    EscapeLog target;
    TCMetaTagDC dc;
    dc.AttachFrom(target);
    dc.SetMetafileType(4);
    TCDBrushFill b;
    b.m_fillKind = 1;
    b.m_pattern = 2;
    std::vector<TPoint> pts;
    std::vector<int32_t> counts;
    for (int i = 0; i < 3000; ++i) { // 9,000 points: far past one record's 16-bit length
        pts.insert(pts.end(), {{i, 0}, {i + 1, 0}, {i, 1}});
        counts.push_back(3);
    }
    b.FillPolyPolygon(dc, pts.data(), counts.data(), int(counts.size()), 1, 0, nullptr);
    ASSERT_GE(target.comments.size(), 2u);
    uint32_t polygons = 0;
    for (const auto& c : target.comments) {
        const auto rec = ReadMetaTagRecord(c);
        ASSERT_TRUE(rec);
        polygons += fw::RecordView(rec->payload).U32(0);
    }
    EXPECT_EQ(polygons, 3000u);
}

TEST(MetafileFill, DitherAndPatternBracketsInClassicMetafiles)
{
    {
        EscapeLog target;
        TCMetaTagDC dc;
        dc.AttachFrom(target);
        dc.SetMetafileType(4);
        TCDBrushFill b;
        b.m_fillKind = 1;
        b.m_pattern = 5;
        b.FillRect(dc, 0, 0, 20, 20);
        // Begin (22 bytes), open, two marker pairs, close.
        ASSERT_EQ(target.comments.size(), 7u);
        EXPECT_EQ(target.comments[0].size(), 22u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(target.comments[2].data()), 4), "TNPP");
        EXPECT_EQ(target.comments[2][4], 6);
        EXPECT_EQ(target.comments[3][4], 7);
        EXPECT_EQ(target.comments.back()[4], 1);
        EXPECT_NE(std::find(target.escapes.begin(), target.escapes.end(), 4097), target.escapes.end());
    }
}

TEST(MetafileFill, GradientEllipseIntoAClassicMetafilePlaysBackInsideOnly)
{
    fw::gditest::EnsureGuiApp();
    fw::WmfRecorder wmf;
    wmf.SetWindowOrg(0, 0);
    wmf.SetWindowExt(100, 100);
    TCDrawEllipse e;
    e.SetAsEllipse(TRect{0, 0, 1200, 1200});
    e.SetBrush(2, kBlack, kBlue, 2);
    e.m_pen.m_style = 0;
    e.DrawWithMode(wmf, TRect{150, 150, 1350, 1350}, Ctx96(), 1);
    const std::vector<uint8_t> bytes = wmf.Finish();
    fw::ImageDC dc(100, 100, kWhite);
    QString error;
    ASSERT_TRUE(fw::PlayWmf(dc, bytes, QRect(0, 0, 100, 100), &error)) << error.toStdString();
    const QImage& img = dc.image();
    EXPECT_EQ(Px(img, 13, 13), kWhite);
    EXPECT_EQ(Px(img, 86, 86), kWhite);
    EXPECT_NE(Px(img, 50, 50), kWhite);
    EXPECT_LT(fw::GetBValue(Px(img, 50, 14)), fw::GetBValue(Px(img, 50, 85)));
}

// ---- the frame's fill pass ----

TEST(ShapeFillSlot, FillsTheDrawingObjectWithoutItsPen)
{
    fw::gditest::EnsureGuiApp();
    auto saved = FrameGeomServices().drawShapeFill;
    InstallDrawingServices();
    ASSERT_TRUE(FrameGeomServices().drawShapeFill);
    TCFrame frame;
    frame.m_type = TCFrame::kRectangle;
    frame.m_rect = TRect{150, 150, 1350, 1050};
    auto obj = std::make_unique<TCDrawRectangle>();
    obj->SetAsRectangle({0, 0}, {1200, 900});
    obj->SetBrush(1, kBlue, kWhite, 2);
    obj->SetPen(1, 45, kRed, kWhite, 2, 0);
    obj->m_pen.m_style = 0; // as the frame's pass hands it in
    TCDrawObj* raw = obj.get();
    frame.SetContent(std::move(obj));
    fw::ImageDC dc(100, 100, kWhite);
    TCDrawContext ctx = Ctx96();
    FrameGeomServices().drawShapeFill(frame, dc, ctx);
    EXPECT_EQ(Px(dc.image(), 50, 40), kBlue);
    EXPECT_NE(Px(dc.image(), 10, 40), kRed);
    (void)raw;
    FrameGeomServices().drawShapeFill = saved;
}

// ---- text art ----

std::pair<std::vector<TPoint>, std::vector<uint8_t>> Glyphs(const char16_t* text, bool framed)
{
    CMagicChar mc;
    fw::LogFont lf;
    lf.faceName = QStringLiteral("NanumGothic");
    lf.height = -72;
    tagCharOption opt;
    EXPECT_GT(mc.SetText(text, &lf, &opt), 0);
    tagPOLYWORD pw;
    EXPECT_GT(mc.GetPolyWord(&pw), 0);
    std::vector<TPoint> in;
    for (int i = 0; i < pw.count; ++i)
        in.push_back({pw.points[i].x(), pw.points[i].y()});
    std::vector<TPoint> out;
    std::vector<uint8_t> types = FrameOutlinePath(out, in.data(), pw.types, size_t(pw.count), framed);
    std::free(pw.points);
    std::free(pw.types);
    return {out, types};
}

TEST(TextArt, FramedTextShowsItsLettersAsHoles)
{
    fw::gditest::EnsureGuiApp();
    auto [pts, types] = Glyphs(u"I", true);
    TCTexture t;
    t.SetOutline(pts, types, false);
    t.m_frameFlag = 1;
    t.m_outlineOnly = 0;
    t.SetBrush(1, kBlue, kWhite, 2);
    t.m_pen.m_style = 0;
    // Scale so the box is 1,500 units wide: 100 pixels at 96 dpi.
    const TRect f = t.GetFrameRect();
    ASSERT_GT(f.Width(), 0);
    const double s = 1500.0 / f.Width();
    std::vector<TPoint> scaled;
    for (const TPoint& p : t.GetPoints())
        scaled.push_back({int32_t(p.x * s), int32_t(p.y * s)});
    TCTexture art;
    art.SetOutline(scaled, t.GetTypeBytes(), false);
    art.m_frameFlag = 1;
    art.m_outlineOnly = 0;
    art.SetBrush(1, kBlue, kWhite, 2);
    art.m_pen.m_style = 0;
    const TRect b = art.GetFrameRect();
    fw::ImageDC dc(b.Width() / 15 + 10, b.Height() / 15 + 10, kWhite);
    art.DrawWithMode(dc, TRect{0, 0, 0, 0}, Ctx96(), 0);
    const QImage& img = dc.image();
    // The frame is filled near its corner; the middle of the letter I is a hole.
    EXPECT_EQ(Px(img, 2, 2), kBlue);
    EXPECT_EQ(Px(img, img.width() / 2 - 5, img.height() / 2), kWhite) << "the stem of the I";

    TCTypedPath path;
    art.GetPath(path);
    EXPECT_EQ(path.points.size() + 4, art.GetPoints().size());
}

TEST(TextArt, ReplacingTheTextKeepsBoxTurnAndSlant)
{
    auto [pts, types] = Glyphs(u"AB", false);
    TCTexture t;
    t.SetOutline(pts, types, false);
    t.SetRotationCentre({0, 0});
    t.ShearByHandle(2, 0, 200, nullptr);
    t.Rotate(30, nullptr);
    ASSERT_TRUE(t.IsPointDefined());
    const std::vector<TPoint> before = t.GetCorners();
    const double edge = GetLineAngle(before[3], before[2]);
    auto [pts2, types2] = Glyphs(u"ABCD", false);
    t.SetOutline(pts2, types2, false);
    const std::vector<TPoint> after = t.GetCorners();
    EXPECT_NEAR(GetLineAngle(after[3], after[2]), edge, 1.0);
    auto len = [](const TPoint& a, const TPoint& b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); };
    EXPECT_NEAR(len(after[3], after[2]), len(before[3], before[2]), 6.0);
    EXPECT_NEAR(len(after[0], after[3]), len(before[0], before[3]), 6.0);
    EXPECT_EQ(t.GetTypeBytes().size(), t.GetPoints().size());
}

} // namespace
