// The calendar against ICU's Korean calendar (every day 1901 to 2050, Asia/Seoul), the committed
// year table against its generator, and the edge cases of conversion, stepping and the C exports
// as tables.
#include "datebook/calendar.h"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "datebook/dateformat.h"
#include "datebook/lunartable.h"
#include "mir_testdirs.h"

namespace {

// Both forms of the calendar are compared as plain numbers: month counts from 1, and leap is 1
// only inside a leap month, which shares its number with the month before it.
struct IcuDay {
    int year, month, day, leap;
};

// Turns a solar day into ICU's Korean lunar day. Two ICU calendars in the same zone work together:
// the Gregorian one makes an instant from the date, and the lunar one reads its fields from that
// instant. Both keep state between calls, so one object is reused for the whole walk.
class IcuWalk {
public:
    IcuWalk()
    {
        // ICU calls do nothing once the status holds an error, so the single check at the end
        // covers both creations.
        UErrorCode status = U_ZERO_ERROR;
        icu::TimeZone* zone = icu::TimeZone::createTimeZone("Asia/Seoul");
        // Each ICU calendar takes ownership of the zone passed to it. The lunar one gets a clone,
        // and the original goes to the Gregorian one below; sharing one pointer would free it
        // twice.
        m_dangi.reset(icu::Calendar::createInstance(zone->clone(), icu::Locale("ko_KR@calendar=dangi"), status));
        m_solar = std::make_unique<icu::GregorianCalendar>(zone, status);
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    }
    IcuDay Lunar(const QDate& d, int* monthLength = nullptr)
    {
        UErrorCode status = U_ZERO_ERROR;
        // ICU months count from 0, hence the -1 here and the +1 when the lunar month is read. Noon
        // stays clear of midnight, where a change of the zone's offset could move the day.
        m_solar->set(d.year(), d.month() - 1, d.day(), 12, 0, 0);
        m_dangi->setTime(m_solar->getTime(status), status);
        const int month = m_dangi->get(UCAL_MONTH, status) + 1;
        const int day = m_dangi->get(UCAL_DATE, status);
        const int leap = m_dangi->get(UCAL_IS_LEAP_MONTH, status);
        if (monthLength)
            *monthLength = m_dangi->getActualMaximum(UCAL_DATE, status);
        EXPECT_TRUE(U_SUCCESS(status));
        // Lunar months 10 to 12 reach into January and February of the next solar year.
        const int year = month >= 10 && d.month() <= 2 ? d.year() - 1 : d.year();
        // The year comes from the solar date and not from ICU: 2000-01-01 falls in lunar month 11,
        // so its lunar year is 1999, while a day in month 1 or 2 keeps the solar year.
        return {year, month, day, leap};
    }

private:
    std::unique_ptr<icu::Calendar> m_dangi;
    std::unique_ptr<icu::GregorianCalendar> m_solar;
};

// A single walk does two jobs: it checks conversion and weekday day by day, and it collects ICU's
// month lengths for the table check in the second half. Ten failures end the walk early; the
// months after that point are then absent from the map, and the ASSERT below stops the test at the
// first of them.
TEST(CalendarAgainstIcu, EveryDayFrom1901To2050)
{
    IcuWalk icu;
    CCalendar cal;
    // Conversion works only between these two days, although the year table covers lunar 1901 to
    // 2050. Days outside must be refused.
    const QDate first(1901, 4, 19), last(2045, 12, 31);
    std::map<std::tuple<int, int, int>, int> icuMonths;  // (year, month, leap) -> days
    int failures = 0;
    for (QDate d(1901, 1, 1); d <= QDate(2051, 2, 28) && failures < 10; d = d.addDays(1)) {
        int length = 0;
        const IcuDay l = icu.Lunar(d, &length);
        // A month is recorded when its first day is met, with the length ICU reports, so a month
        // already running on 1901-01-01 gets no entry.
        if (l.day == 1)
            icuMonths[{l.year, l.month, l.leap}] = length;
        // The days of 2051 are walked only because the last months of lunar 2050 begin there. They
        // add month lengths and skip the checks below.
        if (d > QDate(2050, 12, 31))
            continue;
        // 7 is no possible leap flag, so a refused conversion that still writes to leap shows up.
        int y = d.year(), m = d.month(), day = d.day(), leap = 7;
        const int r = cal.GetLunarDate(y, m, day, leap);
        const bool inside = d >= first && d <= last;
        if (!inside) {
            // A refusal returns 0 and leaves all four arguments as they were; callers can go on
            // using the solar numbers.
            if (r != 0 || y != d.year() || m != d.month() || day != d.day() || leap != 7) {
                ADD_FAILURE() << d.toString(Qt::ISODate).toStdString() << " outside the range converted";
                ++failures;
            }
        } else if (r != 1 || y != l.year || m != l.month || day != l.day || leap != l.leap) {
            ADD_FAILURE() << d.toString(Qt::ISODate).toStdString() << ": " << y << "-" << m << "-" << day << " leap " << leap
                          << ", ICU " << l.year << "-" << l.month << "-" << l.day << " leap " << l.leap;
            ++failures;
        } else {
            // The arguments now hold the lunar date and are overwritten with the solar one, so
            // this closes the round trip. The leap flag matters: without it a day of a leap month
            // would come back as the same day of the ordinary month.
            if (cal.GetSolarDate(y, m, day, leap) != 1 || QDate(y, m, day) != d) {
                ADD_FAILURE() << d.toString(Qt::ISODate).toStdString() << " does not come back";
                ++failures;
            }
        }
        // Qt counts Monday 1 to Sunday 7, the calendar Sunday 1 to Saturday 7. Sunday gives 7 % 7
        // + 1 = 1 and Saturday 6 % 7 + 1 = 7. This also runs for days that cannot be converted.
        if (CCalendar::GetDayOfWeek(d.year(), d.month(), d.day(), 0, 0) != d.dayOfWeek() % 7 + 1) {
            ADD_FAILURE() << d.toString(Qt::ISODate).toStdString() << " weekday";
            ++failures;
        }
    }
    // Month lengths and leap months of every lunar year in the table.
    for (int y = 1901; y <= 2050; ++y) {
        for (int m = 1; m <= 12; ++m) {
            SCOPED_TRACE(testing::Message() << "lunar " << y << "-" << m);
            // Indexing a std::map with an absent key inserts a 0, so presence is settled before
            // the lengths are read.
            ASSERT_TRUE((icuMonths.count({y, m, 0})));
            EXPECT_EQ(CCalendar::GetLunarMaxDay(y, m, 0), (icuMonths[{y, m, 0}]));
            const bool icuLeap = icuMonths.count({y, m, 1}) > 0;
            EXPECT_EQ(CCalendar::GetYoon(y, m), icuLeap ? 1 : 0);
            EXPECT_EQ(CCalendar::IsLunarYoonMonth(y, m), icuLeap ? 1 : 0);
            // Asked for the leap length of a month that has no leap month, GetLunarMaxDay answers
            // with the ordinary length, not 0.
            const int leapLength = icuLeap ? icuMonths[{y, m, 1}] : icuMonths[{y, m, 0}];
            EXPECT_EQ(CCalendar::GetLunarMaxDay(y, m, 1), leapLength);
        }
    }
}

// The committed table must equal the generator's output byte for byte, so a hand edit of the
// table, or a generator change without a new table, fails here.
TEST(LunarTable, GeneratorRemakesTheCommittedTable)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("lunartable.inc"));
    // The call waits for the program to end and gives a negative number when it cannot start or
    // crashes, so the check for 0 covers those cases too.
    const int rc = QProcess::execute(QStringLiteral(MIR_BINARY_DIR "/bin/mir_lunargen"), {out});
    ASSERT_EQ(rc, 0);
    QFile made(out), committed(QStringLiteral(MIR_SOURCE_DIR "/datebook/lunartable.inc"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), committed.readAll());
}

