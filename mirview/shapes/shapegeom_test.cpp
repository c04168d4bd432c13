// The geometry the families build for their codes, against values worked by hand from the shape
// definitions (the working is written beside each case), and the sites connectors attach to.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shapes/border.h"
#include "shapes/placard.h"
#include "shapes/star.h"
#include "shapes/tag.h"

namespace {

using Points = std::vector<TPoint>;
using Types = std::vector<uint8_t>;

template <typename T>
std::unique_ptr<T> Make(int code, int32_t w, int32_t h)
{
    auto s = std::make_unique<T>();
    s->CreateShape({0, 0, w, h}, code);
    return s;
}

} // namespace

TEST(ShapeBuild, BasicBordersScaleTheirGridByTruncation)
{
    // 100 in 8000 x 4000: grid 4 x 4, scale 2000 x 1000; M(2,0) L(0,4) Z(4,4), text (1,2)-(3,4).
    auto tri = Make<TCBorder>(100, 8000, 4000);
    EXPECT_EQ(tri->m_outline.points, (Points{{4000, 0}, {0, 4000}, {8000, 4000}}));
    EXPECT_EQ(tri->m_outline.types, (Types{6, 2, 1}));
    EXPECT_EQ(tri->m_textRect, (TRect{2000, 2000, 6000, 4000}));
    // Its area is the 4 x 3 grid's triangle: the same corners.
    EXPECT_EQ(tri->m_second.points, tri->m_outline.points);

    // 101 in 10 x 4: x scale 2.5; 1 x 2.5 = 2.5 -> 2, 3 x 2.5 = 7.5 -> 7, 4 -> 10.
    auto hex = Make<TCBorder>(101, 10, 4);
    Points xs;
    for (const TPoint& p : hex->m_outline.points)
        xs.push_back({p.x, 0});
    EXPECT_EQ(xs, (Points{{2, 0}, {7, 0}, {10, 0}, {7, 0}, {2, 0}, {0, 0}}));

    // 107: start (500, 0), 24 arc points (the full turn at 15-degree steps), closing point.
    // First arc point at 90 + 7.5 degrees: 500 + trunc(500 cos 97.5) = 500 - 65 = 435,
    // 500 - trunc(500 sin 97.5) = 500 - 495 = 5.
    auto ellipse = Make<TCBorder>(107, 1000, 1000);
    ASSERT_EQ(ellipse->m_outline.points.size(), 26u);
    EXPECT_EQ(ellipse->m_outline.points[1], (TPoint{435, 5}));
    EXPECT_EQ(ellipse->m_outline.types.front(), 6);
    EXPECT_EQ(ellipse->m_outline.types.back(), 1);
    EXPECT_EQ(std::count(ellipse->m_outline.types.begin(), ellipse->m_outline.types.end(), 4), 24);

    // Not in the examples: 120 diamond in 1000 x 800, grid 8 x 8 (scale 125 x 100):
    // M(4,0) L(8,4) L(4,8) Z(0,4) -> (500,0) (1000,400) (500,800) (0,400); text (1,1)-(7,7) ->
    // (125,100)-(875,700). Its sites sit on the corners (0,800) (1000,0) (1000,0) (0,800).
    auto diamond = Make<TCBorder>(120, 1000, 800);
    EXPECT_EQ(diamond->m_outline.points, (Points{{500, 0}, {1000, 400}, {500, 800}, {0, 400}}));
    EXPECT_EQ(diamond->m_textRect, (TRect{125, 100, 875, 700}));
    EXPECT_EQ(diamond->m_sitePoints, (Points{{0, 800}, {1000, 0}, {1000, 0}, {0, 800}}));
}

TEST(ShapeBuild, BoxesRunBackwardsAndRoundedBoxesClampTheirRadius)
{
    // 200 in 3000 x 2000: M(0,0) L(0,H) L(W,H) Z(W,0) reversed, the types kept.
    auto box = Make<TCBorder>(200, 3000, 2000);
    EXPECT_EQ(box->m_outline.points, (Points{{3000, 0}, {3000, 2000}, {0, 2000}, {0, 0}}));
    EXPECT_EQ(box->m_outline.types, (Types{6, 2, 2, 1}));
    EXPECT_EQ(box->m_textRect, (TRect{0, 0, 3000, 2000}));

    // Radius 113 (2 mm) clamped: 200 >> 1 = 100 < 113 -> 99; 150 >> 1 = 75 < 113 -> 74; the
    // preview takes 10. The reversed outline ends on the first item, M(q, 0).
    struct Case {
        int32_t w, h, preview, radius;
    };
    for (const Case& c : {Case{200, 1000, 0, 99}, Case{1000, 150, 0, 74}, Case{1000, 1000, 1, 10}}) {
        SCOPED_TRACE(c.radius);
        TCBorder b;
        b.m_previewMode = c.preview;
        b.CreateShape({0, 0, c.w, c.h}, 207);
        EXPECT_EQ(b.CornerRadius(), c.radius);
        EXPECT_EQ(b.m_outline.points.back(), (TPoint{c.radius, 0}));
        EXPECT_EQ(b.m_second.points.front(), (TPoint{c.radius, 0}));
    }
    // 203 strokes with pen kind 3 at every build, whatever the user chose.
    TCBorder dashed;
    dashed.m_pen.m_style = 1;
    dashed.CreateShape({0, 0, 100, 100}, 203);
    EXPECT_EQ(dashed.m_pen.m_style, 3);
}

