// The block-arrow family's default adjust values and handles, its outlines (straight, striped,
// notched, pentagon and chevron arrows, callouts, square and rounded bent, step and U-turn
// arrows, curved ribbons, and arrows with two to four heads) and the front face of the ribbons.
// Every figure is written in frame coordinates from the handles and the adjust values, then
// moved by the frame's corner.
#include "shapes/blockarrow.h"

#include <cmath>

#include "drawing/geomhelpers.h"
#include "framework/gdi/muldiv.h"
#include "shapes/shapepath.h"

namespace {

// The angle constants and the step of the arcs, as the builders have always passed them.
constexpr double kHalfPi = 1.57079632675;
// The four angles are whole multiples of one quarter turn, matching to the last digit written: 2 *
// 1.57079632675 = 3.1415926535, and twice that is 6.283185307. Change them together, because the
// rows pair them up, with one arc ending at kPi and the next starting there.
constexpr double kPi = 3.1415926535;
constexpr double kThreeHalfPi = 4.71238898025;
constexpr double kTwoPi = 6.283185307;
// Slightly more than pi / 12, so about 15 degrees. Six steps cover a quarter turn with a hair to
// spare: 6 * 0.2617995 = 1.570797 against 1.570796. A smaller value gives smoother corners and
// ribbons but more points in each path.
constexpr double kStep = 0.2617995;

// The shift rounds down where a division by 2 would round towards zero: Half(101) is 50, and
// Half(-3) is -2 rather than -1. A handle in the middle of an odd frame therefore sits half a unit
// before the true centre.
int Half(int v) { return v >> 1; }

// atan2(ratio, 1) where the ratio's divisor may be 0: the limit for a non-zero numerator, 0 for
// 0/0, so that a degenerate ribbon picks a row by finite angles.
double AngleOf(double num, double den, double scaleNum, double scaleDen)
{
    // The quotient below can't be formed when either divisor is 0, so only the sign of the
    // numerators decides. AngleOf(5, 0, 250, 800) gives a quarter turn, AngleOf(-5, 0, 250, 800)
    // the same turn negated, and AngleOf(0, 0, 250, 800) gives 0.
    if (den == 0 || scaleDen == 0) {
        const double n = num * scaleNum;
        return n > 0 ? kHalfPi : n < 0 ? -kHalfPi : 0;
    }
    // The first quotient is the slope from the ellipse's centre to a point on it. The second
    // undoes the unequal radii, so the result is the angle that generates the point, not the angle
    // seen on screen. For x 100, y 733 on radii 250 and 800, 733 / 100 * 250 / 800 is 2.29, which
    // gives about 1.159.
    const double r = num / den * scaleNum / scaleDen;
    // A non-zero divisor can still be small enough for the quotient to overflow, and a non-finite
    // input also arrives here. Callers compare and add the returned angles, so a NaN must not
    // leave this function.
    if (!std::isfinite(r))
        return std::isnan(r) ? 0 : (r > 0 ? kHalfPi : -kHalfPi);
    // The second argument is fixed at 1, so the result stays between minus and plus a quarter
    // turn. Callers reach the other quadrants themselves, with forms such as kPi - t1, kPi + f2
    // and kTwoPi - t2.
    return std::atan2(r, 1);
}

// A quotient of two integers as an arc's scale; a zero divisor gives a non-finite scale, which
// the arc generator refuses (the arc is skipped).
double Ratio(int a, int b) { return b == 0 ? std::nan("") : double(a) / double(b); }

} // namespace

// ---- defaults ------------------------------------------------------------------------------

void TCBlockArrow::InitAdjustHandles()
{
    // The lambda P below only appends, and the rows find a handle by its index. Without the clear,
    // a second call would leave the previous shape's handles in front and the new ones unread.
    m_handlePoints.clear();
    m_handlePoints.shrink_to_fit();
    const int code = m_shapeCode;
    const int W = FrameWidth(), H = FrameHeight();
    // The frame is divided into k columns and m rows, and one cell is the unit for both the adjust
    // values and the handles. k stays 0 for a code with no entry below, which leaves the handle
    // list empty and the adjust values as they were.
    int k = 0, m = 0;
    switch (code) {
    case 500: case 520: case 527: case 534: case 541: case 507: case 549: case 552: case 555: case 558:
    case 501: case 548: case 551: case 554: case 557: case 508: case 550: case 553: case 556: case 559:
    case 600: case 604:
        // Four cells across suit a straight arrow: the head is four cells wide, with two on each
        // side of the axis, and the shaft takes the middle two. Shapes with a second strand or
        // more heads get finer grids.
        k = 4; m = 4; break;
    case 502: case 503: case 509: case 510: k = 6; m = 7; break;
    case 504: case 505: case 511: case 512: case 567: case 564: case 565: case 566: k = 5; m = 7; break;
    case 506: case 514: case 515: case 542: case 521: case 543: case 522: case 544: case 528: case 560:
    case 529: case 561: case 535: case 562: case 536: case 563: case 532: case 539: case 533: case 540:
        k = 5; m = 5; break;
    case 513: case 518: case 519: case 525: case 526: case 545: case 546: case 547: k = 7; m = 5; break;
    case 516: case 517: case 523: case 524: k = 7; m = 6; break;
    case 530: case 531: case 537: case 538: case 568: case 569: case 570: case 571: k = 8; m = 8; break;
    case 601: case 605: k = 10; m = 10; break;
    case 602: case 606: k = 5; m = 9; break;
    case 603: case 607: k = 9; m = 5; break;
    case 608: case 609: case 612: case 613: k = 6; m = 6; break;
    case 610: case 614: k = 6; m = 7; break;
    case 611: case 615: k = 7; m = 6; break;
    case 616: case 620: case 617: case 621: k = 9; m = 9; break;
    case 618: case 619: k = 7; m = 7; break;
    default: break;
    }
    if (k != 0) {
        // Integer division drops the remainder: W = 403 with k = 4 gives dx = 100. Handles on the
        // far side are therefore written from W or H, as in W - dx, so that they stay tied to the
        // frame's edge. A frame narrower than k units gives dx = 0.
        const int dx = W / k, dy = H / m;
        // Entries 4 and 5 are half the shaft's width, 2 and 3 half the head's width, and 0 and 1
        // the head's length, each as an x and y pair. The default head is thus twice as wide as
        // its shaft. LoadVars reads them back by the same indexes.
        m_adjust[4] = dx;
        m_adjust[5] = dy;
        m_adjust[2] = 2 * dx;
        m_adjust[3] = 2 * dy;
        m_adjust[0] = dx;
        m_adjust[1] = dy;
        // Only shapes with a text box use entries 6 to 9, so other codes keep whatever these held.
        // Entries 6 and 7 size the box along the arrow when there is a head at each end. Entries 8
        // and 9 size it across the arrow and start at the full frame.
        if (IsBoxCode(code)) {
            m_adjust[6] = fw::MulDiv(W, 3, 5);
            m_adjust[7] = fw::MulDiv(H, 3, 5);
            m_adjust[8] = W;
            m_adjust[9] = H;
        }
        std::vector<TPoint>& v = m_handlePoints;
        auto P = [&v](int x, int y) { v.push_back({x, y}); };
        switch (code) {
        // The first point pushed is the tip of the head and the second is the middle of the tail.
        // The axis lies two cells in because half the head's width is two cells, so the head just
        // touches the frame's edge.
        case 500: case 520: case 527: case 534: case 541: P(W, 2 * dy); P(0, 2 * dy); break;
        case 507: case 549: case 552: case 555: case 558: P(0, 2 * dy); P(W, 2 * dy); break;
        case 501: case 548: case 551: case 554: case 557: P(2 * dx, 0); P(2 * dx, H); break;
        case 508: case 550: case 553: case 556: case 559: P(2 * dx, H); P(2 * dx, 0); break;
        // With three points the order is tip, bend, tail. The bend lies midway between the two
        // ends: for H = 700 and dy = 100 the tip is at y 200, the tail at 600 and the bend at (700
        // + 100) / 2 = 400.
        case 502: P(W, 2 * dy); P(Half(W), Half(H + dy)); P(0, H - dy); break;
        case 503: P(W, H - 2 * dy); P(Half(W), Half(H - dy)); P(0, dy); break;
        case 504: P(0, H - 2 * dy); P(W - dx, Half(H - dy)); P(0, dy); break;
        case 505: P(0, 2 * dy); P(W - dx, Half(H + dy)); P(0, H - dy); break;
        case 509: P(0, 2 * dy); P(Half(W), Half(H + dy)); P(W, H - dy); break;
        case 510: P(0, H - 2 * dy); P(Half(W), Half(H - dy)); P(W, dy); break;
        case 511: P(W, H - 2 * dy); P(dx, Half(H - dy)); P(W, dy); break;
        case 512: case 567: P(W - dx, 2 * dy); P(dx, Half(H + dy)); P(W, H - dy); break;
        // The rounded U-turns have their tip one cell in from the open side, while their tail
        // starts on the frame's edge. The square ones, such as 504, put both ends on the edge.
        case 564: P(dx, H - 2 * dy); P(W - dx, Half(H - dy)); P(0, dy); break;
        case 565: P(dx, 2 * dy); P(W - dx, Half(H + dy)); P(0, H - dy); break;
        case 566: P(W - dx, H - 2 * dy); P(dx, Half(H - dy)); P(W, dy); break;
        case 506: case 514: P(W, 2 * dy); P(dx, H); break;
        case 515: case 542: P(W, H - 2 * dy); P(dx, 0); break;
        case 521: case 543: P(0, 2 * dy); P(W - dx, H); break;
        case 522: case 544: P(0, H - 2 * dy); P(W - dx, 0); break;
        case 528: case 560: P(2 * dx, H); P(W, dy); break;
        case 529: case 561: P(2 * dx, 0); P(W, H - dy); break;
        case 535: case 562: P(W - 2 * dx, H); P(0, dy); break;
        case 536: case 563: P(W - 2 * dx, 0); P(0, H - dy); break;
        case 513: P(W - 2 * dx, H - dy); P(Half(W - dx), dy); P(dx, H); break;
        case 516: P(W - 2 * dx, H); P(Half(W - dx), Half(H)); P(dx, 0); break;
        case 517: P(W - 2 * dx, 0); P(Half(W - dx), Half(H)); P(dx, H); break;
        case 518: P(W - 2 * dx, H); P(Half(W - dx), dy); P(dx, H); break;
        case 519: P(W - 2 * dx, 0); P(Half(W - dx), H - dy); P(dx, 0); break;
        case 523: P(2 * dx, H); P(Half(W + dx), Half(H)); P(W - dx, 0); break;
        case 524: P(2 * dx, 0); P(Half(W + dx), Half(H)); P(W - dx, H); break;
        case 525: P(2 * dx, H); P(Half(W + dx), dy); P(W - dx, H); break;
        case 526: P(2 * dx, 0); P(Half(W + dx), H - dy); P(W - dx, 0); break;
        case 545: P(W - 2 * dx, dy); P(Half(W - dx), H - dy); P(dx, 0); break;
        case 546: P(2 * dx, H - dy); P(Half(W + dx), dy); P(W - dx, H); break;
        case 547: P(2 * dx, dy); P(Half(W + dx), H - dy); P(W - dx, 0); break;
        // For a ribbon the middle point is the fold, on the side away from the head. Its x of
        // Half(W - dx) is halfway between the tail at dx and the tip at W - 2 * dx, which is where
        // RibbonOf's centre Cx falls with these defaults.
        case 530: P(W - 2 * dx, H); P(Half(W - dx), 0); P(dx, H); break;
        case 531: P(W - 2 * dx, 0); P(Half(W - dx), H); P(dx, 0); break;
        case 537: P(W, H - 2 * dy); P(0, Half(H - dy)); P(W, dy); break;
        case 538: P(0, H - 2 * dy); P(W, Half(H - dy)); P(0, dy); break;
        case 568: P(2 * dx, H); P(Half(W + dx), 0); P(W - dx, H); break;
        case 569: P(2 * dx, 0); P(Half(W + dx), H); P(W - dx, 0); break;
        case 570: P(W, 2 * dy); P(0, Half(H + dy)); P(W, H - dy); break;
        case 571: P(0, 2 * dy); P(W, Half(H + dy)); P(0, H - dy); break;
        case 532: P(W, Half(H)); P(0, Half(H)); break;
        case 539: P(0, Half(H)); P(W, Half(H)); break;
        case 533: P(Half(W), 0); P(Half(W), H); break;
        case 540: P(Half(W), H); P(Half(W), 0); break;
        // The box with two heads shares its tips with the plain two-headed arrow. What sets it
        // apart is the extra corner handle pushed after the switch.
        case 601: case 600: P(0, Half(H)); P(W, Half(H)); break;
        case 605: case 604: P(Half(W), 0); P(Half(W), H); break;
        case 602: P(W, 2 * dy); P(dx, Half(H)); P(W, H - 2 * dy); break;
        case 606: P(0, 2 * dy); P(W - dx, Half(H)); P(0, H - 2 * dy); break;
        case 603: P(2 * dx, 0); P(Half(W), H - dy); P(W - 2 * dx, 0); break;
        case 607: P(2 * dx, H); P(Half(W), dy); P(W - 2 * dx, H); break;
        case 608: P(W, 2 * dy); P(2 * dx, H); break;
        case 609: P(W, H - 2 * dy); P(2 * dx, 0); break;
        case 612: P(0, 2 * dy); P(W - 2 * dx, H); break;
        case 613: P(0, H - 2 * dy); P(W - 2 * dx, 0); break;
        case 610: P(2 * dx, 0); P(W, Half(H)); P(2 * dx, H); break;
        case 614: P(W - 2 * dx, 0); P(0, Half(H)); P(W - 2 * dx, H); break;
        case 611: P(0, H - 2 * dy); P(Half(W), 0); P(W, H - 2 * dy); break;
        case 615: P(0, 2 * dy); P(Half(W), H); P(W, 2 * dy); break;
        case 616: P(0, 2 * dy); P(Half(W), Half(H)); P(W, H - 2 * dy); break;
        case 620: P(0, H - 2 * dy); P(Half(W), Half(H)); P(W, 2 * dy); break;
        case 617: P(W - 2 * dx, 0); P(Half(W), Half(H)); P(2 * dx, H); break;
        case 621: P(2 * dx, 0); P(Half(W), Half(H)); P(W - 2 * dx, H); break;
        // The four tips go in the order top, left, bottom, right. The rows for 618 and 619 walk
        // the outline in that order and would cross themselves if it changed.
        case 618: case 619: P(Half(W), 0); P(0, Half(H)); P(Half(W), H); P(W, Half(H)); break;
        default: break;
        }
        // These two entries follow the vertices in every list that has a grid, and LoadVars counts
        // them. For the box shapes, which have two vertices, they are indexes 2 and 3, so the
        // corner pushed next lands at index 4, where the rows read it as p4.
        P(0, 0);
        P(0, 0);
        // This is the corner that centres the box along the arrow. For 601 with W = 1000, entry 6
        // is 600 and the corner is at x 200, so the box runs from 200 to 800. For 605 the box
        // hangs to the left of its corner, so the x given is the right side.
        if (code == 601)
            P(Half(W - m_adjust[6]), 0);
        else if (code == 605)
            P(2 * Half(W), Half(H - m_adjust[7]));
        else if (IsBoxCode(code))
            P(0, 0);
    }
    // This also runs for a code with no grid, when the list is empty, so it is the last step on
    // every path through this method.
    PlaceHandlePoints();
}

