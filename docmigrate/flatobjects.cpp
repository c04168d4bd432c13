/*
 * Rewrites the objects of an XP-format document (drawn shapes, frame borders, pictures, charts,
 * OLE items and presentation settings) as the fixed-layout byte blocks of the 4.5 format. Source
 * fields are read by byte offset from XpElement records. For an object, the result goes into a
 * TC45Object: record[0] takes the type code, payload the fixed part, data the variable part, and
 * hasPayload tells whether there is anything to write. The placeholder paths read the frame's box
 * from o.record, so the caller must fill that record before calling. Content that cannot be
 * carried over falls back step by step, from the original bits to a rendered bitmap or a
 * presentation picture, and then to a grey rectangle.
 */
#include "flatobjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "flatupgrade.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/dib.h"
#include "framework/gdi/metafile.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "ole1stream.h"
#include "xpattributes.h"
#include "xpdocument.h"
#include "xprecords.h"

namespace dcmg {

namespace {

// Scales 1440 units to 300, so 720 twips become 150. Coordinates written to shape and polygon
// blocks pass through here.
int32_t Back(int64_t twips) { return MulDiv45(twips, 300, 1440); }
int32_t C32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// The subtraction is done in 64 bits and then clamped, so edges at opposite ends of the 32-bit
// range saturate instead of overflowing.
int32_t Span(const XpElement& r, size_t a, size_t b) { return C32(int64_t(r.I32(b)) - r.I32(a)); }

void Colour3(uint8_t* p, uint32_t colour)
{
    // Stores the lowest byte first: 0x00112233 becomes 33, 22, 11 in hexadecimal. The top byte is
    // dropped.
    p[0] = uint8_t(colour), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour >> 16);
}

void SetF32(Bytes& b, size_t off, float v)
{
    uint32_t u;
    // The float's bit pattern is copied, not its value converted, because the block holds the
    // number in floating-point form.
    std::memcpy(&u, &v, 4);
    Set32(b, off, u);
}

std::vector<QPoint> Points(const XpElement& drawObj)
{
    std::vector<QPoint> points;
    // The stored count is limited by the bytes present. A count of 10 with a 40-byte tail yields 5
    // points, so the loop never reads past the tail.
    const uint32_t n = std::min<uint32_t>(drawObj.U32(68), uint32_t(drawObj.tail.size() / 8));
    for (uint32_t i = 0; i < n; ++i)
        points.emplace_back(int32_t(fw::GetU32(drawObj.tail.data() + 8 * i)), int32_t(fw::GetU32(drawObj.tail.data() + 8 * i + 4)));
    return points;
}

// Acts as two bits, 1 for the start and 2 for the end: both arrows give 3, none gives 0.
uint8_t ArrowCode(const TCXpDrawObj& g)
{
    const bool start = g.m_arrows[0].U16(24) != 0, end = g.m_arrows[1].U16(24) != 0;
    return start && end ? 3 : start ? 1 : end ? 2 : 0;
}

// Pen width, line kind and pattern, fill and colours of a 32-byte shape.
Bytes ShapeAttrsTo45(const TCXpDrawObj& g)
{
    // Bytes 0 to 15 stay zero here. They are the geometry, which the caller fills afterwards with
    // SetGeometry.
    Bytes s(32, 0);
    SetF32(s, 16, LineWidthToMillimetres(int(g.m_pen.U32(0))));
    Colour3(s.data() + 26, g.m_pen.U32(4));
    const uint16_t style = g.m_pen.U16(12);
    const uint8_t dash = g.m_pen.U8(16);
    // Byte 20 takes the line kind and byte 21 its detail. Styles 2 to 5 pick a pattern byte, so
    // style 3 gives kind 2 with 0xC3. Styles 6 to 9 give kind 3 with 4 to 7. Styles 0 and 1 give
    // kind 1 with the dash code less one. Anything above 9 leaves both bytes zero.
    if (style >= 2 && style <= 5) {
        static const uint8_t patterns[] = {0x99, 0xC3, 0xEB, 0xD5};
        s[20] = 2, s[21] = patterns[style - 2];
    } else if (style >= 6 && style <= 9) {
        s[20] = 3, s[21] = uint8_t(style - 2);
    } else if (style <= 9) {
        s[20] = 1, s[21] = uint8_t(dash - 1);
    }
    Colour3(s.data() + 29, g.m_brush.U32(20));
    // 0xFF marks a shape without fill. Otherwise the source's fill number counts from one and the
    // target's from zero, so 1 becomes 0.
    s[22] = g.m_brush.U16(28) == 0 ? 0xFF : uint8_t(g.m_brush.U8(30) - 1);
    Set16(s, 24, uint16_t(Back(g.m_grapAtt.U32(0))));
    s[23] = ArrowCode(g);
    return s;
}

// Builds the 21-byte polygon block. Bytes 4 and 5, the point count, are left for MakePolygon,
// which may also replace the closed and curved flags copied into bytes 12 and 13.
Bytes PolygonAttrsTo45(const TCXpDrawObj& g)
{
    Bytes p(21, 0);
    SetF32(p, 6, LineWidthToMillimetres(int(g.m_pen.U32(0))));
    p[10] = uint8_t(g.m_pen.U8(16) - 1);
    p[11] = g.m_brush.U16(28) == 0 ? 0xFF : uint8_t(g.m_brush.U8(30) - 1);
    p[12] = g.m_drawObj.U8(2);
    p[13] = g.m_drawObj.U8(3);
    p[14] = ArrowCode(g);
    Colour3(p.data() + 15, g.m_pen.U32(4));
    Colour3(p.data() + 18, g.m_brush.U32(20));
    return p;
}

void SetGeometry(Bytes& s, int32_t a, int32_t b, int32_t c, int32_t d)
{
    Set32(s, 0, uint32_t(a)), Set32(s, 4, uint32_t(b)), Set32(s, 8, uint32_t(c)), Set32(s, 12, uint32_t(d));
}

// Turns the object into a type 8 polygon with its points in data, 8 bytes each. A negative closed
// or curved argument keeps the flag that came from the drawing object.
void MakePolygon(TC45Object& o, const TCXpDrawObj& g, const std::vector<QPoint>& points, int closed, int curved)
{
    o.record[0] = 8;
    o.payload = PolygonAttrsTo45(g);
    if (closed >= 0)
        o.payload[12] = uint8_t(closed);
    if (curved >= 0)
        o.payload[13] = uint8_t(curved);
    // The count has 16 bits, so it stops at 65535. The loop below has the same limit, which keeps
    // the count and the stored points in agreement.
    Set16(o.payload, 4, uint16_t(std::min<size_t>(points.size(), 0xFFFF)));
    o.data.clear();
    for (size_t i = 0; i < points.size() && i < 0xFFFF; ++i) {
        uint8_t b[8];
        fw::PutU32(b, uint32_t(Back(points[i].x())));
        fw::PutU32(b + 4, uint32_t(Back(points[i].y())));
        o.data.insert(o.data.end(), b, b + 8);
    }
    o.hasPayload = true;
}

// The outline (twips) of a possibly turned rectangle with rounded corners: its four corners
// turned upright about their centre, a quarter ellipse in each corner, all turned back.
std::vector<QPoint> RoundedOutline(const std::vector<QPoint>& quad, int32_t cornerTwips)
{
    // The caller must pass at least four points. The mean of the first four is the centre for both
    // rotations.
    double cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i)
        cx += quad[size_t(i)].x() / 4.0, cy += quad[size_t(i)].y() / 4.0;
    const double angle = LineAngle(quad[1].x(), quad[1].y(), quad[0].x(), quad[0].y()) * 3.1415926535 / 180;
    const auto turn = [cx, cy](double x, double y, double a) {
        return std::pair<double, double>{cx + (x - cx) * std::cos(a) - (y - cy) * std::sin(a), cy + (x - cx) * std::sin(a) + (y - cy) * std::cos(a)};
    };
    // The extremes start beyond any coordinate, so the first corner replaces all four. Taking
    // minima and maxima makes the box independent of the order of the corners.
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = turn(quad[size_t(i)].x(), quad[size_t(i)].y(), -angle);
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    }
    // The round trip through 300 units to the inch snaps the radius to the target's grid: 241
    // twips become 50 units and then 240 twips. The minimum of 1 matters because the arc points
    // are divided by the radius below.
    const int radius = std::max(1, Back(cornerTwips) * 1440 / 300);
    const double hw = (r - l) / 2, hh = (b - t) / 2;
    // A radius larger than half a side is squeezed to that half. With a radius of 240 and a
    // half-width of 100, rx is 100 and ox is 0, so the arcs on either side meet in the middle.
    const double rx = std::min<double>(radius, hw), ry = std::min<double>(radius, hh);
    const double ox = std::max(0.0, hw - radius), oy = std::max(0.0, hh - radius);
    const double pi = 3.1415926535;
    // Each row has the angle range of a quarter and the signs that move it to its corner. The
    // corners follow each other around the rectangle, so the arcs can be joined and the straight
    // sides arise between the end of one and the start of the next.
    const struct {
        double start, end, sx, sy;
    } quarters[4] = {{pi / 2, pi, -1, -1}, {pi, 3 * pi / 2, -1, 1}, {3 * pi / 2, 2 * pi, 1, 1}, {0, pi / 2, 1, -1}};
    const double ucx = (l + r) / 2, ucy = (t + b) / 2;
    std::vector<QPoint> outline;
    for (const auto& q : quarters) {
        std::vector<QPoint> arc = ArcPoints(radius, q.start, q.end);
        arc.pop_back(); // the centre
        for (QPoint& p : arc)
            p = QPoint(int(std::lround(ucx + q.sx * ox + p.x() * rx / radius)), int(std::lround(ucy + q.sy * oy + p.y() * ry / radius)));
        const std::vector<QPoint> flat = FlattenQuadratic(arc);
        outline.insert(outline.end(), flat.begin(), flat.end());
    }
    for (QPoint& p : outline) {
        const auto [x, y] = turn(p.x(), p.y(), angle);
        p = QPoint(int(std::lround(x)), int(std::lround(y)));
    }
    return outline;
}

} // namespace

