// Connector routing: the elbow route between the two ends of a connector, leaving and entering by
// the ends' sides, built from the sides, the stubs and the elbow distance.
#include "drawing/linker.h"

#include <cmath>
#include <cstdlib>

#include "drawing/geomhelpers.h"

namespace {

using Route = std::vector<TPoint>;

// The sum is made in 64 bits, so a coordinate near the 32-bit limit does not overflow before
// TruncToInt.
int32_t Add(int64_t a, int64_t b) { return TruncToInt(double(a + b)); }
// The shift rounds towards minus infinity, also for negative coordinates: -3 and 0 give -2.
int32_t Half(int64_t a, int64_t b) { return int32_t((a + b) >> 1); }
int64_t Gap(int32_t a, int32_t b) { return std::llabs(int64_t(a) - b); }

} // namespace

// Each stub leads from an end to the point D outside its side; y grows downwards, so the top is
// -D. The elbow distance and both sides must be final before this runs.
void TCLinker::SetStubOffsets()
{
    const int32_t D = m_elbow[0];
    auto stub = [D](int32_t side) -> TPoint {
        switch (side) {
        case kTop: return {0, -D};
        case kRight: return {D, 0};
        case kBottom: return {0, D};
        case kLeft: return {-D, 0};
        default: return {};
        }
    };
    m_startStub = stub(m_startSide);
    m_endStub = stub(m_endSide);
    m_middleOffset = {D, D};
}

void TCLinker::RouteElbows(int32_t a, int32_t b, int32_t c, int32_t d, bool small)
{
    m_points.clear();
    const int32_t D = small ? kSmallElbow : kElbow;
    m_elbow[0] = D;
    m_elbow[1] = -D;
    // Rounds to whole degrees and wraps, so 359.7 becomes 360 and then 0. The table lookup needs
    // an angle that is not negative.
    const int whole = int(std::trunc(GetLineAngle(a, b, c, d) + 0.5)) % 360;
    static constexpr int32_t kSides[8][2] = {{kRight, kLeft}, {kTop, kBottom}, {kTop, kBottom}, {kLeft, kRight},
                                             {kLeft, kRight}, {kBottom, kTop}, {kBottom, kTop}, {kRight, kLeft}};
    // Eight sectors of 45 degrees: 1 and 2, from 45 to 134, leave by the top and enter by the
    // bottom, while 7 and 0 on either side of zero run from right to left. An angle of 44.6 rounds
    // to 45 and already falls in sector 1.
    const int q = whole / 45;
    // Only free ends take the table's side; an attached end keeps the side of its site.
    if (m_startFrameId == 0)
        m_startSide = kSides[q][0];
    if (m_endFrameId == 0)
        m_endSide = kSides[q][1];
    // Only a damaged file holds another side: it leaves by the bottom.
    if (m_startSide < kTop || m_startSide > kLeft)
        m_startSide = kBottom;
    if (m_endSide < kTop || m_endSide > kLeft)
        m_endSide = kBottom;
    SetStubOffsets();
    using Builder = Route (TCLinker::*)(int32_t, int32_t, int32_t, int32_t) const;
    // Rows and columns follow the side numbers less one: start right (2) and end top (1) pick
    // entry [1][0]. The range checks above keep both indexes within 0 to 3.
    static constexpr Builder kBuilders[4][4] = {
        {&TCLinker::RouteTopToTop, &TCLinker::RouteTopToRight, &TCLinker::RouteTopToBottom, &TCLinker::RouteTopToLeft},
        {&TCLinker::RouteRightToTop, &TCLinker::RouteRightToRight, &TCLinker::RouteRightToBottom, &TCLinker::RouteRightToLeft},
        {&TCLinker::RouteBottomToTop, &TCLinker::RouteBottomToRight, &TCLinker::RouteBottomToBottom, &TCLinker::RouteBottomToLeft},
        {&TCLinker::RouteLeftToTop, &TCLinker::RouteLeftToRight, &TCLinker::RouteLeftToBottom, &TCLinker::RouteLeftToLeft},
    };
    m_points = (this->*kBuilders[m_startSide - 1][m_endSide - 1])(a, b, c, d);
    // Only the corners are refreshed here; the frame rectangle is set by FitFrameToRoute.
    const TRect box = BoxOfPoints(m_points.data(), m_points.size());
    m_corners[0] = {box.left, box.top};
    m_corners[1] = {box.right, box.top};
    m_corners[2] = {box.right, box.bottom};
    m_corners[3] = {box.left, box.bottom};
}

