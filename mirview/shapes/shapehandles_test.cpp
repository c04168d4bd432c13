// Adjust handles of the placard, star and tag families (defaults, constraints, drags and their
// rubber bands) and the transforms every auto-shape follows (rescale, flips, text insets).
#include <gtest/gtest.h>

#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "shapes/border.h"
#include "shapes/placard.h"
#include "shapes/star.h"
#include "shapes/tag.h"

namespace {

using Points = std::vector<TPoint>;

template <typename T>
std::unique_ptr<T> Make(int code, int32_t w, int32_t h)
{
    auto s = std::make_unique<T>();
    s->CreateShape({0, 0, w, h}, code);
    return s;
}

} // namespace

TEST(ShapeHandles, PlacardDefaultsAndCoupledDrags)
{
    struct Case {
        int code;
        int32_t w, h;
        Points handles;
    };
    // t = trunc(H x 0.1) = 100, g = trunc(H - H x 0.1) = 900; W >> 3 = 125.
    const Case cases[] = {
        {300, 1000, 1000, {{250, 0}, {500, 900}, {125, 550}}},   // P2.y = H - (900 >> 1)
        {305, 1000, 1000, {{250, 1000}, {500, 100}, {125, 450}}}, // P2.y = (H - 100) >> 1
        {301, 1000, 1000, {{250, 0}, {500, 800}, {125, 500}}},   // H - ((H - 200) >> 1) - 100
        {306, 1000, 1000, {{250, 1000}, {500, 200}, {125, 500}}},
        {302, 2000, 500, {{1000, 50}}}, // min(trunc(2000 x 0.1), trunc(500 x 0.1))
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto p = Make<TCPlacard>(c.code, c.w, c.h);
        EXPECT_EQ(p->m_handlePoints, c.handles);
        if (c.handles.size() == 3) {
            EXPECT_EQ(p->m_wingSize, 125);
        }
    }
    // P1 dragged to y 700: 300 keeps P2 level with the notch, H - (700 >> 1) = 650; 305 to y 300:
    // (1000 - 300) >> 1 = 350; 301 couples nothing.
    struct Drag {
        int code;
        int32_t y, p2;
    };
    for (const Drag& d : {Drag{300, 700, 650}, Drag{305, 300, 350}, Drag{301, 700, 500}}) {
        SCOPED_TRACE(d.code);
        auto p = Make<TCPlacard>(d.code, 1000, 1000);
        TPoint to{500, d.y};
        p->MoveAdjustHandle(to, 1);
        EXPECT_EQ(p->m_handlePoints[1], to);
        EXPECT_EQ(p->m_handlePoints[2].y, d.p2);
        EXPECT_FALSE(p->m_outline.points.empty());
    }
    // 129 in 1000 x 800: x in [500, 1000], y in [400, 800].
    auto note = Make<TCPlacard>(129, 1000, 800);
    TPoint low{0, 0}, high{2000, 2000};
    note->ConstrainHandlePoint(low, 0);
    note->ConstrainHandlePoint(high, 0);
    EXPECT_EQ(low, (TPoint{500, 400}));
    EXPECT_EQ(high, (TPoint{1000, 800}));
    // 300 with wing size 125 in 1000: handle 0 between 125 and 375 on its own y.
    auto ribbon = Make<TCPlacard>(300, 1000, 1000);
    TPoint left{0, 77}, right{900, 77};
    ribbon->ConstrainHandlePoint(left, 0);
    ribbon->ConstrainHandlePoint(right, 0);
    EXPECT_EQ(left, (TPoint{125, 0}));
    EXPECT_EQ(right, (TPoint{375, 0}));
    EXPECT_EQ(ribbon->GetHandleCursor(0), 30);
    EXPECT_EQ(ribbon->GetHandleCursor(1), 31);
    EXPECT_EQ(ribbon->GetHandleCursor(3), 29);
    EXPECT_EQ(Make<TCPlacard>(311, 1000, 1000)->GetHandleCursor(0), 30);
    EXPECT_EQ(Make<TCPlacard>(129, 1000, 1000)->GetHandleCursor(0), 29);
}

