#include "datebook/dateformat.h"

#include "datebook/calendar.h"
#include "datebook/module.h"

namespace datebook {

QString FormatNumbers(const QString& format, std::initializer_list<int> numbers)
{
    QString out;
    auto next = numbers.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (format.at(j) == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        int width = 0;
        bool zero = false;
        if (format.at(j) == u'0') {
            zero = true;
            ++j;
        }
        if (j < format.size() && format.at(j).isDigit()) {
            width = format.at(j).digitValue();
            ++j;
        }
        if (j < format.size() && format.at(j) == u'd') {
            const int value = next != numbers.end() ? *next++ : 0;
            out += QString::number(value).rightJustified(width, zero ? u'0' : u' ');
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

int FormatDateStringAuto(QString& text, int& year, int& month, int& day, int& lunar)
{
    if (!lunar) {
        text = QStringLiteral("%1.%2.%3").arg(year).arg(month).arg(day);
        return 0;
    }
    int leap = 0;
    if (!CCalendar::Shared().GetLunarDate(year, month, day, leap))
        leap = 0;
    text = FormatNumbers(SatString(leap ? 3109 : 3110), {year, month, day});
    return leap;
}

} // namespace datebook
