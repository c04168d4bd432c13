/*
 * Lays callouts out in a 900 by 900 grid, scales the grid to the text rectangle, and puts the
 * adjust handle's point where the outline holds a placeholder. InitAdjustHandles must run first,
 * because it sets m_textRect and m_handlePoints; BuildOutline then sets m_tipIndex, and
 * BuildSecondPath reads all three. A drag does not rebuild the paths: MoveAdjustHandle shifts the
 * stored points and overwrites the one at the tip index. The drag feedback uses the same index to
 * find the points next to the tip, so m_tipIndex has to match the points now in m_outline.
 */
#include "shapes/tag.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "drawing/geomhelpers.h"
#include "framework/gdi/dc.h"
#include "shapes/shapepath.h"

TCTag::TCTag()
{
    m_familyTag = kTagTag;
}

// The base element goes first and the family's own element second, in both directions. The tip
// index and the four adjust values travel as five 32-bit values, 20 bytes, which is
// kFamilyFixedSize.
void TCTag::Serialize(fw::Archive& ar)
{
    TCTemplate::Serialize(ar);
    int32_t values[5] = {m_tipIndex, m_adjustValues[0], m_adjustValues[1], m_adjustValues[2], m_adjustValues[3]};
    SerializeFamilyValues(ar, kTagTag, values, 5, kFamilyReadFailedMessage);
    // When storing, the array comes back unchanged and this copy has no effect. When loading, it
    // takes over the values read.
    m_tipIndex = values[0];
    std::copy(values + 1, values + 5, m_adjustValues);
}

std::unique_ptr<TCDrawObj> TCTag::Clone() const
{
    auto copy = std::make_unique<TCTag>();
    copy->CopyFrom(*this);
    return copy;
}

// The tip index goes along with the base's copy of the outline, because it is a position in
// exactly those points.
void TCTag::CopyFrom(const TCTag& o)
{
    TCTemplate::CopyFrom(o);
    m_tipIndex = o.m_tipIndex;
}

// A source of another family has no tip index to give, so just the base part is copied and
// m_tipIndex keeps its value.
void TCTag::CopyShapeFrom(const TCTemplate& other)
{
    if (auto* tag = dynamic_cast<const TCTag*>(&other))
        CopyFrom(*tag);
    else
        TCTemplate::CopyFrom(other);
}

void TCTag::ResetAdjustValues()
{
    std::fill(m_adjustValues, m_adjustValues + 4, -1);
}

namespace {
enum class PointerSide { None, Left, Right, Top, LeftBottom, Bottom };

// Tells on which side of the frame InitAdjustHandles makes room for the pointer. The groups have
// to agree with DefaultTip: a code whose default tip has x = -300, for example, needs its room on
// the left.
PointerSide SideOf(int code)
{
    switch (code) {
    case 407: case 409: case 411: case 412: case 413: case 414: case 415: case 416: case 417: case 418:
    case 420: case 422: case 428: case 429: case 431: case 433: case 434:
        return PointerSide::Left;
    case 401: case 403: case 405: case 425: case 427:
        return PointerSide::Right;
    case 406: case 408: case 410: case 430: case 432:
        return PointerSide::Top;
    case 419: case 421: case 423: case 435:
        return PointerSide::LeftBottom;
    case 400: case 402: case 404: case 424: case 426: case 436:
        return PointerSide::Bottom;
    default:
        return PointerSide::None;
    }
}

// Default tip in the 900-unit grid of the body box; false for codes of no tag.
bool DefaultTip(int code, TPoint& tip)
{
    // Coordinates below 0 or above 900 lie outside the body. For 400 the tip {400, 1200} is 300
    // units below the bottom edge, in line with the left foot of its wedge.
    switch (code) {
    case 400: case 424: case 426: case 436: tip = {400, 1200}; return true;
    case 401: case 425: case 427: tip = {1200, 500}; return true;
    case 406: case 430: case 432: tip = {500, -300}; return true;
    case 407: case 431: case 433: tip = {-300, 400}; return true;
    case 402: case 404: tip = {450, 1200}; return true;
    case 403: case 405: tip = {1200, 450}; return true;
    case 408: case 410: tip = {450, -300}; return true;
    case 409: case 411: tip = {-300, 450}; return true;
    case 419: case 421: case 423: case 435: tip = {0, 1200}; return true;
    default:
        if ((code >= 412 && code <= 418) || code == 420 || code == 422 || code == 428 || code == 429 || code == 434) {
            tip = {-300, 900};
            return true;
        }
        return false;
    }
}
} // namespace

