/*
 * Keeps the state common to drawing objects and gives access to it: reset, storage, copying,
 * attributes, simple extents and the test whether an object can be drawn on a device context.
 * Attributes come from TCGrapAtt, and the geometry and two arrows are added here. Arrow styles are
 * held twice, in m_extra1 and m_extra2 and in the arrows themselves, so code that changes one pair
 * must update the other. The pen and brush setters adjust what they are given, and a getter need
 * not return the values that were set.
 */
#include "drawing/drawobj.h"

#include <algorithm>

#include "framework/archive.h"
#include "framework/gdi/dc.h"
#include "model/elementio.h"

// The qualified call runs this class's own reset, the only one that can run while a derived part
// is not yet built.
TCDrawObj::TCDrawObj()
{
    TCDrawObj::ResetGeometry();
}

// Brings back defaults as well as geometry, since SetDefaults runs first. The assignments here do
// not touch m_kind.
void TCDrawObj::ResetGeometry()
{
    SetDefaults();
    m_frameRect = {};
    m_secondRect = {};
    m_rotation = 0;
    m_drawMode = 0;
    m_points.clear();
    m_shearX = m_shearY = 0;
    for (TPoint& c : m_corners)
        c = {};
    m_backupPoints.clear();
    m_backupCorners.clear();
    m_devicePoints.clear();
    m_backupHeld = 0;
    m_pointDefined = 0;
    m_zoomSet = 0;
    m_deviceOffset = {};
    m_closed = m_curved = 0;
    m_mirrored = 0;
    m_marksShown = 0;
    m_zoom = m_dpiX = m_dpiY = 100;
    m_selectedMarker = -1;
}

// ---- storage -----------------------------------------------------------------------------

void TCDrawObj::Serialize(fw::Archive& ar)
{
    // The order is the attributes, this record, then the two arrows. Reading has to follow the
    // same order as writing.
    TCGrapAtt::Serialize(ar);
    if (ar.IsStoring()) {
        // The layout is kind at 0, two flags at 2 and 3, two rectangles from 4, four corners from
        // 36, the point count at 68 and two more flags at 72 and 73. Offsets must match the
        // reading branch below.
        fw::RecordBuffer r(kFixedSize);
        r.U16(0, uint16_t(m_kind));
        r.U8(2, uint8_t(m_closed));
        r.U8(3, uint8_t(m_curved));
        const TRect* rects[2] = {&m_frameRect, &m_secondRect};
        for (int i = 0; i < 2; ++i) {
            // Each rectangle takes 16 bytes, so the second starts at 20 and ends where the corners
            // begin, at 36.
            r.I32(4 + 16 * i, rects[i]->left);
            r.I32(8 + 16 * i, rects[i]->top);
            r.I32(12 + 16 * i, rects[i]->right);
            r.I32(16 + 16 * i, rects[i]->bottom);
        }
        for (int i = 0; i < 4; ++i) {
            r.I32(36 + 8 * i, m_corners[i].x);
            r.I32(40 + 8 * i, m_corners[i].y);
        }
        r.U32(68, uint32_t(m_points.size()));
        r.U8(72, uint8_t(m_pointDefined));
        r.U8(73, m_mirrored);
        // The points follow the fixed part as pairs of 32-bit values, 8 bytes each. An object
        // without points writes an empty tail.
        fw::RecordBuffer tail(8 * m_points.size());
        for (size_t i = 0; i < m_points.size(); ++i) {
            tail.I32(8 * i, m_points[i].x);
            tail.I32(8 * i + 4, m_points[i].y);
        }
        WriteModelElement(ar, kTag, r, tail.bytes());
    } else {
        ModelElement e;
        // The code after both checks uses the record as read, so it relies on FailModelRead not
        // returning.
        if (!ReadModelElement(ar, kTag, kFixedSize, e))
            FailModelRead(kReadFailedMessage);
        fw::RecordView v = e.View();
        const int32_t kind = v.U16(0);
        // The count is widened to 64 bits before the multiplication below. In 32 bits a count of
        // 0x20000000 times 8 would wrap to 0 and match an empty tail, and the resize would then
        // ask for half a billion points.
        const uint32_t count = v.U32(68);
        // A kind no class knows, or a point count the tail does not hold, is a damaged record.
        if (!IsValidKind(kind) || uint64_t(count) * 8 != e.tail.size())
            FailModelRead(kReadFailedMessage);
        m_kind = kind;
        m_closed = v.U8(2);
        m_curved = v.U8(3);
        TRect* rects[2] = {&m_frameRect, &m_secondRect};
        for (int i = 0; i < 2; ++i)
            *rects[i] = {v.I32(4 + 16 * i), v.I32(8 + 16 * i), v.I32(12 + 16 * i), v.I32(16 + 16 * i)};
        for (int i = 0; i < 4; ++i)
            m_corners[i] = {v.I32(36 + 8 * i), v.I32(40 + 8 * i)};
        m_pointDefined = v.U8(72);
        m_mirrored = v.U8(73);
        fw::RecordView t(e.tail);
        m_points.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            m_points[i] = {t.I32(8 * size_t(i)), t.I32(8 * size_t(i) + 4)};
        // A plain rectangle never keeps a rounding after reading, whatever value was there before.
        if (m_kind == kRectangle)
            m_rounding = 0;
    }
    m_startArrow.Serialize(ar);
    m_endArrow.Serialize(ar);
    // Runs after storing as well as reading. The arrows' styles win over the attribute copies,
    // which brings the two pairs into step.
    m_extra1 = m_startArrow.m_style;
    m_extra2 = m_endArrow.m_style;
}