// ---- outlines ------------------------------------------------------------------------------

namespace {

// The values every outline row reads, bounded so that no sum of a row overflows.
struct ArrowVars {
    // Six slots hold the longest list built above: four vertices and the two entries after them.
    // The rows read p[0] as a tip and, for the box shapes, p[4] as the box corner.
    TPoint p[6];
    int W = 0, H = 0;
    // The pairs hx and hy are head lengths, wx and wy half head widths, bx and by half shaft
    // widths. A row uses the member that fits its direction: an arrow pointing right takes hx, wy
    // and by, one pointing up takes hy, wx and bx.
    int hx = 0, hy = 0, wx = 0, wy = 0, bx = 0, by = 0, a6 = 0, a7 = 0, a8 = 0, a9 = 0;
    // The distance back from the tip at which the head is exactly as wide as the shaft. Text
    // rectangles reach that far into the head.
    int nx = 0, ny = 0;
};

// The ribbon values of the upright (530, 531, 568, 569) and lying (537, 538, 570, 571) codes.
struct RibbonVars {
    // Members with x or E belong to the upright ribbons and those with y or F to the lying ones.
    // E1 and F1 locate the crossing of the ribbon's two edges, E2 and F2 the base of the head.
    int Rx = 0, Ry = 0, Cx = 0, Dx = 0, Cy = 0, Dy = 0, E1 = 0, E2 = 0, F1 = 0, F2 = 0;
    // The suffix 1 marks the angle at the crossing and 2 the angle at the head's base. Which of
    // the two is larger decides whether an inner strip of ribbon shows between them.
    double t1 = 0, t2 = 0, f1 = 0, f2 = 0;
};

// Both edges of a ribbon are the same half ellipse, shifted by bx (or by) to each side of one
// centre. This computes that ellipse and the two places on it that the rows need. Both directions
// are worked out for each code though a row uses only one, so the unused one must also survive
// degenerate sizes.
RibbonVars RibbonOf(const ArrowVars& v)
{
    RibbonVars r;
    // The radius is chosen so that the strands end exactly at the tail and the tip. With W = 800,
    // wx = 200 and bx = 100, Rx is 250 and Cx is 350. The left edge then spans 0 to 500 and the
    // right edge 200 to 700, leaving bands 200 wide around the tail at 100 and the tip at 600.
    r.Rx = (v.W - v.wx - v.bx) >> 1;
    r.Cx = (v.W - v.wx + v.bx) >> 1;
    // The same centre mirrored left to right, for the ribbons whose head is on the left: 450 in a
    // frame 800 wide where Cx is 350.
    r.Dx = (v.W + v.wx - v.bx) >> 1;
    // The two edge ellipses are 2 * bx apart, so they cross halfway, at bx from either centre. E1
    // is their height there. With H = 800, Rx = 250 and bx = 100 it is 800 * sqrt(1 - 0.16), cut
    // to 733.
    r.E1 = TCTemplate::Bounded(TruncToInt(EllipseYAtX(r.Rx, v.H, v.bx)));
    // How far from its centre an edge is at the height of the head's base, hy above the ellipse's
    // base line. With hy = 100 in the same frame this is 248. The whole head base is shifted by
    // it, so the head follows the curve.
    r.E2 = TCTemplate::Bounded(TruncToInt(EllipseXAtY(r.Rx, v.H, v.hy)));
    r.t1 = AngleOf(r.E1, v.bx, r.Rx, v.H);
    // In that frame t1 is about 1.16 and t2 about 0.13. On an upright ribbon the angle grows from
    // the open end towards the fold, so normally t2 is the smaller.
    r.t2 = AngleOf(v.hy, r.E2, r.Rx, v.H);
    // The lying ribbons swap the axes: the long radius is now W and the short one Ry. The centres
    // Cy and Dy mirror each other top to bottom as Cx and Dx do left to right.
    r.Ry = (v.H - v.wy - v.by) >> 1;
    r.Cy = (v.H - v.wy + v.by) >> 1;
    r.Dy = (v.H + v.wy - v.by) >> 1;
    r.F1 = TCTemplate::Bounded(TruncToInt(EllipseXAtY(v.W, r.Ry, v.by)));
    r.F2 = TCTemplate::Bounded(TruncToInt(EllipseYAtX(v.W, r.Ry, v.hx)));
    // Here the crossing has the small angle and the head's base the large one, the reverse of the
    // upright case. An 800 by 800 frame with default values gives f1 about 0.41 and f2 about 1.45,
    // so the strip tests of the lying rows point the other way.
    r.f1 = AngleOf(v.by, r.F1, v.W, r.Ry);
    r.f2 = AngleOf(r.F2, v.hx, v.W, r.Ry);
    return r;
}

// One path being written: the entries and both arc forms of the tables.
struct Writer {
    // The writer holds a reference and keeps no state of its own, so the path must outlive it.
    // Rows append in drawing order, and nothing written is revised later.
    TCShapePath& path;
    void M(int x, int y) { Add(x, y, 6); }
    void L(int x, int y) { Add(x, y, 2); }
    void C(int x, int y) { Add(x, y, 4); }
    // The rows use this for the last point of a figure: either the row ends there or the next
    // entry is an M.
    void Z(int x, int y) { Add(x, y, 1); }
    void M(const TPoint& q) { Add(q.x, q.y, 6); }
    void L(const TPoint& q) { Add(q.x, q.y, 2); }
    void C(const TPoint& q) { Add(q.x, q.y, 4); }
    void Z(const TPoint& q) { Add(q.x, q.y, 1); }
    // Angles run counterclockwise on screen although y grows downwards: 0 is right, a quarter turn
    // is up, kPi is left and kThreeHalfPi is down. This form runs with growing angles. An end of 0
    // after kThreeHalfPi means the full turn, so the pair is one quarter.
    void ArcP(int cx, int cy, double r, double sx, double sy, double a0, double a1)
    {
        TCTemplate::AppendArc(path, cx, cy, r, sx, sy, a0, a1, kStep);
    }
    // The same ellipse with falling angles. From kPi to kHalfPi it goes from the left point to the
    // top, and from 0 to kThreeHalfPi from the right point to the bottom. Choosing the wrong form
    // for a pair of angles draws the rest of the ellipse instead of the corner.
    void ArcM(int cx, int cy, double r, double sx, double sy, double a0, double a1)
    {
        TCTemplate::AppendArcClockwise(path, cx, cy, r, sx, sy, a0, a1, kStep);
    }
    // Points and types are parallel lists, one type for each point, so they must grow together.
    // The arcs are appended to the same path by TCTemplate and don't pass through here.
    void Add(int x, int y, uint8_t t)
    {
        path.points.push_back({x, y});
        path.types.push_back(t);
    }
};

// The text rectangle a row sets, before the finishing steps.
struct TextBox {
    bool set = false;
    int l = 0, t = 0, r = 0, b = 0;
    // Takes two opposite corners in the order x, y, x, y. A row may pass them the wrong way round
    // once handles have been dragged past each other; BuildOutline sorts them afterwards.
    void operator()(int a, int c, int d, int e) { set = true; l = a; t = c; r = d; b = e; }
};

// Straight arrows, striped, notched, pentagons, chevrons and the callouts.
bool StraightOutline(int code, const ArrowVars& v, Writer& w, TextBox& text)
{
    const TPoint p0 = v.p[0], p1 = v.p[1], p2 = v.p[2], p4 = v.p[4];
    const int hx = v.hx, hy = v.hy, wx = v.wx, wy = v.wy, bx = v.bx, by = v.by, nx = v.nx, ny = v.ny;
    const int a8 = v.a8, a9 = v.a9;
    // In each direction the offsets from p0 and p1 are the same with signs or axes changed, so a
    // change to one row usually has to be carried to its three turned forms. A code not listed
    // writes nothing and returns false, which lets the next builder try it.
    switch (code) {
    case 500:
        // With W = 400, H = 200 and default values this gives (300,150), (300,200), the tip
        // (400,100), (300,0), (300,50), (0,50) and (0,150): down the head's base, round the tip
        // and back along the shaft.
        w.M(p0.x - hx, p0.y + by); w.L(p0.x - hx, p0.y + wy); w.L(p0); w.L(p0.x - hx, p0.y - wy);
        w.L(p0.x - hx, p0.y - by); w.L(p1.x, p1.y - by); w.Z(p1.x, p1.y + by);
        // The right side stops nx short of the tip, where the sloping sides meet the corners of
        // the rectangle. In the 400 by 200 example that is 400 - 50 = 350.
        text(p1.x, p0.y - by, p0.x - nx, p0.y + by);
        return true;
    // The arrow above turned by half a circle: each offset changes sign, so the outline is still
    // walked in the same sense.
    case 507:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x, p1.y + by); w.Z(p1.x, p1.y - by);
        text(p0.x + nx, p0.y - by, p1.x, p0.y + by);
        return true;
    // Turned to point up, the head's length comes from hy and the widths from wx and bx. Mixing
    // the axes would go unnoticed in a square frame and distort the arrow in any other.
    case 501:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p1.x - bx, p1.y); w.Z(p1.x + bx, p1.y);
        text(p0.x - bx, p0.y + ny, p0.x + bx, p1.y);
        return true;
    case 508:
        w.M(p0.x - bx, p0.y - hy); w.L(p0.x - wx, p0.y - hy); w.L(p0); w.L(p0.x + wx, p0.y - hy);
        w.L(p0.x + bx, p0.y - hy); w.L(p1.x + bx, p1.y); w.Z(p1.x - bx, p1.y);
        text(p0.x - bx, p1.y, p0.x + bx, p0.y - ny);
        return true;
    case 520:
        w.M(p0.x - hx, p0.y + by); w.L(p0.x - hx, p0.y + wy); w.L(p0); w.L(p0.x - hx, p0.y - wy);
        // The shaft stops half of bx before the tail, and the space is filled by two cross lines,
        // each a figure of two points. With bx = 100 the shaft ends at 50 and the lines are at 25
        // and 0. The text starts at 100, clear of them all.
        w.L(p0.x - hx, p0.y - by); w.L(p1.x + bx / 2, p1.y - by); w.Z(p1.x + bx / 2, p1.y + by);
        w.M(p1.x + bx / 4, p1.y - by); w.Z(p1.x + bx / 4, p1.y + by);
        w.M(p1.x, p1.y - by); w.Z(p1.x, p1.y + by);
        text(p1.x + bx, p0.y - by, p0.x - nx, p0.y + by);
        return true;
    case 549:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x - bx / 2, p1.y + by); w.Z(p1.x - bx / 2, p1.y - by);
        w.M(p1.x - bx / 4, p1.y - by); w.L(p1.x - bx / 4, p1.y + by);
        w.M(p1.x, p1.y - by); w.L(p1.x, p1.y + by);
        text(p0.x + nx, p0.y - by, p1.x - bx, p0.y + by);
        return true;
    case 548:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        // On the upright arrows by measures the gap at the tail: the shaft ends by / 2 from it and
        // one cross line lies by / 4 from it. The text keeps a full by away.
        w.L(p0.x - bx, p0.y + hy); w.L(p1.x - bx, p1.y - by / 2); w.Z(p1.x + bx, p1.y - by / 2);
        w.M(p1.x - bx, p1.y - by / 4); w.L(p1.x + bx, p1.y - by / 4);
        text(p0.x - bx, p0.y + ny, p0.x + bx, p1.y - by);
        return true;
    case 550:
        w.M(p0.x - bx, p0.y - hy); w.L(p0.x - wx, p0.y - hy); w.L(p0); w.L(p0.x + wx, p0.y - hy);
        w.L(p0.x + bx, p0.y - hy); w.L(p1.x + bx, p1.y + by / 2); w.Z(p1.x - bx, p1.y + by / 2);
        w.M(p1.x + bx, p1.y + by / 4); w.L(p1.x - bx, p1.y + by / 4);
        text(p0.x - bx, p1.y + by, p0.x + bx, p0.y - ny);
        return true;
    case 527:
        w.M(p0.x - hx, p0.y + by); w.L(p0.x - hx, p0.y + wy); w.L(p0); w.L(p0.x - hx, p0.y - wy);
        // The point at p1.x + hx cuts a notch into the tail as deep as the head is long. The text
        // rectangle starts behind the notch, so a short arrow with a long head can leave it with
        // its sides reversed.
        w.L(p0.x - hx, p0.y - by); w.L(p1.x, p1.y - by); w.L(p1.x + hx, p1.y); w.Z(p1.x, p1.y + by);
        text(p1.x + hx, p0.y - by, p0.x - nx, p0.y + by);
        return true;
    case 552:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x, p1.y + by); w.L(p1.x - hx, p1.y); w.Z(p1.x, p1.y - by);
        text(p0.x + nx, p0.y - by, p1.x - hx, p0.y + by);
        return true;
    case 551:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p1.x - bx, p1.y); w.L(p1.x, p1.y - hy); w.Z(p1.x + bx, p1.y);
        text(p0.x - bx, p0.y + ny, p0.x + bx, p1.y - hy);
        return true;
    case 553:
        w.M(p0.x - bx, p0.y - hy); w.L(p0.x - wx, p0.y - hy); w.L(p0); w.L(p0.x + wx, p0.y - hy);
        w.L(p0.x + bx, p0.y - hy); w.L(p1.x + bx, p1.y); w.L(p1.x, p1.y + hy); w.Z(p1.x - bx, p1.y);
        text(p0.x - bx, p1.y + hy, p0.x + bx, p0.y - ny);
        return true;
    case 534:
        // The body is as wide as the head, so wy stands where the plain arrow has by. The corner
        // points at the head's base coincide in pairs, which keeps the same number of entries as
        // in the plain arrow.
        w.M(p0.x - hx, p0.y + wy); w.L(p0.x - hx, p0.y + wy); w.L(p0); w.L(p0.x - hx, p0.y - wy);
        w.L(p0.x - hx, p0.y - wy); w.L(p1.x, p1.y - wy); w.Z(p1.x, p1.y + wy);
        text(p1.x, p0.y - wy, p0.x - nx, p0.y + wy);
        return true;
    case 555:
        w.M(p0.x + hx, p0.y - wy); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + wy); w.L(p1.x, p1.y + wy); w.Z(p1.x, p1.y - wy);
        text(p0.x + nx, p0.y - wy, p1.x, p0.y + wy);
        return true;
    case 554:
        w.M(p0.x + wx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - wx, p0.y + hy); w.L(p1.x - wx, p1.y); w.Z(p1.x + wx, p1.y);
        text(p0.x - wx, p0.y + ny, p0.x + wx, p1.y);
        return true;
    case 556:
        w.M(p0.x - wx, p0.y - hy); w.L(p0.x - wx, p0.y - hy); w.L(p0); w.L(p0.x + wx, p0.y - hy);
        w.L(p0.x + wx, p0.y - hy); w.L(p1.x + wx, p1.y); w.Z(p1.x - wx, p1.y);
        text(p0.x - wx, p1.y, p0.x + wx, p0.y - ny);
        return true;
    case 541:
        w.M(p0.x - hx, p0.y + wy); w.L(p0.x - hx, p0.y + wy); w.L(p0); w.L(p0.x - hx, p0.y - wy);
        // With the body as wide as the head and a notch as deep as the head is long, the tail's
        // edges run parallel to those of the tip.
        w.L(p0.x - hx, p0.y - wy); w.L(p1.x, p1.y - wy); w.L(p1.x + hx, p1.y); w.Z(p1.x, p1.y + wy);
        text(p1.x + hx, p0.y - wy, p0.x - nx, p0.y + wy);
        return true;
    case 558:
        w.M(p0.x + hx, p0.y - wy); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + wy); w.L(p1.x, p1.y + wy); w.L(p1.x - hx, p1.y); w.Z(p1.x, p1.y - wy);
        text(p0.x + nx, p0.y - wy, p1.x - hx, p0.y + wy);
        return true;
    case 557:
        w.M(p0.x + wx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - wx, p0.y + hy); w.L(p1.x - wx, p1.y); w.L(p1.x, p1.y - hy); w.Z(p1.x + wx, p1.y);
        text(p0.x - wx, p0.y + ny, p0.x + wx, p1.y - hy);
        return true;
    case 559:
        w.M(p0.x - wx, p0.y - hy); w.L(p0.x - wx, p0.y - hy); w.L(p0); w.L(p0.x + wx, p0.y - hy);
        w.L(p0.x + wx, p0.y - hy); w.L(p1.x + wx, p1.y); w.L(p1.x, p1.y + hy); w.Z(p1.x - wx, p1.y);
        text(p0.x - wx, p1.y + hy, p0.x + wx, p0.y - ny);
        return true;
    case 532:
        // The box lies between p1.x and p4.x, from p4.y down by a9, and the arrow leaves it at
        // p4.x. p2 is the upper corner where the shaft meets the head, so p2.y must equal p0.y -
        // by; only then does the last point, p2.y + wy + by, mirror the first corner at p0.y - wy.
        w.M(p0); w.L(p2.x, p0.y - wy); w.L(p2.x, p0.y - by); w.L(p4.x, p2.y); w.L(p4.x, p4.y);
        w.L(p1.x, p4.y); w.L(p1.x, p4.y + a9); w.L(p4.x, p4.y + a9); w.L(p4.x, p0.y + by);
        w.L(p2.x, p0.y + by); w.Z(p2.x, p2.y + wy + by);
        text(p1.x, p4.y, p4.x, p4.y + a9);
        return true;
    case 539:
        // Pointing left, the walk goes round the other way, so the last point is the upper corner
        // of the head. With p2.y at p0.y - by, p2.y - wy + by comes to p0.y - wy.
        w.M(p0); w.L(p2.x, p0.y + wy); w.L(p2.x, p0.y + by); w.L(p4.x, p0.y + by); w.L(p4.x, p4.y + a9);
        w.L(p1.x, p4.y + a9); w.L(p1.x, p4.y); w.L(p4.x, p4.y); w.L(p4.x, p2.y); w.L(p2.x, p2.y);
        w.Z(p2.x, p2.y - wy + by);
        text(p4.x, p4.y, p1.x, p4.y + a9);
        return true;
    case 533:
        // In the upright forms p4 is on the right side of the box and the box extends a8 to its
        // left. p1.y gives the far side and p4.y the side where the shaft begins.
        w.M(p0); w.L(p0.x - wx, p2.y); w.L(p0.x - bx, p2.y); w.L(p0.x - bx, p4.y); w.L(p4.x - a8, p4.y);
        w.L(p4.x - a8, p1.y); w.L(p4.x, p1.y); w.L(p4.x, p4.y); w.L(p0.x + bx, p4.y); w.L(p0.x + bx, p2.y);
        w.Z(p0.x + wx, p2.y);
        text(p4.x - a8, p4.y, p4.x, p1.y);
        return true;
    case 540:
        // Here p2 is used as a whole point, the shaft's right corner at the head's base, so both
        // of its coordinates matter.
        w.M(p0); w.L(p0.x + wx, p0.y - hy); w.L(p2.x, p2.y); w.L(p2.x, p4.y); w.L(p4.x, p4.y);
        w.L(p4.x, p1.y); w.L(p4.x - a8, p1.y); w.L(p4.x - a8, p4.y); w.L(p0.x - bx, p4.y);
        w.L(p0.x - bx, p2.y); w.Z(p0.x - wx, p2.y);
        text(p4.x - a8, p1.y, p4.x, p4.y);
        return true;
    default:
        return false;
    }
}

