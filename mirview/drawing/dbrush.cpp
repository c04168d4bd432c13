/*
 * Stores a brush as a fixed record with its gradient colours as a tail of four bytes each. A read
 * first checks the tail against the stored count, then takes the fields over and normalises the
 * step count and the multi-colour flag. That flag, which SetFillKind also sets, decides whether
 * GetGradientColors hands out the list or the foreground and background pair.
 */
#include "drawing/dbrush.h"

#include "framework/archive.h"
#include "model/elementio.h"

void TCDBrush::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_angle);
        r.I32(4, m_centreX);
        r.I32(8, m_centreY);
        r.U16(12, m_steps);
        r.U8(14, m_flags);
        r.U8(15, m_reserved);
        r.U32(16, uint32_t(m_colors.size()));
        r.U32(20, m_foreColor);
        r.U32(24, m_backColor);
        r.U8(28, m_opacity);
        r.U16(30, uint16_t(m_fillKind));
        r.U8(32, m_pattern);
        std::vector<uint8_t> tail(m_colors.size() * 4);
        for (size_t i = 0; i < m_colors.size(); ++i)
            fw::PutU32(tail.data() + 4 * i, m_colors[i]);
        WriteModelElement(ar, kTag, r, tail);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    fw::RecordView v = e.View();
    // The count must describe the tail that is there; anything else is a damaged record, and the
    // brush keeps its values.
    uint32_t n = v.U32(16);
    // n is widened before the multiplication; in 32 bits a count of 0x40000001 would wrap to a
    // 4-byte tail and pass.
    if (!e.tail.empty() && e.tail.size() != size_t(n) * 4)
        FailModelRead(kReadFailedMessage);
    m_angle = v.I32(0);
    m_centreX = v.I32(4);
    m_centreY = v.I32(8);
    m_steps = v.U16(12);
    m_flags = v.U8(14);
    m_reserved = v.U8(15);
    // A fixed count of 30 becomes the default 256 with the flag off, while 30 steps without the
    // flag are kept.
    if (m_steps == 30 && (m_flags & kFixedStepFlag)) {
        m_steps = 256;
        m_flags &= uint8_t(~kFixedStepFlag);
    }
    m_foreColor = v.U32(20);
    m_backColor = v.U32(24);
    m_opacity = v.U8(28);
    m_fillKind = v.U16(30);
    // Kinds from 17 up count as multi-colour even when the stored flag is off.
    if ((m_flags & kMultiColourFlag) || m_fillKind >= 17)
        m_flags |= kMultiColourFlag;
    else
        m_flags &= uint8_t(~kMultiColourFlag);
    m_pattern = v.U8(32);
    if (!e.tail.empty()) {
        fw::RecordView t(e.tail);
        m_colors.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            m_colors[i] = t.U32(4 * size_t(i));
    }
}

void TCDBrush::ClearColorLists()
{
    // Clearing alone would keep the capacity; the shrink asks for the memory back.
    m_colors.clear();
    m_colors.shrink_to_fit();
    m_workColors.clear();
    m_workColors.shrink_to_fit();
}

void TCDBrush::SetFillKind(int kind)
{
    if ((kind >= 0 && kind <= 16) || kind == 21) {
        m_fillKind = kind;
        m_flags &= uint8_t(~kMultiColourFlag);
    } else {
        // The colour list stays as it is, so a brush given kind 18 while its list is empty still
        // draws from foreground and background.
        m_fillKind = 2;
        m_flags |= kMultiColourFlag;
    }
}

void TCDBrush::GetGradientColors(std::vector<uint32_t>& out) const
{
    out.clear();
    if (IsMultiColour() && !m_colors.empty())
        out = m_colors;
    else
        out = {m_foreColor, m_backColor};
}

bool TCDBrush::SameValues(const TCDBrush& o) const
{
    return m_fillKind == o.m_fillKind && m_pattern == o.m_pattern && m_foreColor == o.m_foreColor &&
           m_backColor == o.m_backColor && m_opacity == o.m_opacity && m_colors == o.m_colors &&
           m_angle == o.m_angle && m_centreX == o.m_centreX && m_centreY == o.m_centreY && m_steps == o.m_steps &&
           m_flags == o.m_flags && m_reserved == o.m_reserved;
}
