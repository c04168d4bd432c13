/*
 * Keeps one date, solar or lunar, and converts, checks and steps it. m_bLunar tells which store
 * counts: m_dtSolar, or the lunar year, month and day with m_bYoon marking a leap month.
 * Conversion goes through a running day number from 1901, with month lengths taken from the lunar
 * table. Stepping clips the day to the new month and, at the ends of the supported range, mostly
 * wraps to the other end; m_bExtend widens the solar range to the years 100 to 9999. Lunar year
 * changes also refill a month table that all calendars share.
 */
#include "datebook/calendar.h"

#include <algorithm>

#include "datebook/lunartable.h"
#include "datebook/module.h"

using namespace datebook;

namespace {

// Day numbers here count 1901-01-01 as day 1.
const qint64 kDayOneJulian = QDate(1901, 1, 1).toJulianDay();
// Lunar day 1 (lunar 1901-01-01) is solar day 50 (1901-02-19).
constexpr int kLunarOffset = 49;
// Limits for the validity tests, the clamping and the stepping. The first and last lunar years are
// partial: one starts at month 3, the other ends on day 24 of month 11.
constexpr int kFirstSolarYear = 1901, kFirstSolarMonth = 4, kFirstSolarDay = 19;
constexpr int kLastSolarYear = 2045, kLastSolarMonth = 12, kLastSolarDay = 31;
constexpr int kFirstLunarMonth = 3, kFirstLunarDay = 1;
constexpr int kLastLunarMonth = 11, kLastLunarDay = 24;

// A month outside 1..12 gives 30, which keeps it from being used as an index into kMonthDays.
int SolarMonthDays(int year, int month)
{
    if (month < 1 || month > 12)
        return 30;
    return month == 2 && QDate::isLeapYear(year) ? 29 : kMonthDays[month];
}

// Codes from 3 up mean that the month is followed by a leap month with the same number. Both parts
// share one code.
bool HasLeap(int year, int month) { return MonthCode(year, month) >= 3; }

// Sunday 1 to Saturday 7.
int Weekday(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

// Holds the months of the year last passed to ResetLunarMonthInfo(), for all calendars together,
// so stepping one calendar can replace what another one's caller is reading.
CCalendar::MonthInfo g_monthInfo[12];

} // namespace

CCalendar::CCalendar() : m_dtSolar(COleDateTime::GetCurrentTime()) {}

// Gives the static conversions an object to call. GetLunarDate() and GetSolarDate() work on their
// arguments alone, so the date stored in it doesn't matter.
CCalendar& CCalendar::Shared()
{
    static CCalendar shared;
    return shared;
}

// Stores the numbers unchecked and leaves the other calendar's fields as they were. The shared
// month table is not refreshed.
void CCalendar::SetDate(int year, int month, int day, int lunar, int leap)
{
    if (lunar) {
        m_nLYear = year;
        m_nLMonth = month;
        m_nLDay = day;
        m_bLunar = lunar;
        m_bYoon = leap;
    } else {
        m_dtSolar.SetDate(year, month, day);
        m_bLunar = 0;
        m_bYoon = 0;
    }
}

void CCalendar::GetDate(int& year, int& month, int& day, int& lunar, int& leap) const
{
    if (m_bLunar) {
        year = m_nLYear;
        month = m_nLMonth;
        day = m_nLDay;
        lunar = 1;
        leap = m_bYoon;
    } else {
        const QDate d = m_dtSolar.Date();
        year = d.year();
        month = d.month();
        day = d.day();
        lunar = 0;
        leap = 0;
    }
}

int CCalendar::GetYear() const { return m_bLunar ? m_nLYear : m_dtSolar.GetYear(); }
int CCalendar::GetMonth() const { return m_bLunar ? m_nLMonth : m_dtSolar.GetMonth(); }
int CCalendar::GetDay() const { return m_bLunar ? m_nLDay : m_dtSolar.GetDay(); }

double CCalendar::GetDate() const
{
    if (!m_bLunar)
        return m_dtSolar.Value();
    // The lunar numbers read as a calendar date, without conversion.
    return COleDateTime(m_nLYear, m_nLMonth, m_nLDay).Value();
}

// Expects a date for which IsLunarDateConvertable() is true, since the result of the lookup is not
// tested here.
void CCalendar::ConvertToLunar()
{
    if (m_bLunar)
        return;
    const QDate d = m_dtSolar.Date();
    int y = d.year(), m = d.month(), day = d.day(), leap = 0;
    GetLunarDate(y, m, day, leap);
    m_nLYear = y;
    m_nLMonth = m;
    m_nLDay = day;
    m_bYoon = leap;
    m_bLunar = 1;
}

void CCalendar::ConvertToSolar()
{
    if (!m_bLunar)
        return;
    int y = m_nLYear, m = m_nLMonth, d = m_nLDay;
    GetSolarDate(y, m, d, m_bYoon);
    m_dtSolar.SetDate(y, m, d);
    m_bLunar = 0;
    m_bYoon = 0;
}

int CCalendar::IsRealSolarDay(int year, int month, int day)
{
    if (!QDate::isValid(year, month, day))
        return 0;
    const QDate d(year, month, day);
    return d >= QDate(kFirstSolarYear, kFirstSolarMonth, kFirstSolarDay) && d <= QDate(kLastSolarYear, kLastSolarMonth, kLastSolarDay);
}

// The day is compared with the normal month's length; GetSolarDate() handles the length of a leap
// month itself. Year and month are checked before they reach the table.
int CCalendar::IsRealLunarDay(int year, int month, int day)
{
    if (year < kFirstLunarYear || year > kLastLunarYear || month < 1 || month > 12 || day < 1)
        return 0;
    if (day > NormalMonthDays(MonthCode(year, month)))
        return 0;
    if (year == kFirstLunarYear && month < kFirstLunarMonth)
        return 0;
    if (year == kLastLunarYear && (month > kLastLunarMonth || (month == kLastLunarMonth && day > kLastLunarDay)))
        return 0;
    return 1;
}

// Takes whole years, then whole months, off the day number until the rest falls inside a month.
// The arguments are written only at the end, so they stay unchanged when 0 is returned.
int CCalendar::GetLunarDate(int& year, int& month, int& day, int& leap) const
{
    if (!IsRealSolarDay(year, month, day))
        return 0;
    // Solar 1901-04-19 is day 109 of that count, so n is 109 - 49 = 60, counted from lunar
    // 1901-01-01 as 1.
    int n = int(QDate(year, month, day).toJulianDay() - kDayOneJulian + 1) - kLunarOffset;
    int y = kFirstLunarYear;
    // The test is > and not >=, because n equal to the year's total is still its last day.
    while (n > YearTotal(y)) {
        n -= YearTotal(y);
        ++y;
    }
    int m = 1;
    while (n > kCodeDays[MonthCode(y, m)]) {
        n -= kCodeDays[MonthCode(y, m)];
        ++m;
    }
    const int code = MonthCode(y, m);
    const int normal = NormalMonthDays(code);
    int isLeap = 0;
    // The month's total covers the normal part and the leap part after it. With a normal part of
    // 29 days, n = 35 is day 6 of the leap month.
    if (code >= 3 && n > normal) {
        n -= normal;
        isLeap = 1;
    }
    year = y;
    month = m;
    day = n;
    leap = isLeap;
    return 1;
}

// The reverse of the count in GetLunarDate(): lunar 1901-01-01 gives 1. A leap day lies behind the
// whole normal month, so that length is added too. Nothing is checked; GetSolarDate() does that
// beforehand.
int CCalendar::GetLunarTotalDay(int year, int month, int day, int leap)
{
    int t = day;
    for (int y = kFirstLunarYear; y < year; ++y)
        t += YearTotal(y);
    for (int m = 1; m < month; ++m)
        t += kCodeDays[MonthCode(year, m)];
    if (leap)
        t += NormalMonthDays(MonthCode(year, month));
    return t;
}

int CCalendar::GetSolarDate(int& year, int& month, int& day, int leap) const
{
    if (leap) {
        if (year < kFirstLunarYear || year > kLastLunarYear || month < 1 || month > 12 || !HasLeap(year, month))
            return 0;
        // A leap month may be longer than its normal month. Day 30 of a leap month after a normal
        // one of 29 is tested as day 29, so that the call checks the range limits without refusing
        // the length.
        const int length = LeapMonthDays(MonthCode(year, month));
        // Tested as a normal day first, then against the leap month's own length.
        if (day < 1 || day > length || !IsRealLunarDay(year, month, std::min(day, NormalMonthDays(MonthCode(year, month)))))
            return 0;
    } else if (!IsRealLunarDay(year, month, day)) {
        return 0;
    }
    const int t = GetLunarTotalDay(year, month, day, leap ? 1 : 0);
    // Undoes the offset of GetLunarDate(): t = 1 lands 49 days after 1901-01-01, on 1901-02-19.
    const QDate d = QDate::fromJulianDay(kDayOneJulian + t + kLunarOffset - 1);
    year = d.year();
    month = d.month();
    day = d.day();
    return 1;
}

int CCalendar::ConvertToLunar(int& year, int& month, int& day, int& leap) { return Shared().GetLunarDate(year, month, day, leap); }

int CCalendar::ConvertToSolar(int& year, int& month, int& day, int& leap) { return Shared().GetSolarDate(year, month, day, leap); }

int CCalendar::IsLunarDateConvertable() const
{
    const QDate d = m_dtSolar.Date();
    return IsRealSolarDay(d.year(), d.month(), d.day());
}

// Solar dates are judged by COleDateTime, not by the 1901 to 2045 limits of IsRealSolarDay(). For
// lunar dates a leap flag is valid only if that month has a leap month.
int CCalendar::ValidateDate(int year, int month, int day, int lunar, int leap)
{
    if (lunar) {
        if (!IsRealLunarDay(year, month, day))
            return 0;
        return !leap || HasLeap(year, month) ? 1 : 0;
    }
    return COleDateTime::IsValidDate(year, month, day) ? 1 : 0;
}

int CCalendar::GetYoonYear(int year) { return QDate::isLeapYear(year) && year != 0 ? 1 : 0; }

// Returns 0 when the table has no entry for the month, so callers guard against a zero length. A
// leap flag on a month without a leap part gives the normal length.
int CCalendar::GetLunarMaxDay(int year, int month, int leap)
{
    const int code = MonthCode(year, month);
    if (code == 0)
        return 0;
    if (leap && code >= 3)
        return LeapMonthDays(code);
    return NormalMonthDays(code);
}

int CCalendar::GetMaxDay(int year, int month, int lunar, int leap)
{
    return lunar ? GetLunarMaxDay(year, month, leap) : SolarMonthDays(year, month);
}

int CCalendar::GetYoon(int year, int month) { return HasLeap(year, month) ? 1 : 0; }

// A weekday of 0 means there is none to give. Besides missing leap months, this happens for months
// 1 and 2 of the first lunar year, which GetSolarDate() refuses.
void CCalendar::ResetLunarMonthInfo(int year)
{
    for (int m = 1; m <= 12; ++m) {
        MonthInfo& info = g_monthInfo[m - 1];
        const int code = MonthCode(year, m);
        info.days = NormalMonthDays(code);
        info.leapDays = LeapMonthDays(code);
        info.firstWeekday = code ? GetLunarDayOfWeek(year, m, 1, 0) : 0;
        info.leapFirstWeekday = info.leapDays ? GetLunarDayOfWeek(year, m, 1, 1) : 0;
    }
}

const CCalendar::MonthInfo* CCalendar::LunarMonthInfo() { return g_monthInfo; }

int CCalendar::GetDayOfWeek() const
{
    if (!m_bLunar)
        return m_dtSolar.GetDayOfWeek();
    return GetLunarDayOfWeek(m_nLYear, m_nLMonth, m_nLDay, m_bYoon);
}

// Returns 1 for Sunday up to 7 for Saturday, and 0 for a date that doesn't exist or can't be
// converted.
int CCalendar::GetDayOfWeek(int year, int month, int day, int lunar, int leap)
{
    if (lunar)
        return GetLunarDayOfWeek(year, month, day, leap);
    if (!QDate::isValid(year, month, day))
        return 0;
    return Weekday(QDate(year, month, day));
}

int CCalendar::GetLunarDayOfWeek(int year, int month, int day, int leap)
{
    // GetSolarDate() overwrites its arguments, so it gets copies.
    int y = year, m = month, d = day;
    if (!Shared().GetSolarDate(y, m, d, leap))
        return 0;
    return Weekday(QDate(y, m, d));
}

int CCalendar::CalcLunarDays(int year, int month, int day, int leap)
{
    int y = year, m = month, d = day;
    if (!Shared().GetSolarDate(y, m, d, leap))
        return 0;
    // Days from 1905-01-01 (a Sunday); earlier days count back from it.
    return int(QDate(y, m, d).toJulianDay() - QDate(1905, 1, 1).toJulianDay());
}

int CCalendar::GetDayOfYear() const
{
    if (m_bLunar)
        return CalcLunarDays(m_nLYear, m_nLMonth, m_nLDay, m_bYoon);
    return m_dtSolar.GetDayOfYear();
}

void CCalendar::GetDayOfWeekName(QString& name) const { name = SatString(3101 + unsigned(GetDayOfWeek())); }

void CCalendar::GetDayOfWeekName(int year, int month, int day, QString& name)
{
    name = SatString(3101 + unsigned(GetDayOfWeek(year, month, day, 0, 0)));
}

// Here n counts from 0, so 0 gives string 3102, the one that weekday 1, Sunday, selects in the
// methods above.
void CCalendar::GeyDayOfWeekName(int n, QString& name) { name = SatString(3102 + unsigned(n)); }

// The number starts at 0 and goes up on Mondays. In a year that begins on a Sunday, j is 1: 8
// January gives 6 / 7 = 0 and 9 January 7 / 7 = 1. For 1 January the sum is -1, which integer
// division also turns into 0.
int CCalendar::GetWeekNumber(int year, int month, int day)
{
    if (!QDate::isValid(year, month, day))
        return 0;
    const QDate d(year, month, day);
    const int j = Weekday(QDate(year, 1, 1));
    return (d.dayOfYear() + j - 3) / 7;
}

// The same count with the step on Sundays: in a year that begins on a Sunday, 7 January gives 6 /
// 7 = 0 and 8 January gives 1.
int CCalendar::GetWeekNumberMonday(int year, int month, int day)
{
    if (!QDate::isValid(year, month, day))
        return 0;
    const QDate d(year, month, day);
    const int j = Weekday(QDate(year, 1, 1));
    return (d.dayOfYear() + j - 2) / 7;
}

int CCalendar::GetWeekNumber() const
{
    const QDate d = m_dtSolar.Date();
    return GetWeekNumber(d.year(), d.month(), d.day());
}

int CCalendar::GetWeekNumberMonday() const
{
    const QDate d = m_dtSolar.Date();
    return GetWeekNumberMonday(d.year(), d.month(), d.day());
}

// Goes to the Sunday that opens the week, where week 0 is the one containing 1 January and may
// start in the year before. In 2025 that day is a Wednesday, weekday 4, so week 0 starts on
// 2024-12-29 and week 1 on 5 January.
void CCalendar::SetDayFromWeekNum(int week)
{
    const QDate first(m_dtSolar.GetYear(), 1, 1);
    const QDate d = first.addDays(7 * week - Weekday(first) + 1);
    m_dtSolar.SetDate(d.year(), d.month(), d.day());
}

// The same rule as SetDayFromWeekNum(), with dayInWeek counted from 0 for Sunday. The calendar's
// own date is not changed.
void CCalendar::GetDayFromWeekNum(int week, int dayInWeek, int& day, int& month, int& year) const
{
    const QDate first(m_dtSolar.GetYear(), 1, 1);
    const QDate d = first.addDays(7 * week - Weekday(first) + 1 + dayInWeek);
    day = d.day();
    month = d.month();
    year = d.year();
}

// Both ends count, so the same day gives 1.
int CCalendar::GetDayOfBetween(const CCalendar& other) const { return int(other.WholeDay() - WholeDay() + 1); }

int CCalendar::IsDayToday() const { return m_dtSolar.Date() == QDate::currentDate() ? 1 : 0; }

// Moves the solar date in one jump, without the wrapping at the range ends that ChangeDay() gets
// from its single steps.
void CCalendar::ChangeDayEx(int n)
{
    const QDate d = m_dtSolar.Date().addDays(n);
    m_dtSolar.SetDate(d.year(), d.month(), d.day());
}

// ---- Stepping and clamping ----

int CCalendar::MonthLength() const
{
    if (m_bLunar)
        return GetLunarMaxDay(m_nLYear, m_nLMonth, m_bYoon);
    return SolarMonthDays(m_dtSolar.GetYear(), m_dtSolar.GetMonth());
}

// The solar setters and steps rely on this clamp for short months: 31 January moved on by a month
// becomes 28 or 29 February.
void CCalendar::SetSolarDay(int year, int month, int day)
{
    day = std::clamp(day, 1, SolarMonthDays(year, month));
    m_dtSolar.SetDate(year, month, day);
}

void CCalendar::SetLunarDay(int year, int month, int day, int leap)
{
    // Compared before the year is overwritten, so that the shared month table is refilled only for
    // a new year. The day is not clipped here; callers that pass on an old day call ClipDay()
    // afterwards.
    const bool yearChanged = year != m_nLYear;
    m_nLYear = year;
    m_nLMonth = month;
    m_nLDay = day;
    m_bYoon = leap;
    if (yearChanged)
        ResetLunarMonthInfo(year);
    if (m_bYoon && !HasLeap(m_nLYear, m_nLMonth))
        m_bYoon = 0;
}

// Leap months fall differently from year to year, so a flag carried over from the old year is
// dropped if the new one has no leap part at this month.
void CCalendar::LunarYearChanged()
{
    ResetLunarMonthInfo(m_nLYear);
    if (m_bYoon && !HasLeap(m_nLYear, m_nLMonth))
        m_bYoon = 0;
}

void CCalendar::ClipDay()
{
    if (m_bLunar) {
        // A length of 0 means the table knows nothing of the month, and then the day is left
        // alone.
        const int length = MonthLength();
        if (length > 0 && m_nLDay > length)
            m_nLDay = length;
        return;
    }
    const QDate d = m_dtSolar.Date();
    SetSolarDay(d.year(), d.month(), d.day());
}

void CCalendar::SetYear(int year)
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        // Asked with day 1 so that 29 February isn't refused for a common year; SetSolarDay() then
        // shortens it to 28. An invalid year changes nothing.
        if (COleDateTime::IsValidDate(year, d.month(), 1))
            SetSolarDay(year, d.month(), d.day());
        return;
    }
    // A lunar year outside the table resets to the first supported lunar day instead of being
    // clamped. SetCheckYear() clamps beforehand and so avoids this.
    if (year < kFirstLunarYear || year > kLastLunarYear) {
        SetLunarDay(kFirstLunarYear, kFirstLunarMonth, kFirstLunarDay, 0);
        return;
    }
    m_nLYear = year;
    LunarYearChanged();
    ClipDay();
}