// Bent, step and U-turn arrows with square corners.
bool SquareBentOutline(int code, const ArrowVars& v, Writer& w, TextBox& text)
{
    // p0 is the tip throughout. With two handles p1 is the tail; with three the tail is p2 and p1
    // only places the bar between the strands.
    const TPoint p0 = v.p[0], p1 = v.p[1], p2 = v.p[2];
    const int hx = v.hx, hy = v.hy, wx = v.wx, wy = v.wy, bx = v.bx, by = v.by, nx = v.nx;
    switch (code) {
    case 514:
        // The corner isn't a handle: it takes x from the tail and y from the tip. In a 500 by 500
        // frame with defaults the tip is (500,200) and the tail (100,500), so the inner corner is
        // (200,300), the outer one (0,100), and the shaft is 200 wide on both legs.
        w.M(p0.x - hx, p0.y - by); w.L(p0.x - hx, p0.y - wy); w.L(p0); w.L(p0.x - hx, p0.y + wy);
        w.L(p0.x - hx, p0.y + by); w.L(p1.x + bx, p0.y + by); w.L(p1.x + bx, p1.y); w.L(p1.x - bx, p1.y);
        w.Z(p1.x - bx, p0.y - by);
        text(p1.x - bx, p0.y - by, p0.x - nx, p0.y + by);
        return true;
    case 515:
        w.M(p0.x - hx, p0.y - by); w.L(p0.x - hx, p0.y - wy); w.L(p0); w.L(p0.x - hx, p0.y + wy);
        w.L(p0.x - hx, p0.y + by); w.L(p1.x - bx, p0.y + by); w.L(p1.x - bx, p1.y); w.L(p1.x + bx, p1.y);
        w.Z(p1.x + bx, p0.y - by);
        text(p1.x - bx, p0.y - by, p0.x - nx, p0.y + by);
        return true;
    case 521:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x - bx, p0.y + by); w.L(p1.x - bx, p1.y); w.L(p1.x + bx, p1.y);
        w.Z(p1.x + bx, p0.y - by);
        text(p0.x + nx, p0.y - by, p1.x + bx, p0.y + by);
        return true;
    case 522:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x + bx, p0.y + by); w.L(p1.x + bx, p1.y); w.L(p1.x - bx, p1.y);
        w.Z(p1.x - bx, p0.y - by);
        text(p0.x + nx, p0.y - by, p1.x + bx, p0.y + by);
        return true;
    case 528:
        // The head is now on the upright leg, so the corner takes x from the tip and y from the
        // tail, the reverse of the four rows before.
        w.M(p0.x + bx, p0.y - hy); w.L(p0.x + wx, p0.y - hy); w.L(p0); w.L(p0.x - wx, p0.y - hy);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - bx, p1.y - by); w.L(p1.x, p1.y - by); w.L(p1.x, p1.y + by);
        w.Z(p0.x + bx, p1.y + by);
        text(p0.x - bx, p1.y - by, p1.x, p1.y + by);
        return true;
    case 529:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y + by); w.L(p1.x, p1.y + by); w.L(p1.x, p1.y - by);
        w.Z(p0.x + bx, p1.y - by);
        text(p0.x - bx, p1.y - by, p1.x, p1.y + by);
        return true;
    case 535:
        w.M(p0.x + bx, p0.y - hy); w.L(p0.x + wx, p0.y - hy); w.L(p0); w.L(p0.x - wx, p0.y - hy);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - bx, p1.y + by); w.L(p1.x, p1.y + by); w.L(p1.x, p1.y - by);
        w.Z(p0.x + bx, p1.y - by);
        text(p1.x, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 536:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y - by); w.L(p1.x, p1.y - by); w.L(p1.x, p1.y + by);
        w.Z(p0.x + bx, p1.y + by);
        text(p1.x, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 502:
        // Only the x of p1 is read here and in the rows up to 512: it places the upright bar that
        // joins the two strands. Moving that handle up or down has no effect on the outline.
        w.M(p2.x, p2.y - by); w.L(p2.x, p2.y + by); w.L(p1.x + bx, p2.y + by); w.L(p1.x + bx, p0.y + by);
        w.L(p0.x - hx, p0.y + by); w.L(p0.x - hx, p0.y + wy); w.L(p0); w.L(p0.x - hx, p0.y - wy);
        w.L(p0.x - hx, p0.y - by); w.L(p1.x - bx, p0.y - by); w.Z(p1.x - bx, p2.y - by);
        text(p1.x - bx, p0.y - by, p1.x + bx, p2.y + by);
        return true;
    case 503:
        w.M(p2.x, p2.y + by); w.L(p2.x, p2.y - by); w.L(p1.x + bx, p2.y - by); w.L(p1.x + bx, p0.y - by);
        w.L(p0.x - hx, p0.y - by); w.L(p0.x - hx, p0.y - wy); w.L(p0); w.L(p0.x - hx, p0.y + wy);
        w.L(p0.x - hx, p0.y + by); w.L(p1.x - bx, p0.y + by); w.Z(p1.x - bx, p2.y + by);
        text(p1.x - bx, p2.y - by, p1.x + bx, p0.y + by);
        return true;
    case 504:
        // Both ends are on the left and the bar is on the right. In a frame 500 by 700 the bar
        // spans x 300 to 500, the tail strand y 0 to 200 and the head strand y 400 to 600, with
        // the head itself from 300 to 700.
        w.M(p2.x, p2.y + by); w.L(p2.x, p2.y - by); w.L(p1.x + bx, p2.y - by); w.L(p1.x + bx, p0.y + by);
        w.L(p0.x + hx, p0.y + by); w.L(p0.x + hx, p0.y + wy); w.L(p0); w.L(p0.x + hx, p0.y - wy);
        w.L(p0.x + hx, p0.y - by); w.L(p1.x - bx, p0.y - by); w.Z(p1.x - bx, p2.y + by);
        text(p1.x - bx, p2.y - by, p1.x + bx, p0.y + by);
        return true;
    case 505:
        w.M(p2.x, p2.y - by); w.L(p2.x, p2.y + by); w.L(p1.x + bx, p2.y + by); w.L(p1.x + bx, p0.y - by);
        w.L(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x - bx, p0.y + by); w.Z(p1.x - bx, p2.y - by);
        text(p1.x - bx, p0.y - by, p1.x + bx, p2.y + by);
        return true;
    case 509:
        w.M(p2.x, p2.y + by); w.L(p2.x, p2.y - by); w.L(p1.x + bx, p2.y - by); w.L(p1.x + bx, p0.y - by);
        w.L(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x - bx, p0.y + by); w.Z(p1.x - bx, p2.y + by);
        text(p1.x - bx, p0.y - by, p1.x + bx, p2.y + by);
        return true;
    case 510:
        w.M(p2.x, p2.y - by); w.L(p2.x, p2.y + by); w.L(p1.x + bx, p2.y + by); w.L(p1.x + bx, p0.y + by);
        w.L(p0.x + hx, p0.y + by); w.L(p0.x + hx, p0.y + wy); w.L(p0); w.L(p0.x + hx, p0.y - wy);
        w.L(p0.x + hx, p0.y - by); w.L(p1.x - bx, p0.y - by); w.Z(p1.x - bx, p2.y - by);
        text(p1.x - bx, p2.y - by, p1.x + bx, p0.y + by);
        return true;
    case 511:
        w.M(p2.x, p2.y + by); w.L(p2.x, p2.y - by); w.L(p1.x - bx, p2.y - by); w.L(p1.x - bx, p0.y + by);
        w.L(p0.x - hx, p0.y + by); w.L(p0.x - hx, p0.y + wy); w.L(p0); w.L(p0.x - hx, p0.y - wy);
        w.L(p0.x - hx, p0.y - by); w.L(p1.x + bx, p0.y - by); w.Z(p1.x + bx, p2.y + by);
        text(p1.x - bx, p2.y - by, p1.x + bx, p0.y + by);
        return true;
    case 512:
        w.M(p2.x, p2.y - by); w.L(p2.x, p2.y + by); w.L(p1.x - bx, p2.y + by); w.L(p1.x - bx, p0.y - by);
        w.L(p0.x - hx, p0.y - by); w.L(p0.x - hx, p0.y - wy); w.L(p0); w.L(p0.x - hx, p0.y + wy);
        w.L(p0.x - hx, p0.y + by); w.L(p1.x + bx, p0.y + by); w.Z(p1.x + bx, p2.y - by);
        text(p1.x - bx, p0.y - by, p1.x + bx, p2.y + by);
        return true;
    case 516:
        // From here to 526 the strands are upright, and only the y of p1 is read, for the lying
        // bar. In a frame 700 by 600 the tail strand is x 0 to 200, the bar y 200 to 400, and the
        // head strand x 400 to 600 ending in a tip at (500,600).
        w.M(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y); w.L(p2.x - bx, p1.y + by); w.L(p0.x - bx, p1.y + by);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - wx, p0.y - hy); w.L(p0); w.L(p0.x + wx, p0.y - hy);
        w.L(p0.x + bx, p0.y - hy); w.L(p0.x + bx, p1.y - by); w.Z(p2.x + bx, p1.y - by);
        text(p2.x - bx, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 517:
        w.M(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y); w.L(p2.x - bx, p1.y - by); w.L(p0.x - bx, p1.y - by);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - wx, p0.y + hy); w.L(p0); w.L(p0.x + wx, p0.y + hy);
        w.L(p0.x + bx, p0.y + hy); w.L(p0.x + bx, p1.y + by); w.Z(p2.x + bx, p1.y + by);
        text(p2.x - bx, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 518:
        // When both ends are on the same side, the bar is at the opposite edge: the strands hang
        // from it, and its outer side at p1.y - by is the top of the shape.
        w.M(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y); w.L(p2.x - bx, p1.y - by); w.L(p0.x + bx, p1.y - by);
        w.L(p0.x + bx, p0.y - hy); w.L(p0.x + wx, p0.y - hy); w.L(p0); w.L(p0.x - wx, p0.y - hy);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - bx, p1.y + by); w.Z(p2.x + bx, p1.y + by);
        text(p2.x - bx, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 519:
        w.M(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y); w.L(p2.x - bx, p1.y + by); w.L(p0.x + bx, p1.y + by);
        w.L(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y - by); w.Z(p2.x + bx, p1.y - by);
        text(p2.x - bx, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 523:
        w.M(p2.x - bx, p2.y); w.L(p2.x + bx, p2.y); w.L(p2.x + bx, p1.y + by); w.L(p0.x + bx, p1.y + by);
        w.L(p0.x + bx, p0.y - hy); w.L(p0.x + wx, p0.y - hy); w.L(p0); w.L(p0.x - wx, p0.y - hy);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - bx, p1.y - by); w.Z(p2.x - bx, p1.y - by);
        text(p0.x - bx, p1.y - by, p2.x + bx, p1.y + by);
        return true;
    case 524:
        w.M(p2.x - bx, p2.y); w.L(p2.x + bx, p2.y); w.L(p2.x + bx, p1.y - by); w.L(p0.x + bx, p1.y - by);
        w.L(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y + by); w.Z(p2.x - bx, p1.y + by);
        text(p0.x - bx, p1.y - by, p2.x + bx, p1.y + by);
        return true;
    case 525:
        w.M(p2.x - bx, p2.y); w.L(p2.x + bx, p2.y); w.L(p2.x + bx, p1.y - by); w.L(p0.x - bx, p1.y - by);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - wx, p0.y - hy); w.L(p0); w.L(p0.x + wx, p0.y - hy);
        w.L(p0.x + bx, p0.y - hy); w.L(p0.x + bx, p1.y + by); w.Z(p2.x - bx, p1.y + by);
        text(p0.x - bx, p1.y - by, p2.x + bx, p1.y + by);
        return true;
    case 526:
        w.M(p2.x - bx, p2.y); w.L(p2.x + bx, p2.y); w.L(p2.x + bx, p1.y + by); w.L(p0.x - bx, p1.y + by);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - wx, p0.y + hy); w.L(p0); w.L(p0.x + wx, p0.y + hy);
        w.L(p0.x + bx, p0.y + hy); w.L(p0.x + bx, p1.y - by); w.Z(p2.x - bx, p1.y - by);
        text(p0.x - bx, p1.y - by, p2.x + bx, p1.y + by);
        return true;
    default:
        return false;
    }
}

