// Turning and shearing a metafile: a new metafile of the same kind in which every coordinate has
// been moved record by record, shapes that cannot be turned are replaced by flattened polygons,
// and fonts turn by their escapement. Integer arithmetic with sine and cosine scaled by 10000.
// Every count and point array is checked against its record first; a damaged record ends the walk.
#include <climits>
#include <cmath>
#include <map>

#include "flatten.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/muldiv.h"
#include "imgfx.h"
#include "vectorholder.h"

namespace {

// Rebuilds a metafile sheared and turned, and returns the bytes of a new one, or an empty vector
// when the input is refused. ShearMetaFile chooses the classic or the enhanced path from the data.
// Each path first fills a Transform and then walks the source records with a visitor, which moves
// points inside the record, draws a replacement shape straight into the recorder, or drops the
// record. The visitors hold the Transform by reference, so it must be complete before the walk
// starts and outlive it.
constexpr double kDegToRad = 0.017453292519944444;

// The background colour of the last background-colour record a turned classic metafile passed on.
fw::COLORREF g_rememberedBackground = 0;

// Shears along x in proportion to the distance in y, then turns. Sine and cosine are whole numbers
// scaled by 10000: 30 degrees gives 5000 and 8660. The classic path uses the origin, yUp and the
// new extents, and adds the offsets after the turn; the enhanced path leaves those fields alone
// and applies its offsets before the turn.
struct Transform {
    int angleTenths = 0;
    int shearWidth = 0;
    int height = 0;
    int sine = 0, cosine = 0;
    int originX = 0, originY = 0;
    int offsetX = 0, offsetY = 0;
    int newWidth = 0, newHeight = 0;
    bool yUp = false;

    // A zero height has nothing to shear by.
    int64_t Shift(int64_t dy) const
    {
        if (!height)
            return 0;
        // MulDiv is given 32-bit values, so the distance is clamped before it is narrowed. With a
        // shearWidth of 50 and a height of 100, a point 40 away from the origin in y moves 20
        // along x.
        return fw::MulDiv(int32_t(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX)), shearWidth, height);
    }
    // Works with y pointing up, so a y that points down is negated first. At 90 degrees (sine
    // 10000, cosine 0), with no shear and with origin and offsets at 0, the point (200, 0) has dx
    // = 200 and dy = 0 and goes to (0, 200). The products are 64-bit because a coordinate times
    // 10000 can pass the range of int.
    QPoint Wmf(int x, int y) const
    {
        const int64_t yy = yUp ? y : -int64_t(y);
        const int64_t dy = yy - originY;
        const int64_t dx = int64_t(x) - originX + Shift(dy);
        const int64_t X = (cosine * dx - sine * dy) / 10000 + originX + offsetX;
        const int64_t Y = (sine * dx + cosine * dy) / 10000 + originY + offsetY;
        return QPoint(int(std::clamp<int64_t>(X, INT32_MIN, INT32_MAX)), int(std::clamp<int64_t>(Y, INT32_MIN, INT32_MAX)));
    }
    QPoint Emf(int x, int y) const
    {
        const int64_t yy = int64_t(y) + offsetY;
        const int64_t dx = int64_t(x) - offsetX + Shift(yy);
        const int64_t X = (cosine * dx - sine * yy) / 10000;
        const int64_t Y = (cosine * yy + sine * dx) / 10000;
        return QPoint(int(std::clamp<int64_t>(X, INT32_MIN, INT32_MAX)), int(std::clamp<int64_t>(Y, INT32_MIN, INT32_MAX)));
    }
};

// Does not check the offset; callers compare it with the record's size first.
void Put16(std::vector<uint8_t>& rec, size_t off, int v)
{
    fw::PutU16(rec.data() + off, uint16_t(v));
}

// ---- Classic metafiles ----