void CCalendar::SetMonth(int month)
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        if (month >= 1 && month <= 12)
            SetSolarDay(d.year(), month, d.day());
        return;
    }
    // The month is settled first, then the leap flag, then the day, because the length used by
    // ClipDay() depends on both.
    m_nLMonth = month;
    if (m_nLYear == kLastLunarYear && m_nLMonth > kLastLunarMonth) {
        m_nLMonth = kLastLunarMonth;
        m_bYoon = 0;
    } else if (m_nLYear == kFirstLunarYear && m_nLMonth < kFirstLunarMonth) {
        m_nLMonth = kFirstLunarMonth;
        m_bYoon = 0;
    }
    if (!HasLeap(m_nLYear, m_nLMonth))
        m_bYoon = 0;
    ClipDay();
}

void CCalendar::SetDay(int day)
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        SetSolarDay(d.year(), d.month(), std::min(day, SolarMonthDays(d.year(), d.month())));
        return;
    }
    // The lunar day is stored as given; SetCheckDay() is the variant that limits it to the month.
    m_nLDay = day;
}

void CCalendar::SetCheckYear(int year)
{
    if (!m_bLunar && m_bExtend)
        SetYear(std::clamp(year, 100, 9999));
    else
        SetYear(std::clamp(year, kFirstLunarYear, kLastLunarYear));
}

