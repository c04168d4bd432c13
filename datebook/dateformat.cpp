/*
 * Turns dates into text: solar ones are joined with dots, lunar ones are converted through the
 * shared calendar and put into a satellite format.
 */
#include "datebook/dateformat.h"

#include "datebook/calendar.h"
#include "datebook/module.h"
#include "framework/prompt.h"

#include <vector>

namespace datebook {

QString FormatNumbers(const QString& format, std::initializer_list<int> numbers)
{
    const std::vector<int> values(numbers);
    return fw::FormatWithArguments(format, values);
}

int FormatDateStringAuto(QString& text, int& year, int& month, int& day, int& lunar)
{
    if (!lunar) {
        text = QStringLiteral("%1.%2.%3").arg(year).arg(month).arg(day);
        return 0;
    }
    int leap = 0;
    // On success the caller's own numbers become the lunar date; on failure the non-leap format is
    // used.
    if (!CCalendar::Shared().GetLunarDate(year, month, day, leap))
        leap = 0;
    text = FormatNumbers(SatString(leap ? 3109 : 3110), {year, month, day});
    return leap;
}

} // namespace datebook
