// Block-arrow outlines, faces and text rectangles against values worked by hand from the
// handles and adjust values (the working is beside each table), and the degenerate frames and
// values a damaged or extreme shape may hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "shapes/blockarrow.h"

namespace {

using Points = std::vector<TPoint>;
using Types = std::vector<uint8_t>;

// A block arrow with the code, frame, handle points and adjust values as given (no defaults).
std::unique_ptr<TCBlockArrow> Arrow(int code, const TRect& frame, Points handles, std::initializer_list<int> adjust)
{
    auto a = std::make_unique<TCBlockArrow>();
    a->SetFrameRect(frame);
    a->m_shapeCode = code;
    a->m_handlePoints = std::move(handles);
    int i = 0;
    for (int v : adjust)
        a->m_adjust[i++] = v;
    a->BuildOutline();
    a->BuildSecondPath();
    return a;
}

Types Repeat(std::initializer_list<std::pair<uint8_t, int>> runs)
{
    Types t;
    for (auto [type, n] : runs)
        t.insert(t.end(), size_t(n), type);
    return t;
}

} // namespace

TEST(BlockArrowOutline, StraightStepDoubleAndBentArrowsAsWorkedByHand)
{
    // 500: hx 250, wy 300, by 150, tip (1000, 300), tail (0, 300), frame at (100, 200):
    // nx = muldiv(150, 250, 300) = 125, so the text ends at 1000 - 125 = 875, + 100.
    auto rightOwned = Arrow(500, {100, 200, 1100, 800}, {{1000, 300}, {0, 300}, {}, {}},
                               {250, 0, 0, 300, 0, 150});
    TCBlockArrow& right = *rightOwned;
    EXPECT_EQ(right.m_outline.points,
              (Points{{850, 650}, {850, 800}, {1100, 500}, {850, 200}, {850, 350}, {100, 350}, {100, 650}}));
    EXPECT_EQ(right.m_outline.types, (Types{6, 2, 2, 2, 2, 2, 1}));
    EXPECT_EQ(right.GetTextRect({}), (TRect{100, 350, 975, 650}));
    EXPECT_TRUE(right.m_third.points.empty());
    // Every code but the eight ribbons fills its outline.
    EXPECT_EQ(right.m_second, right.m_outline);

    // 502: hx 166, wy 170, bx 166, by 85; tip (1000, 170), bend (500, 342), tail (0, 515).
    auto stepOwned = Arrow(502, {0, 0, 1000, 600}, {{1000, 170}, {500, 342}, {0, 515}, {}, {}},
                              {166, 0, 0, 170, 166, 85});
    TCBlockArrow& step = *stepOwned;
    EXPECT_EQ(step.m_outline.points, (Points{{0, 430}, {0, 600}, {666, 600}, {666, 255}, {834, 255}, {834, 340},
                                             {1000, 170}, {834, 0}, {834, 85}, {334, 85}, {334, 430}}));
    EXPECT_EQ(step.m_outline.types, Repeat({{6, 1}, {2, 9}, {1, 1}}));
    EXPECT_EQ(step.GetTextRect({}), (TRect{334, 85, 666, 600}));

    // 600: hx 250, wy 300, by 150 between (0, 300) and (1000, 300); nx = 125 at both ends.
    auto bothOwned = Arrow(600, {0, 0, 1000, 600}, {{0, 300}, {1000, 300}, {}, {}}, {250, 0, 0, 300, 0, 150});
    TCBlockArrow& both = *bothOwned;
    EXPECT_EQ(both.m_outline.points, (Points{{250, 150}, {250, 0}, {0, 300}, {250, 600}, {250, 450}, {750, 450},
                                             {750, 600}, {1000, 300}, {750, 0}, {750, 150}}));
    EXPECT_EQ(both.m_outline.types, Repeat({{6, 1}, {2, 8}, {1, 1}}));
    EXPECT_EQ(both.GetTextRect({}), (TRect{125, 150, 875, 450}));
    EXPECT_EQ(both.m_second, both.m_outline);

    // 514 at its defaults in 1000 x 1000: W div 5 gives bx = by = hx = 200, wx = wy = 400; tip
    // (W, 2dy) = (1000, 400), tail (dx, H) = (200, 1000). Head from x 800, its wings at y 0 and 800,
    // shaft 400..600; the tail leg from x 0 to 400 down to y 1000. nx = muldiv(200, 200, 400) = 100.
    TCBlockArrow bent;
    bent.CreateShape({0, 0, 1000, 1000}, 514);
    EXPECT_EQ(bent.m_outline.points, (Points{{800, 200}, {800, 0}, {1000, 400}, {800, 800}, {800, 600}, {400, 600},
                                             {400, 1000}, {0, 1000}, {0, 200}}));
    EXPECT_EQ(bent.m_outline.types, Repeat({{6, 1}, {2, 7}, {1, 1}}));
    EXPECT_EQ(bent.GetTextRect({}), (TRect{0, 200, 900, 600}));

    // 610 at its defaults in 1200 x 1400: W div 6 = 200 = bx = hx, H div 7 = 200 = by = hy, wx = wy
    // = 400; tips (2dx, 0) = (400, 0), (W, half(H)) = (1200, 700), (2dx, H) = (400, 1400). Top head
    // base at y 200, the right arm from y 500 to 900 with its head from x 1000, the bottom head
    // base at y 1200; nx = 100, so the text runs to 1100.
    TCBlockArrow three;
    three.CreateShape({0, 0, 1200, 1400}, 610);
    EXPECT_EQ(three.m_outline.points,
              (Points{{200, 200}, {0, 200}, {400, 0}, {800, 200}, {600, 200}, {600, 500}, {1000, 500}, {1000, 300},
                      {1200, 700}, {1000, 1100}, {1000, 900}, {600, 900}, {600, 1200}, {800, 1200}, {400, 1400},
                      {0, 1200}, {200, 1200}}));
    EXPECT_EQ(three.m_outline.types, Repeat({{6, 1}, {2, 15}, {1, 1}}));
    EXPECT_EQ(three.GetTextRect({}), (TRect{200, 500, 1100, 900}));
}