// Unlike SetMonth(), which ignores a bad solar month, this moves it to the nearest allowed one. In
// 1901 without m_bExtend, month 2 becomes 4.
void CCalendar::SetCheckMonth(int month)
{
    if (!m_bLunar) {
        const int low = !m_bExtend && m_dtSolar.GetYear() == kFirstSolarYear ? kFirstSolarMonth : 1;
        SetMonth(std::clamp(month, low, 12));
        return;
    }
    int low = 1, high = 12;
    if (m_nLYear == kFirstLunarYear)
        low = kFirstLunarMonth;
    else if (m_nLYear == kLastLunarYear)
        high = kLastLunarMonth;
    SetMonth(std::clamp(month, low, high));
}

void CCalendar::SetCheckDay(int day)
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        if (!m_bExtend && d.year() == kFirstSolarYear && d.month() == kFirstSolarMonth)
            SetDay(std::clamp(day, kFirstSolarDay, 30));
        else
            SetDay(std::clamp(day, 1, SolarMonthDays(d.year(), d.month())));
        return;
    }
    if (m_nLYear == kLastLunarYear && m_nLMonth == kLastLunarMonth)
        SetDay(std::clamp(day, 1, kLastLunarDay));
    else
        SetDay(std::clamp(day, 1, std::max(1, MonthLength())));
}