// Chooses between a simple shape, described by a box or two end points, and a polygon for
// free-form outlines. A frame without a drawing object returns before o is touched.
void DrawingTo45(const TCXpFrame& frame, TC45Object& o)
{
    if (!frame.m_drawObj)
        return;
    const TCXpDrawObj& g = *frame.m_drawObj;
    const XpElement& d = g.m_drawObj;
    const std::vector<QPoint> points = Points(d);
    const bool freeForm = d.U8(72) != 0;
    // A missing point reads as the origin, so a short point list does not cause an access out of
    // range.
    const auto point = [&points](size_t i) { return i < points.size() ? points[i] : QPoint(); };
    o.hasPayload = true;
    switch (frame.Type()) {
    case 4:
        o.record[0] = 4;
        o.payload = ShapeAttrsTo45(g);
        SetGeometry(o.payload, Back(point(0).x()), Back(point(0).y()), Back(point(1).x()), Back(point(1).y()));
        break;
    case 5: case 6:
        if (!freeForm) {
            o.record[0] = 6;
            o.payload = ShapeAttrsTo45(g);
            SetGeometry(o.payload, Back(d.I32(4)), Back(d.I32(8)), Back(d.I32(12)), Back(d.I32(16)));
        } else if (g.m_grapAtt.U32(0) == 0 || points.size() < 4) {
            MakePolygon(o, g, points, 1, points.size() < 5 ? 0 : 1);
        } else {
            MakePolygon(o, g, RoundedOutline(points, int32_t(g.m_grapAtt.U32(0))), 1, points.size() < 5 ? 0 : 1);
        }
        break;
    case 7:
        if (freeForm) {
            MakePolygon(o, g, points, 1, 1);
        } else {
            o.record[0] = 7;
            o.payload = ShapeAttrsTo45(g);
            SetGeometry(o.payload, Back(d.I32(4)), Back(d.I32(8)), Back(d.I32(12)), Back(d.I32(16)));
        }
        break;
    case 9:
        if (freeForm) {
            // The last point is not part of the arc's outline, so it is left out. An empty list is
            // checked first, since end() - 1 would not exist.
            std::vector<QPoint> arc(points.begin(), points.empty() ? points.end() : points.end() - 1);
            MakePolygon(o, g, arc, 0, 1);
        } else {
            o.record[0] = 9;
            o.payload = ShapeAttrsTo45(g);
            const QPoint first = point(0), last = points.size() >= 2 ? points[points.size() - 2] : first;
            // The ends are swapped in the second and fourth quarter: an angle of 135 degrees gives
            // 1 and swaps them, 200 gives 2 and keeps them. With fewer than two points both ends
            // are the same point.
            const int quarter = int(LineAngle(first.x(), first.y(), last.x(), last.y()) / 90);
            if (quarter == 1 || quarter == 3)
                SetGeometry(o.payload, Back(last.x()), Back(last.y()), Back(first.x()), Back(first.y()));
            else
                SetGeometry(o.payload, Back(first.x()), Back(first.y()), Back(last.x()), Back(last.y()));
        }
        break;
    case 10: {
        const QPoint first = point(0), centre = points.empty() ? QPoint() : points.back();
        const QPoint last = points.size() >= 2 ? points[points.size() - 2] : first;
        if (freeForm) {
            std::vector<QPoint> closed(points.begin(), points.empty() ? points.end() : points.end() - 1);
            // The arc's end and the centre are each stored twice. In a curve made from midpoints,
            // as FlattenQuadratic builds it, the midpoint of a doubled point is the point itself,
            // so the curve passes through it. Points A, B, C and centre become A, B, C, C, centre,
            // centre, A.
            closed.push_back(last);
            closed.push_back(centre);
            closed.push_back(centre);
            closed.push_back(first);
            MakePolygon(o, g, closed, 1, 1);
        } else {
            o.record[0] = 10;
            o.payload = ShapeAttrsTo45(g);
            SetGeometry(o.payload, Back(first.x()), Back(first.y()), Back(last.x()), Back(last.y()));
        }
        break;
    }
    case 8: case 21: case 22:
        // A path's figures are kept as one polygon of all its points.
        MakePolygon(o, g, points, -1, -1);
        break;
    default:
        // Undoes the assignment made before the switch, so a frame of another type carries no
        // payload.
        o.hasPayload = false;
        break;
    }
}