enum : uint16_t {
    META_SETBKCOLOR = 0x0201, META_SETWINDOWEXT = 0x020C, META_LINETO = 0x0213, META_MOVETO = 0x0214,
    META_CREATEFONTINDIRECT = 0x02FB, META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_POLYPOLYGON = 0x0538,
    META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_FLOODFILL = 0x0419,
    META_SETPIXEL = 0x041F, META_RECTANGLE = 0x041B, META_TEXTOUT = 0x0521, META_EXTFLOODFILL = 0x0548,
    META_ROUNDRECT = 0x061C, META_PATBLT = 0x061D, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940, META_STRETCHBLT = 0x0B23, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43,
    META_EXTTEXTOUT = 0x0A32,
};

// Visitor for classic records. The player writes to the same recorder as the direct drawing calls,
// so replacement polygons keep their place among the played records and use the objects selected
// at that point.
class WmfShear {
public:
    WmfShear(const Transform& t, fw::WmfRecorder& out, size_t objects) : m_t(t), m_out(out), m_player(out, objects) {}
    bool Record(uint16_t fn, const fw::RecordView& r);

private:
    // The point whose y is at yOff and x at xOff of the copy, moved.
    bool MovePoint(std::vector<uint8_t>& rec, size_t yOff, size_t xOff)
    {
        if (xOff + 2 > rec.size() || yOff + 2 > rec.size())
            return false;
        // Both coordinates are read before either is written back, because each moved value
        // depends on the two old ones.
        const QPoint p = m_t.Wmf(int16_t(fw::GetU16(rec.data() + xOff)), int16_t(fw::GetU16(rec.data() + yOff)));
        Put16(rec, xOff, p.x());
        Put16(rec, yOff, p.y());
        return true;
    }
    bool Play(const std::vector<uint8_t>& rec) { return m_player.Play(fw::RecordView(rec)); }
    std::vector<QPoint> Moved(const pic::PointList& pts) const
    {
        std::vector<QPoint> out;
        for (const QPoint& p : pts)
            out.push_back(m_t.Wmf(p.x(), p.y()));
        return out;
    }
    // A rectangle record holds only two corners and cannot describe a turned shape, so the four
    // corners are moved one by one and joined as a polygon.
    void Corners(int l, int t, int r, int b)
    {
        const QPoint c[] = {m_t.Wmf(l, t), m_t.Wmf(r, t), m_t.Wmf(r, b), m_t.Wmf(l, b)};
        m_out.Polygon(c);
    }

    const Transform& m_t;
    fw::WmfRecorder& m_out;
    fw::WmfRecordPlayer m_player;
};

