// CDayCtrlCal: the month calendar that drops down under a date edit control. A 9 × 7 grid: a
// caption row, the weekday names, six week rows of days and a row of buttons (previous and next
// year and month, today, optionally no day); with lunar dates the switch button and the month in
// the other calendar. It works on its own CCalendar and tells its owner after every change
// (calendarMessage(101), the control's message 0x401). A Qt::Popup: it grabs the mouse, and the
// keys it receives go on to the owner, which keeps the keyboard focus. User-interface thread.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include "datebook/calendar.h"

class CDayCtrlCal : public QWidget {
    Q_OBJECT
public:
    enum Kind { None = 0, Label, PrevYear, PrevMonth, NextYear, NextMonth, Today, NoDay, Day, Switch, Empty };
    struct Cell {
        int kind = None;
        QString text;
        int value = 0;
        QRect rect;
    };
    static constexpr int kRows = 9, kCols = 7;

    explicit CDayCtrlCal(QWidget* owner);
    ~CDayCtrlCal() override;

    void EnableLunar(bool on) { m_lunarEnabled = on; }
    void EnableNoDay(bool on) { m_noDayEnabled = on; }
    void SetCalFont(const QFont* font);
    // Sets the date, sizes and fills the grid and shows the calendar under the owner (or the
    // given screen rectangle).
    void DropCalendar(int year, int month, int day, int lunar, int leap);
    void DropCalendar(const QRect& screenRect, int year, int month, int day, int lunar, int leap);
    void SyncDate(int year, int month, int day, int lunar, int leap);
    void GetDate(int& year, int& month, int& day, int& lunar, int& leap) const;
    void SetStatus(int status) { m_status = status; }
    int GetStatus() const { return m_status; }
    void HideCalendar();
    bool IsShowing() const { return m_showing; }

    const Cell& CellAt(int row, int col) const { return m_cells[row][col]; }
    QSize CellSize() const { return m_cellSize; }
    const CCalendar& Calendar() const { return m_calendar; }
    // Cell width and height for an owner of the given width, before the text measure.
    static QSize CellSizeFor(int ownerWidth);
    // What a click on a cell does (as the release of the left button over it).
    void ClickCell(int row, int col);

signals:
    void calendarMessage(int code);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void InitCells();
    void SetDayValues();
    void SetMonthYearText();
    bool HitCell(const QPoint& p, int& row, int& col) const;
    void DrawCell(class QPainter& p, const Cell& cell, bool pressed, int col) const;

    QWidget* m_owner;
    CCalendar m_calendar;
    int m_status = 1;
    QFont m_font;
    bool m_hasFont = false;
    bool m_italic = false;
    QPixmap m_nav;
    QSize m_cellSize{16, 15};
    Cell m_cells[kRows][kCols];
    bool m_pressed = false;
    int m_pressedRow = -1, m_pressedCol = -1;
    bool m_showing = false;
    bool m_lunarEnabled = true;
    bool m_noDayEnabled = false;
    int m_selectedDay = 0;
};
