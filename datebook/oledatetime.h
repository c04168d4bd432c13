// COleDateTime: a date and time as an OLE date value (a double counting days from 1899-12-30,
// the fraction being the time of day), over QDate. Years 100 to 9999, as the format allows.
// Before 1899-12-30 the value is negative with a positive fraction, as OLE writes it: -1.25 is
// 1899-12-29 06:00. A plain value; any thread.
#pragma once

#include <QDate>
#include <QDateTime>

class COleDateTime {
public:
    enum class Status { Valid, Invalid };

    COleDateTime() = default;
    explicit COleDateTime(double value) : m_dt(value) {}
    COleDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    static COleDateTime GetCurrentTime();
    // The whole-day number: the value truncated toward zero (the day, whatever its sign).
    static long long WholeDay(double value);
    // The value of a day at midnight; 0 days is 1899-12-30.
    static double FromDate(const QDate& date);
    // Any Gregorian date in years 100 to 9999.
    static bool IsValidDate(int year, int month, int day);

    int SetDate(int year, int month, int day);
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    Status GetStatus() const { return m_status; }
    operator double() const { return m_dt; }
    double Value() const { return m_dt; }

    QDate Date() const;
    int GetYear() const { return Date().year(); }
    int GetMonth() const { return Date().month(); }
    int GetDay() const { return Date().day(); }
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 Sunday to 7 Saturday, from the whole-day number (1899-12-30 was a Saturday).
    int GetDayOfWeek() const;
    // 1 for January 1.
    int GetDayOfYear() const { return Date().dayOfYear(); }

private:
    double m_dt = 0.0;
    Status m_status = Status::Valid;
};
