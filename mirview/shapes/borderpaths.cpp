// The border family's geometry: the outline (with the hatched third path and the text
// rectangle) and the filled second path of every border code, each drawn in a small design grid
// and scaled onto the frame, the connection sites, and the rescale that rebuilds rounded boxes.
#include "shapes/border.h"

#include <cmath>

#include "drawing/geomhelpers.h"
#include "framework/gdi/muldiv.h"
#include "shapes/shapepath.h"

namespace {

constexpr double kEighthTurn = 0.785398163375;  // 45 degrees
constexpr double kRayHalfWidth = 0.3926990816875; // 22.5 degrees
constexpr int32_t kDefaultCornerRadius = 113;   // 2 mm, MulDiv(2, 14400, 254)
// In units of the 2000-unit grid of code 113. The disc is therefore 1000 units across, half the
// frame, and the same number sets where the rays begin and how wide they are.
constexpr int32_t kSunRadius = 500;

// Picks the codes whose outline BuildOutline reverses and, for some of them, restyles. The gaps
// matter: 205, 206, 212 and 213 are a rhombus, a triangle, a parallelogram and another triangle
// drawn in small grids, and they must keep their point order.
bool IsBoxLineCode(int code)
{
    return (code >= 200 && code <= 204) || (code >= 207 && code <= 211) || (code >= 214 && code <= 216);
}

} // namespace

// There is no check on the index, which must be 0 to 7. An unset slot goes through Bounded as -1
// like any other value, so codes 127 and 128 need InitAdjustHandles to have filled their slots
// before a build.
int32_t TCBorder::AV(int i) const
{
    return Bounded(m_adjustValues[i]);
}

// Chooses the wanted radius first and cuts it to the frame afterwards, so the limits hold for the
// preview and user values as well as for the default. The preview wins over a stored value, and a
// stored 0 counts as a choice because only values below 0 fall back to the default.
int32_t TCBorder::CornerRadius() const
{
    const int32_t W = FrameWidth(), H = FrameHeight();
    int32_t q;
    if (m_previewMode != 0)
        q = 10;
    else if (m_adjustValues[0] > -1)
        q = Bounded(m_adjustValues[0]);
    else
        q = kDefaultCornerRadius;
    // Keeps two corners from overlapping on a narrow box. With W = 200 the half is 100, less than
    // 113, so q becomes 99 and a straight piece of 2 remains. With W = 226 the half equals 113 and
    // q stays, the corners just meeting.
    if ((W >> 1) < q)
        q = (W >> 1) - 1;
    // Tests the radius already cut by the width, so this step can only make it smaller and the
    // result suits both directions.
    if ((H >> 1) < q)
        q = (H >> 1) - 1;
    return q;
}

void RayTrianglePoints(double theta, double delta, double r1, double r2, double r3, TPoint& firstBase, TPoint& tip,
                       TPoint& secondBase)
{
    // Tip and base use separate radii, so the tip stays put when r3 or delta change; only the base
    // moves out or widens. The points are relative to the origin and the caller must add its own
    // centre.
    tip = {TruncToInt(r2 * std::cos(theta)), TruncToInt(r2 * std::sin(theta))};
    firstBase = {TruncToInt((r1 + r3) * std::cos(theta + delta)), TruncToInt((r1 + r3) * std::sin(theta + delta))};
    secondBase = {TruncToInt((r1 + r3) * std::cos(theta - delta)), TruncToInt((r1 + r3) * std::sin(theta - delta))};
}

namespace {

// The eight rays of the sun around (1000, 1000) of its 2000-unit grid.
void SunRays(TCShapePathWriter& w, int32_t a)
{
    // The width of a ray grows with the disc. For a = 500, delta is 0.5 * 22.5 = 11.25 degrees and
    // the base lies at radius 100 + 500 = 600, leaving a gap of 100 around the disc. Ray 0 then
    // has its tip at (2000, 1000) and its base points at (1588, 1117) and (1588, 883).
    const double delta = (a / 1000.0) * kRayHalfWidth;
    for (int k = 0; k < 8; ++k) {
        TPoint p, t, q;
        RayTrianglePoints(k * kEighthTurn, delta, 100, 1000, a, p, t, q);
        w.M(p.x + 1000, p.y + 1000);
        w.L(t.x + 1000, t.y + 1000);
        w.Z(q.x + 1000, q.y + 1000);
    }
}

// Equal start and end angles stand for the whole turn here: 90 degrees is the top of the circle,
// the same (500, 0) that is given before and after the arc. It becomes an ellipse when the square
// grid is stretched over a frame that is not square.
void Ellipse1000(TCShapePathWriter& w)
{
    w.M(500, 0);
    w.Arc(500, 500, 500, 90, 90);
    w.Z(500, 0);
}

// Runs counter-clockwise from the left end of the top edge. Each arc centre lies q inside two
// sides, so the arcs meet the straight edges exactly. For W = 1000, H = 600 and q = 113 the left
// side goes from (0, 113) to (0, 487) and the last point is (887, 0). Outline and second path
// share this routine and must pass the same q to coincide.
void RoundedBox(TCShapePathWriter& w, int32_t W, int32_t H, int32_t q)
{
    w.M(q, 0);
    w.Arc(q, q, q, 90, 180);
    w.C(0, q);
    w.L(0, H - q);
    w.Arc(q, H - q, q, 180, 270);
    w.C(q, H);
    w.L(W - q, H);
    w.Arc(W - q, H - q, q, 270, 360);
    w.C(W, H - q);
    w.L(W, q);
    w.Arc(W - q, q, q, 0, 90);
    w.Z(W - q, 0);
}

// The can's body of codes 121 and 223 (outline); the second path has its own.
void CanOutline(TCShapePathWriter& w)
{
    // The y factor 0.25 flattens the radius of 400 to 100, so the lid spans y = 0 to 200 around
    // its centre line at 100. The first arc is the front rim, the second the back rim. The bottom
    // arc is centred at 900 and reaches 1000, which fills the 800 by 1000 grid exactly.
    w.M(0, 100);
    w.Arc(400, 100, 400, 180, 0, 1, 0.25);
    w.C(800, 100);
    w.Arc(400, 100, 400, 0, 180, 1, 0.25);
    w.C(0, 100);
    w.L(0, 900);
    w.Arc(400, 900, 400, 180, 0, 1, 0.25);
    w.C(800, 900);
    w.L(800, 100);
}

void Polyline(TCShapePathWriter& w, std::initializer_list<TPoint> pts)
{
    // M first, Z last, L between.
    size_t i = 0;
    const size_t n = pts.size();
    for (const TPoint& p : pts) {
        // The first test comes before the last one, so a list of a single point gets the opening
        // call and no closing one. An empty list writes nothing.
        if (i == 0)
            w.M(p);
        else if (i + 1 == n)
            w.Z(p);
        else
            w.L(p);
        ++i;
    }
}

} // namespace

