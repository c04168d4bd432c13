/*
 * Converts between a calendar date with a time of day and a double that counts days, going through
 * QDate's Julian day numbers. Reading truncates toward zero for the day and takes the size of the
 * fraction for the time, which mirrors how SetDateTime builds the value on both sides of day 0.
 * Input out of range leaves the value 0 with status Invalid; 0 is also a real date, so only
 * GetStatus tells them apart.
 */
#include "datebook/oledatetime.h"

#include <cmath>

namespace {

const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();

// Seconds of the day held in the fraction, rounded to the nearest second.
int SecondsOfDay(double value)
{
    const double fraction = std::fabs(value - double(COleDateTime::WholeDay(value)));
    int seconds = int(std::lround(fraction * 86400.0));
    // A fraction less than half a second before midnight rounds to 86400, which would read as hour
    // 24, so it is held at 23:59:59.
    return seconds >= 86400 ? 86399 : seconds;
}

} // namespace

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return COleDateTime(now.date().year(), now.date().month(), now.date().day(), t.hour(), t.minute(), t.second());
}

long long COleDateTime::WholeDay(double value) { return static_cast<long long>(std::trunc(value)); }

double COleDateTime::FromDate(const QDate& date) { return double(date.toJulianDay() - kEpochJulianDay); }

bool COleDateTime::IsValidDate(int year, int month, int day)
{
    return year >= 100 && year <= 9999 && QDate::isValid(year, month, day);
}

int COleDateTime::SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (!IsValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0.0;
        m_status = Status::Invalid;
        return 0;
    }
    const double days = FromDate(QDate(year, month, day));
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before day 0 the time is subtracted: 1899-12-28 18:00 is -2 - 0.75 = -2.75. Adding it would
    // give -1.25, which reads as the 29th.
    m_dt = days < 0 ? days - time : days + time;
    m_status = Status::Valid;
    return 1;
}

QDate COleDateTime::Date() const { return QDate::fromJulianDay(kEpochJulianDay + WholeDay(m_dt)); }

int COleDateTime::GetHour() const { return SecondsOfDay(m_dt) / 3600; }
int COleDateTime::GetMinute() const { return SecondsOfDay(m_dt) / 60 % 60; }
int COleDateTime::GetSecond() const { return SecondsOfDay(m_dt) % 60; }

int COleDateTime::GetDayOfWeek() const
{
    // Day 0 (1899-12-30) was a Saturday.
    const long long r = ((WholeDay(m_dt) + 6) % 7 + 7) % 7;
    // The remainder is made non-negative first, as % keeps the sign: day -8 gives -2, then 5, so
    // the result is 6, a Friday.
    return int(r) + 1;
}