TEST(ShapeBuild, BlockArcIsTheUpperHalfRing)
{
    // 127 with 0, 180, 400 in 4000 x 4000 (scale 1): outer radius 2000, inner 2000 - 800 = 1200.
    // From P(2000, 0) = (4000, 2000) over the top to P(2000, 180) = (0, 2000), in to
    // P(1200, 180) = (800, 2000) and back under to P(1200, 0) = (3200, 2000).
    auto arc = Make<TCBorder>(127, 4000, 4000);
    const Points& p = arc->m_second.points;
    EXPECT_EQ(p.front(), (TPoint{4000, 2000}));
    EXPECT_EQ(p.back(), (TPoint{4000, 2000}));
    EXPECT_NE(std::find(p.begin(), p.end(), TPoint{0, 2000}), p.end());
    EXPECT_NE(std::find(p.begin(), p.end(), TPoint{800, 2000}), p.end());
    EXPECT_NE(std::find(p.begin(), p.end(), TPoint{3200, 2000}), p.end());
    for (const TPoint& q : p) {
        EXPECT_LE(q.y, 2000); // the upper half only
    EXPECT_EQ(arc->m_textRect, (TRect{400, 400, 3600, 3600}));
    }
}

TEST(ShapeBuild, PlacardsFollowTheirHandles)
{
    // 129 in 1000 x 1000, handle (700, 700): a = b = 300 >> 2 = 75, c = 1000 - (225 >> 1) = 888.
    auto note = Make<TCPlacard>(129, 1000, 1000);
    EXPECT_EQ(note->m_third.points, (Points{{1000, 700}, {888, 775}, {775, 700}, {700, 1000}}));
    EXPECT_EQ(note->m_third.types, (Types{6, 4, 4, 2}));
    EXPECT_EQ(note->m_textRect, (TRect{75, 75, 925, 925}));
    EXPECT_EQ(note->m_outline.points.back(), (TPoint{775, 700}));

    // 300 in 1000 x 1000: q = trunc(100 x 0.5) = 50, s = 25, k = trunc(1000 / 30) = 33 < 125 >> 1,
    // so e = 33; text (250 + 33, 25)-(1000 - 250 - 33, 1000 - 100). The first fold arc (point 6)
    // at 7.5 degrees with g = 33 / 25 in single precision: 717 + trunc(25 x 0.99144 x 1.32) = 749,
    // 25 - trunc(25 x 0.13053) = 22.
    auto ribbon = Make<TCPlacard>(300, 1000, 1000);
    EXPECT_EQ(ribbon->m_textRect, (TRect{283, 25, 717, 900}));
    EXPECT_EQ(ribbon->m_outline.points[6], (TPoint{749, 22}));
    EXPECT_EQ(ribbon->m_wingSize, 125);

    // 307 with wing size 100 and P0 = (0, 50).
    auto wave = Make<TCPlacard>(307, 1000, 1000);
    EXPECT_EQ(wave->m_outline.points, (Points{{0, 50}, {100, 0}, {300, 0}, {700, 100}, {900, 100}, {1000, 50},
                                              {1000, 950}, {900, 1000}, {700, 1000}, {300, 900}, {100, 900},
                                              {0, 950}}));
    EXPECT_EQ(wave->m_textRect, (TRect{0, 50, 1000, 950}));
    EXPECT_EQ(wave->m_second, wave->m_outline);

    // Not in the examples: 310 in 1000 x 1000, X0 = 250, Y1 = 900, X2 = 125: text (X0, 0)-(W - X0, Y1)
    // = (250, 0)-(750, 900); the left fold M(X0 + X2, Y1) L(X0, Y1) Z(X0 + X2, H).
    auto plain = Make<TCPlacard>(310, 1000, 1000);
    EXPECT_EQ(plain->m_textRect, (TRect{250, 0, 750, 900}));
    EXPECT_EQ(Points(plain->m_third.points.begin(), plain->m_third.points.begin() + 3),
              (Points{{375, 900}, {250, 900}, {375, 1000}}));
}