// Changes are made to a copy, and the source bytes stay as they are. True means that the record
// was dealt with, even if it was dropped; false means damage, and ShearWmf then returns nothing.
bool WmfShear::Record(uint16_t fn, const fw::RecordView& r)
{
    std::vector<uint8_t> rec(r.data(), r.data() + r.size());
    auto p16 = [&](size_t off) { return int(r.I16(off)); };
    switch (fn) {
    case META_SETBKCOLOR:
        if (!r.Has(6, 4)) return false;
        // Kept for the rectangle of a later extended text record, which is filled with this
        // colour.
        g_rememberedBackground = r.U32(6) & 0xFFFFFF;
        return Play(rec);
    case META_SETWINDOWEXT:
        if (!r.Has(6, 4)) return false;
        // The extent is replaced, not turned: ShearWmf has worked out the size of the turned
        // picture beforehand. The height is stored before the width.
        Put16(rec, 6, m_t.newHeight);
        Put16(rec, 8, m_t.newWidth);
        return Play(rec);
    case META_LINETO: case META_MOVETO:
        return MovePoint(rec, 6, 8) && Play(rec);
    case META_CREATEFONTINDIRECT:
        // The turned picture runs counterclockwise on screen (its y axis points up), and so does
        // a positive escapement: the text turns with the picture when the angle is added.
        if (!r.Has(10, 4)) return false;
        Put16(rec, 10, p16(10) + m_t.angleTenths);
        Put16(rec, 12, p16(12) + m_t.angleTenths);
        return Play(rec);
    case META_POLYGON: case META_POLYLINE: {
        if (!r.Has(6, 2)) return false;
        const size_t n = r.U16(6);
        if (!r.Has(8, 4 * n)) return false;
        // The result of MovePoint can be ignored here, since the check above has covered the whole
        // array.
        for (size_t i = 0; i < n; ++i)
            MovePoint(rec, 10 + 4 * i, 8 + 4 * i);
        return Play(rec);
    }
    case META_POLYPOLYGON: {
        if (!r.Has(6, 2)) return false;
        const size_t polys = r.U16(6);
        if (!r.Has(8, 2 * polys)) return false;
        size_t total = 0;
        for (size_t i = 0; i < polys; ++i)
            total += r.U16(8 + 2 * i);
        // The counts are needed only for their sum: the points of all the polygons lie in one run
        // after the table and are moved alike.
        const size_t base = 8 + 2 * polys;
        if (!r.Has(base, 4 * total)) return false;
        for (size_t i = 0; i < total; ++i)
            MovePoint(rec, base + 4 * i + 2, base + 4 * i);
        return Play(rec);
    }
    case META_EXCLUDECLIPRECT: case META_INTERSECTCLIPRECT: case META_CHORD:
    case META_DIBBITBLT: case META_STRETCHBLT: case META_DIBSTRETCHBLT: case META_STRETCHDIB:
        // These are left out of the new picture. They return true so that the walk goes on with
        // the next record.
        return true;
    case META_ELLIPSE: {
        if (!r.Has(6, 8)) return false;
        const pic::PointList pts = pic::EllipsePolygon(tagRECT32{p16(12), p16(10), p16(8), p16(6)});
        // With fewer than two points there is no outline to draw, and the record still counts as
        // handled.
        if (pts.size() >= 2)
            m_out.Polygon(Moved(pts));
        return true;
    }
    case META_FLOODFILL: case META_SETPIXEL:
        // The colour fills bytes 6 to 9, so y is at 10 and x at 12. The extended flood fill has
        // one more word in front, which is why its case uses 12 and 14.
        return MovePoint(rec, 10, 12) && Play(rec);
    case META_RECTANGLE:
        if (!r.Has(6, 8)) return false;
        Corners(p16(12), p16(10), p16(8), p16(6));
        return true;
    case META_TEXTOUT: {
        if (!r.Has(6, 2)) return false;
        // The point comes after the string, which is padded to an even length: 3 characters take 4
        // bytes, so y is at byte 12 and x at 14.
        const size_t padded = (size_t(r.U16(6)) + 1) & ~size_t(1);
        return MovePoint(rec, 8 + padded, 10 + padded) && Play(rec);
    }
    case META_EXTFLOODFILL:
        return MovePoint(rec, 12, 14) && Play(rec);
    case META_ROUNDRECT:
        // Bytes 6 to 9 hold the corner sizes and are not read: the replacement polygon has square
        // corners.
        if (!r.Has(10, 8)) return false;
        Corners(p16(16), p16(14), p16(12), p16(10));
        return true;
    case META_PATBLT: {
        if (!r.Has(6, 12)) return false;
        const int h = p16(10), w = p16(12), y = p16(14), x = p16(16);
        // A pattern fill has no outline, while a polygon is drawn with the current pen. A null pen
        // is selected for the polygon and the old one put back, so that later shapes keep their
        // outline.
        const fw::LogPen pen = m_out.SelectPen(fw::LogPen::Null());
        Corners(x, y, x + w, y + h);
        m_out.SelectPen(pen);
        return true;
    }
    case META_ARC: {
        if (!r.Has(6, 16)) return false;
        // The curve is built from the two end points in bytes 6 to 13 alone; the bounding
        // rectangle after them is not read.
        const pic::PointList pts = pic::QuarterArcPolyline(QPoint(p16(8), p16(6)), QPoint(p16(12), p16(10)));
        if (pts.size() >= 2)
            m_out.Polyline(Moved(pts));
        return true;
    }
    case META_PIE: {
        if (!r.Has(6, 16)) return false;
        const int b = p16(14), rr = p16(16), t = p16(18), l = p16(20);
        // The centre is the middle of the bounding rectangle: edges at 10 and 31 give (10 + 31) /
        // 2 = 20.
        const QPoint centre(int((int64_t(l) + rr) / 2), int((int64_t(t) + b) / 2));
        const pic::PointList pts = pic::PiePolygon(QPoint(p16(12), p16(10)), QPoint(p16(8), p16(6)), centre);
        if (pts.size() >= 2)
            m_out.Polygon(Moved(pts));
        return true;
    }
    case META_EXTTEXTOUT: {
        if (!r.Has(6, 8)) return false;
        if (r.U16(12) == 0)
            return Play(rec);
        if (!r.Has(14, 8)) return false;
        const int l = p16(14), t = p16(16), rr = p16(18), b = p16(20);
        // The brush is changed only for this rectangle and then restored, or the following shapes
        // would be filled with the background colour.
        const fw::LogBrush brush = m_out.SelectBrush(fw::LogBrush::Solid(g_rememberedBackground));
        Corners(l, t, rr, b);
        m_out.SelectBrush(brush);
        return true;
    }
    default:
        return Play(rec);
    }
}

