/*
 * Builds caption texts from a label's settings and moves those settings to and from storage,
 * singly and as a table. The table owns its settings and numbers new ones from a counter that is
 * stored along with them, so numbering goes on after a reload where it stopped. In storage the
 * table element with the count comes first, then each setting handles its own element. A read that
 * fails leaves by exception.
 */
#include "model/captionset.h"

#include "framework/archive.h"
#include "model/elementio.h"
#include "model/numberstyle.h"

QString TCCapEnv::GetOpenBracket() const
{
    switch (m_bracket) {
    case 1: return QStringLiteral("(");
    case 2: return QStringLiteral("<");
    case 3: return QStringLiteral("[");
    default: return {};
    }
}

QString TCCapEnv::GetCloseBracket() const
{
    switch (m_bracket) {
    case 1: return QStringLiteral(")");
    case 2: return QStringLiteral(">");
    case 3: return QStringLiteral("]");
    default: return {};
    }
}

QString TCCapEnv::GetChapterSeparator() const
{
    // Indexed by the separator code; a code of 6 or more, which a stored record can hold, gives an
    // empty string instead of reading past the table.
    static const char* const kSeparators[] = {"-", "_", ".", ":", ",", "/"};
    return m_chapterSeparator < 6 ? QString::fromLatin1(kSeparators[m_chapterSeparator]) : QString();
}

QString TCCapEnv::FormatCaptionText(int storedValue, const QString& chapterText) const
{
    QString s = GetOpenBracket() + m_label + QLatin1Char(' ');
    if (m_chapterNumbering)
        s += chapterText;
    // Stored values count from zero relative to the start number: stored 3 with start 1 is shown
    // as 4, or IV in style 1.
    s += FormatNumberInStyle(storedValue + m_startNumber, m_numberStyle, 1);
    s += GetCloseBracket() + QLatin1Char(' ');
    return s;
}

void TCCapEnv::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The length field has 16 bits, so the label is cut to 65535 units first; length and tail
        // then agree when the record is read back.
        const QString label = m_label.left(0xFFFF);
        fw::RecordBuffer b(16);
        b.U32(0, m_id);
        b.U16(4, uint16_t(label.size()));
        b.U8(6, m_bracket);
        b.U8(7, m_numberStyle);
        b.U16(8, m_startNumber);
        b.U16(10, m_further);
        b.U8(12, m_chapterNumbering);
        b.U8(13, m_chapterLevel);
        b.U8(14, m_chapterSeparator);
        fw::RecordBuffer tail;
        tail.Utf16(0, label);
        WriteModelElement(ar, kTag, b, tail.bytes());
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, 16, e))
        FailModelRead(kReadFailedMessage);
    const fw::RecordView v = e.View();
    const size_t n = v.U16(4);
    // A label is taken only when its length and the tail are both there; a tail of another size
    // than the length says is damage.
    if (!e.tail.empty() && e.tail.size() != 2 * n)
        FailModelRead(kReadFailedMessage);
    // Members change only after the length check, so a refused record leaves the setting as it
    // was.
    m_id = v.U32(0);
    m_bracket = v.U8(6);
    m_numberStyle = v.U8(7);
    m_startNumber = v.U16(8);
    m_further = v.U16(10);
    m_chapterNumbering = v.U8(12);
    m_chapterLevel = v.U8(13);
    m_chapterSeparator = v.U8(14);
    if (n && !e.tail.empty())
        m_label = fw::RecordView(e.tail).Utf16(0, n);
}

TCCapEnv* TCCapEnvArray::FindOrAdd(const QString& label, bool create)
{
    for (auto& s : m_settings)
        if (s->m_label == label)
            return s.get();
    if (!create)
        return nullptr;
    auto s = std::make_unique<TCCapEnv>();
    s->m_label = label;
    // The counter only moves forward here and a removal does not give a number back, so an id held
    // elsewhere is not handed to a later label.
    s->m_id = m_nextId++;
    m_settings.push_back(std::move(s));
    // The vector holds pointers, so the returned setting stays at its address when the table
    // grows; it is valid until it is removed or the table is read again.
    return m_settings.back().get();
}

void TCCapEnvArray::RemoveByName(const QString& label)
{
    for (auto it = m_settings.begin(); it != m_settings.end(); ++it) {
        if ((*it)->m_label == label) {
            m_settings.erase(it);
            // The erase invalidates the iterator, so the loop must end here; only the first match
            // goes.
            return;
        }
    }
}

void TCCapEnvArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer b(8);
        b.U32(0, m_nextId);
        b.U32(4, uint32_t(m_settings.size()));
        WriteModelElement(ar, kTag, b);
        for (auto& s : m_settings)
            s->Serialize(ar);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, 8, e))
        FailModelRead(kReadFailedMessage);
    // The old settings are dropped only once the table element itself has been read.
    m_settings.clear();
    m_nextId = e.View().U32(0);
    const uint32_t count = e.View().U32(4);
    // One element per setting: a damaged count meets the end of the stream; nothing is reserved.
    for (uint32_t i = 0; i < count; ++i) {
        auto s = std::make_unique<TCCapEnv>();
        s->Serialize(ar);
        m_settings.push_back(std::move(s));
    }
}

TCCapEnv* TCCapEnvArray::FindById(uint32_t id) const
{
    for (const auto& s : m_settings)
        if (s->m_id == id)
            return s.get();
    return nullptr;
}