// Each case names a design grid, writes points in its units and sets a text rectangle in the same
// units; the scaling at the end is common to all. It is not a pure geometry step: code 113
// overwrites adjust values, code 102 sets m_cyclePatterns, and some box codes change brush, shade
// or pen. The third path is written for codes 102, 112 and 126 only and is left empty otherwise.
void TCBorder::BuildOutline()
{
    m_outline = {};
    m_third = {};
    const int32_t W = FrameWidth(), H = FrameHeight();
    int32_t gw = 0, gh = 0;
    TRect text;
    bool known = true;
    TCShapePathWriter w(m_outline), t(m_third);
    const int code = m_shapeCode;
    // The grid is the size that will be stretched over the frame. Cases passing W and H work in
    // frame units directly, which is what keeps the rounded corners circular; the others scale x
    // and y separately.
    auto grid = [&](int32_t x, int32_t y) {
        gw = x;
        gh = y;
    };
    switch (code) {
    case 0:
        grid(W, H);
        text = {0, 0, W, H};
        break;
    case 100: case 206:
        grid(4, 4);
        Polyline(w, {{2, 0}, {0, 4}, {4, 4}});
        // The upper corners sit on the slanted sides: the left side runs from (2, 0) to (0, 4) and
        // passes x = 1 at y = 2. A wider rectangle would let text leave the triangle.
        text = {1, 2, 3, 4};
        break;
    case 101:
        grid(4, 4);
        Polyline(w, {{1, 0}, {3, 0}, {4, 2}, {3, 4}, {1, 4}, {0, 2}});
        text = {1, 1, 3, 3};
        break;
    case 102:
        grid(8, 8);
        Polyline(w, {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}});
        w.M(1, 1); w.L(7, 1); w.L(7, 7); w.L(1, 7); w.L(1, 1);
        w.M(0, 0); w.L(1, 1); w.M(8, 0); w.L(7, 1); w.M(0, 8); w.L(1, 7); w.M(8, 8); w.L(7, 7);
        // The two strips are the right and the bottom side of the bevel between the outer and the
        // inner box. They share the diagonal from (7, 7) to (8, 8), so they meet without a gap.
        Polyline(t, {{8, 0}, {7, 1}, {7, 7}, {8, 8}});
        Polyline(t, {{0, 8}, {1, 7}, {7, 7}, {8, 8}});
        m_cyclePatterns = 1;
        text = {1, 1, 7, 7};
        break;
    case 103:
        grid(1000, 1000);
        // The start point is where the right lobe's arc begins: 750 + 250 * cos 315 is about 926,
        // and y = 250 + 177 is about 426. The arc passes over the top to (500, 250), where the
        // left lobe takes over and ends near the mirrored point (74, 426).
        w.M(926, 426);
        w.Arc(750, 250, 250, 315, 180);
        w.C(500, 250);
        w.Arc(250, 250, 250, 0, 225);
        w.L(74, 426);
        w.Z(500, 1000);
        text = {100, 250, 900, 600};
        break;
    case 104:
        grid(100, 600);
        // Only the curved stroke is drawn, with no edge down the right side. The second path adds
        // the line back to (100, 0) so that the same figure bounds an area. Codes 109, 114 and 119
        // are treated the same way.
        w.M(100, 0); w.Arc(100, 100, 100, 90, 180); w.C(0, 100); w.L(0, 500); w.Arc(100, 500, 100, 180, 270);
        w.C(100, 600);
        text = {0, 100, 100, 500};
        break;
    case 105:
        grid(4, 4);
        Polyline(w, {{0, 0}, {4, 4}, {0, 4}, {0, 0}});
        text = {0, 2, 2, 4};
        break;
    case 106:
        grid(150, 150);
        Polyline(w, {{42, 0}, {108, 0}, {150, 42}, {150, 108}, {108, 150}, {42, 150}, {0, 108}, {0, 42}, {42, 0}});
        text = {20, 20, 130, 130};
        break;
    case 107: case 222:
        grid(1000, 1000);
        Ellipse1000(w);
        text = {50, 50, 950, 950};
        break;
    case 108:
        grid(150, 130);
        Polyline(w, {{50, 0}, {90, 35}, {80, 40}, {116, 71}, {104, 76}, {150, 127}, {70, 88}, {85, 82}, {36, 57},
                     {53, 48}, {0, 22}});
        text = {20, 10, 80, 40};
        break;
    case 109:
        grid(100, 600);
        w.M(0, 0); w.ArcCw(0, 100, 100, 90, 0); w.C(100, 100); w.L(100, 500); w.ArcCw(0, 500, 100, 0, 270);
        w.C(0, 600);
        text = {0, 100, 100, 500};
        break;
    case 110:
        grid(4, 4);
        Polyline(w, {{1, 0}, {4, 0}, {3, 4}, {0, 4}});
        text = {1, 1, 3, 3};
        break;
    case 111:
        grid(8, 8);
        Polyline(w, {{2, 0}, {6, 0}, {6, 2}, {8, 2}, {8, 6}, {6, 6}, {6, 8}, {2, 8}, {2, 6}, {0, 6}, {0, 2}, {2, 2}});
        text = {1, 1, 7, 7};
        break;
    case 112:
        grid(1500, 1500);
        w.M(1500, 750); w.Arc(750, 750, 750, 0, 360); w.Z(1500, 750);
        w.M(600, 500); w.Arc(500, 500, 100, 0, 360); w.Z(600, 500);
        w.M(1100, 500); w.Arc(1000, 500, 100, 0, 360); w.Z(1100, 500);
        // From 180 to 0 degrees the arc goes through the bottom, (750, 1250), which makes the
        // mouth smile. It is a stroke only and does not appear in the second path.
        w.M(300, 800); w.Arc(750, 800, 450, 180, 0); w.L(1200, 800);
        // The eyes are repeated in the third path at the same places as in the outline, so a
        // change to their centre or radius has to be made in both, and in the second path too.
        t.M(600, 500); t.Arc(500, 500, 100, 0, 360); t.L(600, 500);
        t.M(1100, 500); t.Arc(1000, 500, 100, 0, 360); t.L(1100, 500);
        text = {100, 100, 1400, 1400};
        break;
    case 113:
        grid(2000, 2000);
        // Every outline build resets both slots, so stored values have no effect on this shape.
        // BuildSecondPath reads slot 0 without setting it and therefore has to run after this.
        m_adjustValues[0] = m_adjustValues[1] = kSunRadius;
        w.M(1000 + AV(0), 1000);
        w.Arc(1000, 1000, AV(0), 0, 360);
        w.Z(1000 + AV(0), 1000);
        SunRays(w, AV(0));
        text = {700, 700, 1300, 1300};
        break;
    case 114:
        grid(200, 600);
        // The point of the brace is at (0, 300), halfway down. The clockwise arcs turn the curve
        // outward to it and away again, while the other two arcs round the ends. Code 119 is the
        // mirror image, with each arc type swapped for the other.
        w.M(200, 0); w.Arc(200, 100, 100, 90, 180); w.C(100, 100); w.L(100, 200); w.ArcCw(0, 200, 100, 0, 270);
        w.C(0, 300); w.ArcCw(0, 400, 100, 90, 0); w.C(100, 400); w.L(100, 500); w.Arc(200, 500, 100, 180, 270);
        w.C(200, 600);
        text = {100, 100, 200, 500};
        break;
    case 115:
        grid(8, 8);
        Polyline(w, {{0, 0}, {8, 0}, {6, 8}, {2, 8}});
        text = {2, 1, 6, 7};
        break;
    case 116:
        grid(800, 800);
        // The corners are cut in steps with a quarter arc between. At the top right the arc is
        // centred on (700, 100) and runs from (600, 100) to (700, 200), so it bulges into the
        // shape and not toward the corner of the frame.
        w.M(200, 0); w.L(600, 0); w.L(600, 100); w.Arc(700, 100, 100, 180, 270); w.L(700, 200); w.L(800, 200);
        w.L(800, 600); w.L(700, 600); w.Arc(700, 700, 100, 90, 180); w.L(600, 700); w.L(600, 800); w.L(200, 800);
        w.L(200, 700); w.Arc(100, 700, 100, 0, 90); w.L(100, 600); w.L(0, 600); w.L(0, 200); w.L(100, 200);
        w.Arc(100, 100, 100, 270, 0); w.Z(200, 100);
        text = {100, 100, 700, 700};
        break;
    case 117:
        grid(800, 800);
        w.M(800, 400); w.Arc(400, 400, 400, 0, 360); w.Z(800, 400);
        w.M(700, 400); w.Arc(400, 400, 300, 0, 360); w.Z(700, 400);
        text = {200, 200, 600, 600};
        break;
    case 118:
        grid(600, 600);
        // The inner edge belongs to a much larger circle centred outside the grid. Its leftmost
        // point is 900 - 670 = 230, so the crescent is 230 thick in the middle, and the text
        // rectangle stops at 200 to stay inside it.
        w.M(300, 0); w.Arc(300, 300, 300, 90, 270); w.C(300, 600); w.ArcCw(900, 300, 670, 210, 150); w.Z(300, 0);
        text = {0, 200, 200, 400};
        break;
    case 119:
        grid(200, 600);
        w.M(0, 0); w.ArcCw(0, 100, 100, 90, 0); w.C(100, 100); w.L(100, 200); w.Arc(200, 200, 100, 180, 270);
        w.C(200, 300); w.Arc(200, 400, 100, 90, 180); w.C(100, 400); w.L(100, 500); w.ArcCw(0, 500, 100, 0, 270);
        w.C(0, 600);
        text = {0, 100, 100, 500};
        break;
    case 120:
        grid(8, 8);
        Polyline(w, {{4, 0}, {8, 4}, {4, 8}, {0, 4}});
        text = {1, 1, 7, 7};
        break;
    case 121: case 223:
        grid(800, 1000);
        CanOutline(w);
        text = {0, 200, 800, 900};
        break;
    case 122:
        grid(1000, 1000);
        w.M(500, 0); w.Arc(500, 500, 500, 90, 90); w.Z(500, 0);
        // The two pieces are cut from an inner circle of radius 300 and each covers 150 degrees,
        // 330 to 120 and 150 to 300. The 30 degrees left between them at either end are the ends
        // of the diagonal bar. The start is 500 + 300 * cos 330, about 759, and 500 + 150, about
        // 649.
        w.M(759, 649); w.Arc(500, 500, 300, 330, 120); w.L(351, 241); w.Z(759, 649);
        w.M(241, 351); w.Arc(500, 500, 300, 150, 300); w.L(649, 759); w.Z(241, 351);
        text = {200, 200, 800, 800};
        break;
    case 123:
        grid(600, 600);
        w.M(100, 0); w.Arc(100, 100, 100, 90, 180); w.L(0, 100); w.L(0, 500); w.Arc(100, 500, 100, 180, 270);
        w.L(100, 600);
        w.M(500, 0); w.ArcCw(500, 100, 100, 90, 0); w.L(600, 100); w.L(600, 500); w.ArcCw(500, 500, 100, 0, 270);
        w.L(500, 600);
        text = {0, 100, 600, 500};
        break;
    case 124:
        grid(600, 600);
        w.M(200, 0); w.Arc(200, 100, 100, 90, 180); w.C(100, 100); w.L(100, 200); w.ArcCw(0, 200, 100, 0, 270);
        w.C(0, 300); w.ArcCw(0, 400, 100, 90, 0); w.C(100, 400); w.L(100, 500); w.Arc(200, 500, 100, 180, 270);
        w.C(200, 600);
        w.M(400, 0); w.ArcCw(400, 100, 100, 90, 0); w.C(500, 100); w.L(500, 200); w.Arc(600, 200, 100, 180, 270);
        w.C(600, 300); w.Arc(600, 400, 100, 90, 180); w.C(500, 400); w.L(500, 500); w.ArcCw(400, 500, 100, 0, 270);
        w.C(400, 600);
        text = {100, 100, 500, 500};
        break;
    case 125:
        grid(10, 9);
        Polyline(w, {{5, 0}, {0, 3}, {2, 9}, {8, 9}, {10, 3}});
        text = {2, 3, 8, 9};
        break;
    case 126:
        grid(11, 11);
        w.M(0, 3); w.L(3, 0); w.L(11, 0); w.L(8, 3); w.L(0, 3); w.L(0, 11); w.L(8, 11); w.L(8, 3);
        w.M(11, 0); w.L(11, 8); w.L(8, 11);
        // The third path is the right side face, the four corners between the front edge at x = 8
        // and the back edge at x = 11. The text keeps to the front face, 8 by 8 starting at y = 3.
        t.M(8, 3); t.L(11, 0); t.L(11, 8); t.L(8, 11);
        text = {0, 3, 8, 11};
        break;
    case 127: {
        grid(4000, 4000);
        const TPoint c{2000, 2000};
        const double a = DegreesToRadians(AV(2)), b = DegreesToRadians(AV(3));
        // m is the middle radius of the band and AV(4) half its thickness, so ro comes to 2000 for
        // any value and the arc touches the frame. With the defaults 0, 180 and 400 the inner
        // radius is 1200 and the band runs from (4000, 2000) over the top to (0, 2000), then back
        // from (800, 2000) to (3200, 2000). AV(4) has to stay below 1000 for the inner radius to
        // be positive.
        const int32_t m = 2000 - AV(4);
        const int32_t ro = m + AV(4), ri = m - AV(4);
        w.M(PointAtAngle(c, ro, a));
        w.ArcRad(c.x, c.y, ro, a, b);
        w.C(PointAtAngle(c, ro, b));
        w.L(PointAtAngle(c, ri, b));
        w.ArcCwRad(c.x, c.y, ri, b, a);
        w.L(PointAtAngle(c, ri, a));
        w.Z(PointAtAngle(c, ro, a));
        text = {AV(4), AV(4), 4000 - AV(4), 4000 - AV(4)};
        break;
    }
    case 128: {
        grid(4000, 4000);
        const TPoint c{2000, 2000};
        const double a = DegreesToRadians(AV(2)), b = DegreesToRadians(AV(3));
        const double g = DegreesToRadians(AV(1));
        const int32_t v4 = AV(4), v6 = AV(6);
        // v4 is half the band's thickness and v6 half the width of the arrow head, both about the
        // middle radius m. The defaults 400 and 800 give m = 1200, a band from 800 to 1600 and a
        // head from 400 to 2000, so it is the head and not the band that reaches the frame.
        const int32_t m = 2000 - v6, ro = m + v4, ri = m - v4;
        // Slot 0 selects the end that carries the head: not zero puts it at the end angle b, zero
        // at the start angle a. Either way the band is walked so that it finishes at the head.
        if (AV(0) != 0) {
            w.M(PointAtAngle(c, ro, b));
            w.ArcCwRad(c.x, c.y, ro, b, a);
            w.C(PointAtAngle(c, ro, a));
            w.L(PointAtAngle(c, ri, a));
            w.ArcRad(c.x, c.y, ri, a, b);
            w.C(PointAtAngle(c, ri, b));
            w.L(PointAtAngle(c, m - v6, b));
            w.L(PointAtAngle(c, m, g + b));
            w.L(PointAtAngle(c, m + v6, b));
            w.L(PointAtAngle(c, ro, b));
        } else {
            w.M(PointAtAngle(c, ro, a));
            w.ArcRad(c.x, c.y, ro, a, b);
            w.C(PointAtAngle(c, ro, b));
            w.L(PointAtAngle(c, ri, b));
            w.ArcCwRad(c.x, c.y, ri, b, a);
            w.C(PointAtAngle(c, ri, a));
            w.L(PointAtAngle(c, m - v6, a));
            // The tip lies on the middle radius, turned by g beyond the end of the band. With a =
            // 0 and g = 30 degrees it is near (3039, 2600), below the start since y grows
            // downward. The other branch adds g to b, because there the band runs out in the other
            // direction.
            w.L(PointAtAngle(c, m, a - g));
            w.L(PointAtAngle(c, m + v6, a));
            w.Z(PointAtAngle(c, ro, a));
        }
        text = {v6, v6, 4000 - v6, 4000 - v6};
        break;
    }
    case 200: case 201: case 202: case 203: case 204:
        grid(W, H);
        Polyline(w, {{0, 0}, {0, H}, {W, H}, {W, 0}});
        text = {0, 0, W, H};
        break;
    case 205:
        grid(4, 4);
        Polyline(w, {{2, 0}, {0, 2}, {2, 4}, {4, 2}});
        // The corners lie exactly on the slanted sides: (1, 1) is the middle of the side from (2,
        // 0) to (0, 2). This is the largest centred rectangle of that proportion which fits.
        text = {1, 1, 3, 3};
        break;
    case 207: case 208: case 209: case 210: case 211:
        grid(W, H);
        RoundedBox(w, W, H, CornerRadius());
        text = {0, 0, W, H};
        break;
    case 212:
        grid(8, 4);
        Polyline(w, {{2, 0}, {0, 4}, {6, 4}, {8, 0}});
        text = {2, 0, 6, 4};
        break;
    case 213:
        grid(4, 4);
        Polyline(w, {{0, 0}, {4, 0}, {2, 4}});
        text = {1, 0, 3, 2};
        break;
    case 214:
        grid(W, H);
        w.M(0, H); w.L(W, H);
        text = {0, 0, W, H};
        break;
    case 215:
        grid(W, H);
        w.M(0, 0); w.L(W, 0); w.M(0, H); w.L(W, H);
        text = {0, 0, W, H};
        break;
    case 216:
        grid(W, H);
        w.M(0, 0); w.L(0, H); w.M(W, H); w.L(W, 0);
        text = {0, 0, W, H};
        break;
    case 217:
        grid(12, 8);
        w.M(1, 0); w.L(1, 8); w.M(11, 0); w.L(11, 8);
        Polyline(w, {{0, 0}, {0, 8}, {12, 8}, {12, 0}});
        text = {1, 0, 11, 8};
        break;
    case 218:
        grid(8, 8);
        w.M(1, 0); w.L(1, 8); w.M(0, 1); w.L(8, 1);
        Polyline(w, {{0, 0}, {0, 8}, {8, 8}, {8, 0}});
        text = {1, 1, 8, 8};
        break;
    case 219:
        grid(1000, 1000);
        // The x factor 0.36 turns the radius of 500 into 180, so the round ends reach from x = 180
        // to 0 and from 820 to 1000. Factor and centre depend on each other; changing one alone
        // leaves a gap or runs past the grid.
        w.M(180, 0); w.Arc(180, 500, 500, 90, 270, 0.36, 1); w.C(180, 1000); w.L(820, 1000);
        w.Arc(820, 500, 500, 270, 90, 0.36, 1); w.Z(820, 0);
        text = {180, 0, 820, 1000};
        break;
    case 220:
        grid(4, 4);
        Polyline(w, {{0, 0}, {4, 2}, {0, 4}});
        text = {0, 1, 2, 3};
        break;
    case 221:
        grid(1000, 1000);
        Ellipse1000(w);
        w.M(853, 147); w.L(147, 853); w.M(147, 147); w.L(853, 853);
        text = {50, 50, 950, 950};
        break;
    case 224:
        grid(6, 3);
        Polyline(w, {{0, 1}, {0, 3}, {6, 3}, {6, 0}});
        text = {0, 1, 6, 3};
        break;
    case 225:
        grid(1200, 800);
        w.M(1200, 0); w.L(100, 0); w.Arc(100, 400, 400, 90, 270, 0.25, 1); w.C(100, 800); w.L(1200, 800);
        w.M(1200, 800); w.ArcCw(1170, 400, 400, 270, 90, 0.25, 1); w.C(1200, 0);
        text = {100, 0, 1100, 800};
        break;
    case 226:
        grid(6, 4);
        Polyline(w, {{1, 0}, {0, 2}, {1, 4}, {5, 4}, {6, 2}, {5, 0}});
        text = {1, 0, 5, 4};
        break;
    case 227:
        grid(5, 4);
        w.M(0, 2); w.L(1, 2); w.M(4, 2); w.L(5, 2);
        Polyline(w, {{1, 0}, {1, 4}, {4, 2}});
        text = {1, 1, 3, 3};
        break;
    case 228:
        grid(1000, 1000);
        Ellipse1000(w);
        w.M(500, 0); w.L(500, 1000); w.M(0, 500); w.L(1000, 500);
        text = {50, 50, 950, 950};
        break;
    case 229:
        grid(6, 6);
        Polyline(w, {{0, 0}, {6, 0}, {6, 4}, {3, 6}, {0, 4}});
        text = {1, 1, 5, 4};
        break;
    case 230:
        grid(1200, 800);
        w.M(1100, 0); w.L(100, 0); w.Arc(100, 400, 400, 90, 270, 0.25, 1); w.C(100, 800); w.L(1100, 800);
        // After the right end the path goes on over the left half of the same end ellipse, which
        // shows the cap of a lying cylinder. The cap spans 1100 plus and minus 400 * 0.25, so the
        // text ends at 1000 where it begins.
        w.Arc(1100, 400, 400, 270, 90, 0.25, 1); w.C(1100, 0); w.Arc(1100, 400, 400, 90, 270, 0.25, 1);
        w.C(1100, 800);
        text = {100, 0, 1000, 800};
        break;
    case 231:
        grid(80, 100);
        w.M(0, 18); w.C(10, 26); w.C(30, 26); w.C(50, 0); w.C(70, 0); w.C(80, 18); w.L(80, 82); w.C(70, 74);
        w.C(50, 74); w.C(30, 100); w.C(10, 100); w.Z(0, 82);
        // The upper edge dips to 26 and the lower edge rises to 74, so only the band between them
        // is free of the waves over the full width.
        text = {0, 26, 80, 74};
        break;
    case 232:
        grid(1000, 1000);
        w.M(600, 0); w.L(0, 0); w.L(0, 1000); w.L(600, 1000); w.C(800, 900); w.C(1000, 500); w.C(800, 100);
        w.Z(600, 0);
        text = {100, 100, 800, 900};
        break;
    case 233:
        grid(1200, 800);
        w.M(400, 0); w.C(150, 150); w.C(0, 400); w.C(150, 650); w.C(400, 800); w.L(1000, 800);
        w.Arc(1000, 400, 400, 270, 90, 0.5, 1); w.Z(1000, 0);
        text = {300, 150, 1100, 650};
        break;
    case 234:
        grid(8, 12);
        Polyline(w, {{0, 0}, {8, 12}, {0, 12}, {8, 0}});
        text = {2, 1, 6, 10};
        break;
    case 235:
        grid(6, 4);
        Polyline(w, {{1, 0}, {0, 1}, {0, 4}, {6, 4}, {6, 1}, {5, 0}});
        text = {0, 1, 6, 4};
        break;
    case 236:
        grid(6, 3);
        Polyline(w, {{1, 0}, {0, 1}, {0, 3}, {6, 3}, {6, 0}});
        text = {0, 1, 6, 3};
        break;
    case 237:
        grid(400, 400);
        // Clockwise from 270 to 300 degrees is 330 degrees, almost the whole circle from the
        // bottom back to the lower right. The end is 200 + 200 * cos 300 = 300 and 200 + 173 =
        // 373, and from there a flat tail runs along the bottom.
        w.M(200, 400); w.ArcCw(200, 200, 200, 270, 300); w.C(300, 373); w.L(400, 373); w.L(400, 400);
        w.L(200, 400);
        text = {80, 80, 320, 320};
        break;
    case 238:
        grid(6, 4);
        Polyline(w, {{0, 0}, {1, 4}, {5, 4}, {6, 0}});
        text = {1, 0, 5, 4};
        break;
    case 239:
        grid(8, 5);
        w.M(8, 4); w.L(8, 0); w.L(0, 0); w.L(0, 4); w.C(1, 5); w.C(3, 5); w.C(5, 3); w.C(7, 3); w.Z(8, 4);
        text = {0, 0, 8, 3};
        break;
    case 240:
        grid(1000, 700);
        w.M(800, 600); w.L(800, 200); w.L(0, 200); w.L(0, 600); w.C(100, 700); w.C(300, 700); w.C(500, 500);
        w.C(700, 500); w.Z(800, 600);
        // The two sheets behind are each moved 100 right and 100 up, and only their visible edges
        // are drawn. They stop at x = 800 and x = 900, where the sheet in front covers them.
        w.M(100, 200); w.L(100, 100); w.L(900, 100); w.L(900, 500); w.C(800, 432);
        w.M(200, 100); w.L(200, 0); w.L(1000, 0); w.L(1000, 400); w.C(900, 332);
        text = {100, 200, 800, 500};
        break;
    case 241:
        grid(10, 12);
        Polyline(w, {{5, 0}, {10, 6}, {5, 12}, {0, 6}});
        w.M(0, 6); w.L(10, 6);
        text = {2, 1, 8, 10};
        break;
    case 313:
        grid(150, 135);
        // The second path repeats this list point for point, as it does for code 318. Both must be
        // edited together or the fill no longer matches the line.
        Polyline(w, {{100, 0}, {99, 33}, {128, 28}, {116, 45}, {146, 50}, {124, 65}, {150, 81}, {118, 80},
                     {128, 112}, {98, 90}, {93, 123}, {74, 95}, {62, 135}, {55, 99}, {34, 112}, {40, 90}, {2, 94},
                     {26, 75}, {0, 56}, {32, 50}, {0, 16}, {50, 42}, {56, 18}, {74, 36}});
        text = {40, 40, 110, 90};
        break;
    case 318:
        grid(150, 130);
        Polyline(w, {{102, 0}, {101, 33}, {126, 18}, {115, 39}, {150, 40}, {119, 55}, {126, 66}, {114, 72},
                     {132, 92}, {102, 84}, {104, 103}, {86, 94}, {81, 110}, {69, 103}, {61, 116}, {52, 107},
                     {34, 128}, {33, 109}, {9, 106}, {24, 90}, {0, 77}, {28, 68}, {8, 50}, {38, 46}, {31, 22},
                     {59, 38}, {68, 12}, {80, 25}});
        text = {40, 40, 110, 85};
        break;
    default:
        known = false;
        break;
    }

    // Example for code 215: the points become (W, H), (0, H), (W, 0), (0, 0). Each pair still
    // forms one edge, but the bottom edge now comes first. The second path is not reversed.
    if (IsBoxLineCode(code)) {
        // The points run the other way round; the type bytes keep their order.
        ReversePoints(m_outline.points);
        switch (code) {
        case 201: case 208: case 202: case 209:
            // Only a fill kind of 0 is replaced, so a kind chosen earlier survives.
            if (m_brush.m_fillKind == 0)
                m_brush.SetFillKind(1);
            // The plain and the rounded variants share their style, 201 with 208 and 202 with 209.
            // The two pairs differ in the sign of the third argument alone; the shade keeps its
            // present colour.
            SetShade(m_shade.m_color, 2, (code == 202 || code == 209) ? -60 : 60, 60, 1);
            break;
        case 203: case 210:
            m_pen.m_style = 3;
            break;
        case 204: case 211:
            m_pen.m_style = 2;
            break;
        default:
            break;
        }
    }

    // A grid of 0 comes from an empty frame or from an unlisted code, and dividing by 1 instead
    // avoids a division by zero. Where the grid is the frame itself both factors are 1.
    const double sx = double(W) / (gw == 0 ? 1 : gw), sy = double(H) / (gh == 0 ? 1 : gh);
    // The text rectangle is absolute: code 101 on a frame 800 wide at left = 50 gets 1 * 200 + 50
    // = 250 to 3 * 200 + 50 = 650. The paths get the factors only, without the frame's position.
    // For an unlisted code the former rectangle stays, although the paths have been emptied.
    if (known)
        m_textRect = {TruncToInt(std::trunc(text.left * sx) + m_frameRect.left),
                      TruncToInt(std::trunc(text.top * sy) + m_frameRect.top),
                      TruncToInt(std::trunc(text.right * sx) + m_frameRect.left),
                      TruncToInt(std::trunc(text.bottom * sy) + m_frameRect.top)};
    ScaleGridPath(m_outline, sx, sy);
    ScaleGridPath(m_third, sx, sy);
}

