/*
 * Turns an arrowhead's style number, size and two points into outline points, a bounding rectangle
 * and a storage record. The size comes first: SetSizeFromWidth, GetBounds or a read sets length
 * and width, and BuildGeometry and ShortenLineEnd scale by those members. Geometry is laid out as
 * if the line ran along the x axis from the tip, then turned about the tip to the line's angle.
 * The style predicates at the top choose the shape in both methods.
 */
#include "drawing/darrow.h"

#include "drawing/geomhelpers.h"
#include "framework/archive.h"
#include "framework/gdi/dc.h"
#include "model/elementio.h"

namespace {

// The base size of a head for a width.
int32_t BaseSize(int32_t v) { return v < 2 ? 6 : v < 5 ? 9 : TruncToInt(2.0 * v + 1); }

// Styles 10 to 17 repeat the shapes of 1 to 8 with a bar added, nine higher: style 12 is the
// notched head of style 3 plus the bar. Styles 0 and 9 match none of the four tests.
bool IsTriangle(int style) { return style == 1 || style == 2 || style == 10 || style == 11; }
bool IsNotched(int style) { return style == 3 || style == 4 || style == 12 || style == 13; }
bool IsCircle(int style) { return style == 5 || style == 6 || style == 14 || style == 15; }
bool IsSquare(int style) { return style == 7 || style == 8 || style == 16 || style == 17; }

} // namespace

void TCDArrow::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_tipX);
        r.I32(4, m_tipY);
        r.I32(8, m_dirX);
        r.I32(12, m_dirY);
        r.I32(16, m_length);
        r.I32(20, m_width);
        // Style is narrowed to 16 bits and m_sizeSet to 8. The two size factors are left out, so a
        // loaded arrow keeps its own.
        r.U16(24, uint16_t(m_style));
        r.U8(26, uint8_t(m_sizeSet));
        WriteModelElement(ar, kTag, r);
        return;
    }
    ModelElement e;
    // A failed read ends here, before a field is touched, so the arrow keeps its values.
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    fw::RecordView v = e.View();
    m_tipX = v.I32(0);
    m_tipY = v.I32(4);
    m_dirX = v.I32(8);
    m_dirY = v.I32(12);
    m_length = v.I32(16);
    m_width = v.I32(20);
    m_style = v.U16(24);
    m_sizeSet = v.U8(26);
}

// Odd numbers are filled up to 7 and even ones from 10, because the shift by nine flips the
// parity. Styles 0 and 9 are in neither this set nor the hollow one.
bool TCDArrow::IsFilledStyle(int style)
{
    switch (style) {
    case 1: case 3: case 5: case 7: case 10: case 12: case 14: case 16:
        return true;
    default:
        return false;
    }
}

bool TCDArrow::IsHollowStyle(int style)
{
    switch (style) {
    case 2: case 4: case 6: case 8: case 11: case 13: case 15: case 17:
        return true;
    default:
        return false;
    }
}

bool TCDArrow::SameValues(const TCDArrow& o) const
{
    return m_tipX == o.m_tipX && m_tipY == o.m_tipY && m_dirX == o.m_dirX && m_dirY == o.m_dirY &&
           m_length == o.m_length && m_width == o.m_width && m_style == o.m_style && m_sizeSet == o.m_sizeSet;
}

void TCDArrow::SetSizeFromWidth(const fw::DC& dc, int32_t width, int32_t ppi)
{
    int32_t base;
    if (dc.IsPrinting()) {
        // A printer's width is brought to hundredths of an inch to choose the base, then scaled
        // back: 25 pixels at 600 per inch give 4, base 9 and so 54 pixels, for a head 54 wide and
        // 87 long. A resolution of zero is kept out of the division and yields a size of zero.
        const int32_t v = ppi != 0 ? TruncToInt(double(width) * 100 / ppi) : 0;
        base = fw::MulDiv(BaseSize(v), ppi, 100);
    } else {
        base = BaseSize(width);
    }
    m_width = TruncToInt(double(base) * double(m_widthFactor) * 0.001);
    m_length = TruncToInt(double(base) * double(m_lengthFactor) * 0.001);
}