TEST(BlockArrowOutline, RoundedCornersAreHalfStepInsetQuarterEllipses)
{
    // 506: hx 200, wx 400, wy 240, bx 200, by 120: rx = min(200, 100) = 100, ry = min(120, 60) = 60.
    // First arc about (200 + 200 + 100, 240 + 120 + 60) = (500, 420) from 97.5 to 172.5 degrees:
    // x = 500 + trunc(cos t * 60 * 100/60), y = 420 - trunc(sin t * 60).
    auto aOwned = Arrow(506, {0, 0, 1000, 600}, {{1000, 240}, {200, 600}, {}, {}}, {200, 0, 400, 240, 200, 120});
    TCBlockArrow& a = *aOwned;
    ASSERT_GE(a.m_outline.points.size(), 13u);
    EXPECT_EQ(Points(a.m_outline.points.begin() + 6, a.m_outline.points.begin() + 13),
              (Points{{487, 361}, {462, 365}, {440, 373}, {421, 384}, {408, 398}, {401, 413}, {400, 420}}));
    EXPECT_EQ(Types(a.m_outline.types.begin() + 6, a.m_outline.types.begin() + 13), Types(7, 4));

    // 543 at its defaults in 1000 x 1000: bx = by = hx = 200, wx = wy = 400, rx = ry = 100; tip
    // (0, 400), tail (W - dx, H) = (800, 1000). Inner corner about (500, 700) from 90 down to 0
    // degrees, outer corner about (900, 300) from 0 up to 90, radius 100 each.
    TCBlockArrow b;
    b.CreateShape({0, 0, 1000, 1000}, 543);
    EXPECT_EQ(b.m_outline.points,
              (Points{{200, 200}, {200, 0}, {0, 400}, {200, 800}, {200, 600}, {500, 600},
                      {513, 601}, {538, 608}, {560, 621}, {579, 640}, {592, 662}, {599, 687},
                      {600, 700}, {600, 1000}, {1000, 1000}, {1000, 300},
                      {999, 287}, {992, 262}, {979, 240}, {960, 221}, {938, 208}, {913, 201},
                      {900, 200}, {200, 200}}));
    EXPECT_EQ(b.m_outline.types, Repeat({{6, 1}, {2, 5}, {4, 7}, {2, 3}, {4, 7}, {2, 1}}));
    EXPECT_EQ(b.GetTextRect({}), (TRect{100, 200, 1000, 600}));
}

