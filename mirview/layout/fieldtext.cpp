/*
 * Turns the codes and numbers stored in a document into the text a reader sees.
 * InstallFieldTextHooks gives the typesetter three NodeText functions; each unpacks a character
 * node and passes its values to a Format function that writes the text. Date patterns take a
 * second path: ShowFormattedMessage picks a string id, FormatTimePattern loads that string and
 * ExpandTimePattern fills it in. Both paths get the present time from FieldClockNow, so a clock
 * set with SetFieldClock governs them alike.
 */
#include "layout/fieldtext.h"

#include <ctime>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "framework/strings.h"
#include "layout/glyphrun.h"
#include "layout/measure.h"
#include "model/numberstyle.h"
#include "model/textatt.h"
#include "model/typeset.h"

namespace {

// A static inside a function is built on first use, so the clock can be set during static
// initialisation without depending on the order of source files.
TCFieldClock& ClockSlot()
{
    static TCFieldClock clock;
    return clock;
}

// Counted in UTF-16 units over the finished text, including what surrounds the number.
constexpr int kNoteTextLimit = 15;

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

QString MonthName(int month)
{
    // Months count from 1 and the table from 0. Any other value gives an empty string, which
    // FormatDateTimeField relies on when it holds minutes in place of a month.
    return (month >= 1 && month <= 12) ? QString::fromLatin1(kMonthNames[month - 1]) : QString();
}

// The last two digits of the number as written in decimal.
QString LastTwoDigits(int value)
{
    // The digits are cut from the string and not computed, so 2005 gives 05 with its zero, and 125
    // gives 25. A number of one or two digits comes back unpadded.
    const QString s = QString::number(value);
    return s.size() > 2 ? s.right(2) : s;
}

QString TwoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Noon and later are afternoon: the hour 12 is not a morning hour.
bool IsMorning(int hours)
{
    return hours < 12;
}

QDateTime ToDateTime(time_t t)
{
    // Since 0 stands for the present, the first second of 1970 in UTC cannot be shown as a stored
    // time.
    return t == 0 ? FieldClockNow() : QDateTime::fromSecsSinceEpoch(qint64(t));
}

} // namespace

void SetFieldClock(TCFieldClock clock)
{
    ClockSlot() = std::move(clock);
}

QDateTime FieldClockNow()
{
    return ClockSlot() ? ClockSlot()() : QDateTime::currentDateTime();
}

void FormatPageNumber(CZelDoc* doc, int pageNumber, int style, QString& text)
{
    text.clear();
    // This comes before the style is looked at, so Roman styles show the sign too.
    if (doc && doc->IsMasterPageMode()) {
        text = QStringLiteral("#");
        return;
    }
    const int number = doc ? doc->GetPageNumberValue(pageNumber) : pageNumber;
    if (style == 133 || style == 134) {
        FormatRomanNumber(number, text);
        if (style == 134)
            text = text.toLower();  // letters only: a 0 stays a digit
        return;
    }
    text = QString::number(number);
}

void GetCurrentDateParts(int code, int* first, int* second, int* third)
{
    // The clock is read once, so the three parts belong to the same instant even when a minute or
    // a day is just ending.
    const QDateTime now = FieldClockNow();
    const QDate d = now.date();
    const QTime t = now.time();
    if (code >= 135 && code <= 145) {
        *first = d.day();
        *second = d.month();
        *third = d.year() - 1900;
    } else {
        *first = t.second();
        *second = t.minute();
        *third = t.hour();
    }
}