// Bent and U-turn arrows with rounded corners: every corner a quarter of the rx by ry ellipse.
bool RoundedOutline(int code, const ArrowVars& v, Writer& w, TextBox& text)
{
    const TPoint p0 = v.p[0], p1 = v.p[1], p2 = v.p[2];
    const int hx = v.hx, hy = v.hy, wx = v.wx, wy = v.wy, bx = v.bx, by = v.by, nx = v.nx;
    // A corner may take at most half of the shaft's half width, and no more than the head stands
    // out beyond the shaft. With wx = 200 and bx = 100, rx is the lesser of 100 and 50. A shaft as
    // wide as its head gives a radius of 0, so its corners become square.
    const int rx = std::min(wx - bx, bx >> 1), ry = std::min(wy - by, by >> 1);
    // The two arc forms: radius ry scaled in x, or radius rx scaled in y (a zero radius skips it).
    auto arcY = [&](bool cw, int cx, int cy, double a0, double a1) {
        // Both lambdas describe the same ellipse, rx wide and ry high; they differ in which radius
        // is taken as the base. Here a ry of 0 makes the scale non-finite, and the straight
        // entries around the arc still join the outline.
        cw ? w.ArcM(cx, cy, ry, Ratio(rx, ry), 1, a0, a1) : w.ArcP(cx, cy, ry, Ratio(rx, ry), 1, a0, a1);
    };
    auto arcX = [&](bool cw, int cx, int cy, double a0, double a1) {
        // Here rx is the base, so it is rx = 0 that leaves the arc out.
        cw ? w.ArcM(cx, cy, rx, 1, Ratio(ry, rx), a0, a1) : w.ArcP(cx, cy, rx, 1, Ratio(ry, rx), a0, a1);
    };
    constexpr bool P = false, N = true;  // arc+ and arc-
    switch (code) {
    case 506:
        w.M(p0.x - hx, p0.y - by); w.L(p0.x - hx, p0.y - wy); w.L(p0); w.L(p0.x - hx, p0.y + wy);
        w.L(p0.x - hx, p0.y + by); w.L(p1.x + bx + rx, p0.y + by);
        // In a 500 by 500 frame with defaults the line before ends at (250,300). This arc has its
        // centre at (250,350) and runs from the top to the left point, and the next entry is
        // (200,350). The lines on both sides must use the same rx and ry as the arc or a step
        // appears.
        arcY(P, p1.x + bx + rx, p0.y + by + ry, kHalfPi, kPi);
        w.C(p1.x + bx, p0.y + by + ry); w.L(p1.x + bx, p1.y); w.L(p1.x - bx, p1.y); w.L(p1.x - bx, p0.y - by + ry);
        // The outer corner turns the other way from the inner one, because the outline passes it
        // with the shaft on the same side but the bend reversed. Here it runs from the left point
        // (0,150) to the top (50,100).
        arcX(N, p1.x - bx + rx, p0.y - by + ry, kPi, kHalfPi);
        w.Z(p1.x - bx + rx, p0.y - by);
        text(p1.x - bx, p0.y - by, p0.x - nx, p0.y + by);
        return true;
    case 542:
        w.M(p0.x - hx, p0.y - by); w.L(p0.x - hx, p0.y - wy); w.L(p0); w.L(p0.x - hx, p0.y + wy);
        w.L(p0.x - hx, p0.y + by); w.L(p1.x - bx + rx, p0.y + by);
        arcY(N, p1.x - bx + rx, p0.y + by - ry, kThreeHalfPi, kPi);
        w.C(p1.x - bx, p0.y + by - ry); w.L(p1.x - bx, p1.y); w.L(p1.x + bx, p1.y); w.L(p1.x + bx, p0.y - by - ry);
        arcX(P, p1.x + bx + rx, p0.y - by - ry, kPi, kThreeHalfPi);
        // The figure returns to its first point with an ordinary line, so that point and the M at
        // the top of the row must be changed together.
        w.C(p1.x + bx + rx, p0.y - by); w.L(p0.x - hx, p0.y - by);
        text(p1.x - bx, p0.y - by, p0.x - nx, p0.y + by);
        return true;
    case 543:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x - bx - rx, p0.y + by);
        arcY(N, p1.x - bx - rx, p0.y + by + ry, kHalfPi, 0);
        w.C(p1.x - bx, p0.y + by + ry); w.L(p1.x - bx, p1.y); w.L(p1.x + bx, p1.y); w.L(p1.x + bx, p0.y - by + ry);
        arcX(P, p1.x + bx - rx, p0.y - by + ry, 0, kHalfPi);
        w.C(p1.x + bx - rx, p0.y - by); w.L(p0.x + hx, p0.y - by);
        text(p0.x + nx, p0.y - by, p1.x + bx, p0.y + by);
        return true;
    case 544:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x + bx - rx, p0.y + by);
        arcY(P, p1.x + bx - rx, p0.y + by - ry, kThreeHalfPi, 0);
        w.C(p1.x + bx, p0.y + by - ry); w.L(p1.x + bx, p1.y); w.L(p1.x - bx, p1.y); w.L(p1.x - bx, p0.y - by - ry);
        arcX(N, p1.x - bx - rx, p0.y - by - ry, 0, kThreeHalfPi);
        w.C(p1.x - bx - rx, p0.y - by); w.L(p0.x + hx, p0.y - by);
        text(p0.x + nx, p0.y - by, p1.x + bx, p0.y + by);
        return true;
    case 560:
        // As in the square forms, a head on the upright leg moves the corner to the tip's x and
        // the tail's y.
        w.M(p0.x + bx, p0.y - hy); w.L(p0.x + wx, p0.y - hy); w.L(p0); w.L(p0.x - wx, p0.y - hy);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - bx, p1.y - by + ry);
        arcX(N, p0.x - bx + rx, p1.y - by + ry, kPi, kHalfPi);
        w.C(p0.x - bx + rx, p1.y - by); w.L(p1.x, p1.y - by); w.L(p1.x, p1.y + by); w.L(p0.x + bx + rx, p1.y + by);
        arcY(P, p0.x + bx + rx, p1.y + by + ry, kHalfPi, kPi);
        w.L(p0.x + bx, p0.y - hy);
        text(p0.x - bx, p1.y - by, p1.x, p1.y + by);
        return true;
    case 561:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y + by - ry);
        arcX(P, p0.x - bx + rx, p1.y + by - ry, kPi, kThreeHalfPi);
        w.C(p0.x - bx + rx, p1.y + by); w.L(p1.x, p1.y + by); w.L(p1.x, p1.y - by); w.L(p0.x + bx + rx, p1.y - by);
        arcY(N, p0.x + bx + rx, p1.y - by - ry, kThreeHalfPi, kPi);
        w.C(p0.x + bx, p1.y - by - ry); w.L(p0.x + bx, p0.y + hy);
        text(p0.x - bx, p1.y - by, p1.x, p1.y + by);
        return true;
    case 562:
        w.M(p0.x + bx, p0.y - hy); w.L(p0.x + wx, p0.y - hy); w.L(p0); w.L(p0.x - wx, p0.y - hy);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - bx, p1.y + by + ry);
        arcX(P, p0.x - bx - rx, p1.y + by + ry, 0, kHalfPi);
        w.C(p0.x - bx - rx, p1.y + by); w.L(p1.x, p1.y + by); w.L(p1.x, p1.y - by); w.L(p0.x + bx - rx, p1.y - by);
        arcY(N, p0.x + bx - rx, p1.y - by + ry, kHalfPi, 0);
        w.C(p0.x + bx, p1.y - by + ry); w.L(p0.x + bx, p0.y - hy);
        text(p1.x, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 563:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y - by - ry);
        arcX(N, p0.x - bx - rx, p1.y - by - ry, 0, kThreeHalfPi);
        w.C(p0.x - bx - rx, p1.y - by); w.L(p1.x, p1.y - by); w.L(p1.x, p1.y + by); w.L(p0.x + bx - rx, p1.y + by);
        arcY(P, p0.x + bx - rx, p1.y + by - ry, kThreeHalfPi, 0);
        w.C(p0.x + bx, p1.y + by - ry); w.L(p0.x + bx, p0.y + hy);
        text(p1.x, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 513:
        w.M(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y); w.L(p2.x - bx, p1.y - ry);
        arcX(N, p2.x - bx + rx, p1.y - by + ry, kPi, kHalfPi);
        w.L(p0.x + rx, p1.y - by);
        arcY(N, p0.x + bx - rx, p1.y - by + ry, kHalfPi, 0);
        w.L(p0.x + bx, p0.y - hy); w.L(p0.x + wx, p0.y - hy); w.L(p0); w.L(p0.x - wx, p0.y - hy);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - bx, p1.y + by + ry);
        arcX(P, p0.x - bx - rx, p1.y + by + ry, 0, kHalfPi);
        w.L(p2.x + bx + rx, p1.y + by);
        arcY(P, p2.x + bx + rx, p1.y + by + ry, kHalfPi, kPi);
        w.Z(p2.x + bx, p1.y + by + ry);
        text(p2.x - bx, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 545:
        // A U-turn has four corners. The two on the outside of the bar turn one way and the two on
        // the inside the other, so swapping P and N on a single corner breaks the outline.
        w.M(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y); w.L(p2.x - bx, p1.y + by - ry);
        arcX(P, p2.x - bx + rx, p1.y + by - ry, kPi, kThreeHalfPi);
        w.C(p2.x - bx + rx, p1.y + by); w.L(p0.x + bx - rx, p1.y + by);
        arcY(P, p0.x + bx - rx, p1.y + by - ry, kThreeHalfPi, 0);
        w.C(p0.x + bx, p1.y + by - ry); w.L(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0);
        w.L(p0.x - wx, p0.y + hy); w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y - by - ry);
        arcX(N, p0.x - bx - rx, p1.y - by - ry, 0, kThreeHalfPi);
        w.C(p0.x - bx - rx, p1.y - by); w.L(p2.x + bx + rx, p1.y - by);
        arcY(N, p2.x + bx + rx, p1.y - by - ry, kThreeHalfPi, kPi);
        w.C(p2.x + bx, p1.y - by - ry); w.L(p2.x + bx, p2.y);
        text(p2.x - bx, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 546:
        w.M(p2.x - bx, p2.y); w.L(p2.x + bx, p2.y); w.L(p2.x + bx, p1.y - by + ry);
        arcX(P, p2.x + bx - rx, p1.y - by + ry, 0, kHalfPi);
        w.C(p2.x + bx - rx, p1.y - by); w.L(p0.x - bx + rx, p1.y - by);
        arcY(P, p0.x - bx + rx, p1.y - by + ry, kHalfPi, kPi);
        w.C(p0.x - bx, p1.y - by + ry); w.L(p0.x - bx, p0.y - hy); w.L(p0.x - wx, p0.y - hy); w.L(p0);
        w.L(p0.x + wx, p0.y - hy); w.L(p0.x + bx, p0.y - hy); w.L(p0.x + bx, p1.y + by + ry);
        arcX(N, p0.x + bx + rx, p1.y + by + ry, kPi, kHalfPi);
        w.C(p0.x + bx + rx, p1.y + by); w.L(p2.x - bx - rx, p1.y + by);
        arcY(N, p2.x - bx - rx, p1.y + by + ry, kHalfPi, 0);
        w.C(p2.x - bx, p1.y + by + ry); w.L(p2.x - bx, p2.y);
        text(p0.x - bx, p1.y - by, p2.x + bx, p1.y + by);
        return true;
    case 547:
        w.M(p2.x - bx, p2.y); w.L(p2.x + bx, p2.y); w.L(p2.x + bx, p1.y + by - ry);
        arcX(N, p2.x + bx - rx, p1.y + by - ry, 0, kThreeHalfPi);
        w.C(p2.x + bx - rx, p1.y + by); w.L(p0.x - bx + rx, p1.y + by);
        arcY(N, p0.x - bx + rx, p1.y + by - ry, kThreeHalfPi, kPi);
        w.C(p0.x - bx, p1.y + by - ry); w.L(p0.x - bx, p0.y + hy); w.L(p0.x - wx, p0.y + hy); w.L(p0);
        w.L(p0.x + wx, p0.y + hy); w.L(p0.x + bx, p0.y + hy); w.L(p0.x + bx, p1.y - by - ry);
        arcX(P, p0.x + bx + rx, p1.y - by - ry, kPi, kThreeHalfPi);
        w.C(p0.x + bx + rx, p1.y - by); w.L(p2.x - bx - rx, p1.y - by);
        arcY(P, p2.x - bx - rx, p1.y - by - ry, kThreeHalfPi, 0);
        w.C(p2.x - bx, p1.y - by - ry); w.L(p2.x - bx, p2.y);
        text(p0.x - bx, p1.y - by, p2.x + bx, p1.y + by);
        return true;
    case 564:
        // In a frame 500 by 700 with defaults the outer corners have their centres at (450,50) and
        // (450,550) and the inner ones at (250,350) and (250,250), each with radii of 50. The tip
        // is at (100,500).
        w.M(p2.x, p2.y + by); w.L(p2.x, p2.y - by); w.L(p1.x + bx - rx, p2.y - by);
        arcY(N, p1.x + bx - rx, p2.y - by + ry, kHalfPi, 0);
        w.C(p1.x + bx, p2.y - by + ry); w.L(p1.x + bx, p0.y + by - ry);
        arcX(N, p1.x + bx - rx, p0.y + by - ry, 0, kThreeHalfPi);
        w.C(p1.x + bx - rx, p0.y + by); w.L(p0.x + hx, p0.y + by); w.L(p0.x + hx, p0.y + wy); w.L(p0);
        w.L(p0.x + hx, p0.y - wy); w.L(p0.x + hx, p0.y - by); w.L(p1.x - bx - rx, p0.y - by);
        arcY(P, p1.x - bx - rx, p0.y - by - ry, kThreeHalfPi, 0);
        w.C(p1.x - bx, p0.y - by - ry); w.L(p1.x - bx, p2.y + by + ry);
        arcX(P, p1.x - bx - rx, p2.y + by + ry, 0, kHalfPi);
        w.C(p1.x - bx - rx, p2.y + by); w.L(p2.x, p2.y + by);
        text(p1.x - bx, p2.y - by, p1.x + bx, p0.y + by);
        return true;
    case 565:
        w.M(p2.x, p2.y - by); w.L(p2.x, p2.y + by); w.L(p1.x + bx - rx, p2.y + by);
        arcY(P, p1.x + bx - rx, p2.y + by - ry, kThreeHalfPi, 0);
        w.C(p1.x + bx, p2.y + by - ry); w.L(p1.x + bx, p0.y - by + ry);
        arcX(P, p1.x + bx - rx, p0.y - by + ry, 0, kHalfPi);
        w.C(p1.x + bx - rx, p0.y - by); w.L(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0);
        w.L(p0.x + hx, p0.y + wy); w.L(p0.x + hx, p0.y + by); w.L(p1.x - bx - rx, p0.y + by);
        arcY(N, p1.x - bx - rx, p0.y + by + ry, kHalfPi, 0);
        w.C(p1.x - bx, p0.y + by + ry); w.L(p1.x - bx, p2.y - by - ry);
        arcX(N, p1.x - bx - rx, p2.y - by - ry, 0, kThreeHalfPi);
        w.C(p1.x - bx - rx, p2.y - by); w.L(p2.x, p2.y - by);
        text(p1.x - bx, p0.y - by, p1.x + bx, p2.y + by);
        return true;
    case 566:
        w.M(p2.x, p2.y + by); w.L(p2.x, p2.y - by); w.L(p1.x - bx + rx, p2.y - by);
        arcY(P, p1.x - bx + rx, p2.y - by + ry, kHalfPi, kPi);
        w.C(p1.x - bx, p2.y - by + ry); w.L(p1.x - bx, p0.y + by - ry);
        arcX(P, p1.x - bx + rx, p0.y + by - ry, kPi, kThreeHalfPi);
        w.L(p1.x - bx + rx, p0.y + by); w.L(p0.x - hx, p0.y + by); w.L(p0.x - hx, p0.y + wy); w.L(p0);
        w.L(p0.x - hx, p0.y - wy); w.L(p0.x - hx, p0.y - by); w.L(p1.x + bx + rx, p0.y - by);
        arcY(N, p1.x + bx + rx, p0.y - by - ry, kThreeHalfPi, kPi);
        w.C(p1.x + bx, p0.y - by - ry); w.L(p1.x + bx, p2.y + by + ry);
        arcX(N, p1.x + bx + rx, p2.y + by + ry, kPi, kHalfPi);
        w.C(p1.x + bx + rx, p2.y + by); w.L(p2.x, p2.y + by);
        text(p1.x - bx, p2.y - by, p1.x + bx, p0.y + by);
        return true;
    case 567:
        w.M(p2.x, p2.y - by); w.L(p2.x, p2.y + by); w.L(p1.x - bx + rx, p2.y + by);
        arcY(N, p1.x - bx + rx, p2.y + by - ry, kThreeHalfPi, kPi);
        w.C(p1.x - bx, p2.y + by - ry); w.L(p1.x - bx, p0.y - by + ry);
        arcX(N, p1.x - bx + rx, p0.y - by + ry, kPi, kHalfPi);
        w.C(p1.x - bx + rx, p0.y - by); w.L(p0.x - hx, p0.y - by); w.L(p0.x - hx, p0.y - wy); w.L(p0);
        w.L(p0.x - hx, p0.y + wy); w.L(p0.x - hx, p0.y + by); w.L(p1.x + bx + rx, p0.y + by);
        arcY(P, p1.x + bx + rx, p0.y + by + ry, kHalfPi, kPi);
        w.C(p1.x + bx, p0.y + by + ry); w.L(p1.x + bx, p2.y - by - ry);
        arcX(P, p1.x + bx + rx, p2.y - by - ry, kPi, kThreeHalfPi);
        w.C(p1.x + bx + rx, p2.y - by); w.L(p2.x, p2.y - by);
        text(p1.x - bx, p0.y - by, p1.x + bx, p2.y + by);
        return true;
    default:
        return false;
    }
}

