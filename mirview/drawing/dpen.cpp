/*
 * Stores the line attribute and derives what the strokers need from it. Serialize moves the six
 * stored values through one fixed-size record in either direction. UpdateWidthMetrics fills the
 * working half width, odd remainder and dash unit from the width; neither loading nor a width
 * change refreshes them, so it has to run again after either.
 */
#include "drawing/dpen.h"

#include "framework/archive.h"
#include "model/elementio.h"

void TCDPen::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // Bytes 12, 13 and 19 to 23 get no value here, and the reading branch skips them too.
        fw::RecordBuffer r(kFixedSize);
        r.U32(0, uint32_t(m_width));
        r.U32(4, m_color);
        r.U32(8, m_backColor);
        r.U16(14, uint16_t(m_style));
        r.U16(16, uint16_t(m_endShape));
        r.U8(18, m_pattern);
        WriteModelElement(ar, kTag, r);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    fw::RecordView v = e.View();
    m_width = int32_t(v.U32(0));
    m_color = v.U32(4);
    m_backColor = v.U32(8);
    m_style = v.U16(14);
    m_endShape = v.U16(16);
    m_pattern = v.U8(18);
}

void TCDPen::UpdateWidthMetrics()
{
    m_halfWidth = m_width / 2;
    m_oddWidth = m_width % 2;
    // Width 1 would leave a half width of 0; it becomes half 1 with no remainder.
    if (m_halfWidth == 0 && m_oddWidth == 1) {
        m_halfWidth = 1;
        m_oddWidth = 0;
    }
    m_dashUnit = m_width > 40 ? 24 : 3 + m_width / 2;
}

int TCDPen::GetLineCode(bool printing) const
{
    switch (m_style) {
    case 0:
        return 0;
    case 6:
        return printing ? 16 : 5;
    case 7:
    case 8:
        return printing ? 17 : 5;
    case 9:
        return printing ? 18 : 9;
    default:
        return m_width;
    }
}

bool TCDPen::IsDashOn(int step, bool discDots) const
{
    // A C++ remainder keeps the sign of the dividend: step -1 gives -1, which counts as off.
    auto off = [](int n, int period) { return n % period < 0; };
    int r;
    switch (m_style) {
    case 2:
        if (off(step, 4))
            return false;
        return step % 4 <= 1;
    case 3:
        if (off(step, 6))
            return false;
        return step % 6 <= 3;
    case 4:
        if (off(step, 14))
            return false;
        r = step % 14;
        return discDots ? (r <= 6 || r == 10) : (r <= 7 || r == 10 || r == 11);
    case 5:
        if (off(step, 18))
            return false;
        r = step % 18;
        return discDots ? (r <= 6 || r == 10 || r == 14) : (r <= 7 || r == 10 || r == 11 || r == 14 || r == 15);
    default:
        return true;
    }
}

bool TCDPen::SameValues(const TCDPen& o) const
{
    return m_style == o.m_style && m_width == o.m_width && m_color == o.m_color && m_backColor == o.m_backColor &&
           m_pattern == o.m_pattern && m_endShape == o.m_endShape;
}