// Each row of the table holds twelve month codes and then the year's total days. Codes from 3 up
// stand for an ordinary month together with its leap month. In the 2001 row seven months of 30,
// four of 29 and month 4 with 29+29 make 210 + 116 + 58 = 384.
TEST(LunarTable, TellingRowsLeapMonthsAndTotals)
{
    using datebook::kLunarYears;
    const std::vector<std::pair<int, std::vector<int>>> rows = {
        {1901, {1, 2, 1, 1, 2, 1, 2, 1, 2, 2, 2, 1, 354}}, {1903, {1, 2, 1, 2, 3, 2, 1, 1, 2, 2, 1, 2, 383}},
        {2000, {2, 2, 1, 1, 2, 1, 1, 2, 1, 2, 2, 1, 354}}, {2001, {2, 2, 2, 3, 2, 1, 1, 2, 1, 2, 1, 2, 384}},
        {2012, {2, 1, 6, 2, 1, 2, 1, 1, 2, 1, 2, 1, 384}}, {2023, {1, 5, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2, 384}},
        {2045, {2, 1, 2, 1, 1, 2, 1, 1, 2, 1, 2, 2, 354}}};
    for (const auto& [year, codes] : rows)
        EXPECT_EQ(std::vector<int>(kLunarYears[year - 1900], kLunarYears[year - 1900] + 13), codes) << year;
    // 2033's leap month follows month 11 (the published calendar), not month 7.
    const std::map<int, int> leaps = {
        {1903, 5}, {1906, 4}, {1909, 2}, {1911, 6}, {1914, 5}, {1917, 2}, {1919, 7}, {1922, 5}, {1925, 4}, {1928, 2},
        {1930, 6}, {1933, 5}, {1936, 3}, {1938, 7}, {1941, 6}, {1944, 4}, {1947, 2}, {1949, 7}, {1952, 5}, {1955, 3},
        {1957, 8}, {1960, 6}, {1963, 4}, {1966, 3}, {1968, 7}, {1971, 5}, {1974, 4}, {1976, 8}, {1979, 6}, {1982, 4},
        {1984, 10}, {1987, 6}, {1990, 5}, {1993, 3}, {1995, 8}, {1998, 5}, {2001, 4}, {2004, 2}, {2006, 7}, {2009, 5},
        {2012, 3}, {2014, 9}, {2017, 5}, {2020, 4}, {2023, 2}, {2025, 6}, {2028, 5}, {2031, 3}, {2033, 11}, {2036, 6},
        {2039, 5}, {2042, 2}, {2044, 7}, {2047, 5}, {2050, 3}};
    // Three rules are checked for each year: at most one month carries a leap month, the code
    // lengths add up to the stored total, and the leap month is the listed one, or 0 for a year
    // not in the list.
    for (int y = 1901; y <= 2050; ++y) {
        int sum = 0, leapMonth = 0;
        for (int m = 1; m <= 12; ++m) {
            sum += datebook::kCodeDays[kLunarYears[y - 1900][m - 1]];
            if (kLunarYears[y - 1900][m - 1] >= 3) {
                // leapMonth is still 0 at the first leap code, so only a second one in the same
                // year fails.
                EXPECT_EQ(leapMonth, 0) << y << " has two leap months";
                leapMonth = m;
            }
        }
        EXPECT_EQ(sum, kLunarYears[y - 1900][12]) << y;
        EXPECT_EQ(leapMonth, leaps.count(y) ? leaps.at(y) : 0) << y;
    }
    // Years outside 1901 to 2050 and months past 12 have length 0, which a caller can tell from a
    // real length.
    EXPECT_EQ(CCalendar::GetLunarMaxDay(1900, 1, 0), 0);
    EXPECT_EQ(CCalendar::GetLunarMaxDay(2051, 1, 0), 0);
    EXPECT_EQ(CCalendar::GetLunarMaxDay(2000, 13, 0), 0);
    // The totals of 1901 to 2044, months 1 to 10 of 2045 and 24 days reach solar 2045-12-31.
    int t = 0;
    for (int y = 1901; y <= 2044; ++y)
        t += kLunarYears[y - 1900][12];
    for (int m = 1; m <= 10; ++m)
        t += datebook::kCodeDays[kLunarYears[2045 - 1900][m - 1]];
    t += 24;
    // Solar 1901-02-19 is the first day of lunar 1901 and is itself counted in t, hence t - 1. The
    // end also shows that lunar 2045-11-24 and solar 2045-12-31 are the same last day.
    EXPECT_EQ(QDate(1901, 2, 19).addDays(t - 1), QDate(2045, 12, 31));
}

