/*
 * Holds the geometry the auto-shape families share: three paths, handles, connection sites,
 * attachments and the text rectangle. SetShapeCode is the centre of it: it empties the derived
 * geometry and calls the build steps in a fixed order, which families such as TCTag override.
 * Serialize writes that geometry as one element, and families add their own values through
 * SerializeFamilyValues. The factories at the end choose the class for a code or a stored tag, and
 * copying and conversion depend on them. The arc functions supply the curve points used by the
 * path writer.
 */
#include "shapes/template.h"

#include <algorithm>
#include <cmath>

#include "framework/archive.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "drawing/geomhelpers.h"
#include "shapes/blockarrow.h"
#include "shapes/border.h"
#include "shapes/placard.h"
#include "shapes/shapepath.h"
#include "shapes/star.h"
#include "shapes/tag.h"

namespace {
// Two pi cut to nine decimals, used to carry an arc past the zero angle.
constexpr double kFullTurn = 6.283185307;
}

TCTemplate::TCTemplate()
{
    TCTemplate::ResetGeometry();
    // Comes after the reset, which sets m_closed to 0.
    m_closed = 1;
}

// This also puts the family tag back to the base one, so a family's constructor sets its own tag
// after the base constructor has run, as TCTag does.
void TCTemplate::ResetGeometry()
{
    m_familyTag = kBaseTag;
    m_shapeCode = 0;
    m_kind = kAutoShape;
    m_attachments.clear();
    ClearPaths();
    ClearHandles();
    ClearSites();
    m_hoverSite = -1;
    m_closed = 0;
    m_marksShown = 0;
    m_auxValue1 = m_auxValue2 = 0;
    m_textRect = {};
    m_textMargins = {};
    m_cyclePatterns = 0;
}

void TCTemplate::ClearPaths()
{
    m_outline = {};
    m_second = {};
    m_third = {};
}

// Empties the site points together with the saved copies and the point lists kept beside them. The
// sides in m_siteSides are not touched.
void TCTemplate::ClearSites()
{
    m_sitePoints.clear();
    m_savedOutline.clear();
    m_savedSecond.clear();
    m_savedThird.clear();
    m_savedSites.clear();
    m_flatPoints.clear();
    m_curvePoints.clear();
}

bool TCTemplate::IsValidKind() const
{
    // This is a range test, so it relies on the family tags being numbered with the base first and
    // the block arrow last.
    return m_kind == kAutoShape && m_familyTag >= kBaseTag && m_familyTag <= kBlockArrowTag;
}

// ---- shape code --------------------------------------------------------------------------

void TCTemplate::SetShapeCode(int code, int resetAttachments)
{
    // The same code returns at once, and then the attachments stay even if a reset was asked for.
    // Code -1 goes through the rebuild each time.
    if (code != -1 && code == m_shapeCode)
        return;
    m_shapeCode = code;
    if (resetAttachments)
        m_attachments.clear();
    // Everything derived from the old code goes before the build steps run. TCTag::BuildOutline,
    // for one, returns without clearing anything for code 0, so an old outline would otherwise
    // stay.
    ClearPaths();
    ClearHandles();
    ClearSites();
    // Handles and default adjust values come first: the outline is built from them.
    InitAdjustHandles();
    BuildOutline();
    BuildSecondPath();
    BuildSites();
}

void TCTemplate::CreateShape(const TRect& rect, int code)
{
    // The frame must be set before the code, because the build steps read it. The text rectangle
    // starts as the whole frame, and a family may then shrink it.
    SetFrameRect(rect);
    m_textRect = rect;
    SetShapeCode(code, 1);
}

// ---- copies ------------------------------------------------------------------------------

std::unique_ptr<TCDrawObj> TCTemplate::Clone() const
{
    // Makes a plain TCTemplate whatever the family, so a family has to override this to keep its
    // own class and fields. TCTag does.
    auto copy = std::make_unique<TCTemplate>();
    copy->CopyFrom(*this);
    return copy;
}

void TCTemplate::CopyFrom(const TCTemplate& o)
{
    TCDrawObj::CopyFrom(o);
    m_shapeCode = o.m_shapeCode;
    m_outline = o.m_outline;
    m_second = o.m_second;
    m_third = o.m_third;
    m_handlePoints = o.m_handlePoints;
    m_sitePoints = o.m_sitePoints;
    std::copy(o.m_siteSides, o.m_siteSides + 4, m_siteSides);
    m_attachments = o.m_attachments;
    m_textMargins = o.m_textMargins;
    m_textRect = o.m_textRect;
    m_extraValue = o.m_extraValue;
}

