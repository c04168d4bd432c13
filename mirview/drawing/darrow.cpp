#include "drawing/darrow.h"

#include "framework/archive.h"
#include "model/elementio.h"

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
        r.U16(24, uint16_t(m_style));
        r.U8(26, uint8_t(m_sizeSet));
        WriteModelElement(ar, kTag, r);
        return;
    }
    ModelElement e;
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
