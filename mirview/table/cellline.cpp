/*
 * Holds the values of a cell's border line and of its pair of diagonal lines, and converts them
 * from pens, to drawing widths, and to and from stored records. A line takes 20 bytes in a record;
 * a diagonal stores two lines and then its flags. Writing and reading use the same offsets and
 * have to be changed together.
 */
#include "table/cellline.h"

#include "drawing/dpen.h"
#include "drawing/drawhelpers.h"
#include "framework/archive.h"
#include "framework/gdi/muldiv.h"
#include "framework/records.h"
#include "layout/glyphrun.h"
#include "model/elementio.h"

void TCCellLine::Set(uint32_t colour, uint32_t secondColour, int32_t kind, int32_t width, int32_t style)
{
    m_colour = colour;
    m_secondColour = secondColour;
    m_kind = kind;
    m_width = width;
    m_style = style;
}

// Fields whose switch is 0 keep their present value.
void TCCellLine::CopyMasked(const TCCellLine& source, int copyWidth, int copyKind, int copyColour,
                            int copySecondColour, int copyStyle)
{
    if (copyWidth)
        m_width = source.m_width;
    if (copyKind)
        m_kind = source.m_kind;
    if (copyColour)
        m_colour = source.m_colour;
    if (copySecondColour)
        m_secondColour = source.m_secondColour;
    if (copyStyle)
        m_style = source.m_style;
}

// m_style is left out, so lines that differ only there count as equal, also when diagonals are
// compared.
bool TCCellLine::EqualsGeometry(const TCCellLine& other) const
{
    return m_colour == other.m_colour && m_secondColour == other.m_secondColour && m_kind == other.m_kind
           && m_width == other.m_width;
}

void TCCellLine::FromDPen(const TCDPen& pen)
{
    m_colour = pen.m_color;
    m_secondColour = pen.m_backColor;
    m_kind = pen.m_style;
    m_width = pen.m_width;
    // The narrowing to int8_t keeps the sign: a low byte of 255 becomes -1.
    m_style = int32_t(int8_t(pen.m_pattern));
}

// Indexes 1 and 2 are swapped against the kinds, giving 3 and 2. Any index outside 0 to 8 gives 0,
// for which GetDeviceWidth returns no width.
int32_t TCCellLine::KindFromIndex(int index)
{
    static constexpr int32_t kKinds[9] = {1, 3, 2, 4, 5, 6, 7, 8, 9};
    return index >= 0 && index < 9 ? kKinds[index] : 0;
}

void TCCellLine::FromPen(const int32_t description[4])
{
    m_colour = uint32_t(description[0]);
    m_kind = KindFromIndex(description[1]);
    m_width = LineWidthIndexToTwips(description[2]);
    m_style = description[3];
}

// Kinds 1 to 5 use the stored width. Kinds 6, 7 and 9 have a fixed pixel width but still need
// m_width above 0.
int32_t TCCellLine::GetDeviceWidth(const TCDrawContext* context) const
{
    if (m_width <= 0 || m_kind == 0)
        return 0;
    if (m_kind >= 1 && m_kind <= 5)
        return m_width;
    int pixels;
    switch (m_kind) {
    case 6: case 7: pixels = 3; break;
    case 9: pixels = 6; break;
    default: return 0;
    }
    if (!context)
        return pixels;
    const int scale = context->dpiX * context->zoom;
    // Turns pixels into twips at the context's scale: 3 pixels at 96 dpi and zoom 100 give 3 *
    // 144000 / 9600 = 45. Without a usable scale the plain pixel count is returned.
    return scale > 0 ? fw::MulDiv(pixels, 144000, scale) : pixels;
}

void TCCellLine::Write(fw::RecordBuffer& r, size_t offset) const
{
    r.U32(offset, m_colour);
    r.U32(offset + 4, m_secondColour);
    r.I32(offset + 8, m_kind);
    r.I32(offset + 12, m_width);
    r.I32(offset + 16, m_style);
}

void TCCellLine::Read(const fw::RecordView& v, size_t offset)
{
    m_colour = v.U32(offset);
    m_secondColour = v.U32(offset + 4);
    m_kind = v.I32(offset + 8);
    m_width = v.I32(offset + 12);
    m_style = v.I32(offset + 16);
}

// ---- diagonals -----------------------------------------------------------------------------

void TCCellDiagonal::CopyFrom(const TCCellDiagonal* source)
{
    if (source)
        *this = *source;
}

// The second line starts at 20, right after the five 4-byte fields of the first, and the flags
// follow at 40.
void TCCellDiagonal::ReadFrom(const fw::RecordView& stored)
{
    m_rising.Read(stored, 0);
    m_falling.Read(stored, 20);
    m_flags = stored.U32(40);
}

void TCCellDiagonal::WriteTo(fw::RecordBuffer& stored) const
{
    m_rising.Write(stored, 0);
    m_falling.Write(stored, 20);
    stored.U32(40, m_flags);
}

int TCCellDiagonal::Equals(const TCCellDiagonal* other) const
{
    return other && m_rising.EqualsGeometry(other->m_rising) && m_falling.EqualsGeometry(other->m_falling)
                   && m_flags == other->m_flags
               ? 1
               : 0;
}

void TCCellDiagonal::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        WriteTo(r);
        WriteModelElement(ar, kTag, r);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    ReadFrom(e.View());
}