// ---- adjacent sides: an L, or a detour through both stubs ------------------------------------------

namespace {

Route SideStartL(int32_t a, int32_t b, int32_t c, int32_t d) { return {{a, b}, {c, b}, {c, d}}; }
// Runs across to the start stub's x f, up or down to the end stub's y e, across to c and into the
// end.
Route SideStartDetour(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
{
    return {{a, b}, {f, b}, {f, e}, {c, e}, {c, d}};
}
Route UpDownStartL(int32_t a, int32_t b, int32_t c, int32_t d) { return {{a, b}, {a, d}, {c, d}}; }
// The same detour with the axes exchanged: f is now the start stub's y and e the end stub's x.
Route UpDownStartDetour(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
{
    return {{a, b}, {a, f}, {e, f}, {e, d}, {c, d}};
}

} // namespace

// The L fits only if the end lies at least D to the left and D below. From (1000, 0) to (500, 600)
// with D 250, e is 350 and f is 750, so it bends once at (500, 0). With the end at (900, 600), f
// is short of it and the route becomes (750, 0), (750, 350), (900, 350).
Route TCLinker::RouteLeftToTop(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t e = Add(d, m_endStub.y), f = Add(a, m_startStub.x);
    return e < b || f < c ? SideStartDetour(a, b, c, d, e, f) : SideStartL(a, b, c, d);
}

Route TCLinker::RouteLeftToBottom(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t e = Add(d, m_endStub.y), f = Add(a, m_startStub.x);
    // The end is entered from below, so the L needs the start at or below the end's stub.
    return b < e || f < c ? SideStartDetour(a, b, c, d, e, f) : SideStartL(a, b, c, d);
}

Route TCLinker::RouteRightToBottom(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t e = Add(d, m_endStub.y), f = Add(a, m_startStub.x);
    return b < e || c < f ? SideStartDetour(a, b, c, d, e, f) : SideStartL(a, b, c, d);
}

Route TCLinker::RouteRightToTop(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t e = Add(d, m_endStub.y), f = Add(a, m_startStub.x);
    // Landing exactly on the stubs still gives the L: from (0, 0) to (250, 250), e is 0 and f is
    // 250, and neither test holds.
    return e < b || c < f ? SideStartDetour(a, b, c, d, e, f) : SideStartL(a, b, c, d);
}

Route TCLinker::RouteTopToRight(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t e = Add(c, m_endStub.x), f = Add(b, m_startStub.y);
    // The L needs the start at or right of the end's stub and the end at or above the start's.
    // From (1000, 1000) to (500, 500) both stubs lie at 750 and the bend is at (1000, 500).
    return a < e || f < d ? UpDownStartDetour(a, b, c, d, e, f) : UpDownStartL(a, b, c, d);
}

Route TCLinker::RouteTopToLeft(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t e = Add(c, m_endStub.x), f = Add(b, m_startStub.y);
    return e < a || f < d ? UpDownStartDetour(a, b, c, d, e, f) : UpDownStartL(a, b, c, d);
}

Route TCLinker::RouteBottomToLeft(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t e = Add(c, m_endStub.x), f = Add(b, m_startStub.y);
    // From (0, 0) to (100, 600) the end's stub at x -150 lies left of the start, so the route
    // drops to y 250, crosses to x -150, drops to 600 and enters from the left.
    return e < a || d < f ? UpDownStartDetour(a, b, c, d, e, f) : UpDownStartL(a, b, c, d);
}

Route TCLinker::RouteBottomToRight(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t e = Add(c, m_endStub.x), f = Add(b, m_startStub.y);
    return a < e || d < f ? UpDownStartDetour(a, b, c, d, e, f) : UpDownStartL(a, b, c, d);
}

// ---- same and opposite sides: four points, or six round the back ----------------------------------

namespace {

// Ends left and right: the legs run at x e and f, the detour at height y.
Route SixAcross(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t y)
{
    return {{a, b}, {e, b}, {e, y}, {f, y}, {f, d}, {c, d}};
}
Route FourAcross(int32_t a, int32_t b, int32_t c, int32_t d, int32_t x) { return {{a, b}, {x, b}, {x, d}, {c, d}}; }
// Ends up and down: the legs run at y e and f, the detour at x.
Route SixUpDown(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t x)
{
    return {{a, b}, {a, e}, {x, e}, {x, f}, {c, f}, {c, d}};
}
Route FourUpDown(int32_t a, int32_t b, int32_t c, int32_t d, int32_t y) { return {{a, b}, {a, y}, {c, y}, {c, d}}; }

} // namespace

// Both ends leave through the same side, across (left, right) or up and down (top, bottom): the
// route goes round the outer stub, the one further out on that side.
Route TCLinker::RouteSameSideAcross(int32_t a, int32_t b, int32_t c, int32_t d, bool left) const
{
    const int32_t D = m_elbow[0];
    const int32_t e = Add(a, m_startStub.x), f = Add(c, m_endStub.x);
    // Ends at least D apart in height need one vertical leg at the outer stub. For left sides from
    // (1000, 0) to (800, 400) the stubs are at 750 and 550, and the leg runs at x 550.
    if (Gap(d, b) >= D)
        return FourAcross(a, b, c, d, left ? std::min(e, f) : std::max(e, f));
    int32_t y;
    if (m_pointDefined)
        y = Add(b, m_middleOffset.y);
    else if (left ? e < f : f < e)
        y = d < b ? Add(d, -D) : Add(d, D);
    else
        y = d < b ? Add(b, D) : Add(b, -D);
    return SixAcross(a, b, c, d, e, f, y);
}

Route TCLinker::RouteSameSideUpDown(int32_t a, int32_t b, int32_t c, int32_t d, bool top) const
{
    const int32_t D = m_elbow[0];
    const int32_t e = Add(b, m_startStub.y), f = Add(d, m_endStub.y);
    // Exchanges x and y of RouteSameSideAcross. Bottom to bottom from (0, 0) to (500, 300), the
    // stubs are at 250 and 550 and the level leg runs at y 550.
    if (Gap(c, a) >= D)
        return FourUpDown(a, b, c, d, top ? std::min(e, f) : std::max(e, f));
    int32_t x;
    if (m_pointDefined)
        x = Add(a, m_middleOffset.x);
    else if (top ? e < f : f < e)
        x = c < a ? Add(c, -D) : Add(c, D);
    else
        x = c < a ? Add(a, D) : Add(a, -D);
    return SixUpDown(a, b, c, d, e, f, x);
}

Route TCLinker::RouteLeftToLeft(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    return RouteSameSideAcross(a, b, c, d, true);
}
Route TCLinker::RouteRightToRight(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    return RouteSameSideAcross(a, b, c, d, false);
}
Route TCLinker::RouteTopToTop(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    return RouteSameSideUpDown(a, b, c, d, true);
}
Route TCLinker::RouteBottomToBottom(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    return RouteSameSideUpDown(a, b, c, d, false);
}

Route TCLinker::RouteLeftToRight(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t D = m_elbow[0];
    const int32_t e = Add(a, m_startStub.x), f = Add(c, m_endStub.x);
    const bool near = Gap(d, b) < D;
    const bool A = m_pointDefined != 0;
    // The end lies behind the start at nearly the same height, so the route loops round it. From
    // (0, 0) to (500, 100) it turns at x -250, passes at y 350 and comes back from x 750. Level
    // ends loop below.
    if (near && e < c && a <= c)
        return SixAcross(a, b, c, d, e, f, A ? Add(b, m_middleOffset.y) : d < b ? Add(d, -D) : Add(d, D));
    if (near || e >= c || c < a) {
        if (b == d || a <= c)
            return {{a, b}, {c, d}};
        // Here the end lies ahead and the step falls halfway, at x 700 for ends at 1000 and 400;
        // with the flag set it falls at the start's stub.
        return FourAcross(a, b, c, d, A ? e : Half(a, c));
    }
    return SixAcross(a, b, c, d, e, f, A ? Add(b, m_middleOffset.y) : Half(b, d));
}

Route TCLinker::RouteRightToLeft(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t D = m_elbow[0];
    const int32_t e = Add(a, m_startStub.x), f = Add(c, m_endStub.x);
    const bool near = Gap(d, b) < D;
    const bool A = m_pointDefined != 0;
    // Mirrors RouteLeftToRight, except that level ends loop above the end, since equal heights
    // fall to d - D.
    if (near && e >= c && a >= c)
        return SixAcross(a, b, c, d, e, f, A ? Add(b, m_middleOffset.y) : b < d ? Add(d, D) : Add(d, -D));
    if (near || e < c || a < c) {
        if (b == d || a >= c)
            return {{a, b}, {c, d}};
        return FourAcross(a, b, c, d, A ? e : Half(a, c));
    }
    return SixAcross(a, b, c, d, e, f, A ? Add(b, m_middleOffset.y) : Half(b, d));
}

Route TCLinker::RouteTopToBottom(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t D = m_elbow[0];
    const int32_t e = Add(b, m_startStub.y), f = Add(d, m_endStub.y);
    const bool near = Gap(c, a) < D;
    const bool A = m_pointDefined != 0;
    // The end lies below although the route leaves upwards. From (0, 0) to (100, 500) it climbs to
    // y -250, passes at x 350 and returns upwards from y 750.
    if (near && e < d && b <= d)
        return SixUpDown(a, b, c, d, e, f, A ? Add(a, m_middleOffset.x) : c < a ? Add(c, -D) : Add(c, D));
    if (near || e >= d || d < b) {
        if (a == c || b <= d)
            return {{a, b}, {c, d}};
        return FourUpDown(a, b, c, d, A ? e : Half(b, d));
    }
    return SixUpDown(a, b, c, d, e, f, A ? Add(a, m_middleOffset.x) : Half(a, c));
}

Route TCLinker::RouteBottomToTop(int32_t a, int32_t b, int32_t c, int32_t d) const
{
    const int32_t D = m_elbow[0];
    const int32_t e = Add(b, m_startStub.y), f = Add(d, m_endStub.y);
    const bool near = Gap(c, a) < D;
    const bool A = m_pointDefined != 0;
    // This case tests the end's stub f where the other opposite-side builders test the start's
    // stub e.
    if (near && f < b && b >= d)
        return SixUpDown(a, b, c, d, e, f, A ? Add(a, m_middleOffset.x) : c < a ? Add(c, -D) : Add(c, D));
    if (near || f >= b || b < d) {
        if (a == c || b >= d)
            return {{a, b}, {c, d}};
        return FourUpDown(a, b, c, d, A ? e : Half(b, d));
    }
    // Ends far enough apart sideways leave room between them, so the long leg runs midway: from
    // (0, 500) to (600, 0) it goes at x 300, from y 750 up to y -250.
    return SixUpDown(a, b, c, d, e, f, A ? Add(a, m_middleOffset.x) : Half(a, c));
}