TEST(ShapeHandles, StarsSlideOnTheUpperCentreLine)
{
    auto star = Make<TCStar>(308, 1000, 600);
    TPoint above{10, -300}, below{900, 550};
    star->ConstrainHandlePoint(above, 0);
    star->ConstrainHandlePoint(below, 0);
    EXPECT_EQ(above, (TPoint{500, 0}));
    EXPECT_EQ(below, (TPoint{500, 300}));
    // At the top the inner points reach the outer circle; at the middle they fall on the centre.
    auto top = Make<TCStar>(303, 800, 800);
    TPoint t{400, 0};
    top->MoveAdjustHandle(t, 0);
    EXPECT_EQ(top->m_outline.points[1], (TPoint{118, 118})); // 400 - trunc(400 cos 45) = 400 - 282
    TPoint m{400, 400};
    top->MoveAdjustHandle(m, 0);
    EXPECT_EQ(top->m_outline.points[1], (TPoint{400, 400}));
    EXPECT_EQ(top->GetHandleCursor(0), 31);
    // A resize takes the handle with the frame: the depth stays.
    auto deep = Make<TCStar>(308, 800, 800);
    const Points before = deep->m_outline.points;
    deep->ResizeIfChanged({0, 0, 1600, 800}, 0);
    EXPECT_EQ(deep->m_handlePoints[0], (TPoint{800, 200}));
    deep->BuildOutline();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(deep->m_outline.points[i].x, 2 * before[i].x, 1);
    }
}

TEST(ShapeHandles, TagTipDragsGrowTheFrame)
{
    // 407 in 4000 x 2000: text (1000, 0, 4000, 2000). The tip dragged to (-500, 300): the frame
    // runs from -500 and everything moves right by 500.
    auto tag = Make<TCTag>(407, 4000, 2000);
    const TRect text = tag->m_textRect;
    const Points outline = tag->m_outline.points;
    TPoint tip{-500, 300};
    tag->MoveAdjustHandle(tip, 0);
    EXPECT_EQ(tip, (TPoint{0, 300}));
    EXPECT_EQ(tag->m_handlePoints[0], (TPoint{0, 300}));
    EXPECT_EQ(tag->GetFrameRect(), (TRect{0, 0, 4500, 2000}));
    EXPECT_EQ(tag->m_textRect, (TRect{text.left + 500, 0, text.right + 500, 2000}));
    for (size_t i = 0; i < outline.size(); ++i) {
        if (int(i) == tag->m_tipIndex) {
            EXPECT_EQ(tag->m_outline.points[i], (TPoint{0, 300}));
        } else {
            EXPECT_EQ(tag->m_outline.points[i], (TPoint{outline[i].x + 500, outline[i].y}));
        }
    }
    EXPECT_EQ(tag->m_second.points[size_t(tag->m_tipIndex)], (TPoint{0, 300}));
    // 402's second path is its body: only moved, never given the tip.
    auto leader = Make<TCTag>(402, 900, 1200);
    const Points body = leader->m_second.points;
    TPoint far{450, 1500};
    leader->MoveAdjustHandle(far, 0);
    EXPECT_EQ(leader->m_second.points, body);
    EXPECT_EQ(leader->m_outline.points[size_t(leader->m_tipIndex)], (TPoint{450, 1500}));
}

TEST(ShapeHandles, DragFeedbackDrawnTwiceLeavesTheImage)
{
    fw::gditest::EnsureGuiApp();
    std::vector<std::unique_ptr<TCTemplate>> shapes;
    shapes.push_back(Make<TCPlacard>(300, 3000, 3000));
    shapes.push_back(Make<TCPlacard>(129, 3000, 3000));
    shapes.push_back(Make<TCStar>(308, 3000, 3000));
    shapes.push_back(Make<TCTag>(426, 3000, 3000));
    fw::ImageDC dc(300, 300);
    dc.FillRect(QRect(0, 0, 300, 300), fw::LogBrush::Solid(0x40A0C0));
    const QImage before = dc.image().copy();
    dc.SetROP2(fw::R2_XORPEN);
    dc.SelectPen(fw::LogPen::Solid(0xFFFFFF));
    for (int pass = 0; pass < 2; ++pass)
        for (auto& s : shapes)
            for (int index = 0; index < 3; ++index)
                s->DrawHandleDragFeedback(dc, {20, 20, 220, 220}, {150, 80}, index);
    EXPECT_EQ(dc.image(), before);
    // Once is visible.
    shapes[2]->DrawHandleDragFeedback(dc, {20, 20, 220, 220}, {150, 80}, 0);
    EXPECT_NE(dc.image(), before);
}

