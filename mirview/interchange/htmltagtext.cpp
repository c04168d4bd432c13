/*
 * Splits the text of a single tag into its name and its attributes, which can then be looked up
 * without regard to case. The parsing runs once, in the constructor, and fills two lists of names
 * and values that must stay the same length, since a lookup uses one index for both. Parsing eats
 * the text from the front; a stray angle bracket empties the whole result, while an unclosed quote
 * just ends it and keeps what was read so far.
 */
#include "interchange/htmltagtext.h"

namespace {

bool IsWhite(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

void TrimLeft(QString& t)
{
    qsizetype n = 0;
    while (n < t.size() && IsWhite(t[n]))
        ++n;
    t.remove(0, n);
}

void TrimRight(QString& t)
{
    qsizetype n = t.size();
    while (n > 0 && IsWhite(t[n - 1]))
        --n;
    t.truncate(n);
}

} // namespace

CHtmlTagText::CHtmlTagText(const QString& source) : m_source(source) { Parse(source); }

QString CHtmlTagText::GetValue(const QString& name) const
{
    // With duplicate names the first wins. An unknown name and an attribute without a value both
    // give a null string.
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return m_values[i];
    return {};
}

void CHtmlTagText::Parse(QString t)
{
    TrimLeft(t);
    if (t.startsWith(QLatin1Char('<'))) {
        const qsizetype gt = t.indexOf(QLatin1Char('>'));
        // For "<a b>" the bracket is at 4, so three characters, "a b", are kept.
        if (gt >= 0)
            t = t.mid(1, gt - 1);
    } else {
        const qsizetype gt = t.indexOf(QLatin1Char('>'));
        if (gt >= 0)
            t.truncate(gt);
    }
    TrimRight(t);
    qsizetype end = 0;
    while (end < t.size() && !IsWhite(t[end]))
        ++end;
    m_tagName = t.left(end);
    if (end == t.size())
        return;
    t.remove(0, end);
    TrimLeft(t);

    bool valueExpected = false;
    // A taken text becomes the last attribute's value while one is expected, else a new name.
    const auto take = [&](const QString& text) {
        if (valueExpected && !m_values.isEmpty()) {
            m_values.back() = text;
            valueExpected = false;
        } else {
            m_names.append(text);
            m_values.append(QString());
        }
    };
    const auto malformed = [&] {
        m_tagName.clear();
        m_names.clear();
        m_values.clear();
    };
    while (!t.isEmpty()) {
        qsizetype i = 0;
        for (; i < t.size(); ++i) {
            const QChar c = t[i];
            // While a value is expected, '=' is ordinary text, so href=x?a=b gives the value
            // "x?a=b".
            if (c == QLatin1Char('<') || c == QLatin1Char('>') || IsWhite(c) || c == QLatin1Char('"')
                || c == QLatin1Char('\'') || (!valueExpected && c == QLatin1Char('=')))
                break;
        }
        if (i == t.size()) {
            take(t);
            return;
        }
        const QChar c = t[i];
        if (IsWhite(c)) {
            take(t.left(i));
            t.remove(0, i + 1);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            if (i == 0) {
                const qsizetype close = t.indexOf(c, 1);
                if (close < 0)
                    return;
                take(t.mid(1, close - 1));
                t.remove(0, close + 1);
            } else {
                // A quote inside a word runs on to its partner, spaces included, and both quotes
                // are kept in the text.
                const qsizetype close = t.indexOf(c, i + 1);
                if (close < 0)
                    return;
                take(t.left(close + 1));
                t.remove(0, close + 1);
            }
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            malformed();
            return;
        } else if (i > 0) { // '=' after a name
            m_names.append(t.left(i));
            m_values.append(QString());
            t.remove(0, i + 1);
            valueExpected = true;
        } else { // '=' at the start
            // Reached for "width = 5": the space has already ended the name, so the '=' belongs to
            // the last name stored. With no name yet, parsing stops.
            if (m_names.isEmpty())
                return;
            t.remove(0, 1);
            valueExpected = true;
        }
        TrimLeft(t);
    }
}