// Draws the surface that belongs to each outline: open strokes are joined into closed areas and
// inner lines are left out. It does not touch the text rectangle, the styles or the third path.
// Corner radius and adjust values are read again here, so they must not change between the two
// builds.
void TCBorder::BuildSecondPath()
{
    m_second = {};
    const int32_t W = FrameWidth(), H = FrameHeight();
    int32_t gw = 0, gh = 0;
    TCShapePathWriter w(m_second);
    auto grid = [&](int32_t x, int32_t y) {
        gw = x;
        gh = y;
    };
    switch (m_shapeCode) {
    case 0: case 200: case 201: case 202: case 203: case 204: case 214: case 215: case 216:
        grid(W, H);
        Polyline(w, {{0, 0}, {0, H}, {W, H}, {W, 0}});
        break;
    case 207: case 208: case 209: case 210: case 211:
        grid(W, H);
        RoundedBox(w, W, H, CornerRadius());
        break;
    // The outlines of 221 and 228 add crossing lines; as a surface these codes are plain ellipses,
    // so one case serves them all.
    case 107: case 221: case 222: case 228:
        grid(1000, 1000);
        Ellipse1000(w);
        break;
    case 113: {
        grid(2000, 2000);
        // Takes the radius that BuildOutline stored in slot 0, so that disc and rays fall on the
        // outline.
        const int32_t a = AV(0);
        w.M(a + 1000, 1000);
        w.Arc(1000, 1000, a, 0, 360);
        w.Z(a + 1000, 1000);
        SunRays(w, a);
        break;
    }
    case 127: {
        grid(4000, 4000);
        const TPoint c{2000, 2000};
        const double s = DegreesToRadians(AV(2)), e = DegreesToRadians(AV(3));
        const int32_t t = AV(4);
        w.M(PointAtAngle(c, 2000, s));
        // The sum is 2000 whatever t is, matching the points at radius 2000 before and after the
        // arc. The inner radius below works out as 2000 - 2 * t, the same as ri in the outline.
        w.ArcRad(c.x, c.y, double(t + (2000 - t)), s, e);
        w.C(PointAtAngle(c, 2000, e));
        w.L(PointAtAngle(c, 2000 - 2 * t, e));
        w.ArcCwRad(c.x, c.y, double((2000 - t) - t), e, s);
        w.C(PointAtAngle(c, 2000 - 2 * t, s));
        w.L(PointAtAngle(c, 2000, s));
        break;
    }
    case 128: {
        grid(4000, 4000);
        const TPoint c{2000, 2000};
        const double s = DegreesToRadians(AV(2)), e = DegreesToRadians(AV(3));
        const double h = DegreesToRadians(AV(1));
        const int32_t t = AV(4), v6 = AV(6);
        const int32_t m = 2000 - v6, o = m + t, i = m - t;
        // The same choice as in BuildOutline, with the two branches in the opposite order. Both
        // builders must agree on which end carries the head.
        if (AV(0) == 0) {
            w.M(PointAtAngle(c, o, s));
            w.ArcRad(c.x, c.y, o, s, e);
            w.C(PointAtAngle(c, o, e));
            w.L(PointAtAngle(c, i, e));
            w.ArcCwRad(c.x, c.y, i, e, s);
            w.C(PointAtAngle(c, i, s));
            w.L(PointAtAngle(c, m - v6, s));
            w.L(PointAtAngle(c, m, s - h));
            // 2000 is m + v6, since m is 2000 - v6: the outer corner of the arrow head, as in the
            // outline.
            w.L(PointAtAngle(c, 2000, s));
            w.L(PointAtAngle(c, o, s));
        } else {
            w.M(PointAtAngle(c, o, e));
            w.ArcCwRad(c.x, c.y, o, e, s);
            w.C(PointAtAngle(c, o, s));
            w.L(PointAtAngle(c, i, s));
            w.ArcRad(c.x, c.y, i, s, e);
            w.C(PointAtAngle(c, i, e));
            w.L(PointAtAngle(c, m - v6, e));
            w.L(PointAtAngle(c, m, e + h));
            w.L(PointAtAngle(c, 2000, e));
            w.L(PointAtAngle(c, o, e));
        }
        break;
    }
    case 100: case 206:
        // The grid is 3 high and the outline's is 4, yet the triangles coincide because each fills
        // its own grid. For H = 600 the base is at 3 * 200 here and at 4 * 150 there. Codes 213
        // and 220 use the same shorter grids.
        grid(4, 3);
        Polyline(w, {{2, 0}, {0, 3}, {4, 3}});
        break;
    case 101:
        grid(4, 4);
        Polyline(w, {{1, 0}, {3, 0}, {4, 2}, {3, 4}, {1, 4}, {0, 2}});
        break;
    case 102:
        grid(8, 8);
        Polyline(w, {{0, 0}, {8, 0}, {8, 8}, {0, 8}});
        break;
    case 103:
        grid(1000, 1000);
        w.M(926, 426); w.Arc(750, 250, 250, 315, 180); w.C(500, 250); w.Arc(250, 250, 250, 0, 225); w.C(74, 426);
        w.Z(500, 1000);
        break;
    case 104:
        grid(100, 600);
        w.M(100, 0); w.Arc(100, 100, 100, 90, 180); w.C(0, 100); w.L(0, 500); w.Arc(100, 500, 100, 180, 270);
        w.C(100, 600); w.L(100, 0);
        break;
    case 105:
        grid(4, 4);
        w.M(0, 0); w.L(4, 4); w.L(0, 4); w.L(0, 0);
        break;
    case 106:
        grid(150, 150);
        w.M(42, 0); w.L(108, 0); w.L(150, 42); w.L(150, 108); w.L(108, 150); w.L(42, 150); w.L(0, 108);
        w.L(0, 42); w.L(42, 0);
        break;
    case 108:
        grid(150, 130);
        Polyline(w, {{50, 0}, {90, 35}, {80, 40}, {116, 71}, {104, 76}, {150, 127}, {70, 88}, {85, 82}, {36, 57},
                     {53, 48}, {0, 22}});
        break;
    case 109:
        grid(100, 600);
        w.M(0, 0); w.ArcCw(0, 100, 100, 90, 0); w.C(100, 100); w.L(100, 500); w.ArcCw(0, 500, 100, 0, 270);
        w.C(0, 600); w.L(0, 0);
        break;
    case 110:
        grid(4, 4);
        Polyline(w, {{1, 0}, {4, 0}, {3, 4}, {0, 4}});
        break;
    case 111:
        grid(8, 8);
        Polyline(w, {{2, 0}, {6, 0}, {6, 2}, {8, 2}, {8, 6}, {6, 6}, {6, 8}, {2, 8}, {2, 6}, {0, 6}, {0, 2}, {2, 2}});
        break;
    case 112:
        grid(1500, 1500);
        w.M(1500, 750); w.Arc(750, 750, 750, 0, 360); w.Z(1500, 750);
        w.M(600, 500); w.Arc(500, 500, 100, 0, 360); w.Z(600, 500);
        w.M(1100, 500); w.Arc(1000, 500, 100, 0, 360); w.Z(1100, 500);
        break;
    case 114:
        grid(200, 600);
        w.M(200, 0); w.Arc(200, 100, 100, 90, 180); w.C(100, 100); w.L(100, 200); w.ArcCw(0, 200, 100, 0, 270);
        w.C(0, 300); w.ArcCw(0, 400, 100, 90, 0); w.C(100, 400); w.L(100, 500); w.Arc(200, 500, 100, 180, 270);
        w.C(200, 600); w.L(200, 0);
        break;
    case 115:
        grid(8, 8);
        Polyline(w, {{0, 0}, {8, 0}, {6, 8}, {2, 8}});
        break;
    case 116:
        grid(800, 800);
        w.M(200, 0); w.L(600, 0); w.L(600, 100); w.Arc(700, 100, 100, 180, 270); w.L(700, 200); w.L(800, 200);
        w.L(800, 600); w.L(700, 600); w.Arc(700, 700, 100, 90, 180); w.L(600, 700); w.L(600, 800); w.L(200, 800);
        w.L(200, 700); w.Arc(100, 700, 100, 0, 90); w.L(100, 600); w.L(0, 600); w.L(0, 200); w.L(100, 200);
        w.Arc(100, 100, 100, 270, 0); w.Z(200, 100);
        break;
    case 117:
        grid(800, 800);
        w.M(800, 400); w.Arc(400, 400, 400, 0, 360); w.Z(800, 400);
        w.M(700, 400); w.Arc(400, 400, 300, 0, 360); w.Z(700, 400);
        break;
    case 118:
        grid(600, 600);
        w.M(300, 0); w.Arc(300, 300, 300, 90, 270); w.C(300, 600); w.ArcCw(900, 300, 670, 210, 150); w.Z(300, 0);
        break;
    case 119:
        grid(200, 600);
        w.M(0, 0); w.ArcCw(0, 100, 100, 90, 0); w.C(100, 100); w.L(100, 200); w.Arc(200, 200, 100, 180, 270);
        w.C(200, 300); w.Arc(200, 400, 100, 90, 180); w.C(100, 400); w.L(100, 500); w.ArcCw(0, 500, 100, 0, 270);
        w.C(0, 600); w.L(0, 0);
        break;
    case 120:
        grid(8, 8);
        Polyline(w, {{4, 0}, {8, 4}, {4, 8}, {0, 4}});
        break;
    case 121: case 223:
        grid(800, 1000);
        // Goes over the back rim of the lid, down the left side and along the bottom. The front
        // rim is left out, because it lies inside the surface and would split it.
        w.M(800, 100); w.Arc(400, 100, 400, 0, 180, 1, 0.25); w.C(0, 100); w.L(0, 900);
        w.Arc(400, 900, 400, 180, 0, 1, 0.25); w.C(800, 900);
        // The two codes share the outline but not this last step: only 121 gets an explicit end
        // point at the start of the path.
        if (m_shapeCode == 121)
            w.Z(800, 100);
        break;
    case 122:
        grid(1000, 1000);
        w.M(500, 0); w.Arc(500, 500, 500, 90, 90); w.L(500, 0);
        w.M(759, 649); w.Arc(500, 500, 300, 330, 120); w.L(351, 241); w.Z(759, 649);
        w.M(241, 351); w.Arc(500, 500, 300, 150, 300); w.L(649, 759); w.Z(241, 351);
        break;
    case 123:
        grid(600, 600);
        // The outline has two separate brackets; here the top and bottom edges from 100 to 500
        // join them into one area. The right bracket is therefore walked upward, with its arcs
        // turned the other way from the outline. Code 124 does the same with its braces.
        w.M(500, 0); w.L(100, 0); w.Arc(100, 100, 100, 90, 180); w.L(0, 100); w.L(0, 500);
        w.Arc(100, 500, 100, 180, 270); w.L(100, 600); w.L(500, 600); w.Arc(500, 500, 100, 270, 0); w.L(600, 500);
        w.L(600, 100); w.Arc(500, 100, 100, 0, 90); w.L(500, 0);
        break;
    case 124:
        grid(600, 600);
        w.M(400, 0); w.L(200, 0); w.Arc(200, 100, 100, 90, 180); w.C(100, 100); w.L(100, 200);
        w.ArcCw(0, 200, 100, 0, 270); w.C(0, 300); w.ArcCw(0, 400, 100, 90, 0); w.C(100, 400); w.L(100, 500);
        w.Arc(200, 500, 100, 180, 270); w.C(200, 600); w.C(400, 600); w.Arc(400, 500, 100, 270, 0); w.C(500, 500);
        w.L(500, 400); w.ArcCw(600, 400, 100, 180, 90); w.C(600, 300); w.ArcCw(600, 200, 100, 270, 180);
        w.C(500, 200); w.L(500, 100); w.Arc(400, 100, 100, 0, 90); w.C(400, 0);
        break;
    case 125:
        grid(10, 9);
        Polyline(w, {{5, 0}, {0, 3}, {2, 9}, {8, 9}, {10, 3}});
        break;
    case 126:
        grid(11, 11);
        w.M(0, 3); w.L(3, 0); w.L(11, 0); w.L(8, 3); w.L(0, 3); w.L(0, 11); w.L(8, 11); w.L(8, 3);
        // Adds the corner (8, 3) that the outline leaves out, so that the right side face is
        // bounded on all four sides.
        w.M(11, 0); w.L(11, 8); w.L(8, 11); w.Z(8, 3);
        break;
    case 205:
        grid(4, 4);
        Polyline(w, {{2, 0}, {0, 2}, {2, 4}, {4, 2}});
        break;
    case 212:
        grid(8, 4);
        Polyline(w, {{2, 0}, {0, 4}, {6, 4}, {8, 0}});
        break;
    case 213:
        grid(4, 3);
        Polyline(w, {{0, 0}, {4, 0}, {2, 3}});
        break;
    case 217:
        grid(12, 8);
        Polyline(w, {{0, 0}, {0, 8}, {12, 8}, {12, 0}});
        break;
    case 218:
        grid(8, 8);
        Polyline(w, {{0, 0}, {0, 8}, {8, 8}, {8, 0}});
        break;
    case 219:
        grid(1000, 1000);
        w.M(180, 0); w.Arc(180, 500, 500, 90, 270, 0.36, 1); w.C(180, 1000); w.L(820, 1000);
        w.Arc(820, 500, 500, 270, 90, 0.36, 1); w.Z(820, 0);
        break;
    case 220:
        grid(3, 4);
        Polyline(w, {{0, 0}, {3, 2}, {0, 4}});
        break;
    case 224:
        grid(6, 3);
        Polyline(w, {{0, 1}, {0, 3}, {6, 3}, {6, 0}});
        break;
    case 225:
        grid(1200, 800);
        w.M(1200, 0); w.L(100, 0); w.Arc(100, 400, 400, 90, 270, 0.25, 1); w.C(100, 800); w.L(1200, 800);
        w.M(1200, 800); w.ArcCw(1170, 400, 400, 270, 90, 0.25, 1); w.C(1200, 0);
        break;
    case 226:
        grid(6, 4);
        Polyline(w, {{1, 0}, {0, 2}, {1, 4}, {5, 4}, {6, 2}, {5, 0}});
        break;
    case 227:
        grid(5, 4);
        Polyline(w, {{1, 0}, {1, 4}, {4, 2}});
        break;
    case 229:
        grid(6, 6);
        Polyline(w, {{0, 0}, {6, 0}, {6, 4}, {3, 6}, {0, 4}});
        break;
    case 230:
        grid(1200, 800);
        w.M(1100, 0); w.L(100, 0); w.Arc(100, 400, 400, 90, 270, 0.25, 1); w.C(100, 800); w.L(1100, 800);
        w.Arc(1100, 400, 400, 270, 90, 0.25, 1); w.Z(1100, 0);
        break;
    case 231:
        grid(80, 100);
        w.M(0, 18); w.C(10, 26); w.C(30, 26); w.C(50, 0); w.C(70, 0); w.C(80, 18); w.L(80, 82); w.C(70, 74);
        w.C(50, 74); w.C(30, 100); w.C(10, 100); w.Z(0, 82);
        break;
    case 232:
        grid(1000, 1000);
        w.M(600, 0); w.L(0, 0); w.L(0, 1000); w.L(600, 1000); w.C(800, 900); w.C(1000, 500); w.C(800, 100);
        w.Z(600, 0);
        break;
    case 233:
        grid(1200, 800);
        w.M(400, 0); w.C(150, 150); w.C(0, 400); w.C(150, 650); w.C(400, 800); w.L(1000, 800);
        w.Arc(1000, 400, 400, 270, 90, 0.5, 1); w.Z(1000, 0);
        break;
    case 234:
        grid(8, 12);
        Polyline(w, {{0, 0}, {8, 12}, {0, 12}, {8, 0}});
        break;
    case 235:
        grid(6, 4);
        Polyline(w, {{1, 0}, {0, 1}, {0, 4}, {6, 4}, {6, 1}, {5, 0}});
        break;
    case 236:
        grid(6, 3);
        Polyline(w, {{1, 0}, {0, 1}, {0, 3}, {6, 3}, {6, 0}});
        break;
    case 237:
        grid(400, 400);
        w.M(200, 400); w.ArcCw(200, 200, 200, 270, 300); w.C(300, 373); w.L(400, 373); w.L(400, 400);
        w.L(200, 400);
        break;
    case 238:
        grid(6, 4);
        Polyline(w, {{0, 0}, {1, 4}, {5, 4}, {6, 0}});
        break;
    case 239:
        grid(8, 5);
        w.M(8, 4); w.L(8, 0); w.L(0, 0); w.L(0, 4); w.C(1, 5); w.C(3, 5); w.C(5, 3); w.C(7, 3); w.Z(8, 4);
        break;
    case 240:
        grid(1000, 700);
        // One contour around all three sheets. On the right it steps from the front sheet to the
        // one behind at (800, 432) and again at (900, 332), the points where the outline's hidden
        // edges stop.
        w.M(100, 200); w.L(0, 200); w.L(0, 600); w.C(100, 700); w.C(300, 700); w.C(500, 500); w.C(700, 500);
        w.C(800, 600); w.L(800, 432); w.C(900, 500); w.L(900, 332); w.C(1000, 400); w.L(1000, 0); w.L(200, 0);
        w.L(200, 100); w.L(100, 100); w.Z(100, 200);
        break;
    case 241:
        grid(10, 12);
        Polyline(w, {{5, 0}, {10, 6}, {5, 12}, {0, 6}});
        break;
    case 313:
        grid(150, 135);
        Polyline(w, {{100, 0}, {99, 33}, {128, 28}, {116, 45}, {146, 50}, {124, 65}, {150, 81}, {118, 80},
                     {128, 112}, {98, 90}, {93, 123}, {74, 95}, {62, 135}, {55, 99}, {34, 112}, {40, 90}, {2, 94},
                     {26, 75}, {0, 56}, {32, 50}, {0, 16}, {50, 42}, {56, 18}, {74, 36}});
        break;
    case 318:
        grid(150, 130);
        Polyline(w, {{102, 0}, {101, 33}, {126, 18}, {115, 39}, {150, 40}, {119, 55}, {126, 66}, {114, 72},
                     {132, 92}, {102, 84}, {104, 103}, {86, 94}, {81, 110}, {69, 103}, {61, 116}, {52, 107},
                     {34, 128}, {33, 109}, {9, 106}, {24, 90}, {0, 77}, {28, 68}, {8, 50}, {38, 46}, {31, 22},
                     {59, 38}, {68, 12}, {80, 25}});
        break;
    default:
        break;
    }
    // An unlisted code arrives with an empty path and a 0 by 0 grid, and the factors then fall
    // back to dividing by 1.
    ScaleGridPath(m_second, double(W) / (gw == 0 ? 1 : gw), double(H) / (gh == 0 ? 1 : gh));
}