std::unique_ptr<TCTemplate> TCTemplate::CreateFamilyCopy() const
{
    // The class is chosen from the shape code, not from the class of this object. CopyShapeFrom
    // then lets the new object take over its own family's fields where the source has them. The
    // result is null for a code that belongs to no family.
    std::unique_ptr<TCTemplate> copy = CreateAutoShapeForCode(m_shapeCode);
    if (copy)
        copy->CopyShapeFrom(*this);
    return copy;
}

// Null has two meanings here: the family stayed the same and this object was rebuilt in place, or
// no object could be made and this one is unchanged. Otherwise the new shape is returned and this
// object keeps its old geometry.
std::unique_ptr<TCTemplate> TCTemplate::ConvertForCode(const TRect& rect, int code)
{
    const int from = TCFrame::GetShapeFamily(m_shapeCode);
    int to = TCFrame::GetShapeFamily(code);
    if (to == 0)
        to = 1;
    std::unique_ptr<TCTemplate> fresh;
    TCTemplate* target = this;
    if (from != to) {
        // A code of no family is treated as family 1 above, but the factory would give null for
        // it, so 0 is passed in its place.
        fresh = CreateAutoShapeForCode(to == 1 ? 0 : code);
        if (!fresh)
            return nullptr;
        // The qualified call copies just the shared part, as the two families' own values have
        // nothing in common. The copied geometry is replaced when CreateShape sets the new code.
        fresh->TCTemplate::CopyFrom(*this);
        target = fresh.get();
    }
    target->CreateShape(rect, code);
    return fresh;
}

// On each side the inset is the margin plus the gap between frame and text rectangle, and at least
// 0. With a frame from 0, text from 100 and a margin of 5, the left inset is 105.
TRect TCTemplate::GetTextInsets() const
{
    const TRect& f = m_frameRect;
    const TRect& m = m_textMargins;
    return {std::max(0, m.left + m_textRect.left - f.left), std::max(0, m.top + m_textRect.top - f.top),
            std::max(0, m.right + f.right - m_textRect.right), std::max(0, m.bottom + f.bottom - m_textRect.bottom)};
}

// ---- storage -----------------------------------------------------------------------------

