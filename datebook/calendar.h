// CCalendar: one day held in the solar (Gregorian) or the Korean lunar form, with the leap-month
// flag; conversions over the lunar year table, month lengths, weekdays (1 Sunday to 7 Saturday),
// week numbers, comparisons, and the stepping and clamping the date controls use. A plain value
// owned by one thread; the shared instance serves the static conversions.
#pragma once

#include <QString>

#include "datebook/oledatetime.h"

class CCalendar {
public:
    CCalendar();
    CCalendar(const CCalendar&) = default;
    CCalendar& operator=(const CCalendar&) = default;
    ~CCalendar() = default;

    // The process's shared calendar (conversions only).
    static CCalendar& Shared();
    // Registers the two window classes again ("KamrelCalCtrl", "KamrelDaySelCtrl"); the
    // resource instance is the library's satellite here, so the argument is not used.
    static void InitCalendar(void* instance = nullptr);

    void SetExtendMode(int mode) { m_bExtend = mode; }
    int GetExtendMode() const { return m_bExtend; }
    void SetLunar(int lunar) { m_bLunar = lunar; }
    void SetYoon(int leap) { m_bYoon = leap; }
    int GetLunar() const { return m_bLunar; }
    int GetYoon() const { return m_bYoon; }

    void SetDate(int year, int month, int day, int lunar, int leap);
    void GetDate(int& year, int& month, int& day, int& lunar, int& leap) const;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    double GetDate() const;
    const COleDateTime& Solar() const { return m_dtSolar; }
    void SetSolar(const COleDateTime& date) { m_dtSolar = date; }
    void ConvertToLunar();
    void ConvertToSolar();

    int GetLunarDate(int& year, int& month, int& day, int& leap) const;
    int GetSolarDate(int& year, int& month, int& day, int leap) const;
    static int ConvertToLunar(int& year, int& month, int& day, int& leap);
    static int ConvertToSolar(int& year, int& month, int& day, int& leap);
    static int IsRealSolarDay(int year, int month, int day);
    static int IsRealLunarDay(int year, int month, int day);
    int IsLunarDateConvertable() const;
    static int ValidateDate(int year, int month, int day, int lunar, int leap);

    static int GetYoonYear(int year);
    static int GetLunarMaxDay(int year, int month, int leap);
    static int GetMaxDay(int year, int month, int lunar, int leap);
    static int GetYoon(int year, int month);
    static int IsLunarYoonMonth(int year, int month) { return GetYoon(year, month); }
    static int GetYoonMonth(int year, int month) { return GetYoon(year, month); }
    static int GetLunarTotalDay(int year, int month, int day, int leap);
    static void ResetLunarMonthInfo(int year);
    struct MonthInfo {
        int days = 0, leapDays = 0, firstWeekday = 0, leapFirstWeekday = 0;
    };
    static const MonthInfo* LunarMonthInfo();

    int GetDayOfWeek() const;
    static int GetDayOfWeek(int year, int month, int day, int lunar, int leap);
    static int GetLunarDayOfWeek(int year, int month, int day, int leap);
    int GetDayOfWeekABS() const { return m_dtSolar.GetDayOfWeek(); }
    static int CalcLunarDays(int year, int month, int day, int leap);
    int GetDayOfYear() const;
    void GetDayOfWeekName(QString& name) const;
    static void GetDayOfWeekName(int year, int month, int day, QString& name);
    static void GeyDayOfWeekName(int n, QString& name);
    int GetWeekNumber() const;
    static int GetWeekNumber(int year, int month, int day);
    int GetWeekNumberMonday() const;
    static int GetWeekNumberMonday(int year, int month, int day);
    void SetDayFromWeekNum(int week);
    void GetDayFromWeekNum(int week, int dayInWeek, int& day, int& month, int& year) const;
    int GetDayOfBetween(const CCalendar& other) const;
    int IsDayToday() const;
    void IncDayEx() { ChangeDayEx(1); }
    void DecDayEx() { ChangeDayEx(-1); }
    void ChangeDayEx(int n);

    bool operator<(const CCalendar& o) const { return WholeDay() < o.WholeDay(); }
    bool operator<=(const CCalendar& o) const { return WholeDay() <= o.WholeDay(); }
    bool operator==(const CCalendar& o) const { return WholeDay() == o.WholeDay(); }
    bool operator>=(const CCalendar& o) const { return WholeDay() >= o.WholeDay(); }
    bool operator>(const CCalendar& o) const { return WholeDay() > o.WholeDay(); }

    // Stepping and clamping, in the current form.
    void SetYear(int year);
    void SetMonth(int month);
    void SetDay(int day);
    void SetCheckYear(int year);
    void SetCheckMonth(int month);
    void SetCheckDay(int day);
    void SetToday();
    void IncYear();
    void DecYear();
    void IncMonth();
    void DecMonth();
    void IncDay();
    void DecDay();
    void IncWeek();
    void DecWeek();
    void ChangeYear(int n);
    void ChangeMonth(int n);
    void ChangeDay(int n);
    void ValidateDateValue();
    void GetConvValidDate(int& year, int& month, int& day, int& lunar, int& leap);
    void GetConvValidDate(int& year, int& month, int& day);

protected:
    int iGetMaxDay(int year, int month, int lunar, int leap) const { return GetMaxDay(year, month, lunar, leap); }

private:
    long long WholeDay() const { return COleDateTime::WholeDay(m_dtSolar.Value()); }
    // The length of the current form's month.
    int MonthLength() const;
    void SetSolarDay(int year, int month, int day);
    void SetLunarDay(int year, int month, int day, int leap);
    // After the lunar year changed: the month table, and no leap flag on a month without one.
    void LunarYearChanged();
    void ClipDay();

    int m_bLunar = 0;
    int m_bYoon = 0;
    int m_nLYear = 0;
    int m_nLMonth = 0;
    int m_nLDay = 0;
    int m_bExtend = 0;
    COleDateTime m_dtSolar;
};