std::vector<uint8_t> ShearWmf(std::span<const uint8_t> bytes, const tagRECT32& b, double shear, double angle, bool yUp)
{
    Transform t;
    t.yUp = yUp;
    const int w = b.Width(), h = b.Height();
    // Fonts state their angles in tenths of a degree, so 45.67 degrees becomes 456.
    t.angleTenths = int(std::trunc(angle * 10));
    // Clamped while still a double: a large width times a large shear does not fit an int, and
    // converting such a value is undefined.
    t.shearWidth = int(std::clamp(std::trunc(w * shear), -2e9, 2e9));
    t.height = h;
    t.sine = int(std::trunc(std::sin(angle * kDegToRad) * 10000));
    t.cosine = int(std::trunc(std::cos(angle * kDegToRad) * 10000));
    t.originX = b.left;
    // Wmf negates a y that points down, so the top edge has to be negated too to serve as the
    // origin in its terms.
    t.originY = yUp ? b.bottom : -b.top;
    // The corners are moved while both offsets are still zero, and the box around them then yields
    // the offsets. Setting an offset earlier would count it twice.
    const QPoint c[] = {t.Wmf(b.left, b.bottom), t.Wmf(b.right, b.bottom), t.Wmf(b.right, b.top), t.Wmf(b.left, b.top)};
    int minX = c[0].x(), maxX = c[0].x(), minY = c[0].y(), maxY = c[0].y();
    for (const QPoint& p : c) {
        minX = std::min(minX, p.x()), maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y()), maxY = std::max(maxY, p.y());
    }
    t.offsetX = b.left - minX;
    // Places the largest moved y on the edge the picture starts from. For bounds 0, 0, 200, 100
    // with y down, no shear and 90 degrees, the corners span x 0 to 100 and y 0 to 200, so offsetY
    // is 0 - 200 = -200 and the moved y values run from -200 to 0.
    t.offsetY = (yUp ? b.bottom : b.top) - maxY;
    t.newWidth = maxX - minX;
    // Negative on purpose, smallest minus largest, because y points up in the new picture. In the
    // same example the extent is 100 by -200.
    t.newHeight = minY - maxY;
    const size_t head = fw::PlaceableHeader::Read(bytes) ? fw::PlaceableHeader::kSize : 0;
    if (bytes.size() < head + 18)
        return {};
    fw::WmfRecorder out;
    // Set before the records are walked, since window extents are honoured freely on each axis
    // only in this mode.
    out.SetMapMode(fw::MM_ANISOTROPIC);
    WmfShear walk(t, out, fw::GetU16(bytes.data() + head + 10));
    // One damaged record gives up the whole result, so that a half-turned picture is not returned.
    if (!fw::WalkWmfRecords(bytes, [&](uint16_t fn, fw::RecordView r) {
            try {
                return walk.Record(fn, r);
            } catch (const fw::RecordError&) {
                return false;
            }
        }))
        return {};
    return out.Finish();
}

// ---- Enhanced metafiles ----