// The curved ribbons: the outline (both figures) into w, the back face into piece.
bool RibbonOutline(int code, const ArrowVars& v, Writer& w, Writer& piece, TextBox& text)
{
    // This test comes before any entry is written, so w and piece stay untouched for the codes
    // that MultiHeadOutline still has to handle.
    if (!TCBlockArrow::IsCurvedCode(code))
        return false;
    const TPoint p0 = v.p[0], p1 = v.p[1], p2 = v.p[2];
    const int W = v.W, H = v.H, hx = v.hx, hy = v.hy, wx = v.wx, wy = v.wy, bx = v.bx, by = v.by;
    const RibbonVars r = RibbonOf(v);
    const int Cx = r.Cx, Dx = r.Dx, Cy = r.Cy, Dy = r.Dy, E1 = r.E1, E2 = r.E2, F1 = r.F1, F2 = r.F2;
    const double t1 = r.t1, t2 = r.t2, f1 = r.f1, f2 = r.f2;
    // Upright arcs run on the Rx by H ellipses, lying arcs on the W by Ry ones.
    auto U = [&](Writer& o, bool cw, int cx, int cy, double a0, double a1) {
        // The radius is H with x scaled by Rx / H. A frame of height 0 makes that scale
        // non-finite, so the arcs drop out and only the straight entries remain.
        cw ? o.ArcM(cx, cy, H, Ratio(r.Rx, H), 1, a0, a1) : o.ArcP(cx, cy, H, Ratio(r.Rx, H), 1, a0, a1);
    };
    auto Y = [&](Writer& o, bool cw, int cx, int cy, double a0, double a1) {
        cw ? o.ArcM(cx, cy, W, 1, Ratio(r.Ry, W), a0, a1) : o.ArcP(cx, cy, W, 1, Ratio(r.Ry, W), a0, a1);
    };
    constexpr bool P = false, N = true;
    // The crossing of the two edges, for ribbons with the fold at the top (Xu) and at the bottom
    // (Xd). In the 800 by 800 example p1 is (350,0) and E1 is 733, so Xu is (350,67).
    const TPoint Xu{p1.x, p1.y + H - E1}, Xd{p1.x, p1.y - H + E1};
    // The same point for lying ribbons, with the fold on the left (Xl) or the right (Xr). F1 is
    // measured from the far side of the frame, where the ellipses have their centres.
    const TPoint Xl{p1.x + W - F1, p1.y}, Xr{p1.x - W + F1, p1.y};
    switch (code) {
    case 530: {
        // The first figure is the tail's strand: over the fold and down the left edge, across the
        // tail, and up the right edge to the crossing. Seen from the left edge's centre the
        // crossing is at t1, and from the right edge's centre at kPi - t1.
        w.M(Xu); U(w, P, Cx - bx, H, t1, kPi); w.L(p2.x - bx, p2.y); w.L(p2.x + bx, p2.y);
        U(w, N, Cx + bx, H, kPi, kPi - t1); w.Z(Xu);
        w.M(Xu); w.L(Xu);
        // If the head is so long that its base reaches the crossing, no inner strip is left and a
        // straight line goes to the head. Drawing the arc anyway would mean falling from t1 to a
        // larger t2, almost a full turn round the ellipse.
        if (t1 <= t2) {
            w.L(Cx - wx + E2, H - hy);
        } else {
            U(w, N, Cx - bx, H, t1, t2);
            w.C(Cx - bx + E2, H - hy); w.L(Cx - wx + E2, H - hy);
        }
        // Round the head and back to the fold. The base is centred on Cx + E2, which is 598 for a
        // tip at 600 in the 800 by 800 example, so the head leans slightly with the curve.
        w.L(p0); w.L(Cx + wx + E2, H - hy); w.L(Cx + bx + E2, H - hy); U(w, P, Cx + bx, H, t2, kHalfPi);
        w.L(p1.x - bx - 1, p1.y);
        // The back face covers the same strand as the first figure above, so the two must be kept
        // in step.
        piece.M(Xu); U(piece, P, Cx - bx, H, t1, kPi); piece.C(p2.x - bx, p2.y); piece.L(p2.x + bx, p2.y);
        U(piece, N, Cx + bx, H, kPi, kPi - t1); piece.C(Xu);
        break;
    }
    case 531: {
        // The ribbon above flipped top to bottom: the centres move to y = 0, t becomes kTwoPi - t,
        // and kPi - t becomes kPi + t. It is written as one figure that passes through the
        // crossing on its way to the tail.
        w.M(Xd); U(w, P, Cx + bx, 0, kPi + t1, kTwoPi - t2); w.C(Cx + bx + E2, hy); w.L(Cx + wx + E2, hy);
        w.L(p0); w.L(Cx - wx + E2, hy); w.L(Cx - bx + E2, hy);
        // This holds exactly when t2 is less than t1, the same condition as for 530, written with
        // the flipped angles.
        if (!((kTwoPi - t2) <= (kTwoPi - t1))) {
            U(w, N, Cx - bx, 0, kTwoPi - t2, kTwoPi - t1);
            w.L(Xd);
        }
        U(w, N, Cx + bx, 0, kPi + t1, kPi); w.C(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y);
        U(w, P, Cx - bx, 0, kPi, kThreeHalfPi); w.C(p1.x - bx, p1.y); w.L(p1.x + bx, p1.y);
        // With the fold at the bottom, the back face runs from the fold's edge to the tail, both
        // quarters complete, instead of stopping at the crossing.
        piece.M(p1.x - bx, p1.y); U(piece, N, Cx - bx, 0, kThreeHalfPi, kPi); piece.C(p2.x - bx, p2.y);
        piece.L(p2.x + bx, p2.y); U(piece, P, Cx + bx, 0, kPi, kThreeHalfPi); piece.C(p1.x + bx, p1.y);
        piece.L(p1.x - bx, p1.y);
        break;
    }
    case 568: {
        // Mirrored left to right: Dx replaces Cx, E2 is subtracted, and each angle t becomes kPi -
        // t, so ArcP and ArcM trade places.
        w.M(Xu); U(w, N, Dx + bx, H, kPi - t1, 0); w.C(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y);
        U(w, P, Dx - bx, H, 0, t1); w.C(Xu);
        if ((kPi - t1) >= (kPi - t2)) {
            w.L(Dx + wx - E2, H - hy);
        } else {
            U(w, P, Dx + bx, H, kPi - t1, kPi - t2);
            w.L(Dx + bx - E2, H - hy); w.L(Dx + wx - E2, H - hy);
        }
        w.L(p0); w.L(Dx - wx - E2, H - hy); w.L(Dx - bx - E2, H - hy); U(w, N, Dx - bx, H, kPi - t2, kHalfPi);
        w.C(p1.x - bx, p1.y); w.L(p1.x + bx, p1.y);
        piece.M(Xu); U(piece, N, Dx - bx, H, t1, 0); piece.C(p2.x - bx, p2.y); piece.L(p2.x + bx, p2.y);
        U(piece, P, Dx + bx, H, 0, kPi - t1); piece.C(Xu);
        break;
    }
    case 569: {
        // Mirrored both ways, with centres at y = 0 and around Dx. The left edge meets the head's
        // base at kPi + t2 and the crossing at kTwoPi - t1.
        w.M(Xd); U(w, N, Dx - bx, 0, kTwoPi - t1, kPi + t2); w.C(Dx - bx - E2, hy); w.L(Dx - wx - E2, hy);
        w.L(p0); w.L(Dx + wx - E2, hy); w.L(Dx + bx - E2, hy);
        if (!((kPi + t2) >= (kPi + t1))) {
            U(w, P, Dx + bx, 0, kPi + t2, kPi + t1);
            w.C(Xd);
        }
        U(w, P, Dx - bx, 0, kTwoPi - t1, 0); w.C(p2.x - bx, p2.y); w.L(p2.x + bx, p2.y);
        U(w, N, Dx + bx, 0, 0, kThreeHalfPi); w.C(p1.x + bx, p1.y); w.L(p1.x - bx, p1.y);
        piece.M(p2.x + bx, p2.y); U(piece, N, Dx + bx, 0, 0, kThreeHalfPi); piece.C(p1.x + bx, p1.y);
        piece.L(p1.x - bx, p1.y); U(piece, P, Dx - bx, 0, kThreeHalfPi, 0); piece.C(p2.x - bx, p2.y);
        piece.L(p2.x + bx, p2.y);
        break;
    }
    case 537: {
        // The lying ribbons use the ellipse W by Ry with centres on the right side, so the arcs
        // cover the left half, from kHalfPi through kPi to kThreeHalfPi.
        w.M(Xl); Y(w, N, W, Cy - by, kPi + f1, kHalfPi); w.L(p2.x, p2.y - by); w.L(p2.x, p2.y + by);
        Y(w, P, W, Cy + by, kHalfPi, kPi - f1); w.Z(p1.x + W - F1 - 1, p1.y);
        w.M(Xl); w.L(Xl);
        // The strip runs from the crossing at f1 to the head's base at f2, and on this ellipse f2
        // is normally the larger. It is left out when hx reaches F1, because the head then covers
        // the crossing.
        if ((kPi + f1) >= (kPi + f2)) {
            w.L(W - hx, Cy - wy + F2);
        } else {
            Y(w, P, W, Cy - by, kPi + f1, kPi + f2);
            w.L(W - hx, Cy - by + F2); w.L(W - hx, Cy - wy + F2);
        }
        w.L(p0); w.L(W - hx, Cy + wy + F2); w.L(W - hx, Cy + by + F2); Y(w, N, W, Cy + by, kPi + f2, kPi);
        w.L(p1.x, p1.y + by); w.L(p1.x, p1.y - by);
        piece.M(Xl); Y(piece, N, W, Cy + by, kPi - f1, kHalfPi); piece.C(p2.x, p2.y + by);
        piece.L(p2.x, p2.y - by); Y(piece, P, W, Cy - by, kHalfPi, kPi + f1); piece.C(Xl);
        break;
    }
    case 538: {
        // Centres at x = 0 put the arcs on the right half, where the angles pass through 0. An arc
        // falling from f1 to kTwoPi - f2 crosses that seam and is short, though its numbers look
        // far apart.
        w.M(Xr); Y(w, N, 0, Cy + by, f1, kTwoPi - f2); w.C(hx, Cy + by + F2); w.L(hx, Cy + wy + F2); w.L(p0);
        w.L(hx, Cy - wy + F2); w.L(hx, Cy - by + F2);
        if (!((kTwoPi - f2) >= (kTwoPi - f1))) {
            Y(w, P, 0, Cy - by, kTwoPi - f2, kTwoPi - f1);
            w.L(Xr);
        }
        Y(w, P, 0, Cy + by, f1, kHalfPi); w.C(p2.x, p2.y + by); w.L(p2.x, p2.y - by);
        Y(w, N, 0, Cy - by, kHalfPi, 0); w.C(p1.x, p1.y - by); w.L(p1.x, p1.y + by);
        piece.M(p2.x, p2.y - by); Y(piece, N, 0, Cy - by, kHalfPi, 0); piece.C(p1.x, p1.y - by);
        piece.L(p1.x, p1.y + by); Y(piece, P, 0, Cy + by, 0, kHalfPi); piece.C(p2.x, p2.y + by);
        piece.L(p2.x, p2.y - by);
        break;
    }
    case 570: {
        // The form with the head at the top: Dy replaces Cy, F2 is subtracted, and kPi + f becomes
        // kPi - f.
        w.M(Xl); Y(w, P, W, Dy + by, kPi - f1, kThreeHalfPi); w.C(p2.x, p2.y + by); w.L(p2.x, p2.y - by);
        Y(w, N, W, Dy - by, kThreeHalfPi, kPi + f1); w.C(Xl);
        if ((kPi - f1) <= (kPi - f2)) {
            w.L(W - hx, Dy + wy - F2);
        } else {
            Y(w, N, W, Dy + by, kPi - f1, kPi - f2);
            w.C(W - hx, Dy + by - F2); w.L(W - hx, Dy + wy - F2);
        }
        w.L(p0); w.L(W - hx, Dy - wy - F2); w.L(W - hx, Dy - by - F2); Y(w, P, W, Dy - by, kPi - f2, kPi);
        w.C(p1.x, p1.y - by); w.L(p1.x, p1.y + by);
        piece.M(Xl); Y(piece, P, W, Dy + by, kPi - f1, kThreeHalfPi); piece.C(p2.x, p2.y + by);
        piece.L(p2.x, p2.y - by); Y(piece, N, W, Dy - by, kThreeHalfPi, kPi + f1); piece.C(Xl);
        break;
    }
    case 571: {
        // This arc also passes through 0, rising from kTwoPi - f1 to f2. The strip test below
        // compares f1 and f2 directly, since both lie in the first quadrant.
        w.M(Xr); Y(w, P, 0, Dy - by, kTwoPi - f1, f2); w.C(hx, Dy - by - F2); w.L(hx, Dy - wy - F2); w.L(p0);
        w.L(hx, Dy + wy - F2); w.L(hx, Dy + by - F2);
        if (!(f2 <= f1)) {
            Y(w, N, 0, Dy + by, f2, f1);
            w.C(Xr);
        }
        Y(w, N, 0, Dy - by, kTwoPi - f1, kThreeHalfPi); w.C(p2.x, p2.y - by); w.L(p2.x, p2.y + by);
        Y(w, P, 0, Dy + by, kThreeHalfPi, kTwoPi); w.C(p1.x, p1.y + by); w.L(p1.x, p1.y - by);
        piece.M(p1.x, p1.y + by); Y(piece, N, 0, Dy + by, 0, kThreeHalfPi); piece.C(p2.x, p2.y + by);
        piece.L(p2.x, p2.y - by); Y(piece, P, 0, Dy - by, kThreeHalfPi, 0); piece.C(p1.x, p1.y - by);
        piece.L(p1.x, p1.y + by);
        break;
    }
    default:
        return false;
    }
    // All eight codes share this rectangle. It doesn't depend on the handles, only on the frame
    // and the shaft widths.
    text(bx, -by, W - bx, H + by);
    return true;
}