void FrameBorderTo45(const TCXpFrame& frame, TC45Object& o)
{
    Bytes& r = o.record;
    // Without a shape, or when the frame's tag is a different one, the border code, fill and line
    // bytes are cleared and the other border bytes keep their values.
    if (!frame.m_shape || frame.m_record.U32(116) != kTagBorderShape) {
        r[49] = 0, r[32] = 0, r[33] = 0;
        return;
    }
    const TCXpDrawObj& g = *frame.m_shape;
    const uint8_t first = frame.m_shape->m_template.U8(0);
    // Codes above 35 fall back to 1, so the frame still has a border instead of a code outside the
    // range.
    r[49] = first > 35 ? 1 : first;
    const bool filled = g.m_brush.U16(28) != 0;
    if (r[49]) {
        // Two colour table indexes share the byte, fill in the low half and pen in the high half:
        // fill 3 with pen 5 gives 0x53.
        r[47] = uint8_t(NearestTableColour(g.m_brush.U32(20)) | NearestTableColour(g.m_pen.U32(4)) << 4);
        r[32] = filled ? g.m_brush.U8(30) : 0;
        const uint16_t style = g.m_pen.U16(12);
        // Plain lines are coded by width, half the scaled value and at most 3, so a width of 4
        // gives 2. Styles from 6 on give 4 and up, which keeps the two groups apart.
        if (style < 6) {
            const int w = Back(g.m_pen.U32(0));
            r[33] = uint8_t(w < 6 ? w / 2 : 3);
        } else {
            r[33] = uint8_t(style - 2);
        }
        r[50] = uint8_t(NearestTableColour(g.m_shade.U32(0)));
        // The two offsets are signed, so their absolute values are used, and the smaller one wins:
        // 60 and -100 give 3.
        r[51] = uint8_t(std::min(std::abs(int16_t(g.m_shade.U16(4))) / 20, std::abs(int16_t(g.m_shade.U16(6))) / 20));
    } else {
        r[33] = 0;
        const uint16_t kind = g.m_brush.U16(28);
        const uint32_t colour = kind == 1 ? g.m_brush.U32(24) : g.m_brush.U32(20);
        r[47] = uint8_t(NearestTableColour(colour) | NearestTableColour(g.m_pen.U32(4)) << 4);
        r[32] = !filled ? 0 : kind == 1 ? 2 : uint8_t(kind);
    }
}