void FormatDateTimeField(int code, bool fixed, int first, int second, int third, QString& text)
{
    // The parameters are copies, so the clock replaces the stored values for this call only.
    if (!fixed)
        GetCurrentDateParts(code, &first, &second, &third);
    // The three values get both sets of names, and the pieces are built before the code is
    // examined. For a time code the date pieces mean nothing: at 15:30 month is 30 and monthName
    // is empty. Only the pieces that the chosen case uses reach the text.
    const int day = first, month = second, year = third;  // date codes
    const int seconds = first, minutes = second, hours = third;  // time codes
    const QString y4 = QString::number(year + 1900);
    const QString y2long = LastTwoDigits(year + 1900);
    const QString y2short = LastTwoDigits(year);
    const QString m = QString::number(month), d = QString::number(day);
    const QString monthName = MonthName(month);
    const QString mon = monthName.left(3);
    const QString hm = TwoDigits(hours) + QLatin1Char(':') + TwoDigits(minutes);

    auto longDate = [&](const QString& y) {
        return y + fw::LoadResourceString(kStrLongDateYear) + QLatin1Char(' ') + m +
               fw::LoadResourceString(kStrLongDateMonth) + QLatin1Char(' ') + d +
               fw::LoadResourceString(kStrLongDateDay);
    };
    // Code 135 has no case of its own: it takes the default, the long date with a four-digit year,
    // as unknown codes do.
    switch (code) {
    case 136: text = longDate(y2long); break;
    case 137: text = y4 + QStringLiteral(". ") + m + QStringLiteral(". ") + d + QLatin1Char('.'); break;
    case 138: text = y2long + QLatin1Char('/') + m + QLatin1Char('/') + d; break;
    case 139: text = m + QLatin1Char('/') + d + QLatin1Char('/') + y2short; break;
    case 140: text = y2long + QLatin1Char('-') + m + QLatin1Char('-') + d; break;
    case 141: text = monthName + QLatin1Char(' ') + d + QStringLiteral(", ") + y4; break;
    case 142: text = d + QLatin1Char(' ') + monthName + QStringLiteral(", ") + y4; break;
    case 143: text = d + QLatin1Char('-') + mon + QLatin1Char('-') + y2short; break;
    case 144: text = monthName + QStringLiteral(", ") + y2short; break;
    case 145: text = mon + QLatin1Char('-') + y2short; break;
    case 146: {
        const bool morning = IsMorning(hours);
        // 15:30 becomes 03:30, while 12:05 stays 12:05 because only hours above 12 are reduced.
        // Midnight shows as 00.
        const int shown = (!morning && hours > 12) ? hours - 12 : hours;
        text = fw::LoadResourceString(morning ? kStrMorning : kStrAfternoon) + QLatin1Char(' ') + TwoDigits(shown) +
               QLatin1Char(':') + TwoDigits(minutes);
        break;
    }
    // Codes 147 to 149 keep the 24-hour clock beside the mark, so 15:30 gives "15:30 P.M."; only
    // code 146 subtracts 12.
    case 147: text = hm + (IsMorning(hours) ? QStringLiteral(" A.M.") : QStringLiteral(" P.M.")); break;
    case 148:
        text = hm + QLatin1Char(':') + TwoDigits(seconds) + (IsMorning(hours) ? QStringLiteral(" AM") : QStringLiteral(" PM"));
        break;
    case 149: text = hm + (IsMorning(hours) ? QStringLiteral(" AM") : QStringLiteral(" PM")); break;
    case 150: text = hm; break;
    case 151: text = hm + QLatin1Char(':') + TwoDigits(seconds); break;
    default: text = longDate(y4); break;
    }
    // Every format of this function ends in one space; the pattern-driven texts get none.
    text += QLatin1Char(' ');
}

void FormatNoteReference(CZelDoc* doc, uint32_t value, QString& text, uint8_t flags)
{
    text.clear();
    if (!doc || !doc->GetTypesetInfo())
        return;
    // Flags 1 and 2 select the footnote settings, 4 and 8 the endnote settings. Another value
    // leaves note null and the text empty.
    const TCNote* note = nullptr;
    if (flags == 1 || flags == 2)
        note = &doc->GetTypesetInfo()->GetFootnote();
    else if (flags == 4 || flags == 8)
        note = &doc->GetTypesetInfo()->GetEndnote();
    if (!note || note->m_format.isEmpty())
        return;
    const int hash = note->m_format.indexOf(QLatin1Char('#'));
    if (hash < 0) {
        text = note->m_format.left(kNoteTextLimit);
        return;
    }
    int number;
    // value packs two numbers. Footnotes with scope 0 show the upper 16 bits as they are.
    // Otherwise the lower 16 bits count from 1 and are shifted by the start number: 2 with a start
    // of 10 gives 2 + 10 - 1 = 11. The remainder keeps the result within 16 bits.
    if ((flags == 1 || flags == 2) && note->m_scope == 0)
        number = int(value >> 16);
    else
        number = int(((value & 0xFFFF) + note->m_startNumber - 1) % 65536);
    // Only the first # is replaced; a later one stays in the text.
    text = note->m_format.left(hash) + FormatNumberInStyle(number, note->m_numberStyle) + note->m_format.mid(hash + 1);
    // The cut comes after the number is put in, so a prefix of 15 units or more pushes the number
    // out altogether.
    text.truncate(kNoteTextLimit);
}

int IsNoteReferenceRaised(CZelDoc* doc, const TCCharNode* node)
{
    if (!node)
        return 0;
    // Flags 1 and 4 are raised whatever the settings say, even without a document. Flags 2 and 8
    // follow the superscript setting of their own note kind.
    switch (node->flags) {
    case 1:
    case 4: return 1;
    case 2: return doc && doc->GetTypesetInfo() && doc->GetTypesetInfo()->GetFootnote().m_superscript ? 1 : 0;
    case 8: return doc && doc->GetTypesetInfo() && doc->GetTypesetInfo()->GetEndnote().m_superscript ? 1 : 0;
    default: return 0;
    }
}