int TCDrawObj::GetRecordSize() const
{
    // Each point adds 8 bytes, so a four-point polygon adds 32 to the attributes, the arrows and
    // the fixed 100.
    return TCGrapAtt::GetStoredSize() + m_startArrow.GetRecordSize() + m_endArrow.GetRecordSize() +
           8 * int(m_points.size()) + 100;
}

// ---- copies ------------------------------------------------------------------------------

std::unique_ptr<TCDrawObj> TCDrawObj::Clone() const
{
    return CloneAs<TCDrawObj>();
}

// Members are copied one by one, so a new member that copies should carry needs its own line here.
// The point list is duplicated, and the two objects can be changed independently afterwards.
void TCDrawObj::CopyFrom(const TCDrawObj& o)
{
    TCGrapAtt::CopyFrom(o);
    m_kind = o.m_kind;
    TCDArrow* mine[2] = {&m_startArrow, &m_endArrow};
    const TCDArrow* theirs[2] = {&o.m_startArrow, &o.m_endArrow};
    for (int i = 0; i < 2; ++i) {
        mine[i]->m_tipX = theirs[i]->m_tipX;
        mine[i]->m_tipY = theirs[i]->m_tipY;
        mine[i]->m_dirX = theirs[i]->m_dirX;
        mine[i]->m_dirY = theirs[i]->m_dirY;
        mine[i]->m_length = theirs[i]->m_length;
        mine[i]->m_width = theirs[i]->m_width;
        mine[i]->m_style = theirs[i]->m_style;
        mine[i]->m_sizeSet = theirs[i]->m_sizeSet;
    }
    m_curved = o.m_curved;
    m_closed = o.m_closed;
    m_frameRect = o.m_frameRect;
    m_pointDefined = o.m_pointDefined;
    m_points = o.m_points;
    std::copy(o.m_corners, o.m_corners + 4, m_corners);
}

void TCDrawObj::CopyAttributesFrom(const TCGrapAtt& att)
{
    // The reset must come first, because it also applies the defaults, which are not meant to
    // replace the copied attributes. The points are gone afterwards.
    ResetGeometry();
    TCGrapAtt::CopyFrom(att);
}

// ---- attributes --------------------------------------------------------------------------

void TCDrawObj::SetGrapAtt(const TCGrapAtt& att)
{
    TCGrapAtt::CopyFrom(att);
    // The arrows hold their own style fields, so they are set again from the attribute values
    // after the copy.
    SetArrowStyles(m_extra1, m_extra2);
}

void TCDrawObj::GetGrapAtt(TCGrapAtt& out) const
{
    out.CopyFrom(*this);
}