std::vector<uint8_t> RenderToBitmap(const ConverterPicture& picture, const QRect& twips)
{
    // Sizes the bitmap at 96 pixels for 1440 twips, so 2880 twips give 192 pixels. The lower limit
    // keeps an empty frame from giving an image without pixels, and the upper one bounds the
    // memory used.
    const int w = std::clamp(MulDiv45(twips.width(), 96, 1440), 1, 8192), h = std::clamp(MulDiv45(twips.height(), 96, 1440), 1, 8192);
    fw::ImageDC dc(w, h, 0xFFFFFF, 96);
    if (picture.kind == ConverterPicture::kEnhancedMetafile)
        fw::PlayEmf(dc, picture.bytes, QRect(0, 0, w, h));
    else if (picture.kind == ConverterPicture::kWindowsMetafile)
        fw::PlayWmf(dc, picture.bytes, QRect(0, 0, w, h));
    else
        return picture.bytes;
    // Each pixel goes to a near palette colour without dithering, since the result is stored as an
    // 8-bit bitmap.
    QImage image = dc.image().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    return fw::ImageToDib(image, 8);
}

namespace {

// The picture of an image-store block: a packed DIB or a holder (32 bytes) before metafile bits.
struct StoredPicture {
    ConverterPicture picture;
    int width = 0, height = 0;
    bool ok = false;
};

StoredPicture FromStore(const TCXpImgStack& images, int index)
{
    StoredPicture s;
    const std::optional<std::vector<uint8_t>> block = PictureAt(images, index);
    // A missing block, or one shorter than the 32-byte holder, returns with ok still false.
    // Callers test ok before they use the bytes.
    if (!block || block->size() < 32)
        return s;
    const std::vector<uint8_t>& b = *block;
    // A packed DIB starts with its header size, 40. Its height may be negative for rows stored top
    // down, so the absolute value is taken.
    if (fw::GetU32(b.data()) == 40) {
        s.picture.kind = ConverterPicture::kPackedDib;
        s.picture.bytes = b;
        s.width = int32_t(fw::GetU32(b.data() + 4));
        s.height = std::abs(int32_t(fw::GetU32(b.data() + 8)));
        s.ok = true;
        return s;
    }
    std::vector<uint8_t> bits(b.begin() + 32, b.end());
    // The length is tested first, because the last comparison reads bytes 40 to 43. Bits that fail
    // a test are treated as a classic metafile.
    const bool emf = bits.size() >= 44 && fw::GetU32(bits.data()) == 1 && fw::GetU32(bits.data() + 40) == 0x464D4520;
    s.picture.kind = emf ? ConverterPicture::kEnhancedMetafile : ConverterPicture::kWindowsMetafile;
    if (emf) {
        const int32_t l = int32_t(fw::GetU32(bits.data() + 24)), t = int32_t(fw::GetU32(bits.data() + 28));
        const int32_t r = int32_t(fw::GetU32(bits.data() + 32)), bt = int32_t(fw::GetU32(bits.data() + 36));
        // The box is scaled by 100000 / 24384, so a width of 6096 becomes 25000. Widening before
        // the subtraction prevents overflow.
        s.width = MulDiv45(int64_t(r) - l, 100000, 24384);
        s.height = MulDiv45(int64_t(bt) - t, 100000, 24384);
    } else {
        const int16_t l = int16_t(fw::GetU16(b.data() + 6)), t = int16_t(fw::GetU16(b.data() + 8));
        const int16_t r = int16_t(fw::GetU16(b.data() + 10)), bt = int16_t(fw::GetU16(b.data() + 12));
        // The store's own holders (1000 units to the inch) keep the metafile's window as their
        // box, which is the picture's size; other holders' boxes are in twips.
        const bool ownHolder = fw::GetU16(b.data() + 14) == 1000;
        // For a holder in twips, a box 2880 wide gives 192. If either side comes out as zero, both
        // are taken from the metafile's own bounds instead.
        s.width = ownHolder ? int(r) - l : (int(r) - l) * 96 / 1440;
        s.height = ownHolder ? int(bt) - t : (int(bt) - t) * 96 / 1440;
        if (!s.width || !s.height) {
            const QRect box = MetafileBounds(bits.data(), bits.size());
            s.width = box.width(), s.height = box.height();
        }
    }
    s.picture.bytes = std::move(bits);
    s.ok = true;
    return s;
}

QByteArray CString(const uint8_t* p, size_t max)
{
    // The length stops at the first zero byte or at max, so a field without a terminator is not
    // read past its end.
    return QByteArray(reinterpret_cast<const char*>(p), qsizetype(qstrnlen(reinterpret_cast<const char*>(p), max)));
}

// A type-11 picture of metafile bits with the given name and a 1000 × 1000 size.
void MetafilePicture(TC45Object& o, const QByteArray& name, std::vector<uint8_t> bits)
{
    o.record[0] = 11;
    o.payload.assign(345, 0);
    // At most 255 bytes are copied into the zeroed block, so byte 255 stays zero and ends the name
    // before the size at 256.
    std::copy_n(name.begin(), std::min<qsizetype>(name.size(), 255), o.payload.begin());
    Set32(o.payload, 256, uint32_t(bits.size()));
    Set16(o.payload, 284, 1000);
    Set16(o.payload, 286, 1000);
    Set32(o.payload, 296, 0xFFFFFFFF);
    o.metafile = true;
    o.data = std::move(bits);
    o.hasPayload = true;
}

// Fills in a rectangle as large as the frame's box, moved to the origin. The bytes are laid out as
// in ShapeAttrsTo45: a solid grey outline of 192 and no fill.
void GreyPlaceholder(TC45Object& o)
{
    o.record[0] = 5;
    o.payload.assign(32, 0);
    SetGeometry(o.payload, 0, 0, C32(int64_t(BI32(o.record, 9)) - BI32(o.record, 1)), C32(int64_t(BI32(o.record, 13)) - BI32(o.record, 5)));
    SetF32(o.payload, 16, 1);
    o.payload[20] = 1, o.payload[21] = 1, o.payload[22] = 0xFF, o.payload[23] = 0;
    o.payload[26] = o.payload[27] = o.payload[28] = 192;
    o.payload[29] = o.payload[30] = o.payload[31] = 255;
    o.hasPayload = true;
    o.data.clear();
}

} // namespace