// Works out the body box from the frame and then the default tip from the body box, so the frame
// must be set beforehand. A tip placed by dragging is dropped, because the handle list is rebuilt
// from the code alone.
void TCTag::InitAdjustHandles()
{
    m_handlePoints.clear();
    m_textRect = GetFrameRect();
    const int32_t dw = int32_t(0.25 * FrameWidth());
    const int32_t dh = int32_t(0.25 * FrameHeight());
    switch (SideOf(m_shapeCode)) {
    // The sum is taken in 64 bits so that it cannot overflow before Bounded brings it back to a
    // coordinate.
    case PointerSide::Left: m_textRect.left = Bounded(int64_t(m_textRect.left) + dw); break;
    case PointerSide::Right: m_textRect.right = Bounded(int64_t(m_textRect.right) - dw); break;
    case PointerSide::Top: m_textRect.top = Bounded(int64_t(m_textRect.top) + dh); break;
    case PointerSide::LeftBottom:
        m_textRect.left = Bounded(int64_t(m_textRect.left) + dw);
        m_textRect.bottom = Bounded(int64_t(m_textRect.bottom) - dh);
        break;
    case PointerSide::Bottom: m_textRect.bottom = Bounded(int64_t(m_textRect.bottom) - dh); break;
    case PointerSide::None: break;
    }
    TPoint tip;
    // A code without a tip leaves the handle list empty, and both path builders then skip placing
    // the tip.
    if (!DefaultTip(m_shapeCode, tip))
        return;
    // The quarter shrink puts grid coordinates -300 and 1200 on the frame's edge.
    const double unit = 1.0 / 900;
    // With a frame 400 wide and the pointer on the left, dw is 100 and the body is 300 wide. A
    // grid x of -300 is then -100 from the body's left edge at 100, which is x = 0 before
    // truncation.
    const double w = WidthOf(m_textRect), h = HeightOf(m_textRect);
    m_handlePoints.push_back({TruncToInt(std::trunc(tip.x * w * unit) + m_textRect.left),
                              TruncToInt(std::trunc(tip.y * h * unit) + m_textRect.top)});
}

// ---- outlines --------------------------------------------------------------------------------

namespace {

// Grid units of the 900 x 900 box laid over the text rectangle.
using Items = TCShapePathWriter;

// These codes have the tip as a corner of the closed body, with a neighbour on both sides. Code
// 436 is similar but is handled apart wherever this is asked, as its second path is built from a
// different list of points.
bool IsWedge(int code)
{
    return code == 400 || code == 401 || code == 406 || code == 407 || (code >= 424 && code <= 427)
           || (code >= 430 && code <= 433);
}

// Adds four points, so a leader that follows starts at index 4. In code 402 the leader's start is
// point 4 and the tip is point 5.
void Body(Items& w)
{
    w.M(0, 0);
    w.L(0, 900);
    w.L(900, 900);
    w.Z(900, 0);
}

// Angles run anticlockwise on screen: 90 to 180 around (100, 100) goes from the top edge to the
// left edge. The arc's points stop short of both ends, which is why the callers add the exact end
// point, such as (0, 100), themselves.
void Arc100(Items& w, int32_t cx, int32_t cy, int from, int to)
{
    w.Arc(cx, cy, 100, from, to);
}

// The ellipse with its wedge at angle a (degrees); returns the tip's index.
int32_t EllipseWedge(TCShapePath& path, int a)
{
    // Equal start and end angles make AppendArc go round a full turn. Its points begin half a step
    // after the angle and end before coming back to it, which leaves the gap where the wedge
    // opens. Angle 270 is the bottom, since y grows downwards.
    TCTemplate::AppendArc(path, 450, 450, 450, 1, 1, TCShapePathWriter::Degrees(a), TCShapePathWriter::Degrees(a),
                          TCShapePathWriter::kArcStep);
    if (path.points.empty())
        return 0;
    // The arc writes curve points throughout, so the first one is turned into the move that starts
    // the figure.
    path.types.front() = 6;
    const TPoint first = path.points.front();
    const int32_t tip = int32_t(path.points.size());
    Items w(path);
    // The placeholder takes index tip, and the closing point repeats the first arc point at tip +
    // 1. The drag feedback needs both neighbours to be there.
    w.L(0, 0);
    w.Z(first);
    return tip;
}

} // namespace