void CCalendar::SetToday()
{
    m_dtSolar = COleDateTime::GetCurrentTime();
    if (m_bLunar) {
        // Cleared first, because ConvertToLunar() returns at once on a calendar that is already
        // lunar.
        m_bLunar = 0;
        ConvertToLunar();
    }
}

namespace {

// Keeps a stepped solar date inside the normal range's first month.
QDate FirstMonthFloor(const QDate& d)
{
    if (d.year() == kFirstSolarYear && d.month() == kFirstSolarMonth && d.day() < kFirstSolarDay)
        return QDate(kFirstSolarYear, kFirstSolarMonth, kFirstSolarDay);
    return d;
}

} // namespace

void CCalendar::IncYear()
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        const int last = m_bExtend ? 9999 : kLastSolarYear;
        // Past the end, the extended range goes from 9999 to 100 and keeps month and day, while
        // the normal range restarts at exactly 1901-04-19.
        if (d.year() + 1 > last) {
            if (m_bExtend)
                SetSolarDay(100, d.month(), d.day());
            else
                m_dtSolar.SetDate(kFirstSolarYear, kFirstSolarMonth, kFirstSolarDay);
            return;
        }
        SetSolarDay(d.year() + 1, d.month(), d.day());
        return;
    }
    if (m_nLYear + 1 > kLastLunarYear) {
        SetLunarDay(kFirstLunarYear, kFirstLunarMonth, kFirstLunarDay, 0);
        return;
    }
    ++m_nLYear;
    LunarYearChanged();
    // The last lunar year ends in its eleventh month.
    if (m_nLYear == kLastLunarYear && m_nLMonth > kLastLunarMonth) {
        m_nLMonth = kLastLunarMonth;
        m_bYoon = 0;
    }
    // ClipDay() knows only the month's length, so the earlier end of the last lunar month, day 24,
    // needs its own limit after it.
    ClipDay();
    if (m_nLYear == kLastLunarYear && m_nLMonth == kLastLunarMonth)
        m_nLDay = std::min(m_nLDay, kLastLunarDay);
}