TEST(BlockArrowOutline, CurvedRibbonBackFaceAndFrontFace)
{
    // 530 in 1000 x 600, hx 125, hy 75, wx 250, wy 150, bx 125, by 75: Rx = (1000-250-125)>>1 = 312,
    // Cx = (1000-250+125)>>1 = 437, E1 = trunc(600 sqrt(1-(125/312)^2)) = 549,
    // E2 = trunc(312 sqrt(1-(75/600)^2)) = 309. The crossing is (437, 600-549) = (437, 51).
    auto rOwned = Arrow(530, {0, 0, 1000, 600}, {{750, 600}, {437, 0}, {125, 600}, {}, {}},
                           {125, 75, 250, 150, 125, 75});
    TCBlockArrow& r = *rOwned;
    ASSERT_FALSE(r.m_outline.points.empty());
    EXPECT_EQ(r.m_outline.points.front(), (TPoint{437, 51}));
    EXPECT_EQ(r.GetTextRect({}), (TRect{125, -75, 875, 675}));
    // The first arc runs on the edge centred (Cx - bx, H) = (312, 600) with radii Rx and H from
    // the crossing's angle atan(549/125 * 312/600).
    const double t1 = std::atan2(549.0 / 125 * 312 / 600, 1) + 0.2617995 / 2;
    EXPECT_EQ(r.m_outline.points[1],
              (TPoint{312 + int(std::trunc(std::cos(t1) * 600 * (312.0 / 600))), 600 - int(std::trunc(std::sin(t1) * 600))}));
    // theta1 > theta2: the head's leg starts with the inner edge; the head's base corners are
    // Cx -/+ bx + E2 and Cx -/+ wx + E2 at H - hy = 525, the second figure ends beside the crest.
    const Points head{{621, 525}, {496, 525}, {750, 600}, {996, 525}, {871, 525}};
    EXPECT_NE(std::search(r.m_outline.points.begin(), r.m_outline.points.end(), head.begin(), head.end()),
              r.m_outline.points.end());
    EXPECT_EQ(r.m_outline.points.back(), (TPoint{311, 0}));
    EXPECT_EQ(r.m_outline.types.back(), 2);
    // The back face is closed on its own first point.
    ASSERT_FALSE(r.m_third.points.empty());
    EXPECT_EQ(r.m_third.points.front(), (TPoint{437, 51}));
    EXPECT_EQ(r.m_third.points.back(), (TPoint{437, 51}));
    EXPECT_EQ(r.m_third.types.back(), 4);
    // The front face starts at the crossing too.
    EXPECT_EQ(r.m_second.points.front(), (TPoint{437, 51}));

    // The arch 530 in 800 x 800 (A0 = A1 = A4 = A5 = 100, A2 = A3 = 200): d = 250, m = 350,
    // e = trunc(800 sqrt(1 - 0.16)) = 733, g = trunc(250 sqrt(1 - 1/64)) = 248; 31 points.
    auto fOwned = Arrow(530, {0, 0, 800, 800}, {{600, 800}, {350, 0}, {100, 800}, {}, {}},
                           {100, 100, 200, 200, 100, 100});
    TCBlockArrow& f = *fOwned;
    const Points& fp = f.m_second.points;
    ASSERT_EQ(fp.size(), 31u);
    const std::pair<int, TPoint> fixed[] = {{0, {350, 67}},   {5, {200, 800}},  {6, {0, 800}},    {13, {250, 0}},
                                            {14, {450, 0}},   {21, {698, 700}}, {22, {798, 700}}, {23, {600, 800}},
                                            {24, {398, 700}}, {25, {498, 700}}, {30, {350, 67}}};
    for (auto [i, q] : fixed)
        EXPECT_EQ(fp[size_t(i)], q) << i;
    EXPECT_EQ(f.m_second.types, Repeat({{6, 1}, {4, 5}, {2, 1}, {4, 7}, {2, 1}, {4, 7}, {2, 4}, {4, 5}}));
    // 537 is the same ribbon lying down: every point reflected in the diagonal.
    auto gOwned = Arrow(537, {0, 0, 800, 800}, {{800, 600}, {0, 350}, {800, 100}, {}, {}},
                           {100, 100, 200, 200, 100, 100});
    TCBlockArrow& g = *gOwned;
    ASSERT_EQ(g.m_second.points.size(), fp.size());
    for (size_t i = 0; i < fp.size(); ++i)
        EXPECT_EQ(g.m_second.points[i], (TPoint{fp[i].y, fp[i].x})) << i;
    EXPECT_EQ(g.m_second.types, f.m_second.types);
}