// Builds the outline in grid units, scales it and puts in the tip last. Code 0 returns before the
// outline is cleared, while an unknown code leaves it empty. In both cases m_tipIndex keeps its
// earlier value.
void TCTag::BuildOutline()
{
    if (m_shapeCode == 0)
        return;
    m_outline = {};
    Items w(m_outline);
    const int code = m_shapeCode;
    int32_t tip = -1;
    // T: a placeholder the tip handle replaces after scaling.
    auto T = [&]() {
        // The index is taken before the point is added, so it is the position the new point will
        // get.
        tip = int32_t(m_outline.points.size());
        w.L(0, 0);
    };
    switch (code) {
    // Here the tip is point 3, between the wedge's feet at (400, 900) and (500, 900). The order of
    // the points matters, because the feedback draws from the tip's two neighbours.
    case 400: w.M(0, 0); w.L(0, 900); w.L(400, 900); T(); w.L(500, 900); w.L(900, 900); w.Z(900, 0); break;
    case 401: w.M(0, 0); w.L(0, 900); w.L(900, 900); w.L(900, 500); T(); w.L(900, 400); w.Z(900, 0); break;
    case 406: w.M(0, 0); w.L(0, 900); w.L(900, 900); w.L(900, 0); w.L(500, 0); T(); w.Z(400, 0); break;
    case 407: w.M(0, 0); w.L(0, 400); T(); w.L(0, 500); w.L(0, 900); w.L(900, 900); w.Z(900, 0); break;
    // The second move starts a separate figure, so the leader is not joined to the body. The tip
    // comes right after the point from which the feedback line is drawn.
    case 402: Body(w); w.M(450, 900); T(); break;
    case 403: Body(w); w.M(900, 450); T(); break;
    case 408: Body(w); w.M(450, 0); T(); break;
    case 409: Body(w); w.M(0, 450); T(); break;
    case 404: w.M(0, 900); w.L(900, 900); w.M(450, 900); T(); break;
    case 405: w.M(900, 0); w.L(900, 900); w.M(900, 450); T(); break;
    case 410: w.M(0, 0); w.L(900, 0); w.M(450, 0); T(); break;
    case 411: case 422: w.M(0, 0); w.L(0, 900); w.M(0, 450); T(); break;
    case 412: Body(w); w.M(0, 900); T(); break;
    case 418: Body(w); w.M(0, 450); T(); break;
    case 413: Body(w); w.M(0, 450); w.L(-50, 450); T(); break;
    case 419: Body(w); w.M(0, 450); w.L(-100, 450); w.L(-100, 900); T(); break;
    case 414: Body(w); w.M(-30, 0); w.L(-30, 900); T(); break;
    case 420: Body(w); w.M(-30, 0); w.L(-30, 900); w.M(-30, 450); T(); break;
    case 415: Body(w); w.M(-30, 0); w.L(-30, 900); w.M(-30, 450); w.L(-50, 450); T(); break;
    case 421: Body(w); w.M(-30, 0); w.L(-30, 900); w.M(-30, 450); w.L(-100, 450); w.L(-100, 900); T(); break;
    case 416: w.M(0, 0); w.L(0, 900); T(); break;
    case 417: w.M(0, 0); w.L(0, 900); w.M(0, 450); w.L(-50, 450); T(); break;
    case 423: w.M(0, 0); w.L(0, 900); w.M(0, 450); w.L(-100, 450); w.L(-100, 900); T(); break;
    case 428: w.M(0, 900); T(); break;
    case 434: w.M(0, 450); T(); break;
    case 429: w.M(0, 450); w.L(-50, 450); T(); break;
    case 435: w.M(0, 450); w.L(-100, 450); w.L(-100, 900); T(); break;
    // The rounded bodies go round in the same order as the plain wedges, with a 100-unit quarter
    // arc at each corner. The tip index depends on how many points the arcs add, so T records it
    // instead of a fixed number.
    case 424:
        w.M(100, 0); Arc100(w, 100, 100, 90, 180); w.C(0, 100); w.L(0, 800); Arc100(w, 100, 800, 180, 270);
        w.C(100, 900); w.L(400, 900); T(); w.L(500, 900); w.L(800, 900); Arc100(w, 800, 800, 270, 360);
        w.C(900, 800); w.L(900, 100); Arc100(w, 800, 100, 0, 90); w.Z(800, 0);
        break;
    case 425:
        w.M(100, 0); Arc100(w, 100, 100, 90, 180); w.C(0, 100); w.L(0, 800); Arc100(w, 100, 800, 180, 270);
        w.C(100, 900); w.L(800, 900); Arc100(w, 800, 800, 270, 360); w.C(900, 800); w.L(900, 500); T();
        w.L(900, 400); w.L(900, 100); Arc100(w, 800, 100, 0, 90); w.Z(800, 0);
        break;
    case 430:
        w.M(100, 0); Arc100(w, 100, 100, 90, 180); w.C(0, 100); w.L(0, 800); Arc100(w, 100, 800, 180, 270);
        w.C(100, 900); w.L(800, 900); Arc100(w, 800, 800, 270, 360); w.C(900, 800); w.L(900, 100);
        Arc100(w, 800, 100, 0, 90); w.C(800, 0); w.L(500, 0); T(); w.Z(400, 0);
        break;
    case 431:
        w.M(100, 0); Arc100(w, 100, 100, 90, 180); w.C(0, 100); w.L(0, 400); T(); w.L(0, 500); w.L(0, 800);
        Arc100(w, 100, 800, 180, 270); w.C(100, 900); w.L(800, 900); Arc100(w, 800, 800, 270, 360);
        w.C(900, 800); w.L(900, 100); Arc100(w, 800, 100, 0, 90); w.Z(800, 0);
        break;
    case 426: tip = EllipseWedge(m_outline, 270); break;
    case 427: tip = EllipseWedge(m_outline, 0); break;
    case 432: tip = EllipseWedge(m_outline, 90); break;
    case 433: tip = EllipseWedge(m_outline, 180); break;
    case 436: {
        // Each list becomes an open figure of its own, started by a move. Neighbouring bulges
        // overlap: the first ends at (595, 790), which is the second point of the next.
        auto bulge = [&](std::initializer_list<TPoint> pts) {
            bool first = true;
            for (const TPoint& p : pts) {
                first ? w.M(p) : w.C(p);
                first = false;
            }
        };
        bulge({{500, 900}, {550, 860}, {595, 790}});
        bulge({{555, 770}, {595, 790}, {670, 800}, {730, 770}, {760, 712}, {770, 650}, {760, 570}, {720, 520}});
        bulge({{770, 650}, {870, 590}, {900, 480}, {860, 340}});
        bulge({{810, 405}, {860, 340}, {877, 285}, {860, 210}, {795, 120}});
        bulge({{805, 160}, {795, 120}, {770, 60}, {714, 15}, {660, 18}, {620, 50}, {600, 80}});
        bulge({{620, 50}, {585, 20}, {535, 10}, {500, 30}, {460, 84}, {446, 104}});
        bulge({{460, 84}, {420, 40}, {370, 35}, {320, 80}, {300, 130}});
        bulge({{320, 155}, {300, 130}, {230, 87}, {140, 107}, {87, 200}, {80, 314}, {90, 350}});
        bulge({{80, 314}, {0, 444}, {42, 552}, {88, 592}});
        bulge({{42, 552}, {30, 690}, {120, 770}, {150, 780}});
        bulge({{120, 770}, {150, 840}, {210, 890}, {280, 885}, {333, 840}});
        bulge({{315, 810}, {333, 840}, {400, 900}});
        // The last bulge ends at (400, 900), so the tip and the line to (500, 900) bridge the gap
        // to where the first bulge starts. These two points are the tip's neighbours in the
        // feedback.
        T();
        w.L(500, 900);
        break;
    }
    default:
        break;
    }
    if (tip >= 0)
        m_tipIndex = tip;
    if (m_outline.points.empty())
        return;
    // Offsets are truncated towards zero before the corner is added. With a text rectangle 450
    // wide and its left at 100, grid x 900 becomes 550 and grid x -50 becomes 75.
    const double sx = WidthOf(m_textRect) / 900.0, sy = HeightOf(m_textRect) / 900.0;
    for (TPoint& p : m_outline.points)
        p = {TruncToInt(std::trunc(p.x * sx) + m_textRect.left), TruncToInt(std::trunc(p.y * sy) + m_textRect.top)};
    // A stored tip index outside the outline is not used.
    if (!m_handlePoints.empty() && m_tipIndex >= 0 && size_t(m_tipIndex) < m_outline.points.size())
        m_outline.points[size_t(m_tipIndex)] = m_handlePoints[0];
}