void TCDrawObj::SetArrowStyles(int32_t start, int32_t end)
{
    m_extra1 = start;
    m_extra2 = end;
    m_startArrow.m_style = start;
    m_endArrow.m_style = end;
}

void TCDrawObj::GetArrowStyles(int32_t& start, int32_t& end) const
{
    start = m_extra1;
    end = m_extra2;
}

void TCDrawObj::GetStartArrowSize(int32_t& length, int32_t& width) const
{
    length = m_startArrow.m_length;
    width = m_startArrow.m_width;
}

void TCDrawObj::GetEndArrowSize(int32_t& length, int32_t& width) const
{
    length = m_endArrow.m_length;
    width = m_endArrow.m_width;
}

void TCDrawObj::SetStartArrowSize(int32_t length, int32_t width)
{
    m_startArrow.m_length = length;
    m_startArrow.m_width = width;
    // Any call marks the size as set, even with the same values or zero. Setting a style leaves
    // this mark alone.
    m_startArrow.m_sizeSet = 1;
}

void TCDrawObj::SetEndArrowSize(int32_t length, int32_t width)
{
    m_endArrow.m_length = length;
    m_endArrow.m_width = width;
    m_endArrow.m_sizeSet = 1;
}

void TCDrawObj::SetPen(int32_t style, int32_t width, uint32_t color, uint32_t backColor, uint8_t pattern,
                       int32_t endShape)
{
    m_pen.m_style = style;
    m_pen.m_width = width;
    m_pen.m_color = color;
    m_pen.m_backColor = backColor;
    m_pen.m_pattern = pattern;
    m_pen.m_endShape = endShape;
    // A one-unit pen still has a half width to draw with.
    if (width == 1) {
        m_pen.m_halfWidth = 1;
        m_pen.m_oddWidth = 0;
    } else {
        // A width of 45 gives a half of 22 and an odd unit of 1, so twice the half plus the odd
        // unit is the full width again.
        m_pen.m_halfWidth = width / 2;
        m_pen.m_oddWidth = width % 2;
    }
}

void TCDrawObj::GetPen(int32_t& style, int32_t& width, uint32_t& color, uint32_t& backColor, uint8_t& pattern,
                       int32_t& endShape) const
{
    style = m_pen.m_style;
    // Some styles report a fixed width whatever m_width holds. A pen set with style 6 and width 45
    // reads back as 5, while m_width stays 45.
    switch (style) {
    case 0: width = 0; break;
    case 6: case 7: case 8: width = 5; break;
    case 9: width = 9; break;
    default: width = m_pen.m_width; break;
    }
    color = m_pen.m_color;
    backColor = m_pen.m_backColor;
    pattern = m_pen.m_pattern;
    endShape = m_pen.m_endShape;
}

void TCDrawObj::SetBrush(int32_t kind, uint32_t foreColor, uint32_t backColor, uint8_t pattern)
{
    m_brush.m_fillKind = kind;
    // Kinds below 17 and kind 21 are kept as given. Kind 18, for example, is stored as kind 2 with
    // the flag set, and GetBrush then reports 2.
    if (kind == 21 || kind < 17) {
        m_brush.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
    } else {
        // Kinds 17 to 20 and above 21 are the older multi-colour gradient kinds.
        m_brush.m_fillKind = 2;
        m_brush.m_flags |= TCDBrush::kMultiColourFlag;
    }
    SetFillForeColor(foreColor);
    SetFillBackColor(backColor);
    // Kind 1 needs a pattern to paint with, so with pattern 0 it becomes kind 0, no fill. Other
    // kinds keep their value.
    if (pattern == 0 && m_brush.m_fillKind == 1)
        m_brush.m_fillKind = 0;
    m_brush.m_pattern = pattern;
}

void TCDrawObj::GetBrush(int32_t& kind, uint32_t& foreColor, uint32_t& backColor, uint8_t& pattern) const
{
    kind = m_brush.m_fillKind;
    foreColor = GetFillForeColor();
    backColor = GetFillBackColor();
    pattern = m_brush.m_pattern;
}