void ShowFormattedMessage(int type, QString& text, time_t time)
{
    // The pattern ids do not form one run, because the morning and afternoon words sit among them
    // at 21847 and 21848. Type 25, for example, gives 21867 + 2 = 21869. Types 13 to 19 and those
    // outside 0 to 29 return before text is touched.
    unsigned id = 0;
    if (type == 0)
        id = 21855;
    else if (type >= 1 && type <= 3)
        id = 21844 + unsigned(type - 1);
    else if (type >= 4 && type <= 12)
        id = 21856 + unsigned(type - 4);
    else if (type == 20)
        id = 21849;
    else if (type == 21)
        id = 21850;
    else if (type == 22)
        id = 21865;
    else if (type >= 23 && type <= 27)
        id = 21867 + unsigned(type - 23);
    else if (type == 28)
        id = 22157;
    else if (type == 29)
        id = 22158;
    else
        return;
    FormatTimePattern(time, text, id);
}

void FormatTimePattern(time_t time, QString& text, unsigned patternId)
{
    text = ExpandTimePattern(ToDateTime(time), fw::LoadResourceString(patternId));
}

QString ExpandTimePattern(const QDateTime& when, const QString& pattern)
{
    QString out;
    const int hours = when.time().hour();
    const bool morning = IsMorning(hours);
    std::tm tm{};
    tm.tm_year = when.date().year() - 1900;
    tm.tm_mon = when.date().month() - 1;
    tm.tm_mday = when.date().day();
    tm.tm_hour = hours;
    tm.tm_min = when.time().minute();
    tm.tm_sec = when.time().second();
    // Qt counts Monday as 1 and Sunday as 7, while tm wants Sunday as 0; the remainder turns 7
    // into 0 and leaves the others alone.
    tm.tm_wday = when.date().dayOfWeek() % 7;
    tm.tm_yday = when.date().dayOfYear() - 1;
    tm.tm_isdst = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A % in last place has no conversion letter after it, so it is copied like ordinary text:
        // "100%" stays "100%".
        if (c != QLatin1Char('%') || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const QChar spec = pattern[++i];
        // These three letters must be caught before strftime: its own %p follows the C locale, and
        // standard C gives %q and %Q no meaning.
        if (spec == QLatin1Char('p')) {
            out += fw::LoadResourceString(morning ? kStrMorning : kStrAfternoon);
        } else if (spec == QLatin1Char('q')) {
            out += morning ? QStringLiteral("AM") : QStringLiteral("PM");
        } else if (spec == QLatin1Char('Q')) {
            out += morning ? QStringLiteral("A.M.") : QStringLiteral("P.M.");
        } else {
            QByteArray fmt("%");
            fmt += QString(spec).toLatin1();
            char buf[128];
            const size_t n = std::strftime(buf, sizeof buf, fmt.constData(), &tm);
            // The length is passed on because strftime returns 0 when the result is empty or does
            // not fit, and the buffer must not be read then.
            out += QString::fromLocal8Bit(buf, qsizetype(n));
        }
    }
    return out;
}

QString PageNumberNodeText(CZelDoc* doc, const TCCharNode& node, int pageNumber)
{
    QString text;
    FormatPageNumber(doc, pageNumber, int(node.value & 0xFFFF), text);
    return text;
}

QString DateTimeNodeText(CZelDoc*, const TCCharNode& node, const TCTextAtt& att)
{
    const uint8_t* b = att.data();
    QString text;
    // Bit 0x08 of byte 16 says that the stored values are used instead of the clock. Each value is
    // one byte, so a stored year runs from 1900 to 1900 + 255 = 2155.
    FormatDateTimeField(int(node.value & 0xFFFF), (b[16] & 0x08) != 0, b[17], b[37], b[38], text);
    return text;
}

QString NoteReferenceNodeText(CZelDoc* doc, const TCCharNode& node, bool* raised)
{
    QString text;
    FormatNoteReference(doc, node.value, text, node.flags);
    // raised may be null when the caller wants the text alone.
    if (raised)
        *raised = IsNoteReferenceRaised(doc, &node) != 0;
    return text;
}

void InstallFieldTextHooks()
{
    TCMeasureHooks& hooks = MeasureHooks();
    hooks.formatPageNumber = &PageNumberNodeText;
    hooks.formatDateTimeField = &DateTimeNodeText;
    hooks.noteReferenceText = &NoteReferenceNodeText;
    // The page number is read at each call, so the hook follows the page being drawn and not the
    // one current at installation.
    hooks.renderedPageNumber = [] { return RunDrawFlags().currentPageNumber; };
}