// Builds a closed figure for each code from 400 to 436, including those whose outline is just
// lines. It has to follow BuildOutline, since the tip index set there is used here for the wedges.
void TCTag::BuildSecondPath()
{
    if (m_shapeCode == 0)
        return;
    m_second = {};
    const int code = m_shapeCode;
    Items w(m_second);
    if (IsWedge(code)) {
        // The outline in grid units again: built here from the same items.
        TCTag grid;
        grid.m_shapeCode = code;
        // A 900-unit rectangle makes the scale 1, and with no handle the tip stays a placeholder.
        // The points therefore come back as grid units and are scaled once, further down.
        grid.m_textRect = {0, 0, 900, 900};
        grid.BuildOutline();
        m_second = grid.m_outline;
    } else if (code == 436) {
        // Unlike the outline's separate bulges, this is one continuous figure. Where a bulge ends,
        // a line leads to the start of the next: point 3 repeats point 2, so that line has no
        // length, while point 12 steps back from (860, 340) to (810, 405).
        const TPoint pts[] = {{500, 900}, {550, 860}, {595, 790}, {595, 790}, {670, 800}, {730, 770}, {760, 712},
                              {770, 650}, {770, 650}, {870, 590}, {900, 480}, {860, 340}, {810, 405}, {860, 340},
                              {877, 285}, {860, 210}, {795, 120}, {805, 160}, {795, 120}, {770, 60},  {714, 15},
                              {660, 18},  {620, 50},  {620, 50},  {585, 20},  {535, 10},  {500, 30},  {460, 84},
                              {460, 84},  {420, 40},  {370, 35},  {320, 80},  {300, 130}, {300, 130}, {230, 87},
                              {140, 107}, {87, 200},  {80, 314},  {80, 314},  {0, 444},   {42, 552},  {42, 552},
                              {30, 690},  {120, 770}, {120, 770}, {150, 840}, {210, 890}, {280, 885}, {333, 840},
                              {333, 840}, {400, 900}};
        // Indexes of the line points among the curve points.
        const int lines[] = {3, 8, 12, 17, 23, 28, 33, 38, 41, 44, 49};
        for (int i = 0; i < int(std::size(pts)); ++i) {
            if (i == 0)
                w.M(pts[i]);
            else if (std::find(std::begin(lines), std::end(lines), i) != std::end(lines))
                w.L(pts[i]);
            else
                w.C(pts[i]);
        }
        // The tip's placeholder is the last point but one, which is why n - 2 is used for this
        // code here and in MoveAdjustHandle.
        w.L(0, 0);
        w.Z(500, 900);
    } else if (code >= 400 && code <= 436) {
        Body(w);
    }
    if (m_second.points.empty())
        return;
    const double sx = WidthOf(m_textRect) / 900.0, sy = HeightOf(m_textRect) / 900.0;
    for (TPoint& p : m_second.points)
        p = {TruncToInt(std::trunc(p.x * sx) + m_textRect.left), TruncToInt(std::trunc(p.y * sy) + m_textRect.top)};
    if (m_handlePoints.empty())
        return;
    const size_t n = m_second.points.size();
    if (IsWedge(code) && m_tipIndex >= 0 && size_t(m_tipIndex) < n)
        m_second.points[size_t(m_tipIndex)] = m_handlePoints[0];
    else if (code == 436 && n >= 2)
        m_second.points[n - 2] = m_handlePoints[0];
}