class EmfShear {
public:
    EmfShear(const Transform& t, fw::EmfRecorder& out) : m_t(t), m_out(out) {}
    // True to play the (changed) record, false to drop it; throws RecordError when it is damaged.
    bool Record(uint32_t type, std::vector<uint8_t>& rec);
    // Says whether a record failed its check. A false from Record cannot tell this, because it is
    // also the normal answer for a record that was replaced or dropped.
    bool Damaged() const { return m_damaged; }

private:
    bool Move32(std::vector<uint8_t>& rec, size_t off)
    {
        if (off + 8 > rec.size())
            return false;
        const QPoint p = m_t.Emf(int32_t(fw::GetU32(rec.data() + off)), int32_t(fw::GetU32(rec.data() + off + 4)));
        fw::PutU32(rec.data() + off, uint32_t(p.x()));
        fw::PutU32(rec.data() + off + 4, uint32_t(p.y()));
        return true;
    }
    bool Move16(std::vector<uint8_t>& rec, size_t off)
    {
        if (off + 4 > rec.size())
            return false;
        const QPoint p = m_t.Emf(int16_t(fw::GetU16(rec.data() + off)), int16_t(fw::GetU16(rec.data() + off + 2)));
        Put16(rec, off, p.x());
        Put16(rec, off + 2, p.y());
        return true;
    }
    std::vector<QPoint> Moved(const pic::PointList& pts) const
    {
        std::vector<QPoint> out;
        for (const QPoint& p : pts)
            out.push_back(m_t.Emf(p.x(), p.y()));
        return out;
    }
    bool Fail()
    {
        m_damaged = true;
        return false;
    }

    const Transform& m_t;
    fw::EmfRecorder& m_out;
    // The brushes created so far, by handle. A region fill is drawn directly and needs the brush
    // itself, not the number in the record.
    std::map<uint32_t, fw::LogBrush> m_brushes;
    bool m_damaged = false;
    bool m_first = true;
};