void CCalendar::DecYear()
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        const int first = m_bExtend ? 100 : kFirstSolarYear;
        if (d.year() - 1 < first) {
            if (m_bExtend)
                SetSolarDay(9999, d.month(), d.day());
            else
                m_dtSolar.SetDate(kLastSolarYear, kLastSolarMonth, kLastSolarDay);
            return;
        }
        // Going back into 1901 needs both limits: 1902-02-10 is first lifted to April, giving
        // 1901-04-10, and then floored to 1901-04-19.
        int month = d.month();
        if (!m_bExtend && d.year() - 1 == kFirstSolarYear && month < kFirstSolarMonth)
            month = kFirstSolarMonth;
        const int day = std::min(d.day(), SolarMonthDays(d.year() - 1, month));
        const QDate to = m_bExtend ? QDate(d.year() - 1, month, day) : FirstMonthFloor(QDate(d.year() - 1, month, day));
        m_dtSolar.SetDate(to.year(), to.month(), to.day());
        return;
    }
    // In contrast to the solar branch, going below the first lunar year stays at the first lunar
    // day and does not wrap to the end.
    m_bYoon = 0;
    if (m_nLYear - 1 < kFirstLunarYear) {
        SetLunarDay(kFirstLunarYear, kFirstLunarMonth, kFirstLunarDay, 0);
        return;
    }
    --m_nLYear;
    LunarYearChanged();
    if (m_nLYear == kFirstLunarYear && m_nLMonth < kFirstLunarMonth)
        m_nLMonth = kFirstLunarMonth;
    ClipDay();
}