// The front face of a curved ribbon (the band and its head as one figure).
void RibbonFace(int code, const ArrowVars& v, Writer& w)
{
    const TPoint p0 = v.p[0], p1 = v.p[1], p2 = v.p[2];
    const int W = v.W, H = v.H, hx = v.hx, hy = v.hy, wx = v.wx, wy = v.wy, bx = v.bx, by = v.by;
    // The values are worked out again from the same ArrowVars, so the face meets the outline point
    // for point as long as the handles haven't changed between the two builds.
    const RibbonVars r = RibbonOf(v);
    const int Cx = r.Cx, Dx = r.Dx, Cy = r.Cy, Dy = r.Dy, E1 = r.E1, E2 = r.E2, F1 = r.F1, F2 = r.F2;
    const double t1 = r.t1, t2 = r.t2, f1 = r.f1, f2 = r.f2;
    auto U = [&](bool cw, int cx, int cy, double a0, double a1) {
        cw ? w.ArcM(cx, cy, H, Ratio(r.Rx, H), 1, a0, a1) : w.ArcP(cx, cy, H, Ratio(r.Rx, H), 1, a0, a1);
    };
    auto Y = [&](bool cw, int cx, int cy, double a0, double a1) {
        cw ? w.ArcM(cx, cy, W, 1, Ratio(r.Ry, W), a0, a1) : w.ArcP(cx, cy, W, 1, Ratio(r.Ry, W), a0, a1);
    };
    constexpr bool P = false, N = true;
    const TPoint Xu{p1.x, p1.y + H - E1}, Xd{p1.x, p1.y - H + E1};
    const TPoint Xl{p1.x + W - F1, p1.y}, Xr{p1.x - W + F1, p1.y};
    switch (code) {
    case 530:
        // One closed walk: from the crossing down to the tail, up the whole left edge, along the
        // fold, down the right edge to the head, round the tip, and by the inner strip back to the
        // crossing.
        w.M(Xu); U(P, Cx + bx, H, kPi - t1, kPi); w.C(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y);
        U(N, Cx - bx, H, kPi, kHalfPi); w.C(p1.x - bx, p1.y); w.L(p1.x + bx, p1.y);
        U(N, Cx + bx, H, kHalfPi, t2); w.C(Cx + bx + E2, H - hy); w.L(Cx + wx + E2, H - hy); w.L(p0);
        w.L(Cx - wx + E2, H - hy); w.L(Cx - bx + E2, H - hy);
        // When the head reaches the crossing there is no strip, and the figure is left at the last
        // point of the head's base.
        if (!(t2 >= t1)) {
            U(P, Cx - bx, H, t2, t1);
            w.C(Xu);
        }
        return;
    case 531:
        // Entry for entry the same walk as this code's outline in RibbonOutline, so a change to
        // one belongs in the other as well.
        w.M(Xd); U(P, Cx + bx, 0, kPi + t1, kTwoPi - t2); w.C(Cx + bx + E2, hy); w.L(Cx + wx + E2, hy);
        w.L(p0); w.L(Cx - wx + E2, hy); w.L(Cx - bx + E2, hy);
        if (!((kTwoPi - t2) <= (kTwoPi - t1))) {
            U(N, Cx - bx, 0, kTwoPi - t2, kTwoPi - t1);
            w.L(Xd);
        }
        U(N, Cx + bx, 0, kPi + t1, kPi); w.C(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y);
        U(P, Cx - bx, 0, kPi, kThreeHalfPi); w.C(p1.x - bx, p1.y); w.L(p1.x + bx, p1.y);
        return;
    case 537:
        w.M(Xl); Y(N, W, Cy + by, kPi - f1, kHalfPi); w.C(p2.x, p2.y + by); w.L(p2.x, p2.y - by);
        Y(P, W, Cy - by, kHalfPi, kPi); w.C(p1.x, p1.y - by); w.L(p1.x, p1.y + by);
        // The edge by the head continues from the fold at kPi to the head's base at kPi + f2, and
        // the strip further down returns along the other edge to f1.
        Y(P, W, Cy + by, kPi, kPi + f2); w.C(W - hx, Cy + by + F2); w.L(W - hx, Cy + wy + F2); w.L(p0);
        w.L(W - hx, Cy - wy + F2); w.L(W - hx, Cy - by + F2);
        if (!((kPi + f2) <= (kPi + f1))) {
            Y(N, W, Cy - by, kPi + f2, kPi + f1);
            w.C(Xl);
        }
        return;
    case 538:
        w.M(Xr);
        // For this code, 569 and 571 the strip comes first, straight after the crossing, instead
        // of closing the figure. The first point of the head's base is written inside the test,
        // because without a strip the line goes directly to the head's outer corner.
        if (!((kTwoPi - f1) <= (kTwoPi - f2))) {
            Y(N, 0, Cy - by, kTwoPi - f1, kTwoPi - f2);
            w.C(hx, Cy - by + F2);
        }
        w.L(hx, Cy - wy + F2); w.L(p0); w.L(hx, Cy + wy + F2); w.L(hx, Cy + by + F2);
        Y(P, 0, Cy + by, kTwoPi - f2, 0); w.C(p1.x, p1.y + by); w.L(p1.x, p1.y - by);
        Y(P, 0, Cy - by, 0, kHalfPi); w.C(p2.x, p2.y - by); w.L(p2.x, p2.y + by);
        Y(N, 0, Cy + by, kHalfPi, f1); w.C(Xr);
        return;
    case 568:
        w.M(Xu); U(N, Dx - bx, H, t1, 0); w.C(p2.x - bx, p2.y); w.L(p2.x + bx, p2.y);
        // Past the fold the edges exchange roles: the one with its centre at Dx + bx arrives from
        // the tail, and the one at Dx - bx goes on to the head.
        U(P, Dx + bx, H, 0, kHalfPi); w.C(p1.x + bx, p1.y); w.L(p1.x - bx, p1.y);
        U(P, Dx - bx, H, kHalfPi, kPi - t2); w.C(Dx - bx - E2, H - hy); w.L(Dx - wx - E2, H - hy); w.L(p0);
        w.L(Dx + wx - E2, H - hy); w.L(Dx + bx - E2, H - hy);
        if (!((kPi - t2) <= (kPi - t1))) {
            U(N, Dx + bx, H, kPi - t2, kPi - t1);
            w.C(Xu);
        }
        return;
    case 569:
        w.M(Xd);
        if (!((kPi + t1) <= (kPi + t2))) {
            U(N, Dx + bx, 0, kPi + t1, kPi + t2);
            w.C(Dx + bx - E2, hy);
        }
        w.L(Dx + wx - E2, hy); w.L(p0); w.L(Dx - wx - E2, hy); w.L(Dx - bx - E2, hy);
        U(P, Dx - bx, 0, kPi + t2, kThreeHalfPi); w.C(p1.x - bx, p1.y); w.L(p1.x + bx, p1.y);
        U(P, Dx + bx, 0, kThreeHalfPi, 0); w.C(p2.x + bx, p2.y); w.L(p2.x - bx, p2.y);
        U(N, Dx - bx, 0, 0, kTwoPi - t1); w.C(Xd);
        return;
    case 570:
        w.M(Xl); Y(P, W, Dy - by, kPi + f1, kThreeHalfPi); w.C(p2.x, p2.y - by); w.L(p2.x, p2.y + by);
        Y(N, W, Dy + by, kThreeHalfPi, kPi); w.C(p1.x, p1.y + by); w.L(p1.x, p1.y - by);
        Y(N, W, Dy - by, kPi, kPi - f2); w.C(W - hx, Dy - by - F2); w.L(W - hx, Dy - wy - F2); w.L(p0);
        w.L(W - hx, Dy + wy - F2); w.L(W - hx, Dy + by - F2);
        if (!((kPi - f2) >= (kPi - f1))) {
            Y(P, W, Dy + by, kPi - f2, kPi - f1);
            w.C(Xl);
        }
        return;
    case 571:
        w.M(Xr);
        if (!(f1 >= f2)) {
            Y(P, 0, Dy + by, f1, f2);
            w.C(hx, Dy + by - F2);
        }
        w.L(hx, Dy + wy - F2); w.L(p0); w.L(hx, Dy - wy - F2); w.L(hx, Dy - by - F2);
        Y(N, 0, Dy - by, f2, 0); w.C(p1.x, p1.y - by); w.L(p1.x, p1.y + by);
        Y(N, 0, Dy + by, 0, kThreeHalfPi); w.C(p2.x, p2.y + by); w.L(p2.x, p2.y - by);
        Y(P, 0, Dy - by, kThreeHalfPi, kTwoPi - f1); w.C(Xr);
        return;
    default:
        return;
    }
}