// ---- sites -------------------------------------------------------------------------------

namespace {

// One set of four connection points for the codes that share it. The order is fixed, left, top,
// right, bottom, because BuildSites pairs the points with sides 4, 1, 2, 3 by position.
struct SiteList {
    std::initializer_list<int> codes;
    int32_t gw, gh;
    TPoint sites[4];
};

// These grids are independent of the outline's and are often coarser, such as 8 by 10 for the can
// drawn in 800 by 1000. A site may be off the frame's edge: the cube of 126 uses the middles of
// its front face, and 105 uses the middle of its slanted side for both top and right.
const SiteList kSiteLists[] = {
    {{101, 106, 107, 112, 113, 117, 122, 123, 127, 128, 205, 207, 208, 209, 210, 211, 221, 222, 228, 229},
     4, 4, {{0, 2}, {2, 0}, {4, 2}, {2, 4}}},
    {{100, 206}, 4, 4, {{1, 2}, {2, 0}, {3, 2}, {2, 4}}},
    {{102, 103}, 10, 10, {{0, 5}, {5, 5}, {10, 5}, {5, 10}}},
    {{104}, 1, 6, {{0, 3}, {1, 0}, {1, 3}, {1, 6}}},
    {{105}, 4, 4, {{0, 2}, {2, 2}, {2, 2}, {2, 4}}},
    {{108}, 150, 130, {{0, 22}, {50, 0}, {150, 127}, {70, 88}}},
    {{109}, 1, 6, {{0, 3}, {0, 0}, {1, 3}, {0, 6}}},
    {{110}, 4, 4, {{0, 4}, {1, 0}, {4, 0}, {3, 4}}},
    {{111, 116, 120}, 4, 4, {{0, 4}, {4, 0}, {4, 0}, {0, 4}}},
    {{114}, 2, 6, {{0, 3}, {2, 0}, {2, 3}, {2, 6}}},
    {{115}, 8, 8, {{1, 4}, {4, 0}, {7, 4}, {4, 8}}},
    {{118, 124}, 6, 6, {{0, 3}, {3, 0}, {6, 3}, {3, 6}}},
    {{119}, 2, 6, {{0, 3}, {0, 0}, {2, 3}, {0, 6}}},
    {{121}, 8, 10, {{0, 5}, {4, 0}, {8, 5}, {4, 10}}},
    {{125}, 10, 9, {{0, 3}, {5, 0}, {10, 3}, {5, 9}}},
    {{126}, 11, 11, {{0, 7}, {4, 3}, {8, 7}, {4, 11}}},
    {{212}, 8, 4, {{1, 2}, {4, 0}, {7, 2}, {4, 4}}},
    {{213}, 4, 4, {{1, 2}, {2, 0}, {3, 1}, {2, 4}}},
    {{217}, 12, 8, {{0, 4}, {6, 0}, {12, 4}, {6, 8}}},
    {{218}, 8, 8, {{0, 4}, {4, 0}, {8, 4}, {4, 8}}},
    {{219}, 6, 2, {{0, 1}, {3, 0}, {6, 1}, {3, 2}}},
    {{220}, 4, 4, {{0, 2}, {2, 1}, {4, 2}, {2, 3}}},
    {{223}, 8, 10, {{0, 5}, {4, 1}, {8, 5}, {4, 10}}},
    {{224}, 12, 6, {{0, 3}, {6, 1}, {12, 3}, {6, 6}}},
    {{225, 230}, 12, 8, {{0, 4}, {6, 0}, {11, 4}, {6, 8}}},
    {{226, 233}, 12, 8, {{0, 4}, {6, 0}, {12, 4}, {6, 8}}},
    {{227}, 5, 4, {{0, 2}, {-1, -1}, {5, 2}, {-1, -1}}},
    {{231}, 12, 8, {{0, 4}, {6, 1}, {12, 4}, {6, 7}}},
    {{234}, 8, 12, {{2, 3}, {4, 0}, {6, 9}, {4, 12}}},
    {{235}, 6, 4, {{0, 2}, {3, 0}, {6, 2}, {3, 4}}},
    {{236}, 12, 6, {{0, 3}, {6, 0}, {12, 3}, {6, 6}}},
    {{238}, 12, 8, {{1, 4}, {6, 0}, {11, 4}, {6, 8}}},
    {{239}, 8, 5, {{0, 2}, {4, 0}, {8, 2}, {4, 4}}},
    {{240}, 10, 7, {{0, 4}, {5, 0}, {10, 4}, {5, 5}}},
    {{241}, 10, 12, {{1, 6}, {5, 0}, {9, 6}, {5, 12}}},
    {{313}, 150, 135, {{0, 56}, {100, 0}, {150, 81}, {62, 135}}},
    // The sites keep a 135-unit grid though the outline is 130 high.
    {{318}, 150, 135, {{0, 77}, {102, 0}, {150, 40}, {34, 133}}},
};

} // namespace

