/*
 * Moves a shadow's settings between memory and one fixed-size tagged element, and hands them out
 * or takes them in as a group. Storing and loading share the same byte offsets, so a change to one
 * side needs the same change on the other.
 */
#include "drawing/dshade.h"

#include "framework/archive.h"
#include "model/elementio.h"

void TCDShade::Serialize(fw::Archive& ar)
{
    // The shown value travels as one byte, so values from 0 to 255 come back unchanged.
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.U32(0, m_color);
        r.I16(6, m_offsetX);
        r.I16(8, m_offsetY);
        r.U8(10, m_kind);
        r.U8(11, uint8_t(m_shown));
        WriteModelElement(ar, kTag, r);
        return;
    }
    ModelElement e;
    // Members are assigned after this check, so a failed read, which throws, leaves them as they
    // were.
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    fw::RecordView v = e.View();
    m_color = v.U32(0);
    m_offsetX = v.I16(6);
    m_offsetY = v.I16(8);
    m_kind = v.U8(10);
    m_shown = v.U8(11);
}

void TCDShade::GetValues(uint32_t& color, uint8_t& kind, int16_t& offsetX, int16_t& offsetY, int32_t& shown) const
{
    color = m_color;
    kind = m_kind;
    offsetX = m_offsetX;
    offsetY = m_offsetY;
    shown = m_shown;
}

void TCDShade::SetValues(uint32_t color, uint8_t kind, int16_t offsetX, int16_t offsetY, int32_t shown)
{
    m_color = color;
    m_kind = kind;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_shown = shown;
}

bool TCDShade::SameValues(const TCDShade& o) const
{
    return m_color == o.m_color && m_kind == o.m_kind && m_offsetX == o.m_offsetX && m_offsetY == o.m_offsetY &&
           m_shown == o.m_shown;
}