// Arrows with two, three or four heads, and the two boxes with a head at each end.
bool MultiHeadOutline(int code, const ArrowVars& v, Writer& w, TextBox& text)
{
    // With several heads, p0, p1 and p2 may each be a tip. In the shapes with a joining bar, such
    // as 602 or 616, p1 is not a tip and gives only the bar's position.
    const TPoint p0 = v.p[0], p1 = v.p[1], p2 = v.p[2], p3 = v.p[3], p4 = v.p[4];
    const int hx = v.hx, hy = v.hy, wx = v.wx, wy = v.wy, bx = v.bx, by = v.by, nx = v.nx, ny = v.ny;
    const int a6 = v.a6, a7 = v.a7, a8 = v.a8, a9 = v.a9;
    switch (code) {
    case 600:
        // The first head is drawn as in a plain arrow pointing left; the second mirrors it at p1.
        // The heads don't shorten when the arrow does, so below a length of 2 * hx their bases
        // overlap.
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x - hx, p1.y + by); w.L(p1.x - hx, p1.y + wy); w.L(p1);
        w.L(p1.x - hx, p1.y - wy); w.Z(p1.x - hx, p1.y - by);
        text(p0.x + nx, p0.y - by, p1.x - nx, p0.y + by);
        return true;
    case 604:
        w.M(p0.x - bx, p0.y + hy); w.L(p0.x - wx, p0.y + hy); w.L(p0); w.L(p0.x + wx, p0.y + hy);
        w.L(p0.x + bx, p0.y + hy); w.L(p1.x + bx, p1.y - hy); w.L(p1.x + wx, p1.y - hy); w.L(p1);
        w.L(p1.x - wx, p1.y - hy); w.Z(p1.x - bx, p1.y - hy);
        text(p0.x - bx, p0.y + ny, p0.x + bx, p1.y - ny);
        return true;
    case 601:
        // A callout with a second arrow. The left arrow depends on p2.y being p0.y - by, as in
        // 532, while the right one is written from p1 alone. The box is a6 wide from p4.x and a9
        // high from p4.y.
        w.M(p0); w.L(p2.x, p0.y + wy); w.L(p2.x, p0.y + by); w.L(p4.x, p0.y + by); w.L(p4.x, p4.y + a9);
        w.L(p4.x + a6, p4.y + a9); w.L(p4.x + a6, p1.y + by); w.L(p1.x - hx, p1.y + by);
        w.L(p1.x - hx, p1.y + wy); w.L(p1); w.L(p1.x - hx, p1.y - wy); w.L(p1.x - hx, p1.y - by);
        w.L(p4.x + a6, p1.y - by); w.L(p4.x + a6, p4.y); w.L(p4.x, p4.y); w.L(p4.x, p2.y); w.L(p2.x, p2.y);
        w.Z(p2.x, p2.y - wy + by);
        text(p4.x, p4.y, p4.x + a6, p4.y + a9);
        return true;
    case 605:
        // The upright form measures the box to the left of p4 by a8 and downwards by a7. In a
        // frame 1000 high with defaults p4.y is 200 and a7 is 600, so the box ends at 800.
        w.M(p0); w.L(p0.x - wx, p2.y); w.L(p0.x - bx, p2.y); w.L(p0.x - bx, p4.y); w.L(p4.x - a8, p4.y);
        w.L(p4.x - a8, p4.y + a7); w.L(p1.x - bx, p4.y + a7); w.L(p1.x - bx, p1.y - hy);
        w.L(p1.x - wx, p1.y - hy); w.L(p1); w.L(p1.x + wx, p1.y - hy); w.L(p1.x + bx, p1.y - hy);
        w.L(p1.x + bx, p4.y + a7); w.L(p4.x, p4.y + a7); w.L(p4.x, p4.y); w.L(p0.x + bx, p4.y);
        w.L(p0.x + bx, p2.y); w.Z(p0.x + wx, p2.y);
        text(p4.x - a8, p4.y, p4.x, p4.y + a7);
        return true;
    case 602:
        // Two heads point the same way from an upright bar. Only p1.x is read from the bend, and
        // the text goes into the bar because the two strands are separate.
        w.M(p0.x - hx, p0.y + by); w.L(p0.x - hx, p0.y + wy); w.L(p0); w.L(p0.x - hx, p0.y - wy);
        w.L(p0.x - hx, p0.y - by); w.L(p1.x - bx, p0.y - by); w.L(p1.x - bx, p2.y + by); w.L(p2.x - hx, p2.y + by);
        w.L(p2.x - hx, p2.y + wy); w.L(p2); w.L(p2.x - hx, p2.y - wy); w.L(p2.x - hx, p2.y - by);
        w.L(p1.x + bx, p2.y - by); w.Z(p1.x + bx, p0.y + by);
        text(p1.x - bx, p0.y - by, p1.x + bx, p2.y + by);
        return true;
    case 606:
        w.M(p0.x + hx, p0.y + by); w.L(p0.x + hx, p0.y + wy); w.L(p0); w.L(p0.x + hx, p0.y - wy);
        w.L(p0.x + hx, p0.y - by); w.L(p1.x + bx, p0.y - by); w.L(p1.x + bx, p2.y + by); w.L(p2.x + hx, p2.y + by);
        w.L(p2.x + hx, p2.y + wy); w.L(p2); w.L(p2.x + hx, p2.y - wy); w.L(p2.x + hx, p2.y - by);
        w.L(p1.x - bx, p2.y - by); w.Z(p1.x - bx, p0.y + by);
        text(p1.x - bx, p0.y - by, p1.x + bx, p2.y + by);
        return true;
    case 603:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y + by); w.L(p2.x + bx, p1.y + by); w.L(p2.x + bx, p2.y + hy);
        w.L(p2.x + wx, p2.y + hy); w.L(p2); w.L(p2.x - wx, p2.y + hy); w.L(p2.x - bx, p2.y + hy);
        w.L(p2.x - bx, p1.y - by); w.Z(p0.x + bx, p1.y - by);
        text(p0.x - bx, p1.y - by, p2.x + bx, p1.y + by);
        return true;
    case 607:
        w.M(p0.x + bx, p0.y - hy); w.L(p0.x + wx, p0.y - hy); w.L(p0); w.L(p0.x - wx, p0.y - hy);
        w.L(p0.x - bx, p0.y - hy); w.L(p0.x - bx, p1.y - by); w.L(p2.x + bx, p1.y - by); w.L(p2.x + bx, p2.y - hy);
        w.L(p2.x + wx, p2.y - hy); w.L(p2); w.L(p2.x - wx, p2.y - hy); w.L(p2.x - bx, p2.y - hy);
        w.L(p2.x - bx, p1.y + by); w.Z(p0.x + bx, p1.y + by);
        text(p0.x - bx, p1.y - by, p2.x + bx, p1.y + by);
        return true;
    case 608:
        // A bent arrow with a second head in place of its tail, so p1 is now a tip. The corner
        // again takes its x from p1 and its y from p0.
        w.M(p0.x - hx, p0.y + by); w.L(p0.x - hx, p0.y + wy); w.L(p0); w.L(p0.x - hx, p0.y - wy);
        w.L(p0.x - hx, p0.y - by); w.L(p1.x - bx, p0.y - by); w.L(p1.x - bx, p1.y - hy); w.L(p1.x - wx, p1.y - hy);
        w.L(p1); w.L(p1.x + wx, p1.y - hy); w.L(p1.x + bx, p1.y - hy); w.Z(p1.x + bx, p0.y + by);
        text(p1.x - bx, p0.y - by, p0.x - nx, p0.y + by);
        return true;
    case 609:
        w.M(p0.x - hx, p0.y - by); w.L(p0.x - hx, p0.y - wy); w.L(p0); w.L(p0.x - hx, p0.y + wy);
        w.L(p0.x - hx, p0.y + by); w.L(p1.x - bx, p0.y + by); w.L(p1.x - bx, p1.y + hy); w.L(p1.x - wx, p1.y + hy);
        w.L(p1); w.L(p1.x + wx, p1.y + hy); w.L(p1.x + bx, p1.y + hy); w.Z(p1.x + bx, p0.y - by);
        text(p1.x - bx, p0.y - by, p0.x - nx, p0.y + by);
        return true;
    case 612:
        w.M(p0.x + hx, p0.y + by); w.L(p0.x + hx, p0.y + wy); w.L(p0); w.L(p0.x + hx, p0.y - wy);
        w.L(p0.x + hx, p0.y - by); w.L(p1.x + bx, p0.y - by); w.L(p1.x + bx, p1.y - hy); w.L(p1.x + wx, p1.y - hy);
        w.L(p1); w.L(p1.x - wx, p1.y - hy); w.L(p1.x - bx, p1.y - hy); w.Z(p1.x - bx, p0.y + by);
        text(p0.x + nx, p0.y - by, p1.x + bx, p0.y + by);
        return true;
    case 613:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x + bx, p0.y + by); w.L(p1.x + bx, p1.y + hy); w.L(p1.x + wx, p1.y + hy);
        w.L(p1); w.L(p1.x - wx, p1.y + hy); w.L(p1.x - bx, p1.y + hy); w.Z(p1.x - bx, p0.y - by);
        text(p0.x + nx, p0.y - by, p1.x + bx, p0.y + by);
        return true;
    case 610:
        // The through arrow runs from p0 to p2 and the third head branches off at p1. The text
        // follows the branch, from the through shaft to nx short of its tip.
        w.M(p0.x - bx, p0.y + hy); w.L(p0.x - wx, p0.y + hy); w.L(p0); w.L(p0.x + wx, p0.y + hy);
        w.L(p0.x + bx, p0.y + hy); w.L(p0.x + bx, p1.y - by); w.L(p1.x - hx, p1.y - by); w.L(p1.x - hx, p1.y - wy);
        w.L(p1); w.L(p1.x - hx, p1.y + wy); w.L(p1.x - hx, p1.y + by); w.L(p2.x + bx, p1.y + by);
        w.L(p2.x + bx, p2.y - hy); w.L(p2.x + wx, p2.y - hy); w.L(p2); w.L(p2.x - wx, p2.y - hy);
        w.Z(p2.x - bx, p2.y - hy);
        text(p0.x - bx, p1.y - by, p1.x - nx, p1.y + by);
        return true;
    case 614:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y - by); w.L(p1.x + hx, p1.y - by); w.L(p1.x + hx, p1.y - wy);
        w.L(p1); w.L(p1.x + hx, p1.y + wy); w.L(p1.x + hx, p1.y + by); w.L(p2.x - bx, p1.y + by);
        w.L(p2.x - bx, p2.y - hy); w.L(p2.x - wx, p2.y - hy); w.L(p2); w.L(p2.x + wx, p2.y - hy);
        w.Z(p2.x + bx, p2.y - hy);
        text(p1.x + nx, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 611:
        w.M(p0.x + hx, p0.y + by); w.L(p0.x + hx, p0.y + wy); w.L(p0); w.L(p0.x + hx, p0.y - wy);
        w.L(p0.x + hx, p0.y - by); w.L(p1.x - bx, p0.y - by); w.L(p1.x - bx, p1.y + hy); w.L(p1.x - wx, p1.y + hy);
        w.L(p1); w.L(p1.x + wx, p1.y + hy); w.L(p1.x + bx, p1.y + hy); w.L(p1.x + bx, p2.y - by);
        w.L(p2.x - hx, p2.y - by); w.L(p2.x - hx, p2.y - wy); w.L(p2); w.L(p2.x - hx, p2.y + wy);
        w.Z(p2.x - hx, p2.y + by);
        text(p0.x + nx, p0.y - by, p2.x - nx, p0.y + by);
        return true;
    case 615:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x - bx, p0.y + by); w.L(p1.x - bx, p1.y - hy); w.L(p1.x - wx, p1.y - hy);
        w.L(p1); w.L(p1.x + wx, p1.y - hy); w.L(p1.x + bx, p1.y - hy); w.L(p1.x + bx, p2.y + by);
        w.L(p2.x - hx, p2.y + by); w.L(p2.x - hx, p2.y + wy); w.L(p2); w.L(p2.x - hx, p2.y - wy);
        w.Z(p2.x - hx, p2.y - by);
        text(p0.x + nx, p0.y - by, p2.x - nx, p0.y + by);
        return true;
    case 616:
        // A step with a head at each end. The two heads point in opposite directions, so at p0 the
        // offsets in x are positive and at p2 negative.
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x - bx, p0.y + by); w.L(p1.x - bx, p2.y + by); w.L(p2.x - hx, p2.y + by);
        w.L(p2.x - hx, p2.y + wy); w.L(p2); w.L(p2.x - hx, p2.y - wy); w.L(p2.x - hx, p2.y - by);
        w.L(p1.x + bx, p2.y - by); w.Z(p1.x + bx, p0.y - by);
        text(p1.x - bx, p0.y - by, p1.x + bx, p2.y + by);
        return true;
    case 620:
        w.M(p0.x + hx, p0.y - by); w.L(p0.x + hx, p0.y - wy); w.L(p0); w.L(p0.x + hx, p0.y + wy);
        w.L(p0.x + hx, p0.y + by); w.L(p1.x + bx, p0.y + by); w.L(p1.x + bx, p2.y + by); w.L(p2.x - hx, p2.y + by);
        w.L(p2.x - hx, p2.y + wy); w.L(p2); w.L(p2.x - hx, p2.y - wy); w.L(p2.x - hx, p2.y - by);
        w.L(p1.x - bx, p2.y - by); w.Z(p1.x - bx, p0.y - by);
        text(p1.x - bx, p2.y - by, p1.x + bx, p0.y + by);
        return true;
    case 617:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y - by); w.L(p2.x - bx, p1.y - by); w.L(p2.x - bx, p2.y - hy);
        w.L(p2.x - wx, p2.y - hy); w.L(p2); w.L(p2.x + wx, p2.y - hy); w.L(p2.x + bx, p2.y - hy);
        w.L(p2.x + bx, p1.y + by); w.Z(p0.x + bx, p1.y + by);
        text(p2.x - bx, p1.y - by, p0.x + bx, p1.y + by);
        return true;
    case 621:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y + by); w.L(p2.x - bx, p1.y + by); w.L(p2.x - bx, p2.y - hy);
        w.L(p2.x - wx, p2.y - hy); w.L(p2); w.L(p2.x + wx, p2.y - hy); w.L(p2.x + bx, p2.y - hy);
        w.L(p2.x + bx, p1.y - by); w.Z(p0.x + bx, p1.y - by);
        text(p0.x - bx, p1.y - by, p2.x + bx, p1.y + by);
        return true;
    case 618:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y - by); w.L(p1.x + hx, p1.y - by); w.L(p1.x + hx, p1.y - wy);
        w.L(p1); w.L(p1.x + hx, p1.y + wy); w.L(p1.x + hx, p1.y + by); w.L(p2.x - bx, p1.y + by);
        w.L(p2.x - bx, p2.y - hy); w.L(p2.x - wx, p2.y - hy); w.L(p2); w.L(p2.x + wx, p2.y - hy);
        w.L(p2.x + bx, p2.y - hy); w.L(p2.x + bx, p3.y + by); w.L(p3.x - hx, p1.y + by); w.L(p3.x - hx, p1.y + wy);
        // The right arm takes its height from p1.y, not p3.y, so that the left and right arms stay
        // on one axis.
        w.L(p3.x, p1.y); w.L(p3.x - hx, p1.y - wy); w.L(p3.x - hx, p1.y - by); w.Z(p0.x + bx, p1.y - by);
        text(p1.x + nx, p1.y - by, p3.x - nx, p1.y + by);
        return true;
    case 619:
        w.M(p0.x + bx, p0.y + hy); w.L(p0.x + wx, p0.y + hy); w.L(p0); w.L(p0.x - wx, p0.y + hy);
        // The arms meet in a block that reaches wx and wy from the centre, as far as the heads are
        // wide. In a 700 by 700 frame it spans 150 to 550, and each arm shows 50 units of shaft
        // between the block and its head.
        w.L(p0.x - bx, p0.y + hy); w.L(p0.x - bx, p1.y - wy); w.L(p0.x - wx, p1.y - wy); w.L(p0.x - wx, p1.y - by);
        w.L(p1.x + hx, p1.y - by); w.L(p1.x + hx, p1.y - wy); w.L(p1); w.L(p1.x + hx, p1.y + wy);
        w.L(p1.x + hx, p1.y + by); w.L(p2.x - wx, p1.y + by); w.L(p2.x - wx, p1.y + wy); w.L(p2.x - bx, p1.y + wy);
        w.L(p2.x - bx, p2.y - hy); w.L(p2.x - wx, p2.y - hy); w.L(p2); w.L(p2.x + wx, p2.y - hy);
        w.L(p2.x + bx, p2.y - hy); w.L(p2.x + bx, p3.y + wy); w.L(p2.x + wx, p3.y + wy); w.L(p2.x + wx, p3.y + by);
        w.L(p3.x - hx, p1.y + by); w.L(p3.x - hx, p1.y + wy); w.L(p3.x, p1.y); w.L(p3.x - hx, p1.y - wy);
        w.L(p3.x - hx, p1.y - by); w.L(p0.x + wx, p1.y - by); w.L(p0.x + wx, p1.y - wy); w.Z(p0.x + bx, p1.y - wy);
        text(p1.x + nx, p1.y - by, p3.x - nx, p1.y + by);
        return true;
    default:
        return false;
    }
}