void TCTemplate::Serialize(fw::Archive& ar)
{
    TCDrawObj::Serialize(ar);
    const TCShapePath* paths[3] = {&m_outline, &m_second, &m_third};
    if (ar.IsStoring()) {
        // The fixed part holds the code, six counts, two rectangles, the extra value, four 16-bit
        // sides and the cycle patterns, and ends at byte 76. The load branch repeats these
        // offsets, so a change here has to be made there too.
        fw::RecordBuffer r(kShapeFixedSize);
        r.I32(0, m_shapeCode);
        for (int i = 0; i < 3; ++i)
            r.I32(4 + 4 * i, int32_t(paths[i]->points.size()));
        r.I32(16, int32_t(m_handlePoints.size()));
        r.I32(20, int32_t(m_sitePoints.size()));
        r.I32(24, int32_t(m_attachments.size()));
        const TRect* rects[2] = {&m_textRect, &m_textMargins};
        for (int i = 0; i < 2; ++i) {
            r.I32(28 + 16 * i, rects[i]->left);
            r.I32(32 + 16 * i, rects[i]->top);
            r.I32(36 + 16 * i, rects[i]->right);
            r.I32(40 + 16 * i, rects[i]->bottom);
        }
        r.I32(60, m_extraValue);
        for (int i = 0; i < 4; ++i)
            r.U16(64 + 2 * i, uint16_t(m_siteSides[i]));
        r.I32(72, m_cyclePatterns);

        fw::RecordBuffer t;
        // The tail has no markers of its own: the counts in the fixed part are what divides it.
        // The order is points then types for each path, followed by handles, sites and
        // attachments, and the reader goes through it in the same order.
        size_t at = 0;
        auto putPoint = [&](const TPoint& p) {
            t.I32(at, p.x);
            t.I32(at + 4, p.y);
            at += 8;
        };
        for (const TCShapePath* path : paths) {
            for (const TPoint& p : path->points)
                putPoint(p);
            // One type byte per point, whatever the type array held.
            for (size_t i = 0; i < path->points.size(); ++i)
                t.U8(at++, i < path->types.size() ? path->types[i] : 0);
        }
        for (const TPoint& p : m_handlePoints)
            putPoint(p);
        for (const TPoint& p : m_sitePoints)
            putPoint(p);
        // An attachment is stored in the form of a point, with the connector in x and the side in
        // y.
        for (const TCShapeAttachment& a : m_attachments)
            putPoint({a.connectorId, a.side});
        WriteModelElement(ar, kBaseTag, r, t.bytes());
        return;
    }

    m_kind = kAutoShape;
    ModelElement e;
    if (!ReadModelElement(ar, kBaseTag, kShapeFixedSize, e))
        FailModelRead(kShapeReadFailedMessage);
    fw::RecordView v = e.View();
    int32_t counts[6];
    // Kept in 64 bits because six large counts times 9 or 8 bytes would overflow 32 bits and could
    // then match the tail's size by accident.
    uint64_t need = 0;
    for (int i = 0; i < 6; ++i) {
        counts[i] = v.I32(4 + 4 * i);
        // The code below needs FailModelRead not to return: a negative count would become a huge
        // size in the resize calls.
        if (counts[i] < 0)
            FailModelRead(kShapeReadFailedMessage);
        need += uint64_t(counts[i]) * (i < 3 ? 9 : 8);
    }
    // Every count must be backed by the tail; a damaged record leaves the shape as it was.
    if (need != e.tail.size())
        FailModelRead(kShapeReadFailedMessage);
    fw::RecordView t(e.tail);
    size_t at = 0;
    auto getPoint = [&]() {
        TPoint p{t.I32(at), t.I32(at + 4)};
        at += 8;
        return p;
    };
    // Everything is read into locals first, and the members are replaced after the whole tail has
    // been taken apart.
    TCShapePath read[3];
    for (int i = 0; i < 3; ++i) {
        read[i].points.resize(size_t(counts[i]));
        for (TPoint& p : read[i].points)
            p = getPoint();
        read[i].types.assign(e.tail.begin() + std::ptrdiff_t(at), e.tail.begin() + std::ptrdiff_t(at + size_t(counts[i])));
        at += size_t(counts[i]);
    }
    std::vector<TPoint> handles(static_cast<size_t>(counts[3]));
    std::vector<TPoint> sites(static_cast<size_t>(counts[4]));
    for (TPoint& p : handles)
        p = getPoint();
    for (TPoint& p : sites)
        p = getPoint();
    std::vector<TCShapeAttachment> attachments(static_cast<size_t>(counts[5]));
    for (TCShapeAttachment& a : attachments) {
        TPoint p = getPoint();
        a = {p.x, p.y};
    }

    m_shapeCode = v.I32(0);
    m_outline = std::move(read[0]);
    m_second = std::move(read[1]);
    m_third = std::move(read[2]);
    m_handlePoints = std::move(handles);
    m_sitePoints = std::move(sites);
    m_attachments = std::move(attachments);
    TRect* rects[2] = {&m_textRect, &m_textMargins};
    for (int i = 0; i < 2; ++i)
        *rects[i] = {v.I32(28 + 16 * i), v.I32(32 + 16 * i), v.I32(36 + 16 * i), v.I32(40 + 16 * i)};
    m_extraValue = v.I32(60);
    for (int i = 0; i < 4; ++i)
        m_siteSides[i] = v.U16(64 + 2 * i);
    m_cyclePatterns = v.I32(72);
}

// The array serves both directions: storing reads it, loading overwrites it once the element has
// been read. The element's size is 4 bytes per value, so changing a family's count changes its
// stored size, and older elements would be asked for with the wrong size.
void TCTemplate::SerializeFamilyValues(fw::Archive& ar, uint32_t tag, int32_t* values, int count, int failMessage)
{
    const uint32_t size = uint32_t(4 * count);
    if (ar.IsStoring()) {
        fw::RecordBuffer r(size);
        for (int i = 0; i < count; ++i)
            r.I32(4 * size_t(i), values[i]);
        WriteModelElement(ar, tag, r);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, tag, size, e))
        FailModelRead(failMessage);
    fw::RecordView v = e.View();
    for (int i = 0; i < count; ++i)
        values[i] = v.I32(4 * size_t(i));
}

