/*
 * Parses a handed-over text into a request and manages a process-wide set of flags; the two jobs
 * share no state. The parser consumes leading switches token by token and takes what remains as
 * the path, so a switch written after the path stays part of it. The flags live in one static
 * object with a single backup beside the current values.
 */
#include "app/framemessages.h"

namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' '); }

// _wtoi's reading: optional sign, then digits; anything else ends the number.
int LeadingNumber(const QString& token)
{
    int i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == QLatin1Char('-') || token[i] == QLatin1Char('+')))
        negative = token[i++] == QLatin1Char('-');
    // The caller passes at most nine characters, so the result stays within 999999999 and fits an
    // int.
    qint64 value = 0;
    for (; i < token.size() && token[i].isDigit(); ++i)
        value = value * 10 + token[i].digitValue();
    return int(negative ? -value : value);
}

} // namespace

THandOverRequest ParseHandOverText(const QString& text)
{
    THandOverRequest request;
    qsizetype at = 0;
    while (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('/'))) {
        // A lone "-" or "/" at the end gives a null letter, which matches no switch and is
        // skipped.
        const QChar letter = at + 1 < text.size() ? text[at + 1].toUpper() : QChar();
        qsizetype end = at + 1;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        // "/home/…" is an absolute path here, not a switch: a switch holds no second slash.
        if (text[at] == QLatin1Char('/') && text.mid(at + 1, end - at - 1).contains(QLatin1Char('/')))
            break;
        if (letter == QLatin1Char('G')) {
            // A bare "/g" leaves this empty, which counts as start option 0 being given, not as no
            // option.
            const QString number = text.mid(at + 2, end - at - 2);
            // A number beyond nine digits is no page or option anyone asked for.
            if (number.size() <= kMaxStartOptionDigits) {
                request.startOption = LeadingNumber(number);
                request.hasStartOption = true;
            }
        } else if (letter == QLatin1Char('V')) {
            request.viewOnly = true;
        }
        at = end;
        while (at < text.size() && IsBlank(text[at]))
            ++at;
    }
    QString rest = text.mid(at);
    if (rest.startsWith(QLatin1Char('"')))
        rest.remove(0, 1);
    if (const qsizetype quote = rest.lastIndexOf(QLatin1Char('"')); quote >= 0)
        rest.truncate(quote);
    request.path = rest;
    return request;
}

TCScreenUpdateSwitches& ScreenUpdateSwitches()
{
    static TCScreenUpdateSwitches switches;
    return switches;
}

void ApplyScreenUpdate(int code)
{
    TCScreenUpdateSwitches& s = ScreenUpdateSwitches();
    switch (code) {
    case 0:
        s.current.fill(0);
        break;
    case 1:
        s.current.fill(1);
        break;
    case 2:
        // The save must come before the clearing. There is one level: a second code 2 before a
        // restore replaces the backup with zeros.
        s.backup = s.current;
        s.current.fill(0);
        break;
    case 3:
        s.current = s.backup;
        break;
    default:
        break;
    }
}