TEST(BlockArrowOutline, EveryCodeBuildsAtItsDefaultsAndOnlyCodeZeroAndUnknownCodesAreEmpty)
{
    for (int code = 495; code <= 625; ++code) {
        SCOPED_TRACE(code);
        TCBlockArrow a;
        a.CreateShape({0, 0, 1000, 800}, code);
        const bool known = (code >= 500 && code <= 571) || (code >= 600 && code <= 621);
        EXPECT_EQ(a.m_outline.points.empty(), !known);
        EXPECT_EQ(a.m_outline.points.size(), a.m_outline.types.size());
        if (!known)
            continue;
        EXPECT_EQ(int(a.m_handlePoints.size()),
                  TCBlockArrow::VertexCount(code) + 2 + (TCBlockArrow::IsBoxCode(code) ? 1 : 0));
        EXPECT_EQ(a.m_third.points.empty(), !TCBlockArrow::IsCurvedCode(code));
        if (!TCBlockArrow::IsCurvedCode(code)) {
            EXPECT_EQ(a.m_second, a.m_outline);
        }
        EXPECT_FALSE(a.m_second.points.empty());
    }
    // An unknown code keeps the text rectangle where it was; code 0 changes nothing at all.
    TCBlockArrow a;
    a.SetFrameRect({100, 100, 1100, 900});
    a.m_textRect = {1, 2, 3, 4};
    a.m_shapeCode = 575;
    a.m_outline.points = {{5, 5}};
    a.m_outline.types = {6};
    a.BuildOutline();
    EXPECT_TRUE(a.m_outline.points.empty());
    EXPECT_EQ(a.m_textRect, (TRect{1, 2, 3, 4}));
    a.m_shapeCode = 0;
    a.m_outline.points = {{5, 5}};
    a.m_outline.types = {6};
    a.BuildOutline();
    a.BuildSecondPath();
    EXPECT_EQ(a.m_outline.points, (Points{{5, 5}}));
}

TEST(BlockArrowOutline, DegenerateFramesAndValuesGiveBoundedPoints)
{
    // Frames 0 and 1 twip wide, no height, a zero shaft (A4 = 0, so rx = 0 and the ribbons divide
    // by it), a head as wide as its shaft, a bend of no height, and values at the edge of the range.
    struct Case {
        const char* what;
        TRect frame;
        std::function<void(TCBlockArrow&)> spoil;
    };
    const Case cases[] = {
        {"zero width", {0, 0, 0, 800}, [](TCBlockArrow&) {}},
        {"one twip wide", {0, 0, 1, 800}, [](TCBlockArrow&) {}},
        {"no frame", {0, 0, 0, 0}, [](TCBlockArrow&) {}},
        {"A4 = 0", {0, 0, 1000, 800}, [](TCBlockArrow& a) { a.m_adjust[4] = 0; }},
        {"no shaft nor head", {0, 0, 1000, 800}, [](TCBlockArrow& a) { std::fill(a.m_adjust, a.m_adjust + 10, 0); }},
        {"head as wide as the shaft", {0, 0, 1000, 800},
         [](TCBlockArrow& a) { a.m_adjust[2] = a.m_adjust[4]; a.m_adjust[3] = a.m_adjust[5]; }},
        {"bend of no height", {0, 0, 1000, 800},
         [](TCBlockArrow& a) { for (TPoint& h : a.m_handlePoints) h.y = 0; }},
        {"extreme values", {0, 0, 1000, 800},
         [](TCBlockArrow& a) { for (int i = 0; i < 14; ++i) a.m_adjust[i] = i % 2 ? INT32_MAX : INT32_MIN; }},
        {"extreme handles", {0, 0, 1000, 800},
         [](TCBlockArrow& a) { for (TPoint& h : a.m_handlePoints) h = {INT32_MIN, INT32_MAX}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int code : {500, 502, 506, 513, 520, 530, 531, 532, 537, 538, 545, 560, 564, 568, 569, 570, 571, 601, 605,
                         610, 618, 619}) {
            SCOPED_TRACE(code);
            TCBlockArrow a;
            a.CreateShape(c.frame, code);
            c.spoil(a);
            a.BuildOutline();
            a.BuildSecondPath();
            for (const TCShapePath* p : {&a.m_outline, &a.m_second, &a.m_third}) {
                EXPECT_LT(p->points.size(), 2000u);
                for (const TPoint& q : p->points) {
                    EXPECT_LE(std::abs(int64_t(q.x)), int64_t(1) << 30);
                    EXPECT_LE(std::abs(int64_t(q.y)), int64_t(1) << 30);
                }
            }
            // The handle machinery takes the same values without failing.
            TPoint shift;
            for (int i = 0; i < 6; ++i) {
                TPoint p{300, 200};
                a.ConstrainHandlePoint(p, i);
                a.DragHandle(p, i, shift);
            }
        }
    }
}