std::vector<TPoint> TCDArrow::BuildGeometry(int& headCount, TPoint& shaftEnd) const
{
    headCount = 0;
    const int style = m_style;
    // Outside 1 to 17 the result is empty and shaftEnd keeps the caller's value, so the caller
    // must set it beforehand. Style 9 leaves shaftEnd alone too.
    if (style < 1 || style > 17)
        return {};
    const TPoint tip{m_tipX, m_tipY};
    const double a = GetLineAngle(tip, {m_dirX, m_dirY});
    auto turned = [&](double x, double y) { return RotatePoint(tip, {TruncToInt(x), TruncToInt(y)}, a); };
    std::vector<TPoint> out;
    // In tenths of the width to each side: with a width of 40 the bar of circles and squares
    // reaches 28 from the tip, past their radius of 20, and that of the triangular heads 20, level
    // with their corners.
    const int barHalf = style >= 14 ? 7 : 5;
    if (IsCircle(style) || IsSquare(style)) {
        const int32_t r = fw::MulDiv(10, m_width, 20);
        shaftEnd = turned(double(tip.x) + r, tip.y);
        if (IsCircle(style)) {
            // A circle is handed out as two opposite corners of its box, and not turned, since a
            // turn about its own centre changes nothing.
            out.push_back({TruncToInt(double(tip.x) - r), TruncToInt(double(tip.y) - r)});
            out.push_back({TruncToInt(double(tip.x) + r), TruncToInt(double(tip.y) + r)});
        } else {
            out.push_back(turned(double(tip.x) - r, double(tip.y) - r));
            out.push_back(turned(double(tip.x) - r, double(tip.y) + r));
            out.push_back(turned(double(tip.x) + r, double(tip.y) + r));
            out.push_back(turned(double(tip.x) + r, double(tip.y) - r));
        }
        headCount = int(out.size());
        if (style >= 9)
            for (int ty : {-barHalf, barHalf})
                out.push_back(turned(double(tip.x) + fw::MulDiv(0, m_width, 10), double(tip.y) + fw::MulDiv(ty, m_width, 10)));
        return out;
    }
    // Triangles and notched triangles in tenths of the length along and the width across.
    static constexpr int kTriangle[4][2] = {{0, 0}, {10, -5}, {10, 0}, {10, 5}};
    // Both tables hold four points so that one reference can bind to either. With length 50 and
    // width 40 the notched head is (0, 0), (50, -20), (25, 0), (50, 20) from the tip, before the
    // turn.
    static constexpr int kNotched[4][2] = {{0, 0}, {10, -5}, {5, 0}, {10, 5}};
    auto place = [&](int tx, int ty) {
        return turned(double(tip.x) + fw::MulDiv(tx, m_length, 10), double(tip.y) + fw::MulDiv(ty, m_width, 10));
    };
    if (IsTriangle(style) || IsNotched(style)) {
        const auto& tmpl = IsTriangle(style) ? kTriangle : kNotched;
        shaftEnd = turned(double(tip.x) + fw::MulDiv(IsTriangle(style) ? 10 : 5, m_length, 10), tip.y);
        for (const auto& t : tmpl)
            out.push_back(place(t[0], t[1]));
        headCount = 4;
    }
    if (style >= 9)
        for (int ty : {-barHalf, barHalf})
            out.push_back(place(0, ty));
    return out;
}

void TCDArrow::ShortenLineEnd(TPoint& end, const TPoint& neighbour) const
{
    // For these shapes the distance matches shaftEnd in BuildGeometry, so m_length and m_width
    // must already fit the line.
    int32_t back;
    if (IsTriangle(m_style))
        back = m_length;
    else if (IsNotched(m_style))
        back = fw::MulDiv(5, m_length, 10);
    else if (IsSquare(m_style))
        back = fw::MulDiv(10, m_width, 20);
    else
        return;  // none, circles and the bar leave the end where it is
    const double a = GetLineAngle(end, neighbour);
    end = RotatePoint(end, {TruncToInt(double(end.x) + back), end.y}, a);
}

TRect TCDArrow::GetBounds(int32_t tipX, int32_t tipY, int32_t dirX, int32_t dirY, int32_t lineWidth)
{
    // The width is scaled so that 1440 units become 100 steps for BaseSize. A width of 60 gives 4,
    // then base 9 plus 1, and back in document units 144: the head is 144 wide and 232 long.
    const int32_t v = fw::MulDiv(lineWidth, 100, 1440);
    const int32_t base = fw::MulDiv(BaseSize(v) + 1, 1440, 100);
    m_width = TruncToInt(double(base) * double(m_widthFactor) * 0.001);
    m_length = TruncToInt(double(base) * double(m_lengthFactor) * 0.001);
    m_tipX = tipX;
    m_tipY = tipY;
    m_dirX = dirX;
    m_dirY = dirY;
    int head = 0;
    TPoint shaft{tipX, tipY};
    const std::vector<TPoint> points = BuildGeometry(head, shaft);
    return GetStrokeBounds(points, 1);
}
