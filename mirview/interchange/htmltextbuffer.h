// CHtmlTextBuffer: the growable UTF-16 buffer in which the HTML reader collects tag names, values
// and text, and the writer its markup. A zero character is never stored, so the text is always
// zero-terminated and its length is the count before the first zero. One owner, one thread.
#pragma once

#include <QString>
#include <QStringView>

class CHtmlTextBuffer {
public:
    // Room for 512 characters, growing by 512; or room for n, growing by n (at least 1).
    CHtmlTextBuffer() : CHtmlTextBuffer(512) {}
    explicit CHtmlTextBuffer(qsizetype size);

    // Appends ch; the character 0 is ignored.
    void AppendChar(char16_t ch)
    {
        if (!ch)
            return;
        if (m_text.size() + 1 >= m_text.capacity())
            Grow();
        m_text.append(QChar(ch));
    }
    // Appends the text up to its first zero.
    void Append(QStringView text);
    QString GetText() const { return m_text; }
    const QString& Text() const { return m_text; }
    // Empties the text; a buffer that grew far past its step gives the memory back.
    void Reset();
    qsizetype GetLength() const { return m_text.size(); }
    // The character at i, 0 at or past the length.
    char16_t GetAt(qsizetype i) const { return i >= 0 && i < m_text.size() ? m_text[i].unicode() : char16_t(0); }
    // Drops the characters from `length` on.
    void Truncate(qsizetype length) { m_text.truncate(length); }
    qsizetype Capacity() const { return m_text.capacity(); }

private:
    void Grow();

    QString m_text;
    qsizetype m_step;
};