void XpPictureTo45(const TCXpImgStack& images, const TCXpImgObj& frame, TC45Object& o)
{
    const XpElement& p = frame.m_picture;
    QByteArray name = CString(p.fixed.data(), std::min<size_t>(260, p.fixed.size()));
    const uint16_t flags = p.U16(264);
    const bool embedded = (flags & 0x10) != 0;
    StoredPicture s = FromStore(images, int(p.U32(272)));
    std::unique_ptr<QTemporaryDir> scratch;
    // Needed only when the store's block could not be read as a picture, the item is embedded and
    // its named file does not exist. The folder is deleted when scratch goes out of scope at the
    // end of this function.
    if (!s.ok && embedded && !name.isEmpty() && !QFile::exists(QString::fromLocal8Bit(name))) {
        // The item's raw data goes to a file of a private folder, named with the picture's own
        // extension (at most eight letters and digits), and removed when the conversion is done.
        scratch = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zelmig-XXXXXX"));
        const qsizetype dot = name.lastIndexOf('.');
        QByteArray ext;
        for (char c : dot >= 0 ? name.mid(dot + 1) : QByteArray())
            if (ext.size() < 8 && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                ext += c;
        const QString file = scratch->filePath(QStringLiteral("zel0001") + (ext.isEmpty() ? QString() : QStringLiteral(".") + QString::fromLatin1(ext)));
        // The name changes only if the folder exists and the data was written; otherwise the
        // original name is kept.
        if (scratch->isValid() && SavePictureAt(images, int(p.U32(272)), file))
            name = file.toLocal8Bit();
    }
    // A picture with a name becomes type 11 with a 345-byte block, and one without a name becomes
    // type 13 with a 44-byte block.
    const uint8_t type = name.isEmpty() ? 13 : 11;
    o.record[0] = type;
    o.hasPayload = true;
    int32_t crop[4] = {};
    const bool cropped = p.I32(284) || p.I32(288) || p.I32(292) || p.I32(296);
    if (cropped && s.width && s.height) {
        // The source gives each inset in 100000ths of the picture's size: 25000 on a width of 400
        // gives 100. With an unknown size the insets stay zero.
        crop[0] = MulDiv45(p.I32(284), s.width, 100000);
        crop[1] = MulDiv45(p.I32(288), s.height, 100000);
        crop[2] = MulDiv45(p.I32(292), s.width, 100000);
        crop[3] = MulDiv45(p.I32(296), s.height, 100000);
    }
    if (type == 11) {
        o.payload.assign(345, 0);
        QByteArray stored = name.left(255);
        if (s.ok && s.picture.kind != ConverterPicture::kPackedDib) {
            const qsizetype dot = stored.lastIndexOf('.');
            // The name's extension is replaced for metafiles, so logo.emf becomes logo.wmf. The
            // second cut to 255 is needed because the new extension can lengthen the name again.
            stored = (dot >= 0 ? stored.left(dot) : stored) + ".wmf";
            stored = stored.left(255);
        }
        std::copy(stored.begin(), stored.end(), o.payload.begin());
        Set32(o.payload, 260, cropped ? 1 : 0);
        for (int i = 0; i < 4; ++i)
            Set32(o.payload, 268 + size_t(4 * i), uint32_t(crop[i]));
        Set16(o.payload, 284, uint16_t(s.width));
        Set16(o.payload, 286, uint16_t(s.height));
        Set32(o.payload, 296, 0xFFFFFFFF);
        Set32(o.payload, 300, 0xFFFFFFFF);
        // Collects picture operations as 16-bit words. Codes 11, 12 and 13 stand alone, while 23
        // and 24 are followed by one value word.
        std::vector<uint16_t> words;
        if (flags & 1)
            words.push_back(11);
        if (flags & 2)
            words.push_back(12);
        if (flags & 8)
            words.push_back(13);
        const int16_t brightness = int16_t(p.U16(276)), contrast = int16_t(p.U16(278)), third = int16_t(p.U16(280));
        // Both values are shifted by 127 to fit a byte each: brightness 10 and contrast -20 become
        // 137 and 107, packed as 0x896B.
        if (brightness || contrast)
            words.push_back(23), words.push_back(uint16_t(((brightness + 127) & 0xFF) << 8 | ((contrast + 127) & 0xFF)));
        if (third)
            words.push_back(24), words.push_back(uint16_t((third + 127) & 0xFF));
        if (p.U16(282))
            words.push_back(p.U16(282));
        // The limit of 20 matches the block: 20 words of 2 bytes from offset 305 end exactly at
        // its 345 bytes.
        o.payload[304] = uint8_t(std::min<size_t>(words.size(), 20));
        for (size_t i = 0; i < words.size() && i < 20; ++i)
            Set16(o.payload, 305 + 2 * i, words[i]);
        o.metafile = false;
        o.data.clear();
        // A picture that is only linked keeps its name and size but no data.
        if (s.ok && embedded) {
            if (s.picture.kind == ConverterPicture::kPackedDib) {
                o.data = s.picture.bytes;
            } else if (s.picture.kind == ConverterPicture::kWindowsMetafile) {
                o.metafile = true;
                o.data = s.picture.bytes;
            } else {
                // An enhanced metafile has no classic form here: it travels as its bitmap.
                o.data = RenderToBitmap(s.picture, QRect(0, 0, Span(frame.m_record, 24, 32), Span(frame.m_record, 28, 36)));
            }
        }
        // Must come after data and metafile are settled. A metafile is recorded as 22 bytes longer
        // than data, so 1000 bytes are stated as 1022.
        Set32(o.payload, 256, uint32_t(o.data.size() + (o.metafile ? 22 : 0)));
        return;
    }
    o.payload.assign(44, 0);
    Set32(o.payload, 4, cropped ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        Set32(o.payload, 12 + size_t(4 * i), uint32_t(crop[i]));
    Set16(o.payload, 28, uint16_t(s.width));
    Set16(o.payload, 30, uint16_t(s.height));
    o.data.clear();
    // Here both kinds of metafile are rendered, so data is a bitmap or empty, whether or not the
    // embedded flag is set.
    if (s.ok)
        o.data = s.picture.kind == ConverterPicture::kPackedDib
                     ? s.picture.bytes
                     : RenderToBitmap(s.picture, QRect(0, 0, Span(frame.m_record, 24, 32), Span(frame.m_record, 28, 36)));
    Set32(o.payload, 0, uint32_t(o.data.size()));
    Set32(o.payload, 36, o.data.empty() ? 0xFFFFFFFF : 1);
}

void XpChartTo45(const TCXpOleItem& item, TC45Object& o)
{
    if (item.m_data.empty()) {
        GreyPlaceholder(o);
        return;
    }
    MetafilePicture(o, "chart.wmf", item.m_data);
}

void Make45PictureFromOleItem(const TCXpOleItem& item, TC45Object& o)
{
    // The length is checked before the header is read. Data that does not begin with a 40-byte
    // bitmap header ends in the grey rectangle below.
    if (item.m_data.size() >= 40 && fw::GetU32(item.m_data.data()) == 40) {
        o.record[0] = 11;
        o.payload.assign(345, 0);
        std::memcpy(o.payload.data(), "3d.bmp", 6);
        Set32(o.payload, 256, uint32_t(item.m_data.size()));
        Set16(o.payload, 284, uint16_t(fw::GetU32(item.m_data.data() + 4)));
        Set16(o.payload, 286, uint16_t(fw::GetU32(item.m_data.data() + 8)));
        Set32(o.payload, 296, 0xFFFFFFFF);
        o.data = item.m_data;
        o.metafile = false;
        o.hasPayload = true;
        return;
    }
    o.record[0] = 5;
    o.payload.assign(32, 0);
    o.payload[26] = o.payload[27] = o.payload[28] = 192;
    o.payload[20] = o.payload[21] = 1;
    o.payload[22] = o.payload[29] = o.payload[30] = o.payload[31] = 255;
    o.payload[23] = 0;
    SetF32(o.payload, 16, float(MulDiv45(60, 254, 14400)));
    Set32(o.payload, 8, uint32_t(C32(int64_t(BI32(o.record, 9)) - BI32(o.record, 1))));
    Set32(o.payload, 12, uint32_t(C32(int64_t(BI32(o.record, 13)) - BI32(o.record, 5))));
    o.hasPayload = true;
    o.data.clear();
}

// Kinds 1 and 3 go to the chart conversion and kind 2 to the picture conversion. Others are tried
// first as an OLE 1.0 object, then by their presentation stream, and last as a placeholder.
void XpOleTo45(const TCXpImgStack& images, const TCXpFrame& frame, const TCXpOleItem& item, TC45Object& o)
{
    (void)images;
    (void)frame;
    if (item.m_kind == 1 || item.m_kind == 3) {
        XpChartTo45(item, o);
        return;
    }
    if (item.m_kind == 2) {
        Make45PictureFromOleItem(item, o);
        return;
    }
    // root owns the storage and must outlive the raw pointer, which is used again for the
    // presentation stream further down.
    std::unique_ptr<fw::Storage> root = item.m_storage ? item.m_storage->Root() : nullptr;
    fw::Storage* storage = root.get();
    Ole1Object object;
    bool converted = false;
    try {
        converted = storage && StorageToOle1(*storage, object);
    } catch (const fw::Exception&) {
        // An unreadable storage is treated like one that cannot be converted, so the fallbacks
        // still get their turn.
        converted = false;
    }
    if (converted) {
        // The object converts without being loaded or run: its OLE 1.0 stream is kept.
        o.record[0] = 14;
        o.payload.assign(37, 0);
        // The stream is built before its length is stored at offset 5.
        o.data = WriteOle1Stream(object);
        o.payload[4] = uint8_t(item.m_record.U16(18));
        Set32(o.payload, 5, uint32_t(o.data.size()));
        Set32(o.payload, 21, item.m_record.U32(52));
        Set32(o.payload, 25, item.m_record.U32(52));
        Set16(o.payload, 29, uint16_t(item.m_record.U32(52)));
        Set16(o.payload, 31, item.m_record.U16(56));
        o.hasPayload = true;
        return;
    }
    // Else its presentation picture, else a placeholder.
    const QString pres = QStringLiteral("\x02OlePres000");
    if (storage && storage->Exists(pres)) {
        std::vector<uint8_t> bytes;
        try {
            auto stream = storage->OpenStream(pres);
            // The buffer is limited to 256 MB whatever length the stream reports, and the second
            // resize cuts it to the bytes really read.
            bytes.resize(size_t(std::min<uint64_t>(stream->GetLength(), 256u << 20)));
            bytes.resize(stream->Read(bytes.data(), bytes.size()));
        } catch (const fw::Exception&) {
            // The bytes read so far are used.
        }
        // The first 40 bytes come before the metafile bits and are skipped. A shorter stream
        // leaves the object without a payload instead of giving a placeholder.
        if (bytes.size() >= 40) {
            MetafilePicture(o, "OlePres.wmf", std::vector<uint8_t>(bytes.begin() + 40, bytes.end()));
            Set32(o.payload, 300, 0);
        } else {
            o.hasPayload = false;
        }
        return;
    }
    GreyPlaceholder(o);
}

// Maps by table position, and codes outside 0 to 23 give 1. Several codes share a result, for
// instance 8 and 12 both give 13, so the mapping cannot be reversed.
int GradientToXp45(int code)
{
    static const int table[] = {17, 0, 7, 8, 3, 4, 1, 2, 13, 15, 14, 16, 13, 14, 15, 16, 5, 6, 5, 6, 12, 11, 10, 9};
    return code >= 0 && code < 24 ? table[code] : 1;
}

// Codes 0 to 8 go through the table, so 3 gives 2. Codes 9 to 59 pass unchanged, and anything
// else, negative codes included, gives 1.
int TransitionTo45(int code)
{
    static const int table[] = {0, 7, 8, 2, 1, 5, 6, 7, 8};
    if (code >= 0 && code < 9)
        return table[code];
    return code >= 9 && code < 60 ? code : 1;
}

// Spreads the packed flag bits over separate 32-bit fields of a 344-byte block. The transition,
// the gradient and the value at offset 36 are written only when their flag is set and otherwise
// stay zero.
Bytes PresentSettingsTo45(const TCXpPresentObj& present)
{
    const XpElement& r = present.m_record;
    Bytes s(344, 0);
    const uint32_t flags = r.U32(12);
    const auto bit = [flags](int b) { return (flags >> b) & 1u; };
    Set32(s, 8, bit(1)), Set32(s, 0, bit(2)), Set32(s, 4, bit(3)), Set32(s, 40, bit(4)), Set32(s, 32, bit(7)), Set32(s, 24, bit(8));
    Set32(s, 12, uint32_t(DisplayCode(int(r.U32(4)))));
    Set32(s, 16, 0xFFFFFF);
    Set32(s, 20, 3);
    if (bit(8))
        Set32(s, 28, uint32_t(TransitionTo45(int(r.U32(36)))));
    if (bit(7))
        Set32(s, 36, r.U32(32));
    if (bit(4))
        Set32(s, 56, uint32_t(GradientToXp45(int(r.U32(24)))));
    if (r.U32(28)) {
        Set32(s, 48, 0xC00000);
        Set32(s, 52, 0);
        Set32(s, 44, 0);
    } else {
        Set32(s, 44, 0xFFFFFFFF);
        Set32(s, 48, r.U32(16));
        Set32(s, 52, r.U32(20));
    }
    // The tail holds pairs of a key and a value. The first pair with key 0 supplies the value: (2,
    // 7), (0, 5) stores 5. The loop is bounded by both the stored count and the bytes present.
    for (size_t i = 0; i + 8 <= r.tail.size() && i / 8 < r.U32(40); i += 8)
        if (fw::GetU32(r.tail.data() + i) == 0) {
            Set32(s, 60, 1);
            Set32(s, 64, fw::GetU32(r.tail.data() + i + 4));
            break;
        }
    return s;
}

void PresentPageTo45(TC45Page& page, const TCXpPage& xpPage)
{
    // Cleared before the test, so a page without presentation data does not keep an earlier block.
    page.presentPage.clear();
    if (!xpPage.m_presentPage)
        return;
    const XpElement& r = xpPage.m_presentPage->m_record;
    Bytes s(580, 0);
    Set32(s, 0, uint32_t(TransitionTo45(int(r.U32(28)))));
    Set32(s, 4, r.U32(24));
    Set32(s, 8, 0xFFFFFF);
    // Any value other than zero is written with all bits set.
    Set32(s, 12, r.U32(0) ? 0xFFFFFFFF : 0);
    Set32(s, 16, r.U32(4));
    Set32(s, 20, r.U32(8));
    Set32(s, 24, uint32_t(GradientToXp45(int(r.U32(12)))));
    Set32(s, 288, 0);
    Set32(s, 556, 100);
    Set32(s, 560, 100);
    page.presentPage = std::move(s);
}

// Samples a quadratic curve from p0 to p2 with control point p1 by interpolating between points on
// its two legs.
std::vector<QPoint> FlattenCurve(QPoint p0, QPoint p1, QPoint p2)
{
    int steps = 64;
    for (auto [a, b] : {std::pair{p0, p1}, std::pair{p1, p2}})
        steps = std::min(steps, std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())) / 2);
    steps = std::clamp(steps, 1, 64);
    std::vector<QPoint> out{p0};
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double ax = p0.x() + (p1.x() - p0.x()) * t, ay = p0.y() + (p1.y() - p0.y()) * t;
        const double bx = p1.x() + (p2.x() - p1.x()) * t, by = p1.y() + (p2.y() - p1.y()) * t;
        const QPoint p(int(std::lround(ax + (bx - ax) * t)), int(std::lround(ay + (by - ay) * t)));
        // Neighbouring samples can round to the same point, which is stored once.
        if (out.back() != p)
            out.push_back(p);
    }
    return out;
}