int TCTemplate::GetRecordSize() const
{
    // A path point takes 9 bytes, two coordinates and a type, and the other entries 8, the same
    // figures Serialize checks on loading. With 14 path points and one handle the tail is 126 + 8
    // = 134 bytes.
    const size_t pathPoints = m_outline.points.size() + m_second.points.size() + m_third.points.size();
    const size_t others = m_handlePoints.size() + m_sitePoints.size() + m_attachments.size();
    return TCDrawObj::GetRecordSize() + 24 + int(kShapeFixedSize) + int(9 * pathPoints + 8 * others);
}

// ---- arcs --------------------------------------------------------------------------------

namespace {

bool Finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Appends the arc points from the first angle by step while inside; refuses what never ends.
template <typename Inside>
void AppendArcPoints(TCShapePath& path, int cx, int cy, double radius, double xScale, double yScale, double first,
                     double step, Inside inside)
{
    // The cap is needed even for a valid step: one that is tiny beside the angle leaves the sum
    // unchanged, and the loop would not end. An arc that reaches the cap stops short without
    // notice.
    int n = 0;
    for (double a = first; inside(a) && n < TCTemplate::kMaxArcPoints; a += step, ++n) {
        // The sine is subtracted because y grows downwards, so growing angles turn anticlockwise
        // on screen. For centre (100, 800), radius 100 and 225 degrees, both offsets are cut to
        // -70 and the point is (30, 870).
        path.points.push_back({TruncToInt(cx + std::trunc(std::cos(a) * radius * xScale)),
                               TruncToInt(cy - std::trunc(std::sin(a) * radius * yScale))});
        path.types.push_back(4);
    }
}

} // namespace

void TCTemplate::AppendArc(TCShapePath& path, int cx, int cy, double radius, double xScale, double yScale,
                           double start, double end, double step)
{
    // Non-finite input (a degenerate shape's ratio) appends nothing; the count is capped too.
    if (!Finite({radius, xScale, yScale, start, end, step}) || !(step > 0))
        return;
    // One turn is added at most. From 270 to 0 degrees becomes 270 to 360, and equal angles give a
    // full ellipse. If the start is still past the end after that, nothing is appended.
    if (start >= end)
        end += kFullTurn;
    // Starting half a step in keeps the points away from the start angle, so callers that need
    // exact ends add them. From 0 to 90 degrees in steps of 10 the points are at 5, 15 and so on
    // up to 85.
    AppendArcPoints(path, cx, cy, radius, xScale, yScale, start + step * 0.5, step, [end](double a) { return a < end; });
}

void TCTemplate::AppendArcClockwise(TCShapePath& path, int cx, int cy, double radius, double xScale, double yScale,
                                    double start, double end, double step)
{
    if (!Finite({radius, xScale, yScale, start, end, step}) || !(step > 0))
        return;
    // The mirror of AppendArc: here the start is raised, because the angle runs down to the end.
    // Going from 0 to 90 degrees this way covers the 270 degrees from 360 down to 90.
    if (start <= end)
        start += kFullTurn;
    AppendArcPoints(path, cx, cy, radius, xScale, yScale, start - step * 0.5, -step, [end](double a) { return a > end; });
}

// Scales against the frame's corner, where TCTag scales against its text rectangle. A path must
// still be in grid units when it comes here, since a second call would scale it again.
void TCTemplate::ScaleGridPath(TCShapePath& path, double sx, double sy) const
{
    for (TPoint& p : path.points)
        p = {TruncToInt(std::trunc(p.x * sx) + m_frameRect.left), TruncToInt(std::trunc(p.y * sy) + m_frameRect.top)};
}

// ---- accessors ---------------------------------------------------------------------------

void TCTemplate::GetOutlinePath(std::vector<TPoint>& points, std::vector<uint8_t>& types) const
{
    points = m_outline.points;
    types = m_outline.types;
}

void TCTemplate::GetSecondPath(std::vector<TPoint>& points, std::vector<uint8_t>& types) const
{
    points = m_second.points;
    types = m_second.types;
}

void TCTemplate::GetThirdPath(std::vector<TPoint>& points, std::vector<uint8_t>& types) const
{
    points = m_third.points;
    types = m_third.types;
}

// The two lists are taken as they come, without comparing their lengths. Serialize evens them out
// later by writing 0 for a missing type and leaving out surplus ones.
void TCTemplate::SetOutlinePath(const std::vector<TPoint>& points, const std::vector<uint8_t>& types)
{
    m_outline = {points, types};
}

void TCTemplate::SetSecondPath(const std::vector<TPoint>& points, const std::vector<uint8_t>& types)
{
    m_second = {points, types};
}

void TCTemplate::SetThirdPath(const std::vector<TPoint>& points, const std::vector<uint8_t>& types)
{
    m_third = {points, types};
}