void CCalendar::IncMonth()
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        int y = d.year(), m = d.month() + 1, day = d.day();
        if (m > 12) {
            m = 1;
            ++y;
            if (y > (m_bExtend ? 9999 : kLastSolarYear)) {
                if (m_bExtend) {
                    y = 100;
                } else {
                    // December 2045 leads to April 1901, whose first usable day is 19: the 5th
                    // becomes the 19th, the 25th stays, and SetSolarDay() cuts the 31st to the
                    // 30th.
                    y = kFirstSolarYear;
                    m = kFirstSolarMonth;
                    day = std::max(day, kFirstSolarDay);
                }
            }
        }
        SetSolarDay(y, m, day);
        return;
    }
    // A month with a leap part is followed by that part under the same number, so only the flag
    // changes. The next call then clears it and moves on.
    if (!m_bYoon && HasLeap(m_nLYear, m_nLMonth)) {
        m_bYoon = 1;
        ClipDay();
        return;
    }
    m_bYoon = 0;
    if (m_nLYear == kLastLunarYear && m_nLMonth >= kLastLunarMonth) {
        SetLunarDay(kFirstLunarYear, kFirstLunarMonth, m_nLDay, 0);
        ClipDay();
        return;
    }
    // IncYear() refills the month table and applies the limits and the clipping, so nothing is
    // left to do here.
    if (++m_nLMonth > 12) {
        m_nLMonth = 1;
        IncYear();
        return;
    }
    ClipDay();
    if (m_nLYear == kLastLunarYear && m_nLMonth == kLastLunarMonth)
        m_nLDay = std::min(m_nLDay, kLastLunarDay);
}