// The values of the rows, every one bounded; false when the handle list is too short.
bool LoadVars(const TCBlockArrow& s, int W, int H, ArrowVars& v)
{
    const int code = s.m_shapeCode;
    const int vertices = TCBlockArrow::VertexCount(code);
    // This must match what InitAdjustHandles pushes: the vertices, two more entries, and one for a
    // box. For 601 that is 2 + 2 + 1 = 5, which makes p4 available to its row. A shape with no
    // vertices has no row at all.
    const int need = vertices + 2 + (TCBlockArrow::IsBoxCode(code) ? 1 : 0);
    if (vertices == 0 || int(s.m_handlePoints.size()) < need)
        return false;
    for (size_t i = 0; i < 6 && i < s.m_handlePoints.size(); ++i)
        v.p[i] = TCTemplate::Bounded(s.m_handlePoints[i]);
    v.W = W;
    v.H = H;
    int32_t a[10];
    for (int i = 0; i < 10; ++i)
        a[i] = TCTemplate::Bounded(s.m_adjust[i]);
    // The order of the adjust entries is fixed here and in InitAdjustHandles; both must change
    // together.
    v.hx = a[0]; v.hy = a[1]; v.wx = a[2]; v.wy = a[3]; v.bx = a[4]; v.by = a[5];
    v.a6 = a[6]; v.a7 = a[7]; v.a8 = a[8]; v.a9 = a[9];
    // Similar triangles: the head narrows from wy to nothing over the length hx, so it is by wide
    // at by * hx / wy from the tip. With by = 50, hx = 100 and wy = 100 that is 50.
    v.nx = TCTemplate::Bounded(fw::MulDiv(v.by, v.hx, v.wy));
    v.ny = TCTemplate::Bounded(fw::MulDiv(v.bx, v.hy, v.wx));
    return true;
}

} // namespace

// Rebuilds the outline, the ribbon's back face and the text rectangle from the current handles and
// adjust values. The rows work from the frame's own zero point, and the last steps carry the
// results to the frame's position.
void TCBlockArrow::BuildOutline()
{
    if (m_shapeCode == 0)
        return;
    // Both paths are emptied before the values are checked, so a failed build leaves them empty
    // instead of showing the previous shape. BuildSecondPath takes an empty outline as a sign that
    // it has to be built.
    m_outline = {};
    m_third = {};
    const int W = FrameWidth(), H = FrameHeight();
    ArrowVars v;
    if (!LoadVars(*this, W, H, v))
        return;  // no table (or a damaged handle list): the text rectangle stays where it was
    Writer w{m_outline}, piece{m_third};
    TextBox text;
    const int code = m_shapeCode;
    // The first builder that has a row for the code ends the chain. A builder without one returns
    // false before writing, so the paths are still empty for the next.
    const bool built = StraightOutline(code, v, w, text) || SquareBentOutline(code, v, w, text)
                       || RoundedOutline(code, v, w, text) || RibbonOutline(code, v, w, piece, text)
                       || MultiHeadOutline(code, v, w, text);
    if (!built)
        return;
    // Handles can be dragged past each other. When the tip of 500 lies left of its tail, for
    // example, the row passes its right side first.
    if (text.l > text.r)
        std::swap(text.l, text.r);
    if (text.t > text.b)
        std::swap(text.t, text.b);
    // The figures already have the frame's size, so the factor is 1 for a frame that has an extent
    // and 0 for one that has none. The 0 collapses the path onto the frame's edge.
    const double fx = double(W) / (W == 0 ? 1 : W), fy = double(H) / (H == 0 ? 1 : H);
    // The rectangle is scaled and moved here by hand because ScaleGridPath below handles only the
    // paths. Both must use the same factors and corner, or the text drifts from the shape.
    m_textRect = {TruncToInt(std::trunc(text.l * fx) + double(m_frameRect.left)),
                  TruncToInt(std::trunc(text.t * fy) + double(m_frameRect.top)),
                  TruncToInt(std::trunc(text.r * fx) + double(m_frameRect.left)),
                  TruncToInt(std::trunc(text.b * fy) + double(m_frameRect.top))};
    ScaleGridPath(m_outline, fx, fy);
    ScaleGridPath(m_third, fx, fy);
}

// The second path is the front face for the curved ribbons and a plain copy of the outline for
// other codes.
void TCBlockArrow::BuildSecondPath()
{
    if (m_shapeCode == 0)
        return;
    // Only an empty outline is rebuilt. After a change to the handles the caller must run
    // BuildOutline first, or the copy below shows the old shape while a ribbon's face already
    // follows the new handles.
    if (m_outline.points.empty())
        BuildOutline();
    m_second = {};
    if (!IsCurvedCode(m_shapeCode)) {
        // The outline has already been scaled and moved, so the copy must return before the
        // ScaleGridPath call below, which would move it a second time.
        m_second = m_outline;
        return;
    }
    const int W = FrameWidth(), H = FrameHeight();
    ArrowVars v;
    // With a short handle list the second path stays empty, as the outline does.
    if (!LoadVars(*this, W, H, v))
        return;
    Writer w{m_second};
    RibbonFace(m_shapeCode, v, w);
    // The face was written from the frame's zero point, so it needs the same factors as the
    // outline to land exactly on it.
    ScaleGridPath(m_second, double(W) / (W == 0 ? 1 : W), double(H) / (H == 0 ? 1 : H));
}
