#include "interchange/htmltextbuffer.h"

#include <algorithm>

CHtmlTextBuffer::CHtmlTextBuffer(qsizetype size) : m_step(std::max<qsizetype>(size, 1))
{
    m_text.reserve(m_step);
}

void CHtmlTextBuffer::Append(QStringView text)
{
    for (const QChar c : text) {
        if (c.isNull())
            return;
        AppendChar(c.unicode());
    }
}

void CHtmlTextBuffer::Reset()
{
    m_text.truncate(0);
    if (m_text.capacity() > 8 * m_step) {
        m_text.squeeze();
        m_text.reserve(m_step);
    }
}

void CHtmlTextBuffer::Grow()
{
    // A growth of one step at a time copies a long script or style text over and over: at least
    // double, so collecting a text of n characters stays linear.
    m_text.reserve(m_text.capacity() + std::max(m_step, m_text.capacity()));
}