TEST(ShapeBuild, StarsAreOneFigureOfTwiceTheirPoints)
{
    // 308 in 800 x 800, handle (400, 200): f = (400 - 200) / 400 = 0.5.
    auto five = Make<TCStar>(308, 800, 800);
    const Points star{{400, 0},   {283, 239}, {20, 277},  {210, 461}, {165, 723},
                      {400, 600}, {635, 723}, {590, 461}, {780, 277}, {517, 239}};
    EXPECT_EQ(five->m_outline.points, star);
    EXPECT_EQ(five->m_second.points, star);
    EXPECT_EQ(five->m_textRect, (TRect{40, 40, 760, 760}));
    auto four = Make<TCStar>(303, 800, 800);
    EXPECT_EQ(four->m_outline.points,
              (Points{{400, 0}, {259, 259}, {0, 400}, {259, 541}, {400, 800}, {541, 541}, {800, 400}, {541, 259}}));
    // Not in the examples: 317's second point at 90 + 30 degrees on the inner radius 200:
    // 400 + trunc(200 cos 120) = 400 - 99 (the decimal angle leaves -99.99...), 400 - trunc(173.2) = 227.
    auto six = Make<TCStar>(317, 800, 800);
    EXPECT_EQ(six->m_outline.points[1], (TPoint{301, 227}));
    auto many = Make<TCStar>(319, 800, 800);
    EXPECT_EQ(many->m_outline.points.size(), 64u);
    EXPECT_EQ(many->m_outline.types.front(), 6);
    EXPECT_EQ(many->m_outline.types.back(), 1);
    // A star under 2 twips high has no depth to divide by: finite points, inner ones at the centre.
    auto flat = Make<TCStar>(308, 800, 1);
    for (const TPoint& p : flat->m_outline.points) {
        EXPECT_LE(std::abs(p.y), 1);
    }
}

TEST(ShapeBuild, TagsPlaceTheirTipAtTheHandle)
{
    // 400 in 4000 x 2000: text shrinks at the bottom to (0, 0, 4000, 1500); the tip
    // (400 x 4000 / 900, 1200 x 1500 / 900) = (1777, 2000); 500 x 4000 / 900 = 2222.
    auto wedge = Make<TCTag>(400, 4000, 2000);
    EXPECT_EQ(wedge->m_textRect, (TRect{0, 0, 4000, 1500}));
    EXPECT_EQ(wedge->m_tipIndex, 3);
    EXPECT_EQ(wedge->m_outline.points, (Points{{0, 0}, {0, 1500}, {1777, 1500}, {1777, 2000}, {2222, 1500},
                                               {4000, 1500}, {4000, 0}}));
    EXPECT_EQ(wedge->m_second.points, wedge->m_outline.points);

    // 426 in a 900 x 1200 frame: the body box is 900 x 900, scale 1; the wedge joins the tip to
    // the arc points at 352.5 and 7.5 degrees past 270: (392, 896) and (508, 896).
    auto ellipse = Make<TCTag>(426, 900, 1200);
    ASSERT_EQ(ellipse->m_tipIndex, 24);
    EXPECT_EQ(ellipse->m_outline.points[23], (TPoint{392, 896}));
    EXPECT_EQ(ellipse->m_outline.points[25], (TPoint{508, 896}));
    EXPECT_EQ(ellipse->m_outline.points[24], ellipse->m_handlePoints[0]);

    // Not in the examples: 412 in 1200 x 900: the box loses a quarter on the left,
    // (300, 0, 1200, 900), scale 1; the tip (-300, 900) lands on (0, 900); R, then m(0,900) l T.
    auto leader = Make<TCTag>(412, 1200, 900);
    EXPECT_EQ(leader->m_tipIndex, 5);
    EXPECT_EQ(leader->m_outline.points,
              (Points{{300, 0}, {300, 900}, {1200, 900}, {1200, 0}, {300, 900}, {0, 900}}));
    EXPECT_EQ(leader->m_second.points.size(), 4u); // the body box only

    // A stored tip index past the outline is not written through.
    TCTag odd;
    odd.CreateShape({0, 0, 900, 900}, 412);
    odd.m_tipIndex = 99;
    odd.m_shapeCode = 412;
    odd.BuildOutline();
    odd.BuildSecondPath();
    EXPECT_EQ(odd.m_outline.points.size(), 6u);
}