// The new frame is the union of the body box and the point, not of the old frame, so it also
// shrinks when the tip comes back. With a body {100, 0, 400, 300} and a point (-50, 150),
// everything moves right by 50: the frame is 450 wide, the body starts at 150 and the tip is at
// (0, 150).
void TCTag::MoveAdjustHandle(TPoint& point, int)
{
    const TRect t = m_textRect;
    const TRect united{std::min(t.left, point.x), std::min(t.top, point.y), std::max(t.right, point.x),
                       std::max(t.bottom, point.y)};
    // Widened before the sign is changed, because the lowest 32-bit value has no positive
    // counterpart.
    const int64_t dx = -int64_t(united.left), dy = -int64_t(united.top);
    auto moved = [&](const TPoint& p) { return TPoint{Bounded(p.x + dx), Bounded(p.y + dy)}; };
    m_frameRect = {0, 0, WidthOf(united), HeightOf(united)};
    m_textRect = {Bounded(t.left + dx), Bounded(t.top + dy), Bounded(t.right + dx), Bounded(t.bottom + dy)};
    // The point must be moved before it is written to the paths and the handle below, which are in
    // the new coordinates.
    point = moved(point);
    for (TCShapePath* path : {&m_outline, &m_second})
        for (TPoint& p : path->points)
            p = moved(p);
    const int code = m_shapeCode;
    if (code < 400 || code > 436)
        return;
    // An index outside the path is ignored, so a stored tip index that does not fit changes
    // nothing.
    auto setAt = [&](TCShapePath& path, int64_t i) {
        if (i >= 0 && size_t(i) < path.points.size())
            path.points[size_t(i)] = point;
    };
    setAt(m_outline, m_tipIndex);
    if (IsWedge(code))
        setAt(m_second, m_tipIndex);
    else if (code == 436)
        setAt(m_second, int64_t(m_second.points.size()) - 2);
    if (m_handlePoints.empty())
        m_handlePoints.push_back(point);
    else
        m_handlePoints[0] = point;
}