// Finds the sites in three steps: pick points and sides by code, scale them from their grid to the
// frame, then move them to the frame's position. Codes without a rule or a table row, such as 0
// and 232, end with no sites.
void TCBorder::BuildSites()
{
    m_sitePoints.clear();
    const int32_t W = FrameWidth(), H = FrameHeight();
    const int code = m_shapeCode;
    std::vector<TPoint> grid;
    std::vector<int32_t> sides;
    int32_t gw = W, gh = H;
    // The side numbers go with the order of the points: 4 left, 1 top, 2 right, 3 bottom. The line
    // codes below set both lists themselves, since they offer sites only on the edges they draw.
    auto four = [&](std::initializer_list<TPoint> pts) {
        grid = pts;
        sides = {4, 1, 2, 3};
    };
    if (code >= 200 && code <= 204) {
        four({{0, H >> 1}, {W >> 1, 0}, {W, H >> 1}, {W >> 1, H}});
    } else if (code == 214) {
        grid = {{W >> 1, H}};
        sides = {3};
    } else if (code == 215) {
        grid = {{W >> 1, 0}, {W >> 1, H}};
        sides = {1, 3};
    } else if (code == 216) {
        grid = {{0, H >> 1}, {W, H >> 1}};
        sides = {4, 2};
    } else if (code == 237) {
        // The sites lie on a circle fitted to the shorter side and centred in the frame. For W =
        // 600 and H = 400, r is 200 and the points are (100, 200), (300, 0), (500, 200) and (300,
        // 400).
        const int32_t t = W / 2, o = H / 2, r = std::min(W, H) / 2;
        four({{t - r, o}, {t, o - r}, {t + r, o}, {t, o + r}});
    } else {
        for (const SiteList& l : kSiteLists) {
            // The first row that contains the code wins, so a code listed in two rows would use
            // the earlier one.
            if (std::find(l.codes.begin(), l.codes.end(), code) == l.codes.end())
                continue;
            four({l.sites[0], l.sites[1], l.sites[2], l.sites[3]});
            gw = l.gw;
            gh = l.gh;
            break;
        }
    }
    for (size_t i = 0; i < grid.size(); ++i) {
        // Grids of the frame's size scale by 1 (an empty frame keeps its points).
        const bool frameGrid = gw == W && gh == H;
        const int32_t x = frameGrid ? grid[i].x : fw::MulDiv(grid[i].x, W, gw);
        const int32_t y = frameGrid ? grid[i].y : fw::MulDiv(grid[i].y, H, gh);
        // The sum is formed in 64 bits, so a frame far from the origin cannot overflow before
        // Bounded gets the value.
        m_sitePoints.push_back({Bounded(int64_t(m_frameRect.left) + x), Bounded(int64_t(m_frameRect.top) + y)});
        // Only as many sides are written as there are sites; later entries keep old values. The
        // size of m_sitePoints tells how many are valid.
        m_siteSides[i] = sides[i];
    }
}

int TCBorder::ScaleToRect(const TRect& rect)
{
    if (m_shapeCode < 207 || m_shapeCode > 211)
        return TCTemplate::ScaleToRect(rect);
    // Rounded boxes keep their corner radius in twips: they are rebuilt, and the styles the
    // build sets are the user's again afterwards.
    TCGrapAtt saved;
    // Has to come before the build, which changes shade, brush or pen for codes 208 to 211.
    GetGrapAtt(saved);
    // The builders read width and height from the frame, so it must be set first. Only the size of
    // rect is taken; the frame itself starts at (0, 0).
    SetFrameRect({0, 0, WidthOf(rect), HeightOf(rect)});
    // CornerRadius runs again for the new size. A box made 300 by 200 with the default radius gets
    // 99, because half the height is below 113; made larger again it returns to 113, as the cut
    // value is never stored.
    BuildOutline();
    BuildSecondPath();
    BuildSites();
    SetGrapAtt(saved);
    return 1;
}