TEST(ShapeSites, SitesRoundToTheNearestAndKeepTheirSides)
{
    struct Case {
        int code;
        int32_t w, h;
        Points sites;
        std::vector<int32_t> sides;
    };
    const Case cases[] = {
        // 200: (0, H >> 1) (W >> 1, 0) (W, H >> 1) (W >> 1, H).
        {200, 1001, 601, {{0, 300}, {500, 0}, {1001, 300}, {500, 601}}, {4, 1, 2, 3}},
        // 101 in 999: MulDiv(2, 999, 4) = 499.5 rounds up to 500.
        {101, 999, 999, {{0, 500}, {500, 0}, {999, 500}, {500, 999}}, {4, 1, 2, 3}},
        // 237 in 800 x 400: t = 400, o = 200, r = 200.
        {237, 800, 400, {{200, 200}, {400, 0}, {600, 200}, {400, 400}}, {4, 1, 2, 3}},
        // 214: one site, the bottom middle.
        {214, 1000, 600, {{500, 600}}, {3}},
        // 227: top and bottom outside the frame, MulDiv(-1, 500, 5) = -100, MulDiv(-1, 400, 4) = -100.
        {227, 500, 400, {{0, 200}, {-100, -100}, {500, 200}, {-100, -100}}, {4, 1, 2, 3}},
        // 111 and 116 on the corners.
        {111, 400, 400, {{0, 400}, {400, 0}, {400, 0}, {0, 400}}, {4, 1, 2, 3}},
        {232, 1000, 1000, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto s = Make<TCBorder>(c.code, c.w, c.h);
        EXPECT_EQ(s->m_sitePoints, c.sites);
        for (size_t i = 0; i < c.sides.size(); ++i) {
            EXPECT_EQ(s->m_siteSides[i], c.sides[i]);
        }
    }
    // A connector listed with side 1 finds no site on the bottom line.
    auto line = Make<TCBorder>(214, 1000, 600);
    line->AddAttachment(7, 1);
    TPoint at;
    EXPECT_FALSE(line->GetConnectorSitePoint(7, at));
    // Placards, stars and tags have none.
    EXPECT_TRUE(Make<TCStar>(308, 800, 800)->m_sitePoints.empty());
    EXPECT_TRUE(Make<TCPlacard>(300, 800, 800)->GetSiteSides().empty());

    // Site hits are inclusive at the tolerance, not one twip beyond.
    auto box = Make<TCBorder>(200, 1000, 1000);
    EXPECT_EQ(box->FindSiteAt(1030, 530, 30), 2);
    EXPECT_EQ(box->FindSiteAt(1031, 530, 30), -1);
    EXPECT_EQ(box->FindSiteAt(1030, 531, 30), -1);
}

TEST(ShapeArc, RefusesNonFiniteInputAndCapsItsPoints)
{
    // 0 -> 0 with a quarter step: the end becomes a full turn, points at 45, 135, 225, 315.
    TCShapePath p;
    TCTemplate::AppendArc(p, 0, 0, 100, 1, 1, 0, 0, 1.57079632675);
    EXPECT_EQ(p.points, (Points{{70, -70}, {-70, -70}, {-70, 70}, {70, 70}}));
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bad : {inf, -inf, nan}) {
        TCShapePath q;
        TCTemplate::AppendArc(q, 0, 0, 100, 1, 1, 0, bad, 0.26);
        TCTemplate::AppendArcClockwise(q, 0, 0, 100, bad, 1, 1, 0, 0.26);
        TCTemplate::AppendArc(q, 0, 0, bad, 1, 1, 0, 1, 0.26);
        EXPECT_TRUE(q.points.empty());
    }
    TCShapePath tiny;
    TCTemplate::AppendArc(tiny, 0, 0, 100, 1, 1, 0, 6, 1e-9);
    EXPECT_EQ(int(tiny.points.size()), TCTemplate::kMaxArcPoints);
    // A huge radius keeps its coordinates inside 32 bits.
    TCShapePath huge;
    TCTemplate::AppendArc(huge, 0, 0, 1e300, 1, 1, 0, 1, 0.26);
    ASSERT_FALSE(huge.points.empty());
}

TEST(ShapeBuild, DegenerateRatiosGiveFinitePoints)
{
    // A ribbon of a wing under 4 units (s = 0): the fold arcs take no width instead of an
    // infinite scale; frames of width or height 0 collapse onto the frame's edge.
    for (int code : {300, 305, 301, 306, 310, 315, 302, 311, 316, 307, 312, 129}) {
        SCOPED_TRACE(code);
        for (const TRect& r : {TRect{0, 0, 1000, 3}, TRect{0, 0, 0, 1000}, TRect{0, 0, 1000, 0}}) {
            auto s = Make<TCPlacard>(code, r.right, r.bottom);
            for (const TCShapePath* path : {&s->m_outline, &s->m_second, &s->m_third})
                for (const TPoint& p : path->points) {
                    EXPECT_LE(std::abs(p.x), 2000);
                    EXPECT_LE(std::abs(p.y), 2000);
                    if (r.right == 0) {
                        EXPECT_EQ(p.x, 0);
                    }
                    if (r.bottom == 0) {
                        EXPECT_EQ(p.y, 0);
                    }
                }
        }
    }
}