bool EmfShear::Record(uint32_t type, std::vector<uint8_t>& rec)
{
    if (m_first) {
        // The copy is drawn in the source's own coordinates, not fitted anywhere.
        m_out.SetOuterTransform(QTransform());
        m_first = false;
    }
    // After the first failure the remaining records are dropped without being looked at; ShearEmf
    // discards the output anyway.
    if (m_damaged)
        return false;
    const fw::RecordView r(rec);
    auto i32 = [&](size_t off) { return r.I32(off); };
    // Moves an array whose count is at countOff and whose points start at from, as 16-bit or
    // 32-bit pairs. Three small points starting at byte 28 need a record of at least 40 bytes.
    auto points = [&](size_t countOff, size_t from, bool small) {
        if (!r.Has(countOff, 4))
            return Fail();
        const uint64_t n = r.U32(countOff), each = small ? 4 : 8;
        // The count is compared with the record's size first, which keeps the product small enough
        // for the cast to size_t at any width.
        if (n > rec.size() || !r.Has(from, size_t(n * each)))
            return Fail();
        for (size_t i = 0; i < n; ++i)
            small ? Move16(rec, from + 4 * i) : Move32(rec, from + 8 * i);
        return true;
    };
    // The number of polygons is at byte 24 and the total number of points at 28; the table of
    // counts starts at 32 with the points right after it. With 2 polygons the points begin at byte
    // 40.
    auto polys = [&](bool small) {
        if (!r.Has(24, 8))
            return Fail();
        const uint64_t count = r.U32(24), total = r.U32(28), each = small ? 4 : 8;
        if (count > rec.size() / 4 || !r.Has(32, size_t(count * 4)) || total > rec.size() ||
            !r.Has(32 + size_t(count) * 4, size_t(total * each)))
            return Fail();
        const size_t base = 32 + size_t(count) * 4;
        for (size_t i = 0; i < total; ++i)
            small ? Move16(rec, base + 4 * i) : Move32(rec, base + 8 * i);
        return true;
    };
    switch (type) {
    case fw::EMR_POLYBEZIER: case fw::EMR_POLYGON: case fw::EMR_POLYLINE: case fw::EMR_POLYBEZIERTO:
    case fw::EMR_POLYLINETO: case fw::EMR_POLYDRAW:
        return points(24, 28, false);
    case fw::EMR_POLYPOLYLINE: case fw::EMR_POLYPOLYGON:
        return polys(false);
    case fw::EMR_SETBRUSHORGEX: case fw::EMR_SETPIXELV: case fw::EMR_MOVETOEX: case 53: case fw::EMR_LINETO:
        return Move32(rec, 8) || Fail();
    case fw::EMR_ANGLEARC: {
        if (!Move32(rec, 8) || !r.Has(20, 4))
            return Fail();
        // Only the start angle is turned. The sweep is relative to it and stays as it is: a start
        // of 30 with angleTenths at 450 becomes about 75 degrees.
        const float start = r.F32(20) + float(m_t.angleTenths) * 0.1f;
        uint32_t u;
        // The bits of the float are copied into an integer because the record is written through
        // PutU32.
        std::memcpy(&u, &start, 4);
        fw::PutU32(rec.data() + 20, u);
        return true;
    }
    case fw::EMR_ELLIPSE: {
        if (!r.Has(8, 16))
            return Fail();
        const pic::PointList pts = pic::EllipsePolygon(tagRECT32{i32(8), i32(12), i32(16), i32(20)});
        if (pts.size() >= 2)
            m_out.Polygon(Moved(pts));
        // The polygon is already in the recorder, so the original record must not be played as
        // well.
        return false;
    }
    case fw::EMR_RECTANGLE: case fw::EMR_ROUNDRECT: {
        if (!r.Has(8, 16))
            return Fail();
        const int l = i32(8), t = i32(12), rr = i32(16), b = i32(20);
        // Rounded rectangles share this case and lose their rounding, as only the bounding corners
        // are read.
        const QPoint c[] = {m_t.Emf(l, t), m_t.Emf(rr, t), m_t.Emf(rr, b), m_t.Emf(l, b)};
        m_out.Polygon(c);
        return false;
    }
    case fw::EMR_ARC: case fw::EMR_CHORD: case fw::EMR_ARCTO: {
        if (!r.Has(24, 16))
            return Fail();
        // Start and end point are enough for the curve. It is drawn as an open line for chords
        // too.
        const pic::PointList pts = pic::QuarterArcPolyline(QPoint(i32(24), i32(28)), QPoint(i32(32), i32(36)));
        if (pts.size() >= 2)
            m_out.Polyline(Moved(pts));
        return false;
    }
    case fw::EMR_PIE: {
        if (!r.Has(8, 32))
            return Fail();
        const int64_t l = i32(8), t = i32(12), rr = i32(16), b = i32(20);
        // Half the width is added to the left edge in 64 bits, since the difference of two 32-bit
        // edges can overflow an int.
        const QPoint centre(int(l + (rr - l) / 2), int(t + (b - t) / 2));
        const pic::PointList pts = pic::PiePolygon(QPoint(i32(24), i32(28)), QPoint(i32(32), i32(36)), centre);
        if (pts.size() >= 2)
            m_out.Polygon(Moved(pts));
        return false;
    }
    case fw::EMR_CREATEBRUSHINDIRECT:
        if (!r.Has(8, 16))
            return Fail();
        // Styles other than hatched and null are remembered as a solid brush of the record's
        // colour. A handle that is used again overwrites its old entry.
        m_brushes[r.U32(8)] = r.U32(12) == fw::BS_HATCHED ? fw::LogBrush::Hatched(int32_t(r.U32(20)), r.U32(16) & 0xFFFFFF)
                            : r.U32(12) == fw::BS_NULL    ? fw::LogBrush::Null()
                                                          : fw::LogBrush::Solid(r.U32(16) & 0xFFFFFF);
        return true;
    case fw::EMR_DELETEOBJECT:
        // Handles of pens and fonts come here too; erasing a key that is not in the map does
        // nothing.
        if (r.Has(8, 4))
            m_brushes.erase(r.U32(8));
        return true;
    case fw::EMR_FILLRGN: {
        if (!r.Has(24, 8))
            return Fail();
        const uint32_t cb = r.U32(24);
        // The region data starts with a 32-byte header, so a smaller size cannot be valid.
        if (cb < 32 || !r.Has(32, cb))
            return Fail();
        const uint64_t n = r.U32(32 + 8);
        // A rectangle takes 16 bytes, so the count is held against what is left after the header:
        // 96 bytes of data leave room for (96 - 32) / 16 = 4.
        if (n > (cb - 32) / 16)
            return Fail();
        // The rectangles turned into quadrilaterals and joined: one polygon runs round each
        // quadrilateral in turn (all normalised, so they run the same way round) and back along
        // the way it came, which winding fill makes their union in a single pass. The region is
        // made scan line by scan line: more work than any picture needs is damage.
        constexpr int64_t kMaxRegionLines = 8192, kMaxRegionWork = int64_t(1) << 18;
        std::vector<QPoint> poly;
        poly.reserve(size_t(n) * 6);
        int lo = INT_MAX, hi = INT_MIN;
        for (size_t i = 0; i < n; ++i) {
            const size_t o = 64 + 16 * i;
            // Edges that are stored the wrong way round are swapped, because a quadrilateral
            // running in the opposite direction would cancel another one under winding fill.
            const int l = std::min(i32(o), i32(o + 8)), rr = std::max(i32(o), i32(o + 8));
            const int t = std::min(i32(o + 4), i32(o + 12)), b = std::max(i32(o + 4), i32(o + 12));
            QPoint c[] = {m_t.Emf(l, t), m_t.Emf(rr, t), m_t.Emf(rr, b), m_t.Emf(l, b)};
            // The work limit below is measured in device scan lines, so the corners are converted
            // before the lowest and highest y are taken.
            m_out.LPtoDP(c);
            for (const QPoint& p : c)
                lo = std::min(lo, p.y()), hi = std::max(hi, p.y());
            poly.insert(poly.end(), std::begin(c), std::end(c));
            poly.push_back(c[0]);
        }
        // The count is tested first because lo and hi still hold their starting values when there
        // are no rectangles. As an example, 100 rectangles over 3000 lines make 300000 steps,
        // which is above 262144 and is refused.
        if (n && (int64_t(hi) - lo + 1 > kMaxRegionLines || (int64_t(hi) - lo + 1) * int64_t(n) > kMaxRegionWork))
            return Fail();
        // Each quadrilateral took 5 places, so its first corner is at a multiple of 5. For n = 3
        // the path ends at poly[10] and goes back through poly[5] to poly[0], so the links between
        // the shapes are walked both ways and enclose nothing.
        for (size_t i = n; i-- > 1;)
            poly.push_back(poly[5 * (i - 1)]);
        const fw::Region joined = fw::Region::Polygon(poly, fw::WINDING);
        const uint32_t ih = r.U32(28);
        const auto it = m_brushes.find(ih);
        // The top bit marks a stock object whose index is in the other 31 bits. A handle that was
        // not recorded falls back to the brush now selected.
        const fw::LogBrush brush = (ih & 0x80000000u) ? fw::StockBrush(int(ih & 0x7FFFFFFF))
                                   : it != m_brushes.end() ? it->second
                                                           : m_out.GetBrush();
        m_out.FillRgn(joined, brush);
        return false;
    }
    case fw::EMR_FRAMERGN: case fw::EMR_INVERTRGN: case fw::EMR_PAINTRGN: {
        // The frame record has a brush handle and a stroke size between the data size and the
        // region data, 12 bytes that the other two lack.
        const size_t off = type == fw::EMR_FRAMERGN ? 40 : 28;
        if (!r.Has(24, 4))
            return Fail();
        const uint32_t cb = r.U32(24);
        if (cb < 32 || !r.Has(off, cb))
            return Fail();
        // The first 16 bytes of the region header are not coordinates and are skipped. From there
        // on come the bounding rectangle and the region's rectangles, taken as pairs of points.
        for (size_t o = off + 16; o + 8 <= off + cb; o += 8)
            Move32(rec, o);
        return true;
    }
    case fw::EMR_BITBLT: case fw::EMR_STRETCHBLT: case 78: case fw::EMR_SETDIBITSTODEVICE: case fw::EMR_STRETCHDIBITS:
        // Bitmap records are dropped, as in the classic path.
        return false;
    case fw::EMR_EXTCREATEFONTINDIRECTW:
        if (!r.Has(20, 8))
            return Fail();
        // Escapement and orientation get the same angle in tenths of a degree, so the letters turn
        // together with their baseline.
        fw::PutU32(rec.data() + 20, uint32_t(i32(20) + m_t.angleTenths));
        fw::PutU32(rec.data() + 24, uint32_t(i32(24) + m_t.angleTenths));
        return true;
    case fw::EMR_EXTTEXTOUTA: case fw::EMR_EXTTEXTOUTW:
        // Only the reference point is moved; the direction of the text comes from the turned font.
        return Move32(rec, 36) || Fail();
    case fw::EMR_POLYBEZIER16: case fw::EMR_POLYGON16: case fw::EMR_POLYLINE16: case fw::EMR_POLYBEZIERTO16:
    case fw::EMR_POLYLINETO16: case fw::EMR_POLYDRAW16:
        return points(24, 28, true);
    case fw::EMR_POLYPOLYLINE16: case fw::EMR_POLYPOLYGON16:
        return polys(true);
    case 79: // EMR_PLGBLT: kept as it is (the player does not draw it)
        m_out.AppendRecord(rec);
        return false;
    case 96: case 97: {
        if (!r.Has(36, 4))
            return Fail();
        // The entries are 40 bytes long and start at byte 40, and each begins with the point that
        // has to be moved.
        const uint64_t n = r.U32(36);
        if (n > rec.size() / 40 || !r.Has(40, size_t(n * 40)))
            return Fail();
        for (size_t i = 0; i < n; ++i)
            Move32(rec, 40 + 40 * i);
        return true;
    }
    default:
        return true;
    }
}