TEST(ShapeTransform, RescaleFlipsAndInsets)
{
    // 100 x 50 to 200 x 50 doubles every x, keeps every y and the margins.
    auto box = Make<TCBorder>(101, 100, 50);
    box->SetTextMargins(3, 4, 5, 6);
    const Points outline = box->m_outline.points;
    const Points sites = box->m_sitePoints;
    box->TCTemplate::ScaleToRect(TRect{0, 0, 200, 50});
    for (size_t i = 0; i < outline.size(); ++i) {
        EXPECT_EQ(box->m_outline.points[i], (TPoint{2 * outline[i].x, outline[i].y}));
    }
    for (size_t i = 0; i < sites.size(); ++i) {
        EXPECT_EQ(box->m_sitePoints[i], (TPoint{2 * sites[i].x, sites[i].y}));
    }
    EXPECT_EQ(box->m_textMargins, (TRect{3, 4, 5, 6}));

    // From 0 x 50 the paths and sites are built again, the handles are not.
    auto flat = Make<TCPlacard>(300, 0, 50);
    flat->m_handlePoints = {{1, 1}, {2, 2}, {3, 3}};
    ASSERT_EQ(flat->TCTemplate::ScaleToRect(TRect{0, 0, 400, 50}), 1);
    EXPECT_EQ(flat->m_handlePoints, (Points{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(flat->GetFrameRect(), (TRect{0, 0, 400, 50}));
    auto empty = Make<TCBorder>(0, 0, 50);
    empty->m_outline = {};
    empty->m_second = {};
    EXPECT_EQ(empty->TCTemplate::ScaleToRect(TRect{0, 0, 400, 50}), 0);

    // Flips: 0..100 (even extent) mirrors with 101, 0..101 (odd) with 100.
    for (int32_t w : {100, 101}) {
        SCOPED_TRACE(w);
        auto s = Make<TCBorder>(200, w, 50);
        const Points p = s->m_outline.points;
        s->FlipHorizontal();
        const int32_t sum = w % 2 == 0 ? w + 1 : w - 1;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(s->m_outline.points[i], (TPoint{sum - p[i].x, p[i].y}));
        }
    }

    // The caller's insets one twip off the shape's stay as they are.
    auto text = Make<TCBorder>(200, 1000, 1000);
    text->SetTextMargins(10, 10, 10, 10);
    TRect own = text->GetTextInsets();
    TRect off = own;
    off.left += 1;
    EXPECT_EQ(text->ScaleTextInsets({0, 0, 2000, 1000}, off), 0);
    EXPECT_EQ(off.left, own.left + 1);
    EXPECT_EQ(text->ScaleTextInsets({0, 0, 2000, 1000}, own), 1);

    // A wave's step follows the width: 100 -> 150 from 1000 to 1500.
    auto wave = Make<TCPlacard>(307, 1000, 1000);
    ASSERT_EQ(wave->m_wingSize, 100);
    wave->ResizeIfChanged({0, 0, 1500, 1000}, 0);
    EXPECT_EQ(wave->m_wingSize, 150);
    // A placard without an outline ignores a resize entirely.
    TCPlacard none;
    none.ScaleToRect(TRect{0, 0, 500, 500});
    EXPECT_EQ(none.GetFrameRect(), (TRect{}));

    // A rounded box keeps its radius in twips when resized, and the user's shadow setting.
    auto rounded = Make<TCBorder>(209, 1000, 1000);
    rounded->m_shade.m_shown = 0;
    rounded->ResizeIfChanged({0, 0, 3000, 2000}, 0);
    EXPECT_EQ(rounded->m_shade.m_shown, 0);
    EXPECT_EQ(rounded->CornerRadius(), 113);
    EXPECT_EQ(rounded->m_outline.points.back(), (TPoint{113, 0}));

    // Bounds without an outline and with a text box out of sight: the frame.
    TCTemplate bare;
    bare.SetFrameRect({0, 0, 70, 80});
    bare.m_textRect = {-9, -9, -1, -1};
    TRect b;
    bare.GetDrawBounds(b, 0);
    EXPECT_EQ(b, (TRect{0, 0, 70, 80}));
}

TEST(ShapeTransform, TurnsAndSlantsMoveEveryPath)
{
    // A quarter turn by drag about the frame's centre: the frame starts at the origin, so the
    // outline's first point (1000, 0) of a 1000 x 1000 box turns about (500, 500).
    auto box = Make<TCBorder>(200, 1000, 1000);
    const double turned = box->RotateByDrag({500, 500}, {1000, 500}, {500, 0});
    EXPECT_NEAR(turned, -90, 1e-9);
    for (const TPoint& p : box->m_outline.points) {
        EXPECT_GE(p.x, -1);
        EXPECT_LE(p.x, 1001);
    }
    EXPECT_TRUE(box->m_moveState != 0);

    // Turned by its corners and back: every point returns within a unit of truncation.
    auto tri = Make<TCBorder>(100, 2000, 1000);
    const TCShapePath second = tri->m_second;
    tri->m_corners[0] = {0, 0};
    tri->m_corners[1] = {1732, -1000}; // the first edge at 30 degrees
    tri->ApplyRotationFromCorners();
    EXPECT_NEAR(tri->GetRotation(), 30, 0.01);
    EXPECT_NE(tri->m_second.points, second.points);
    tri->RemoveRotation();
    for (size_t i = 0; i < second.points.size(); ++i) {
        EXPECT_NEAR(tri->m_second.points[i].x, second.points[i].x, 2);
        EXPECT_NEAR(tri->m_second.points[i].y, second.points[i].y, 2);
    }

    // A slant by the bottom edge grows the frame and shears about the anchor.
    auto slant = Make<TCBorder>(200, 1000, 1000);
    slant->m_corners[0] = {0, 0};
    slant->m_corners[1] = {1000, 0};
    slant->m_corners[2] = {1000, 1000};
    slant->m_corners[3] = {0, 1000};
    slant->ResizeByDelta(3, {0, 0}, {200, 0});
    EXPECT_EQ(slant->GetFrameRect().right, 1200);
    EXPECT_EQ(slant->m_shearX, 0);
    EXPECT_EQ(slant->m_shearY, 0);
}

TEST(ShapeTransform, SlantsPathsApartFromSitesAndCorners)
{
    // About (100, 100), horizontal factor 0.5, vertical 0.25. A path point takes
    // x = cx + trunc(dx - dy x 0.5), y = cy + trunc(dy + dx x 0.25); a site or corner takes
    // x = x - trunc(dy x 0.5), y = y + trunc(dx x 0.25). The two truncate apart.
    struct Case {
        TPoint p, path, site;
    };
    const Case cases[] = {
        {{110, 103}, {108, 105}, {109, 105}}, // trunc(8.5) against 110 - trunc(1.5)
        {{95, 90}, {100, 89}, {100, 89}},     // trunc(-11.25) and 90 + trunc(-1.25)
        {{103, 101}, {102, 101}, {103, 101}},
        {{100, 100}, {100, 100}, {100, 100}},
    };
    TCTemplate s;
    for (const Case& c : cases) {
        for (TCShapePath* path : {&s.m_outline, &s.m_second, &s.m_third}) {
            path->points.push_back(c.p);
            path->types.push_back(2);
        }
        s.m_sitePoints.push_back(c.p);
    }
    for (int i = 0; i < 4; ++i)
        s.m_corners[i] = cases[i].p;
    s.m_handlePoints = {{110, 103}};
    s.SetRotationCentre({100, 100});
    s.m_shearX = 0.5;
    s.m_shearY = 0.25;
    s.ApplySkew();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.m_outline.points[i], cases[i].path);
        EXPECT_EQ(s.m_second.points[i], cases[i].path);
        EXPECT_EQ(s.m_third.points[i], cases[i].path);
        EXPECT_EQ(s.m_sitePoints[i], cases[i].site);
        EXPECT_EQ(s.m_corners[i], cases[i].site);
    }
    EXPECT_EQ(s.m_handlePoints, (Points{{110, 103}})); // handles are not slanted

    // From the corners: the bottom edge 250 right of the top gives a horizontal factor of
    // (0 - 250) / (0 - 1000) = 0.25, applied to the geometry, then kept with its sign turned.
    TCTemplate c;
    c.m_outline = {{{0, 1000}, {1000, 400}}, {6, 2}};
    c.m_sitePoints = {{0, 1000}};
    const TPoint corners[4] = {{0, 0}, {1000, 0}, {1250, 1000}, {250, 1000}};
    std::copy(corners, corners + 4, c.m_corners);
    c.SetRotationCentre({0, 0});
    c.ApplySkewFromCorners();
    EXPECT_EQ(c.m_outline.points, (Points{{-250, 1000}, {900, 400}}));
    EXPECT_EQ(c.m_sitePoints, (Points{{-250, 1000}}));
    EXPECT_EQ(c.m_corners[0], (TPoint{0, 0}));
    EXPECT_EQ(c.m_corners[2], (TPoint{1000, 1000}));
    EXPECT_EQ(c.m_corners[3], (TPoint{0, 1000}));
    EXPECT_EQ(c.m_shearX, -0.25);
    EXPECT_EQ(c.m_shearY, 0);
}