void TCTag::DrawHandleDragFeedback(fw::DC& dc, const TRect& origin, const TPoint& pointer, int)
{
    // Set before any outline point goes through ZoomPoint. The pointer is drawn as it comes,
    // without that step.
    SetOffset(origin.left, origin.top);
    const int code = m_shapeCode;
    if (code < 400 || code > 436)
        return;
    auto at = [&](int64_t i, TPoint& out) {
        if (i < 0 || size_t(i) >= m_outline.points.size())
            return false;
        out = m_outline.points[size_t(i)];
        ZoomPoint(out);
        return true;
    };
    TPoint a, b;
    if (IsWedge(code) || code == 436) {
        // Widened so that adding or taking 1 cannot overflow an index that came from storage. If
        // either neighbour is missing, nothing is drawn.
        if (!at(int64_t(m_tipIndex) - 1, a) || !at(int64_t(m_tipIndex) + 1, b))
            return;
        dc.MoveTo(a.x, a.y);
        dc.LineTo(pointer.x, pointer.y);
        dc.LineTo(b.x, b.y);
        return;
    }
    // A leader has one fixed end, the point before the tip, so a single line is enough.
    if (!at(int64_t(m_tipIndex) - 1, a))
        return;
    dc.MoveTo(a.x, a.y);
    dc.LineTo(pointer.x, pointer.y);
}
