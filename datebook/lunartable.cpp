/*
 * Looks up lunar month codes and year totals in a constant table and splits a code into its normal
 * and leap month days, answering 0 for input it does not know.
 */
#include "datebook/lunartable.h"

namespace datebook {

const int kLunarYears[kTableLastYear - kTableFirstYear + 1][13] = {
#include "datebook/lunartable.inc"
};

int MonthCode(int year, int month)
{
    if (year < kTableFirstYear || year > kTableLastYear || month < 1 || month > 12)
        return 0;
    return kLunarYears[year - kTableFirstYear][month - 1];
}

int NormalMonthDays(int code)
{
    switch (code) {
    case 1: case 3: case 4: return 29;
    case 2: case 5: case 6: return 30;
    default: return 0;
    }
}

int LeapMonthDays(int code)
{
    if (code < 3 || code > 6)
        return 0;
    // Codes 4 and 5 both total 59 days: 4 leaves 59 - 29 = 30, 5 leaves 59 - 30 = 29.
    return kCodeDays[code] - NormalMonthDays(code);
}

int YearTotal(int year)
{
    if (year < kTableFirstYear || year > kTableLastYear)
        return 0;
    return kLunarYears[year - kTableFirstYear][12];
}

} // namespace datebook