std::vector<uint8_t> ShearEmf(std::span<const uint8_t> bytes, const tagRECT32& b, double shear, double angle, bool yUp)
{
    Transform t;
    const int w = b.Width(), h = b.Height();
    t.angleTenths = int(std::trunc(angle * 10));
    t.shearWidth = int(std::clamp(std::trunc(w * shear), -2e9, 2e9));
    // The sign follows the direction of y. With y down, a height of 100 and a shearWidth of 50, a
    // point at yy = 100 shifts by 100 * 50 / -100 = -50, so lower parts move left.
    t.height = yUp ? h : -h;
    // With y down a positive angle would turn the picture clockwise on screen. Negating it keeps
    // the turn counterclockwise, the same way as the angle added to the fonts.
    const double a = yUp ? angle : -angle;
    t.sine = int(std::trunc(std::sin(a * kDegToRad) * 10000));
    t.cosine = int(std::trunc(std::cos(a * kDegToRad) * 10000));
    t.offsetX = b.left;
    t.offsetY = yUp ? b.bottom : b.top;
    fw::EmfRecorder out;
    EmfShear walk(t, out);
    // Normalised because the height can be negative, depending on which way the bounds run.
    const QRect playback = QRect(QPoint(t.offsetX, t.offsetY), QPoint(t.offsetX + w, t.offsetY + h)).normalized();
    fw::PlayEmf(out, bytes, playback, [&](uint32_t type, std::vector<uint8_t>& rec) {
        try {
            return walk.Record(type, rec);
        } catch (const fw::RecordError&) {
            return false;
        }
    });
    if (walk.Damaged())
        return {};
    return out.Finish();
}

} // namespace

std::vector<uint8_t> ShearMetaFile(std::span<const uint8_t> metafile, const tagRECT32& bounds, double shear, double angle,
                                   bool yUp)
{
    // Values that are not finite are refused before any conversion to int. The limit on the angle
    // keeps its tenths, at most 1e9, within a 32-bit int.
    if (metafile.empty() || !std::isfinite(shear) || !std::isfinite(angle) || std::abs(shear) > 1e6 || std::abs(angle) > 1e8)
        return {};
    if (pic::IsEnhancedMetafile(metafile))
        return ShearEmf(metafile, bounds, shear, angle, yUp);
    return ShearWmf(metafile, bounds, shear, angle, yUp);
}