TEST(ShapeTransform, PreviewDrawsTheShapeAtTheRectangleInOneColour)
{
    fw::gditest::EnsureGuiApp();
    // A box of 60 x 40 units previewed into (0, 0, 80, 40): the paths are drawn as they are, so
    // the units are pixels here; the box reaches x 80 only because the preview rescaled it.
    auto box = Make<TCBorder>(200, 60, 40);
    box->m_pen.m_style = 3;
    box->m_pen.m_color = 0x00FF00;
    box->m_brush.m_fillKind = 0;
    const TCShapePath outline = box->m_outline, second = box->m_second, third = box->m_third;
    const Points sites = box->m_sitePoints, handles = box->m_handlePoints;
    const TRect frame = box->GetFrameRect(), text = box->m_textRect;
    const uint32_t fore = box->m_brush.m_foreColor, back = box->m_brush.m_backColor;
    fw::ImageDC dc(100, 50, 0xFFFFFF);
    box->OnGeometryChanged(dc, {0, 0, 80, 40}, 0x0000FF);
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
    EXPECT_EQ(dc.image().pixel(30, 20), red); // filled in the colour although the brush is none
    EXPECT_EQ(dc.image().pixel(70, 20), red); // beyond the old width
    EXPECT_EQ(dc.image().pixel(90, 20), white);
    EXPECT_EQ(dc.image().pixel(50, 46), white);
    // Everything is given back.
    EXPECT_EQ(box->m_outline, outline);
    EXPECT_EQ(box->m_second, second);
    EXPECT_EQ(box->m_third, third);
    EXPECT_EQ(box->m_sitePoints, sites);
    EXPECT_EQ(box->m_handlePoints, handles);
    EXPECT_EQ(box->GetFrameRect(), frame);
    EXPECT_EQ(box->m_textRect, text);
    EXPECT_EQ(box->m_pen.m_style, 3);
    EXPECT_EQ(box->m_pen.m_color, 0x00FF00u);
    EXPECT_EQ(box->m_brush.m_fillKind, 0);
    EXPECT_EQ(box->m_brush.m_foreColor, fore);
    EXPECT_EQ(box->m_brush.m_backColor, back);
}