// Keeps four points at most, to match the four entries of m_siteSides. A null pointer or a count
// of 0 or less just clears the sites. The points must not lie in m_sitePoints itself, which is
// emptied before they are read.
void TCTemplate::SetSites(const TPoint* points, int count)
{
    m_sitePoints.clear();
    if (points && count > 0)
        m_sitePoints.assign(points, points + std::min(count, 4));
}

// Families other than the border and the base get an empty list, even though their m_siteSides
// hold values.
std::vector<uint16_t> TCTemplate::GetSiteSides() const
{
    if (m_familyTag != kBorderTag && m_familyTag != kBaseTag)
        return {};
    return {uint16_t(m_siteSides[0]), uint16_t(m_siteSides[1]), uint16_t(m_siteSides[2]), uint16_t(m_siteSides[3])};
}

// The array must hold four entries. With set at 0 or a null pointer, the sides stay as they are.
void TCTemplate::SetSiteSides(const uint16_t* sides, int set)
{
    if (set && sides)
        for (int i = 0; i < 4; ++i)
            m_siteSides[i] = sides[i];
}

// Treats the two axes separately: x becomes e where a equals c, and y becomes f where b equals d.
// For (10, 20) against (10, 5) with (99, 77) the result is (99, 20).
TPoint TCTemplate::MergePoint(int a, int b, int c, int d, int e, int f)
{
    return {a == c ? e : a, b == d ? f : b};
}

// ---- connectors --------------------------------------------------------------------------

int32_t TCTemplate::GetAttachedSide(int32_t connectorId) const
{
    for (const TCShapeAttachment& a : m_attachments)
        if (a.connectorId == connectorId)
            return a.side;
    return 0;
}

// A side outside 1 to 4 is dropped without notice. Entries for the same connector are not merged,
// so the older one keeps its effect.
void TCTemplate::AddAttachment(int32_t connectorId, int32_t side)
{
    if (side >= 1 && side <= 4)
        m_attachments.push_back({connectorId, side});
}

// The side is the remainder of the value by 4, so 6 is stored as 2. Unlike AddAttachment, this has
// no range check.
int TCTemplate::AttachConnector(int32_t connectorId, int32_t value)
{
    m_attachments.push_back({connectorId, value % 4});
    return 1;
}

void TCTemplate::DetachConnector(int32_t connectorId)
{
    for (auto it = m_attachments.begin(); it != m_attachments.end(); ++it) {
        if (it->connectorId == connectorId) {
            // Removes one entry and returns at once, since erasing makes the iterator invalid. A
            // second entry for the same connector stays.
            m_attachments.erase(it);
            return;
        }
    }
}

int32_t TCTemplate::GetSiteSide(int index) const
{
    // Wraps in both directions: index 5 gives entry 1, and -1 gives entry 3, because the remainder
    // of a negative index is negative until 4 is added.
    return m_siteSides[((index % 4) + 4) % 4];
}

bool TCTemplate::GetConnectorSitePoint(int32_t connectorId, TPoint& out) const
{
    // The attachment names a side, not an index, so the site is found by searching m_siteSides for
    // it.
    const int32_t side = GetAttachedSide(connectorId);
    // The limit of 4 protects m_siteSides, as a loaded shape may have more site points than that.
    // If no site matches, out is left untouched.
    for (size_t i = 0; i < m_sitePoints.size() && i < 4; ++i) {
        if (m_siteSides[i] == side) {
            out = m_sitePoints[i];
            return true;
        }
    }
    return false;
}

// ---- interchange -------------------------------------------------------------------------