// Treats the inner points as control points of joined curves that meet at the midpoints between
// them. Four points give two curves: p0, p1, mid(p1, p2) and mid(p1, p2), p2, p3. Each curve keeps
// both its ends, so a joint appears twice in the result. Fewer than three points come back
// unchanged.
std::vector<QPoint> FlattenQuadratic(const std::vector<QPoint>& p)
{
    if (p.size() < 3)
        return p;
    if (p.size() == 3)
        return FlattenCurve(p[0], p[1], p[2]);
    const auto mid = [](QPoint a, QPoint b) { return QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2); };
    std::vector<QPoint> out;
    const size_t n = p.size();
    for (size_t i = 1; i + 1 < n; ++i) {
        const QPoint from = i == 1 ? p[0] : mid(p[i - 1], p[i]);
        const QPoint to = i + 2 == n ? p[n - 1] : mid(p[i], p[i + 1]);
        const std::vector<QPoint> seg = FlattenCurve(from, p[i], to);
        out.insert(out.end(), seg.begin(), seg.end());
    }
    return out;
}

QRect PointBounds(const std::vector<QPoint>& points)
{
    // One point or none has no extent and gives a null rectangle.
    if (points.size() < 2)
        return {};
    int l = points[0].x(), t = points[0].y(), r = l, b = t;
    for (const QPoint& p : points)
        l = std::min(l, p.x()), t = std::min(t, p.y()), r = std::max(r, p.x()), b = std::max(b, p.y());
    // A QRect made from two corner points includes both, so x values from 0 to 100 give a width of
    // 101.
    return QRect(QPoint(l, t), QPoint(r, b));
}

} // namespace dcmg
