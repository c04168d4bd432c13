// The lunar year table (made from ICU's Korean calendar by gen/lunargen.cpp) and the solar tables
// the conversions use. Constant data; any thread.
#pragma once

namespace datebook {

inline constexpr int kTableFirstYear = 1900;
inline constexpr int kTableLastYear = 2050;
// Conversions use these years only.
inline constexpr int kFirstLunarYear = 1901;
inline constexpr int kLastLunarYear = 2045;

// Row k is lunar year 1900 + k: month codes 1 to 12 at [0..11], the year's total at [12].
extern const int kLunarYears[kTableLastYear - kTableFirstYear + 1][13];
// Combined length of a month code (the normal month and its leap month).
inline constexpr int kCodeDays[7] = {0, 29, 30, 58, 59, 59, 60};
inline constexpr int kDaysBeforeMonth[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
inline constexpr int kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The code of lunar month m of year y; 0 outside the table.
int MonthCode(int year, int month);
int NormalMonthDays(int code);
int LeapMonthDays(int code);
int YearTotal(int year);

} // namespace datebook