void CCalendar::DecMonth()
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        int y = d.year(), m = d.month() - 1;
        if (!m_bExtend && y == kFirstSolarYear && m < kFirstSolarMonth) {
            y = kLastSolarYear;
            m = kLastSolarMonth;
        } else if (m < 1) {
            m = 12;
            if (--y < 100)
                y = 9999;
        }
        // The day is shortened before the QDate is made, since 31 March minus a month would
        // otherwise ask for 31 February, an invalid date.
        const QDate to(y, m, std::min(d.day(), SolarMonthDays(y, m)));
        const QDate floored = m_bExtend ? to : FirstMonthFloor(to);
        m_dtSolar.SetDate(floored.year(), floored.month(), floored.day());
        return;
    }
    if (m_bYoon) {
        m_bYoon = 0;
        ClipDay();
        return;
    }
    if (m_nLYear == kFirstLunarYear && m_nLMonth <= kFirstLunarMonth) {
        SetLunarDay(kLastLunarYear, kLastLunarMonth, std::min(m_nLDay, kLastLunarDay), 0);
        ClipDay();
        return;
    }
    // The month is set to 12 before LunarYearChanged(), which checks the leap flag against the
    // month it finds.
    if (--m_nLMonth < 1) {
        m_nLMonth = 12;
        --m_nLYear;
        LunarYearChanged();
    }
    // Going backwards, the leap part of a month is met before its normal part.
    if (HasLeap(m_nLYear, m_nLMonth))
        m_bYoon = 1;
    ClipDay();
}

void CCalendar::IncDay()
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        if (!m_bExtend && d >= QDate(kLastSolarYear, kLastSolarMonth, kLastSolarDay)) {
            m_dtSolar.SetDate(kFirstSolarYear, kFirstSolarMonth, kFirstSolarDay);
            return;
        }
        if (m_bExtend && d >= QDate(9999, 12, 31)) {
            m_dtSolar.SetDate(100, 1, 1);
            return;
        }
        const QDate to = d.addDays(1);
        m_dtSolar.SetDate(to.year(), to.month(), to.day());
        return;
    }
    if (m_nLYear >= kLastLunarYear && m_nLMonth >= kLastLunarMonth && m_nLDay >= kLastLunarDay) {
        SetLunarDay(kFirstLunarYear, kFirstLunarMonth, kFirstLunarDay, 0);
        return;
    }
    // The day is 1 before IncMonth() runs, so no clipping can alter it. IncMonth() also decides
    // whether a leap part comes next.
    if (++m_nLDay > MonthLength()) {
        m_nLDay = 1;
        IncMonth();
    }
}

