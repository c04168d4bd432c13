// CDayCtrl: the one-line date editor. It shows a date as a calendar mark (solar or lunar), the
// year, the month and the day; the user moves between the fields, types digits, steps the focused
// field with the spin buttons or keys, switches solar and lunar, picks a day from the drop-down
// month calendar, or empties the date (no day). The parent follows by the command signal (2901
// to 2908, as the commands the control posts) and notify (the control's message 0x465 with 1001
// or 1002 and the control id). CDayDlgCtrl is its dialog form ("KamrelCalCtrl"): a sunken
// border and keys of its own. User-interface thread.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

#include "datebook/calendar.h"

class CDayCtrlCal;

class CDayCtrl : public QWidget {
    Q_OBJECT
public:
    enum Field { Mark = 1, Year = 2, Month = 3, Day = 4 };

    explicit CDayCtrl(QWidget* parent = nullptr, int id = 0);
    ~CDayCtrl() override;

    int CtrlId() const { return m_id; }
    void SetCtrlId(int id) { m_id = id; }
    void SetCtrlFont(const QFont* font);
    void SetDateValue(const COleDateTime& date, int lunar, int unused = 0);
    void GetDateValue(COleDateTime& date, int& lunar, int& leap) const;
    static void GetRealDateValue(const COleDateTime& date, int& lunar, int& leap, int& year, int& month, int& day);
    void SetDayToday();
    void GetDay(int& year, int& month, int& day, int& lunar, int& leap);
    void GetDay(int& year, int& month, int& day);
    double GetDate() const { return m_calendar->GetDate(); }
    void GetDateText(QString& text);
    void SetDateText(const QString& text);
    void SetStatus(int status);
    int GetStatus() const { return m_status; }
    void EnableLunar(int on);
    void EnableNoDay(int on);
    void SetContextMenu(int on) { m_contextMenu = on; }
    void SetExtendMode(int mode);
    void ConvertToLunar();
    void SetBorder(bool on) { m_border = on; }

    // What the control shows (for its owner and its tests).
    Field FocusedField() const { return m_focused; }
    int ShownValue(Field field) const;
    QString FieldText(Field field) const;
    QRect FieldRect(Field field) const;
    bool IsTyping() const { return m_typing; }
    bool IsDropped() const;
    CDayCtrlCal* DropDown() const { return m_drop.get(); }
    const CCalendar& Calendar() const { return *m_calendar; }
    QRect DropButtonRect() const;

    void OnDropCalendar();
    void CloseDropDown();

signals:
    // 2901 to 2908: the commands the control posts (2908 is sent) to its parent.
    void command(int code);
    // The control's message 0x465: 1001 (date or field changed) or 1002 (focus came), with the id.
    void notify(int code, int id);

protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

    // Keys the dialog form handles its own way; true when handled.
    virtual bool DialogKey(QKeyEvent*) { return false; }
    virtual bool DialogChar(QKeyEvent*) { return false; }

    void Post(int code);
    void Notify(int code);
    void Refresh(bool sync = true);
    void MakeDateStr();
    void ValidateEditMode();
    void ChangeFocusLeft();
    void ChangeFocusRight();
    void ChangeFocusPos(Field field);
    void ChangeValue(int step);
    void SwitchSolarLunar();
    void OnCalendarMessage(int code);
    bool Switchable() const;
    void ToggleForm();
    void HandleChar(QKeyEvent* e);

    int m_id = 0;
    int m_extendMode = 0;
    int m_contextMenu = 1;
    bool m_hasFocus = false;
    int m_lunarEnabled = 1;
    int m_noDayEnabled = 0;
    QFont m_font;
    bool m_hasFont = false;
    int m_fieldGap = 16;
    int m_textHeight = 16;
    Field m_focused = Day;
    std::unique_ptr<CCalendar> m_calendar;
    QString m_lunarMark, m_solarMark;
    QString m_yearText, m_monthText, m_dayText;
    bool m_typing = false;
    int m_year = 0, m_month = 0, m_day = 0, m_lunar = 0, m_leap = 0;
    int m_left[4] = {}, m_width[4] = {};
    bool m_buttonTracking = false, m_buttonPressed = false;
    QPixmap m_dropGlyph;
    int m_status = 1;
    bool m_border = false;
    std::unique_ptr<CDayCtrlCal> m_drop;
    class SpinButtons* m_spin = nullptr;
};

class CDayDlgCtrl : public CDayCtrl {
    Q_OBJECT
public:
    explicit CDayDlgCtrl(QWidget* parent = nullptr, int id = 0);
    void EnableWindow(bool on);

protected:
    bool DialogKey(QKeyEvent*) override;
    bool DialogChar(QKeyEvent*) override;
};