// One date in either form; solar dates leave leap at 0. The defaulted comparison covers all four
// fields, so a wrong leap flag alone makes two dates differ.
struct Ymd {
    int y, m, d, leap;
    bool operator==(const Ymd&) const = default;
};
// GoogleTest uses this to print a readable date when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Ymd& v) { return os << v.y << "-" << v.m << "-" << v.d << (v.leap ? " leap" : ""); }

TEST(CalendarConversion, EdgeCases)
{
    CCalendar cal;
    struct Row {
        const char* name;
        Ymd solar;
        int result;
        Ymd lunar;
    };
    // In the refused rows the expected lunar column repeats the solar date with leap 9, the mark
    // set before the call, which proves that nothing was written. 1901-04-18 and 2046-01-01 lie
    // one day outside either end of the range.
    const Row rows[] = {
        {"first day", {1901, 4, 19, 0}, 1, {1901, 3, 1, 0}},
        {"last day", {2045, 12, 31, 0}, 1, {2045, 11, 24, 0}},
        {"2000", {2000, 1, 1, 0}, 1, {1999, 11, 25, 0}},
        {"leap fourth month", {2001, 5, 23, 0}, 1, {2001, 4, 1, 1}},
        {"after a leap third month", {2012, 5, 21, 0}, 1, {2012, 4, 1, 0}},
        {"day before the range", {1901, 4, 18, 0}, 0, {1901, 4, 18, 9}},
        {"day after the range", {2046, 1, 1, 0}, 0, {2046, 1, 1, 9}},
        {"January 1901", {1901, 1, 25, 0}, 0, {1901, 1, 25, 9}},
        {"March 1901", {1901, 3, 25, 0}, 0, {1901, 3, 25, 9}},
        {"no such day", {2001, 2, 29, 0}, 0, {2001, 2, 29, 9}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Ymd v = r.solar;
        v.leap = 9;
        EXPECT_EQ(cal.GetLunarDate(v.y, v.m, v.d, v.leap), r.result);
        EXPECT_EQ(v, r.lunar);
        if (r.result) {
            EXPECT_EQ(cal.GetSolarDate(v.y, v.m, v.d, v.leap), 1);
            // GetSolarDate takes leap by value, so v.leap still holds the lunar flag here; the
            // solar date is compared with 0 in its place.
            EXPECT_EQ((Ymd{v.y, v.m, v.d, 0}), r.solar);
        }
    }
    // Lunar dates that do not exist.
    struct Bad {
        const char* name;
        Ymd lunar;
        int result;
    };
    const Bad bad[] = {
        {"leap flag on a month without one", {2000, 4, 1, 1}, 0},
        {"day 30 of a 30-day leap month after a 29-day month", {2001, 4, 30, 1}, 0},  // 2001-4: code 3, 29+29
        {"day 30 of a 30-day leap after 29 (code 4)", {1906, 4, 30, 1}, -1},
        {"before the range", {1901, 2, 30, 0}, 0},
        {"after the range", {2045, 11, 25, 0}, 0},
        {"day 30 of a 29-day month", {2000, 3, 30, 0}, 0},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        Ymd v = b.lunar;
        const int code = datebook::MonthCode(v.y, v.m);
        // For lunar 1906-4 the table decides: with code 4 the leap month has a day 30 and the
        // conversion must succeed, with another code it must return 0.
        const int expected = b.result >= 0 ? b.result : (code == 4 ? 1 : 0);
        EXPECT_EQ(cal.GetSolarDate(v.y, v.m, v.d, v.leap), expected) << "code " << code;
        // Only a refused date keeps its numbers; a successful conversion has replaced them with
        // the solar date.
        if (!expected) {
            EXPECT_EQ(v, b.lunar);
        }
    }
}

TEST(CalendarWeeks, WeekdaysWeekNumbersAndDayCounts)
{
    // This is the solar leap-year rule: 1900 and 2100 divide by 100 but not by 400, so they have
    // no February 29, while 2000 does.
    EXPECT_EQ(CCalendar::GetYoonYear(2000), 1);
    EXPECT_EQ(CCalendar::GetYoonYear(1900), 0);
    EXPECT_EQ(CCalendar::GetYoonYear(2100), 0);
    EXPECT_EQ(CCalendar::GetYoonYear(2004), 1);
    for (int d = 1; d <= 7; ++d) {
        EXPECT_EQ(CCalendar::GetWeekNumberMonday(2006, 1, d), 0) << d;
        EXPECT_EQ(CCalendar::GetWeekNumber(2006, 1, d), 0) << d;
    }
    // January 8, 2006 is a Sunday. GetWeekNumberMonday reaches week 1 on that day, GetWeekNumber
    // only on Monday the 9th. Both count the first week of this year as 0.
    EXPECT_EQ(CCalendar::GetWeekNumberMonday(2006, 1, 8), 1);
    EXPECT_EQ(CCalendar::GetWeekNumber(2006, 1, 8), 0);
    EXPECT_EQ(CCalendar::GetWeekNumber(2006, 1, 9), 1);
    CCalendar a;
    a.SetDate(2006, 3, 15, 0, 0);
    // Both end days count, so a day compared with itself gives 1 and a day ten later gives 11.
    EXPECT_EQ(a.GetDayOfBetween(a), 1);
    CCalendar b = a;
    b.ChangeDayEx(10);
    EXPECT_EQ(a.GetDayOfBetween(b), 11);
    EXPECT_TRUE(a < b && a <= b && !(a == b) && b > a && b >= a);
    EXPECT_EQ(CCalendar::GetDayOfWeek(2000, 1, 1, 1, 0), 7);
    EXPECT_EQ(CCalendar::GetLunarDayOfWeek(1904, 11, 26, 0), 1);
    // Lunar 1904-11-26 is day 0 of the lunar day count, and it is a Sunday, the 1 expected above.
    EXPECT_EQ(CCalendar::CalcLunarDays(1904, 11, 26, 0), 0);
    // Lunar 2000 has no leap month 4, so the date does not exist and gets 0, outside the weekday
    // range 1 to 7.
    EXPECT_EQ(CCalendar::GetLunarDayOfWeek(2000, 4, 1, 1), 0);
    // Weekdays of 1901 to 1904 come from the whole-day number.
    EXPECT_EQ(CCalendar::GetLunarDayOfWeek(1901, 3, 1, 0), 6);  // 1901-04-19, a Friday
    CCalendar lunar;
    lunar.SetDate(1901, 3, 1, 1, 0);
    EXPECT_EQ(lunar.GetDayOfWeek(), 6);
    // A month out of range gives 30 here, unlike GetLunarMaxDay, which gives 0.
    EXPECT_EQ(CCalendar::GetMaxDay(2001, 13, 0, 0), 30);
    EXPECT_EQ(CCalendar::GetMaxDay(2024, 2, 0, 0), 29);
    // Week 0 of 2006 begins on the Sunday on or before January 1.
    CCalendar w;
    w.SetDate(2006, 6, 1, 0, 0);
    // The week is counted in the calendar's own year; the month and day set before do not matter.
    // January 1, 2006 is itself a Sunday, so week 2 starts 14 days later, on the 15th.
    w.SetDayFromWeekNum(2);
    EXPECT_EQ(w.Solar().Date(), QDate(2006, 1, 15));
    int d = 0, m = 0, y = 0;
    // The day in the week counts from 0, so 6 is the Saturday of week 0. The results come back as
    // day, month, year, the reverse of the order used by the other methods.
    w.GetDayFromWeekNum(0, 6, d, m, y);
    EXPECT_EQ(QDate(y, m, d), QDate(2006, 1, 7));
    // Before 1899-12-30 the OLE value is negative, its fraction still the time of day.
    const COleDateTime early(1899, 12, 29, 6, 0, 0);
    // 1899-12-29 is day -1, and 6 hours are a quarter of a day added to the magnitude: -1.25, not
    // -0.75.
    EXPECT_DOUBLE_EQ(early.Value(), -1.25);
    EXPECT_EQ(early.Date(), QDate(1899, 12, 29));
    EXPECT_EQ(early.GetHour(), 6);
    // Year 100 is the earliest a date can hold; the day before it is marked Invalid.
    EXPECT_EQ(COleDateTime(100, 1, 1).GetStatus(), COleDateTime::Status::Valid);
    EXPECT_EQ(COleDateTime(99, 12, 31).GetStatus(), COleDateTime::Status::Invalid);
}

// One step on a calendar: start (form, date), operation, end.
struct StepRow {
    const char* name;
    int lunar;
    Ymd start;
    std::function<void(CCalendar&)> op;
    Ymd end;
};

// Past either end of the range most steps wrap round, then the day is fitted to the new month.
// Solar IncMonth from 2045-12-31 lands in April 1901 and clips 31 to 30; from 2045-12-10 it raises
// 10 to 19, the first day allowed. Lunar DecYear is different: from 1901-5-10 it stops at
// 1901-3-1.
TEST(CalendarStepping, EdgeCases)
{
    // In lunar form a leap month is a stop of its own: IncMonth goes from 4 to leap 4 to 5, and
    // DecMonth returns the same way. A year step keeps the leap flag only if the new year has that
    // leap month. The 2019 row starts from a flag that 2019 itself does not support, and it still
    // reaches leap 4 of 2020.
    const StepRow rows[] = {
        {"IncMonth into a leap February", 0, {2024, 1, 31, 0}, [](CCalendar& c) { c.IncMonth(); }, {2024, 2, 29, 0}},
        {"IncMonth into a common February", 0, {2045, 1, 31, 0}, [](CCalendar& c) { c.IncMonth(); }, {2045, 2, 28, 0}},
        {"IncMonth wraps, day kept", 0, {2045, 12, 31, 0}, [](CCalendar& c) { c.IncMonth(); }, {1901, 4, 30, 0}},
        {"IncMonth wraps, day raised", 0, {2045, 12, 10, 0}, [](CCalendar& c) { c.IncMonth(); }, {1901, 4, 19, 0}},
        {"IncDay wraps", 0, {2045, 12, 31, 0}, [](CCalendar& c) { c.IncDay(); }, {1901, 4, 19, 0}},
        {"DecDay wraps", 0, {1901, 4, 19, 0}, [](CCalendar& c) { c.DecDay(); }, {2045, 12, 31, 0}},
        {"DecDay to February 29", 0, {2000, 3, 1, 0}, [](CCalendar& c) { c.DecDay(); }, {2000, 2, 29, 0}},
        {"DecMonth wraps", 0, {1901, 4, 25, 0}, [](CCalendar& c) { c.DecMonth(); }, {2045, 12, 25, 0}},
        {"DecYear wraps", 0, {1901, 6, 1, 0}, [](CCalendar& c) { c.DecYear(); }, {2045, 12, 31, 0}},
        {"DecYear into 1901 before April", 0, {1902, 2, 5, 0}, [](CCalendar& c) { c.DecYear(); }, {1901, 4, 19, 0}},
        {"IncYear wraps", 0, {2045, 3, 3, 0}, [](CCalendar& c) { c.IncYear(); }, {1901, 4, 19, 0}},
        {"IncYear clips February 29", 0, {2024, 2, 29, 0}, [](CCalendar& c) { c.IncYear(); }, {2025, 2, 28, 0}},
        {"SetCheckDay in April 1901", 0, {1901, 4, 25, 0}, [](CCalendar& c) { c.SetCheckDay(5); }, {1901, 4, 19, 0}},
        {"SetCheckMonth in 1901", 0, {1901, 5, 25, 0}, [](CCalendar& c) { c.SetCheckMonth(1); }, {1901, 4, 25, 0}},
        {"SetCheckYear", 0, {2000, 5, 25, 0}, [](CCalendar& c) { c.SetCheckYear(3000); }, {2045, 5, 25, 0}},
        {"ChangeDay(0)", 0, {2000, 5, 25, 0}, [](CCalendar& c) { c.ChangeDay(0); }, {2000, 5, 25, 0}},
        {"ChangeDay(-3)", 0, {2000, 3, 2, 0}, [](CCalendar& c) { c.ChangeDay(-3); }, {2000, 2, 28, 0}},
        {"IncWeek", 0, {2000, 2, 25, 0}, [](CCalendar& c) { c.IncWeek(); }, {2000, 3, 3, 0}},
        {"lunar IncMonth into the leap month", 1, {2001, 4, 10, 0}, [](CCalendar& c) { c.IncMonth(); }, {2001, 4, 10, 1}},
        {"lunar IncMonth out of the leap month", 1, {2001, 4, 10, 1}, [](CCalendar& c) { c.IncMonth(); }, {2001, 5, 10, 0}},
        {"lunar DecMonth onto the leap month", 1, {2001, 5, 10, 0}, [](CCalendar& c) { c.DecMonth(); }, {2001, 4, 10, 1}},
        {"lunar DecMonth off the leap month", 1, {2001, 4, 10, 1}, [](CCalendar& c) { c.DecMonth(); }, {2001, 4, 10, 0}},
        {"lunar DecDay wraps", 1, {1901, 3, 1, 0}, [](CCalendar& c) { c.DecDay(); }, {2045, 11, 24, 0}},
        {"lunar IncDay wraps", 1, {2045, 11, 24, 0}, [](CCalendar& c) { c.IncDay(); }, {1901, 3, 1, 0}},
        {"lunar DecYear stops", 1, {1901, 5, 10, 0}, [](CCalendar& c) { c.DecYear(); }, {1901, 3, 1, 0}},
        {"lunar IncYear wraps", 1, {2045, 5, 10, 0}, [](CCalendar& c) { c.IncYear(); }, {1901, 3, 1, 0}},
        {"lunar IncMonth wraps", 1, {2045, 11, 20, 0}, [](CCalendar& c) { c.IncMonth(); }, {1901, 3, 20, 0}},
        {"lunar DecMonth wraps", 1, {1901, 3, 29, 0}, [](CCalendar& c) { c.DecMonth(); }, {2045, 11, 24, 0}},
        {"lunar day 30 into a 29-day month", 1, {2000, 1, 30, 0}, [](CCalendar& c) { c.IncMonth(); }, {2000, 2, 30, 0}},
        {"lunar day 30 clipped", 1, {2000, 2, 30, 0}, [](CCalendar& c) { c.IncMonth(); }, {2000, 3, 29, 0}},
        {"lunar IncDay past the month", 1, {2000, 3, 29, 0}, [](CCalendar& c) { c.IncDay(); }, {2000, 4, 1, 0}},
        {"lunar DecDay into the leap month", 1, {2001, 5, 1, 0}, [](CCalendar& c) { c.DecDay(); }, {2001, 4, 29, 1}},
        {"lunar SetCheckMonth in 2045", 1, {2045, 5, 10, 0}, [](CCalendar& c) { c.SetCheckMonth(12); }, {2045, 11, 10, 0}},
        {"lunar SetCheckDay in 2045-11", 1, {2045, 11, 10, 0}, [](CCalendar& c) { c.SetCheckDay(30); }, {2045, 11, 24, 0}},
        {"lunar SetYear out of range", 1, {2000, 5, 10, 0}, [](CCalendar& c) { c.SetYear(2046); }, {1901, 3, 1, 0}},
        {"lunar SetYear keeps no leap", 1, {2001, 4, 10, 1}, [](CCalendar& c) { c.SetYear(2002); }, {2002, 4, 10, 0}},
        {"lunar IncYear keeps a leap", 1, {2019, 4, 10, 1}, [](CCalendar& c) { c.IncYear(); }, {2020, 4, 10, 1}},
        {"lunar IncYear drops a leap", 1, {2001, 4, 10, 1}, [](CCalendar& c) { c.IncYear(); }, {2002, 4, 10, 0}},
    };
    for (const StepRow& r : rows) {
        SCOPED_TRACE(r.name);
        CCalendar c;
        // The form comes before the leap flag in this call; both are ints, so swapping them would
        // compile.
        c.SetDate(r.start.y, r.start.m, r.start.d, r.lunar, r.start.leap);
        r.op(c);
        int y = 0, m = 0, d = 0, lunar = 0, leap = 0;
        c.GetDate(y, m, d, lunar, leap);
        EXPECT_EQ((Ymd{y, m, d, leap}), r.end);
        EXPECT_EQ(lunar, r.lunar);
    }
}

// Two calendars step side by side, one in each form, against a QDate that moves by one day. This
// reaches month ends, leap months and year ends that the table of single steps leaves out.
TEST(CalendarStepping, WalksEveryDayBothWaysInBothForms)
{
    // 2000 IncDay steps from the first day, solar and lunar, meet the same solar days.
    CCalendar solar, lunar;
    solar.SetDate(1901, 4, 19, 0, 0);
    lunar.SetDate(1901, 3, 1, 1, 0);
    QDate expected(1901, 4, 19);
    // The walk takes 52852 steps and leaves through the break on the last day; 53000 is only an
    // upper bound that stops a calendar which never gets there.
    for (int i = 0; i < 53000; ++i) {
        int y = lunar.GetYear(), m = lunar.GetMonth(), d = lunar.GetDay(), leap = lunar.GetYoon();
        // The conversion writes to its arguments, so it works on copies and the lunar calendar
        // keeps its place. ASSERT ends the test at the first mismatch, because the days after it
        // would be off as well.
        ASSERT_EQ(CCalendar::ConvertToSolar(y, m, d, leap), 1) << i;
        ASSERT_EQ(QDate(y, m, d), expected) << i;
        ASSERT_EQ(solar.Solar().Date(), expected) << i;
        // Leaving before the step keeps both calendars on the last day, which the wrap checks
        // after the loop start from.
        if (expected == QDate(2045, 12, 31))
            break;
        solar.IncDay();
        lunar.IncDay();
        expected = expected.addDays(1);
    }
    EXPECT_EQ(expected, QDate(2045, 12, 31));
    lunar.IncDay();
    EXPECT_EQ((Ymd{lunar.GetYear(), lunar.GetMonth(), lunar.GetDay(), lunar.GetYoon()}), (Ymd{1901, 3, 1, 0}));
    lunar.DecDay();
    EXPECT_EQ((Ymd{lunar.GetYear(), lunar.GetMonth(), lunar.GetDay(), lunar.GetYoon()}), (Ymd{2045, 11, 24, 0}));
}

TEST(CalendarForms, ConvertAndValidate)
{
    CCalendar c;
    c.SetDate(2001, 5, 23, 0, 0);
    c.ConvertToLunar();
    EXPECT_EQ((Ymd{c.GetYear(), c.GetMonth(), c.GetDay(), c.GetYoon()}), (Ymd{2001, 4, 1, 1}));
    EXPECT_EQ(c.GetLunar(), 1);
    c.ConvertToSolar();
    EXPECT_EQ(c.Solar().Date(), QDate(2001, 5, 23));
    // Outside the range: the numbers are kept as they are.
    c.SetDate(1850, 2, 3, 0, 0);
    // 1850 cannot be converted, so the year, month and day read the same after the call as before
    // it.
    c.ConvertToLunar();
    EXPECT_EQ((Ymd{c.GetYear(), c.GetMonth(), c.GetDay(), c.GetYoon()}), (Ymd{1850, 2, 3, 0}));
    EXPECT_EQ(c.IsLunarDateConvertable(), 0);
    // Being valid and being convertible are separate questions: this solar day exists, though it
    // has no lunar form here.
    EXPECT_EQ(CCalendar::ValidateDate(1850, 2, 3, 0, 0), 1);
    EXPECT_EQ(CCalendar::ValidateDate(2000, 4, 1, 1, 1), 0);
    EXPECT_EQ(CCalendar::ValidateDate(2001, 4, 1, 1, 1), 1);
    // Repair of a stray lunar date.
    c.SetDate(2045, 12, 30, 1, 1);
    int y = 0, m = 0, d = 0, lunar = 0, leap = 0;
    // The month drops from 12 to 11, the last one in range for 2045, and the leap flag goes
    // because that month has no leap month. Day 30 stays, since month 11 has 30 days, although
    // conversion ends at day 24.
    c.GetConvValidDate(y, m, d, lunar, leap);
    EXPECT_EQ((Ymd{y, m, d, leap}), (Ymd{2045, 11, 30, 0}));
    EXPECT_EQ(lunar, 1);
}

TEST(DatebookExports, FormatDateStringAuto)
{
    QString text;
    int y = 2024, m = 3, d = 5, lunar = 0;
    EXPECT_EQ(datebook::FormatDateStringAuto(text, y, m, d, lunar), 0);
    EXPECT_EQ(text, QStringLiteral("2024.3.5"));
    y = 2001, m = 5, d = 23, lunar = 1;
    // The return value tells whether the numbers were changed to lunar ones. There is no argument
    // for a leap flag, so 2001-05-23 comes back as 4-1 without a sign that it lies in the leap
    // month.
    EXPECT_EQ(datebook::FormatDateStringAuto(text, y, m, d, lunar), 1);
    EXPECT_EQ((Ymd{y, m, d, 0}), (Ymd{2001, 4, 1, 0}));
    y = 2050, m = 5, d = 23, lunar = 1;
    // 2050 is in the year table but past the last convertible day, so the solar numbers stay and
    // the result is 0.
    EXPECT_EQ(datebook::FormatDateStringAuto(text, y, m, d, lunar), 0);
    EXPECT_EQ((Ymd{y, m, d, 0}), (Ymd{2050, 5, 23, 0}));
    // Formats take numbers only: a text conversion gets nothing.
    EXPECT_EQ(datebook::FormatNumbers(QStringLiteral("%04d년 %02d월 %d일 %s 100%%"), {7, 3, 5}),
              QStringLiteral("0007년 03월 5일  100%"));
    int leap = 1;
    y = 2000, m = 4, d = 1;
    // Lunar 2000 has no leap month 4; the static conversion refuses the date and leaves the
    // numbers alone, as the member function does.
    EXPECT_EQ(CCalendar::ConvertToSolar(y, m, d, leap), 0);
    EXPECT_EQ((Ymd{y, m, d, 0}), (Ymd{2000, 4, 1, 0}));
}

} // namespace