int TCTemplate::GetOfficeShapeType() const
{
    // Indexed by the code minus 100, so the order of the entries matters: 103 takes the fourth
    // one, 74.
    static constexpr int kBasic[30] = {5,   9,  84, 74, 85, 6,  10, 3,  73, 86, 7,  11, 96, 183, 87,
                                       8,   21, 23, 184, 88, 4, 22, 57, 185, 186, 56, 16, 95, 99, 65};
    static constexpr int kPairs[][2] = {
        {200, 1},   {205, 110}, {206, 127}, {207, 2},   {212, 111}, {213, 128}, {217, 112}, {218, 113},
        {219, 116}, {221, 123}, {222, 120}, {223, 132}, {224, 118}, {225, 130}, {226, 117}, {228, 124},
        {229, 177}, {230, 133}, {231, 122}, {232, 135}, {233, 134}, {234, 125}, {236, 121}, {237, 131},
        {238, 119}, {239, 114}, {240, 115}, {241, 126}, {301, 54},  {302, 98},  {303, 187}, {304, 58},
        {306, 53},  {307, 64},  {308, 12},  {309, 59},  {310, 108}, {311, 97},  {312, 188}, {313, 71},
        {314, 92},  {315, 107}, {318, 72},  {319, 60},  {400, 61},  {412, 180}, {413, 48},  {414, 181},
        {415, 51},  {416, 179}, {417, 45},  {418, 47},  {419, 49},  {420, 50},  {421, 52},  {422, 44},
        {423, 46},  {424, 62},  {426, 63},  {428, 178}, {429, 42},  {434, 41},  {435, 43},  {436, 106},
        {500, 13},  {501, 68},  {506, 91},  {507, 66},  {508, 67},  {513, 101}, {520, 93},  {527, 94},
        {530, 105}, {531, 104}, {532, 78},  {533, 79},  {534, 15},  {536, 90},  {537, 102}, {538, 103},
        {539, 77},  {540, 80},  {541, 55},  {600, 69},  {601, 81},  {604, 70},  {605, 82},  {611, 182},
        {613, 89},  {618, 76},  {619, 83},
    };
    if (m_shapeCode >= 100 && m_shapeCode <= 129)
        return kBasic[m_shapeCode - 100];
    // Codes with no counterpart are simply absent from the pairs. Code 400 gives 61, while 401 is
    // not listed and falls through to -1.
    for (const auto& p : kPairs)
        if (p[0] == m_shapeCode)
            return p[1];
    return -1;
}

// ---- families ----------------------------------------------------------------------------

std::unique_ptr<TCTemplate> CreateAutoShapeByFamily(uint32_t familyTag)
{
    switch (familyTag) {
    case TCTemplate::kBaseTag: return std::make_unique<TCTemplate>();
    case TCTemplate::kBorderTag: return std::make_unique<TCBorder>();
    case TCTemplate::kPlacardTag: return std::make_unique<TCPlacard>();
    case TCTemplate::kTagTag: return std::make_unique<TCTag>();
    case TCTemplate::kStarTag: return std::make_unique<TCStar>();
    case TCTemplate::kBlockArrowTag: return std::make_unique<TCBlockArrow>();
    default: return nullptr;
    }
}

std::unique_ptr<TCTemplate> CreateAutoShapeForCode(int code)
{
    // Family numbers are not tags, and families 1 and 2 share the border class. A plain TCTemplate
    // does not come from here; that takes the base tag.
    switch (TCFrame::GetShapeFamily(code)) {
    case 1: case 2: return CreateAutoShapeByFamily(TCTemplate::kBorderTag);
    case 3: return CreateAutoShapeByFamily(TCTemplate::kPlacardTag);
    case 4: return CreateAutoShapeByFamily(TCTemplate::kTagTag);
    case 5: return CreateAutoShapeByFamily(TCTemplate::kBlockArrowTag);
    case 6: return CreateAutoShapeByFamily(TCTemplate::kStarTag);
    default: return nullptr;
    }
}

// ---- path writer -------------------------------------------------------------------------


void TCShapePathWriter::Arc(int32_t cx, int32_t cy, double r, int from, int to, double xs, double ys)
{
    TCTemplate::AppendArc(m_path, cx, cy, r, xs, ys, Degrees(from), Degrees(to), kArcStep);
}

// For the same pair of angles this covers the other part of the circle: 0 to 90 gives a quarter in
// Arc and three quarters here.
void TCShapePathWriter::ArcCw(int32_t cx, int32_t cy, double r, int from, int to, double xs, double ys)
{
    TCTemplate::AppendArcClockwise(m_path, cx, cy, r, xs, ys, Degrees(from), Degrees(to), kArcStep);
}

// For angles already in radians, such as computed ones that whole degrees could not hold. They are
// passed on without conversion.
void TCShapePathWriter::ArcRad(int32_t cx, int32_t cy, double r, double from, double to, double xs, double ys)
{
    TCTemplate::AppendArc(m_path, cx, cy, r, xs, ys, from, to, kArcStep);
}

void TCShapePathWriter::ArcCwRad(int32_t cx, int32_t cy, double r, double from, double to, double xs, double ys)
{
    TCTemplate::AppendArcClockwise(m_path, cx, cy, r, xs, ys, from, to, kArcStep);
}