void TCDrawObj::GetShade(uint32_t& color, uint8_t& kind, int16_t& offsetX, int16_t& offsetY, int32_t& shown) const
{
    m_shade.GetValues(color, kind, offsetX, offsetY, shown);
}

void TCDrawObj::SetShade(uint32_t color, uint8_t kind, int16_t offsetX, int16_t offsetY, int32_t shown)
{
    m_shade.SetValues(color, kind, offsetX, offsetY, shown);
}

void TCDrawObj::SetNoFill(bool noFill)
{
    // Passing false does nothing. It does not bring back an earlier fill.
    if (!noFill)
        return;
    // The kind is 21 and not 0, which matters for hit tests: the interior of a kind 21 object
    // still counts as hit, that of kind 0 does not.
    m_brush.m_fillKind = 21;
    m_brush.m_flags &= uint8_t(~TCDBrush::kMultiColourFlag);
}

// ---- geometry ----------------------------------------------------------------------------

void TCDrawObj::SetCornerRadius(int32_t radius)
{
    // Only the two rectangle kinds tie m_curved to the radius. For other kinds the flag is left
    // alone, though the radius is stored all the same.
    if (m_kind == kRectangle || m_kind == kRoundRect)
        m_curved = radius > 0 ? 1 : 0;
    m_rounding = radius;
}

int32_t TCDrawObj::GetMinX(const std::vector<TPoint>& pts)
{
    // An empty list gives 0, which a caller cannot tell from a real extent at 0. The other three
    // extent functions do the same.
    if (pts.empty())
        return 0;
    return std::min_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.x < b.x; })->x;
}

int32_t TCDrawObj::GetMinY(const std::vector<TPoint>& pts)
{
    if (pts.empty())
        return 0;
    return std::min_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.y < b.y; })->y;
}

int32_t TCDrawObj::GetMaxX(const std::vector<TPoint>& pts)
{
    if (pts.empty())
        return 0;
    return std::max_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.x < b.x; })->x;
}

int32_t TCDrawObj::GetMaxY(const std::vector<TPoint>& pts)
{
    if (pts.empty())
        return 0;
    return std::max_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.y < b.y; })->y;
}

bool TCDrawObj::SetCorners(const std::vector<TPoint>& corners)
{
    // A list of any other length is refused and the present corners stay as they are.
    if (corners.size() != 4)
        return false;
    std::copy(corners.begin(), corners.end(), m_corners);
    return true;
}

bool TCDrawObj::SetPoints(const std::vector<TPoint>& points)
{
    // Any list is accepted, even an empty one. The frame rectangle and corners are not worked out
    // again here.
    m_points = points;
    return true;
}

// ---- drawing entry -----------------------------------------------------------------------

bool TCDrawObj::CanDrawOnDC(const fw::DC& dc) const
{
    const int style = m_pen.m_style;
    // A screen or printer context refuses only pen styles 0 and 10 and a rounded rectangle with a
    // held backup and no rounding. The stricter rules below apply to metafiles alone.
    if (!dc.IsMetafile()) {
        if (style == 0 || style == 10)
            return false;
        return !(m_kind == kRoundRect && m_backupHeld && m_rounding == 0);
    }
    // A metafile takes only pen style 1 with pattern 1 or 2, whatever the kind of object.
    if (style != 1 || (m_pen.m_pattern != 1 && m_pen.m_pattern != 2))
        return false;
    const bool noArrows = m_extra1 == 0 && m_extra2 == 0;
    switch (m_kind) {
    case kLine:
        return noArrows;
    case kRectangle:
    case kRoundRect:
        if (m_pointDefined)
            return false;
        if (m_backupHeld)
            return !(m_pen.GetLineCode(false) > 4 && m_rounding == 0);
        // Without rounding a pen of 40 units still passes and one of 41 does not. Any non-zero
        // rounding lifts this limit.
        return int16_t(m_pen.m_width) <= 40 || m_rounding != 0;
    case kArc:
        return !m_pointDefined && noArrows;
    case kPie:
    case kEllipse:
        return !m_pointDefined;
    case kPoly:
        // A closed polygon passes whatever its arrow styles, while an open one passes only without
        // arrows.
        return m_closed || noArrows;
    default:
        return true;
    }
}