void CCalendar::DecDay()
{
    if (!m_bLunar) {
        const QDate d = m_dtSolar.Date();
        if (!m_bExtend && d <= QDate(kFirstSolarYear, kFirstSolarMonth, kFirstSolarDay)) {
            m_dtSolar.SetDate(kLastSolarYear, kLastSolarMonth, kLastSolarDay);
            return;
        }
        if (m_bExtend && d <= QDate(100, 1, 1)) {
            m_dtSolar.SetDate(9999, 12, 31);
            return;
        }
        const QDate to = d.addDays(-1);
        m_dtSolar.SetDate(to.year(), to.month(), to.day());
        return;
    }
    if (m_nLYear <= kFirstLunarYear && m_nLMonth <= kFirstLunarMonth && m_nLDay <= kFirstLunarDay && !m_bYoon) {
        SetLunarDay(kLastLunarYear, kLastLunarMonth, kLastLunarDay, 0);
        return;
    }
    // The last day of the earlier month is known only after the move, so DecMonth() runs with a
    // harmless day 1 and the length is filled in after it.
    if (--m_nLDay < 1) {
        m_nLDay = 1;
        DecMonth();
        m_nLDay = MonthLength();
    }
}

// Seven single steps, so that month ends, leap months and the wrap at the range ends are handled
// by IncDay().
void CCalendar::IncWeek()
{
    for (int i = 0; i < 7; ++i)
        IncDay();
}

void CCalendar::DecWeek()
{
    for (int i = 0; i < 7; ++i)
        DecDay();
}

// A day clipped on the way stays clipped: 2024-02-29 changed by 4 years passes 2025-02-28 and ends
// on 2028-02-28. Zero does nothing.
void CCalendar::ChangeYear(int n)
{
    for (int i = 0; i < (n > 0 ? n : -n); ++i)
        n > 0 ? IncYear() : DecYear();
}

// As with years, clipping adds up: 31 January moved by 2 months ends on 28 or 29 March.
void CCalendar::ChangeMonth(int n)
{
    for (int i = 0; i < (n > 0 ? n : -n); ++i)
        n > 0 ? IncMonth() : DecMonth();
}

void CCalendar::ChangeDay(int n)
{
    for (int i = 0; i < (n > 0 ? n : -n); ++i)
        n > 0 ? IncDay() : DecDay();
}

void CCalendar::ValidateDateValue()
{
    if (!m_bLunar) {
        if (m_bExtend)
            return;
        const QDate d = m_dtSolar.Date();
        if (d.year() <= kFirstSolarYear && d.month() <= kFirstSolarMonth)
            m_dtSolar.SetDate(d.year(), kFirstSolarMonth, std::clamp(d.day(), kFirstSolarDay, 30));
        else if (d.year() >= kLastSolarYear && d.month() == 12)
            m_dtSolar.SetDate(d.year(), 12, std::max(d.day(), 1));
        return;
    }
    if (m_nLYear <= kFirstLunarYear && m_nLMonth <= kFirstLunarMonth) {
        m_nLMonth = kFirstLunarMonth;
        m_bYoon = 0;
    } else if (m_nLYear >= kLastLunarYear && m_nLMonth >= kLastLunarMonth) {
        m_nLMonth = kLastLunarMonth;
        m_bYoon = 0;
    }
    if (m_bYoon && !HasLeap(m_nLYear, m_nLMonth))
        m_bYoon = 0;
    const int length = MonthLength();
    // std::clamp needs an upper bound not below the lower one, so a length of 0 is raised to 1.
    m_nLDay = std::clamp(m_nLDay, 1, std::max(1, length));
}

// Corrects the stored date before reading it, so the call can change the calendar as well as the
// arguments.
void CCalendar::GetConvValidDate(int& year, int& month, int& day, int& lunar, int& leap)
{
    ValidateDateValue();
    GetDate(year, month, day, lunar, leap);
}

void CCalendar::GetConvValidDate(int& year, int& month, int& day)
{
    int lunar = 0, leap = 0;
    GetConvValidDate(year, month, day, lunar, leap);
}
