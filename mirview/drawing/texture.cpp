/*
 * Keeps a piece of text art's text, font, layout values and point-type bytes in step with the
 * outline points held by the base class, and moves them to and from an archive. Saving and loading
 * share one layout: the base object's data, then a fixed record, then a tail of UTF-16 text
 * followed by type bytes. The point count is not stored in that record, so the base part has to
 * come first in both directions.
 */
#include "drawing/texture.h"

#include <algorithm>

#include "framework/archive.h"
#include "include/outlinetext.h"
#include "model/elementio.h"

TCTexture::TCTexture()
{
    m_kind = kTextArt;
}

void TCTexture::Serialize(fw::Archive& ar)
{
    TCDrawObj::Serialize(ar);
    if (ar.IsStoring()) {
        const QString text = m_text.left(kMaxTextUnits);
        const size_t n = size_t(text.size());
        fw::RecordBuffer r(kTextureFixedSize);
        r.I32(0, m_shapeCode);
        r.I32(4, m_alignment);
        r.I32(8, m_charSpacing);
        r.I32(12, m_lineSpacing);
        r.I32(16, m_value1);
        r.I32(20, m_value2);
        m_font.Write(r, 24);
        r.U16(116, uint16_t(n));
        r.U8(118, uint8_t(m_frameFlag));
        r.U8(119, uint8_t(m_outlineOnly));
        // One type byte per point, whatever the array held.
        fw::RecordBuffer tail(2 * n + m_points.size());
        for (size_t i = 0; i < n; ++i)
            tail.U16(2 * i, text[qsizetype(i)].unicode());
        for (size_t i = 0; i < m_points.size() && i < m_types.size(); ++i)
            tail.U8(2 * n + i, m_types[i]);
        WriteModelElement(ar, kTextureTag, r, tail.bytes());
        return;
    }
    // Nothing of the record is assigned to the members until both its tag and size and its tail
    // length have been checked.
    ModelElement e;
    if (!ReadModelElement(ar, kTextureTag, kTextureFixedSize, e))
        FailModelRead(kTextureReadFailedMessage);
    fw::RecordView v = e.View();
    const size_t n = v.U16(116);
    // The tail must hold the text and one type byte per point the drawing element gave.
    if (2 * n + m_points.size() != e.tail.size())
        FailModelRead(kTextureReadFailedMessage);
    m_shapeCode = v.I32(0);
    m_alignment = v.I32(4);
    m_charSpacing = v.I32(8);
    m_lineSpacing = v.I32(12);
    m_value1 = v.I32(16);
    m_value2 = v.I32(20);
    m_font = fw::LogFont::Read(v, 24);
    m_frameFlag = v.U8(118);
    m_outlineOnly = v.U8(119);
    fw::RecordView t(e.tail);
    m_text = t.Utf16(0, n);
    m_types.assign(e.tail.begin() + std::ptrdiff_t(2 * n), e.tail.end());
}

// Must apply the same text cut and per-point byte count as Serialize; 3 units and 10 points add 24
// + 124 + 6 + 10 = 164 to the base size.
int TCTexture::GetRecordSize() const
{
    const int textUnits = int(std::min<qsizetype>(m_text.size(), kMaxTextUnits));
    return TCDrawObj::GetRecordSize() + 24 + int(kTextureFixedSize) + 2 * textUnits + int(m_points.size());
}

std::unique_ptr<TCDrawObj> TCTexture::Clone() const
{
    auto copy = std::make_unique<TCTexture>();
    copy->CopyFrom(*this);
    return copy;
}

// The base copy runs first because the type array is then fitted to this object's own point count,
// cut if longer and padded with 0 if shorter. The scratch flattener is not copied, since its users
// rebuild it.
void TCTexture::CopyFrom(const TCTexture& o)
{
    TCDrawObj::CopyFrom(o);
    m_text = o.m_text;
    m_font = o.m_font;
    m_value1 = o.m_value1;
    m_value2 = o.m_value2;
    m_shapeCode = o.m_shapeCode;
    m_alignment = o.m_alignment;
    m_charSpacing = o.m_charSpacing;
    m_lineSpacing = o.m_lineSpacing;
    m_frameFlag = o.m_frameFlag;
    m_outlineOnly = o.m_outlineOnly;
    m_types = o.m_types;
    m_types.resize(m_points.size(), 0);
}

// A null font or null options leaves the stored ones as they were, while text and both values are
// always replaced.
void TCTexture::SetTextAndFont(const QString& text, const fw::LogFont* font, int32_t value1, int32_t value2,
                               const tagCharOption* options)
{
    m_text = text.left(kMaxTextUnits);
    if (font)
        m_font = *font;
    m_value1 = value1;
    m_value2 = value2;
    // Starts as 1 in a new object and drops to 0 once text has been supplied.
    m_outlineOnly = 0;
    if (options) {
        m_shapeCode = options->shape;
        m_alignment = options->align;
        m_charSpacing = options->charGap;
        m_lineSpacing = options->lineGap;
        // The seventh value of the options: the outline ends with an enclosing frame.
        m_frameFlag = options->user[1];
    }
}

QString TCTexture::GetTextAndFont(fw::LogFont* font, int32_t* value1, int32_t* value2, tagCharOption* options) const
{
    if (font)
        *font = m_font;
    if (value1)
        *value1 = m_value1;
    if (value2)
        *value2 = m_value2;
    // Only these five fields are written, so the caller's other option fields keep their contents.
    if (options) {
        options->shape = m_shapeCode;
        options->align = m_alignment;
        options->charGap = m_charSpacing;
        options->lineGap = m_lineSpacing;
        options->user[1] = m_frameFlag;
    }
    return m_text;
}
