/*
 * Edits a date split into four fields (lunar or solar mark, year, month, day) by keys, spin
 * buttons, mouse or a drop-down month calendar. The date itself lives in m_calendar; m_year,
 * m_month and m_day are the numbers on show, and typed digits change only these until
 * ValidateEditMode hands them to the calendar. Refresh copies the date back, posts 2907 and
 * rebuilds the texts and field positions, so digits not yet committed are lost by it. CDayDlgCtrl
 * is the variant for dialogs: it takes keys first through DialogKey and DialogChar and leaves the
 * rest to the base class.
 */
#include "datebook/dayctrl.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include "datebook/daycal.h"
#include "datebook/dateformat.h"
#include "datebook/drawing.h"
#include "datebook/dayselctrl.h"
#include "datebook/module.h"
#include "widgetry/menuresource.h"

using datebook::SatString;

namespace {

constexpr int kSpinCentre = 50;
// Shared by the spin buttons and the drop button, so the text area ends 28 pixels before the right
// edge. In a control 120 pixels wide the spin covers x 92 to 105 and the drop button 106 to 119.
constexpr int kButtonWidth = 14;

// A satellite format filled with numbers; the plain numbers when the satellite lacks it.
QString Fmt(unsigned id, std::initializer_list<int> numbers)
{
    const QString format = SatString(id);
    if (!format.isEmpty())
        return datebook::FormatNumbers(format, numbers);
    // The numbers 2024, 5 and 1 would give 2024.5.1; MakeDateStr passes one number at a time, so
    // there the result has no dot.
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(u'.');
}

} // namespace

// The spin control: its upper half steps +1, its lower half -1 (a thumb report of 51 or 49
// against the centre 50).
class SpinButtons : public QWidget {
public:
    // Without a focus policy a click leaves the keyboard alone; the press handler gives it to the
    // owner explicitly, since the step applies to the owner's focused field.
    explicit SpinButtons(CDayCtrl* owner) : QWidget(owner), m_owner(owner) { setFocusPolicy(Qt::NoFocus); }
    std::function<void(int)> stepped;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        m_owner->setFocus(Qt::MouseFocusReason);
        // The halving is an integer division: at height 21 the upper half is 10 pixels and the
        // lower half gets the remaining 11, the same split that paintEvent draws.
        m_down = e->position().y() < height() / 2 ? 1 : -1;
        update();
        const int position = kSpinCentre + m_down;
        if (stepped)
            stepped(position - kSpinCentre);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_down = 0;
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect up(0, 0, width(), height() / 2), down(0, height() / 2, width(), height() - height() / 2);
        for (const auto& [r, sunken, pointsUp] : {std::tuple{up, m_down == 1, true}, std::tuple{down, m_down == -1, false}}) {
            p.fillRect(r, palette().color(QPalette::Button));
            datebook::DrawEdge(p, r, palette(), sunken, true);
            const QPoint c = r.center();
            QPolygon tri;
            if (pointsUp)
                tri << QPoint(c.x() - 3, c.y() + 1) << QPoint(c.x() + 3, c.y() + 1) << QPoint(c.x(), c.y() - 2);
            else
                tri << QPoint(c.x() - 3, c.y() - 1) << QPoint(c.x() + 3, c.y() - 1) << QPoint(c.x(), c.y() + 2);
            p.setPen(Qt::NoPen);
            p.setBrush(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Disabled, QPalette::ButtonText));
            p.drawPolygon(tri);
        }
    }

private:
    CDayCtrl* m_owner;
    // 1 while the upper half is held, -1 for the lower half, 0 when neither is; it decides which
    // half is drawn sunken.
    int m_down = 0;
};

CDayCtrl::CDayCtrl(QWidget* parent, int id) : QWidget(parent), m_id(id), m_calendar(std::make_unique<CCalendar>())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The marks must be loaded before SetDayToday below, because that ends in MakeDateStr, which
    // measures them.
    m_lunarMark = SatString(3114);
    m_solarMark = SatString(3121);
    m_spin = new SpinButtons(this);
    m_spin->stepped = [this](int step) { ChangeValue(step); };
    m_dropGlyph = datebook::TransparentGlyph(datebook::Module().Bitmap("DAYCTRLDROP"));
    m_drop = std::make_unique<CDayCtrlCal>(this);
    m_drop->EnableLunar(m_lunarEnabled);
    m_drop->EnableNoDay(m_noDayEnabled);
    // Queued, so OnCalendarMessage runs after the calendar's own handler has returned. It reads
    // the date at that moment, not the one at the time of the signal.
    connect(m_drop.get(), &CDayCtrlCal::calendarMessage, this, [this](int code) { OnCalendarMessage(code); }, Qt::QueuedConnection);
    SetDayToday();
    MakeDateStr();
}

// Defined here, where CDayCtrlCal and CCalendar are complete types, as unique_ptr needs to delete
// them.
CDayCtrl::~CDayCtrl() = default;

// Emits the command from the event loop, after the current handler has finished. Codes arrive in
// the order they were queued, and Qt drops those still waiting if the control is destroyed.
void CDayCtrl::Post(int code)
{
    QMetaObject::invokeMethod(this, [this, code] { emit command(code); }, Qt::QueuedConnection);
}

// Queued like Post and in the same queue, so a 1001 raised by ValidateEditMode reaches the owner
// before a navigation code posted after it.
void CDayCtrl::Notify(int code)
{
    const int id = m_id;
    QMetaObject::invokeMethod(this, [this, code, id] { emit notify(code, id); }, Qt::QueuedConnection);
}

void CDayCtrl::SetCtrlFont(const QFont* font)
{
    m_hasFont = font != nullptr;
    if (font) {
        m_font = *font;
        setFont(*font);
        const QFontMetrics fm(*font);
        // One average character separates year, month and day; MakeDateStr below needs the new gap
        // to place the fields.
        m_fieldGap = fm.averageCharWidth();
        m_textHeight = fm.height();
    }
    m_drop->SetCalFont(font);
    MakeDateStr();
    update();
}

// The date given is solar, so the lunar flag is cleared before it is stored and the conversion
// comes last. The third argument is not used, and m_status keeps its value.
void CDayCtrl::SetDateValue(const COleDateTime& date, int lunar, int)
{
    m_calendar->SetLunar(0);
    m_calendar->SetSolar(date);
    if (lunar)
        m_calendar->ConvertToLunar();
    Refresh();
    update();
}

// The date returned is solar even when the control shows a lunar one, while lunar and leap
// describe the form shown. Digits still being typed are not included, because this method does not
// call ValidateEditMode.
void CDayCtrl::GetDateValue(COleDateTime& date, int& lunar, int& leap) const
{
    lunar = m_calendar->GetLunar();
    leap = m_calendar->GetYoon();
    int y = 0, m = 0, d = 0, l = 0, lp = 0;
    m_calendar->GetDate(y, m, d, l, lp);
    if (l)
        m_calendar->GetSolarDate(y, m, d, lp);
    date.SetDate(y, m, d);
}

void CDayCtrl::GetRealDateValue(const COleDateTime& date, int& lunar, int& leap, int& year, int& month, int& day)
{
    const QDate d = date.Date();
    year = d.year();
    month = d.month();
    day = d.day();
    // With lunar 0 the numbers stay solar and leap keeps the value the caller passed in.
    if (lunar)
        CCalendar::ConvertToLunar(year, month, day, leap);
}

void CDayCtrl::SetDayToday()
{
    m_status = 1;
    m_calendar->SetToday();
    Refresh();
}

// Commits typed digits first, so a mere read can change the shown date and queue a 1001.
void CDayCtrl::GetDay(int& year, int& month, int& day, int& lunar, int& leap)
{
    ValidateEditMode();
    m_calendar->GetDate(year, month, day, lunar, leap);
}

void CDayCtrl::GetDay(int& year, int& month, int& day)
{
    int lunar = 0, leap = 0;
    GetDay(year, month, day, lunar, leap);
}

void CDayCtrl::GetDateText(QString& text)
{
    ValidateEditMode();
    int y = 0, m = 0, d = 0, lunar = 0, leap = 0;
    m_calendar->GetDate(y, m, d, lunar, leap);
    // Three formats: 3111 for a solar date, 3112 for a lunar one and 3113 for a lunar date in a
    // leap month.
    text = datebook::FormatNumbers(SatString(!lunar ? 3111 : leap ? 3113 : 3112), {y, m, d});
}

void CDayCtrl::SetDateText(const QString& text)
{
    m_status = 1;
    // The layout has fixed positions: the mark at 0, the year at 2, the month at 9 and the day at
    // 14. A two-character leap mark at 9 moves the month to 11 and the day to 16, hence the two
    // lengths. Text of another length leaves the date as it was.
    if (text.size() != 18 && text.size() != 20)
        return;
    const bool lunar = text.mid(0, 2) == SatString(3114);
    const bool leap = text.mid(9, 2) == SatString(3115);
    const int year = text.mid(2, 4).toInt();
    const int month = leap ? text.mid(11, 2).toInt() : text.mid(9, 2).toInt();
    const int day = leap ? text.mid(16, 2).toInt() : text.mid(14, 2).toInt();
    m_calendar->SetLunar(lunar ? 1 : 0);
    m_calendar->SetYoon(leap ? 1 : 0);
    m_calendar->SetCheckYear(year);
    m_calendar->SetCheckMonth(month);
    // The leap flag is taken anew for the year and month the calendar now holds, not simply
    // believed from the text. This has to follow the year and month checks, and the day is checked
    // last, against the finished month.
    if (leap && lunar)
        m_calendar->SetYoon(CCalendar::GetYoon(m_calendar->GetYear(), m_calendar->GetMonth()));
    m_calendar->SetCheckDay(day);
    Refresh();
    update();
}

void CDayCtrl::SetStatus(int status)
{
    m_status = status;
    update();
}

void CDayCtrl::EnableLunar(int on)
{
    m_lunarEnabled = on;
    m_drop->EnableLunar(on);
    // The mark is about to disappear, so the focus must not stay on a field that is neither drawn
    // nor clickable.
    if (!on && m_focused == Mark)
        m_focused = Year;
    Refresh();
    update();
}

void CDayCtrl::EnableNoDay(int on)
{
    m_noDayEnabled = on;
    m_drop->EnableNoDay(on);
}

void CDayCtrl::SetExtendMode(int mode)
{
    m_extendMode = mode;
    m_calendar->SetExtendMode(mode);
}

void CDayCtrl::ConvertToLunar()
{
    m_calendar->ConvertToLunar();
    Refresh();
    Notify(1001);
    update();
    m_status = 1;
}

int CDayCtrl::ShownValue(Field field) const
{
    switch (field) {
    case Mark: return m_lunar;
    case Year: return m_year;
    case Month: return m_month;
    case Day: return m_day;
    }
    return 0;
}

QString CDayCtrl::FieldText(Field field) const
{
    switch (field) {
    case Mark: return m_lunarEnabled ? (m_calendar->GetLunar() ? m_lunarMark : m_solarMark) : QString();
    case Year: return m_yearText;
    case Month: return m_monthText;
    case Day: return m_dayText;
    }
    return {};
}

QRect CDayCtrl::FieldRect(Field field) const
{
    // Fields are numbered from 1, the arrays from 0: Mark uses slot 0 and Day slot 3.
    const int i = int(field) - 1;
    return QRect(m_left[i], 0, m_width[i], height());
}

QRect CDayCtrl::DropButtonRect() const { return QRect(width() - kButtonWidth, 0, kButtonWidth, height()); }

bool CDayCtrl::IsDropped() const { return m_drop && m_drop->IsShowing(); }

void CDayCtrl::CloseDropDown()
{
    if (IsDropped())
        m_drop->HideCalendar();
}

// Pass sync as false when the change came from the drop-down itself, so that its own date is not
// sent back to it. Otherwise an open calendar follows each change made here.
void CDayCtrl::Refresh(bool sync)
{
    int y = 0, m = 0, d = 0, lunar = 0, leap = 0;
    m_calendar->GetDate(y, m, d, lunar, leap);
    m_year = y;
    m_month = m;
    m_day = d;
    m_lunar = lunar;
    m_leap = leap;
    Post(2907);
    if (sync && IsDropped())
        m_drop->SyncDate(y, m, d, lunar, leap);
    MakeDateStr();
}

void CDayCtrl::MakeDateStr()
{
    m_yearText = Fmt(3116, {m_year});
    m_monthText = Fmt(m_leap ? 3117 : 3118, {m_month});
    m_dayText = Fmt(3119, {m_day});
    const QFontMetrics fm(m_hasFont ? m_font : font());
    m_left[0] = 1;
    m_width[0] = m_lunarEnabled ? fm.horizontalAdvance(m_calendar->GetLunar() ? m_lunarMark : m_solarMark) : 0;
    m_width[1] = fm.horizontalAdvance(m_yearText);
    m_width[2] = fm.horizontalAdvance(m_monthText);
    m_width[3] = fm.horizontalAdvance(m_dayText);
    // No gap follows the mark, only the year and the month. With widths 24, 30 and 20 and a gap of
    // 6 the left edges are 1, 25, 61 and 87; with the mark switched off its width is 0 and the
    // year starts at 1.
    m_left[1] = m_left[0] + m_width[0];
    m_left[2] = m_left[1] + m_width[1] + m_fieldGap;
    m_left[3] = m_left[2] + m_width[2] + m_fieldGap;
}

// Hands the typed number to the calendar through the check for the focused field, then shows what
// the calendar made of it. m_focused must still be the field that was typed into, so call this
// before moving the focus. When nothing is pending it does nothing, so callers may repeat it
// freely.
void CDayCtrl::ValidateEditMode()
{
    if (!m_typing)
        return;
    switch (m_focused) {
    case Year: m_calendar->SetCheckYear(m_year); break;
    case Month: m_calendar->SetCheckMonth(m_month); break;
    case Day: m_calendar->SetCheckDay(m_day); break;
    case Mark: break;
    }
    m_typing = false;
    Refresh();
    Notify(1001);
    update();
    // Setting this after update() is early enough, since update() only schedules the paint.
    m_status = 1;
}

// Sends 1001 on every call, even if the date has not changed, so the owner also learns of a move
// between fields.
void CDayCtrl::ChangeFocusPos(Field field)
{
    ValidateEditMode();
    m_focused = field;
    MakeDateStr();
    update();
    Notify(1001);
}

void CDayCtrl::ChangeFocusLeft()
{
    ValidateEditMode();
    switch (m_focused) {
    case Day: ChangeFocusPos(Month); break;
    case Month: ChangeFocusPos(Year); break;
    case Year:
        if (m_lunarEnabled)
            ChangeFocusPos(Mark);
        break;
    // There is no field further left, so the owner is asked to move on with 2901, the code the Up
    // arrow posts too.
    case Mark:
        CloseDropDown();
        ValidateEditMode();
        Post(2901);
        break;
    }
}

void CDayCtrl::ChangeFocusRight()
{
    ValidateEditMode();
    switch (m_focused) {
    case Mark: ChangeFocusPos(Year); break;
    case Year: ChangeFocusPos(Month); break;
    case Month: ChangeFocusPos(Day); break;
    // Past the last field the owner gets 2902, as it does for Down and Enter.
    case Day:
        CloseDropDown();
        Post(2902);
        break;
    }
}

// Changes only the calendar. Callers test Switchable first and afterwards refresh the shown
// numbers and notify.
void CDayCtrl::ToggleForm()
{
    if (m_calendar->GetLunar())
        m_calendar->ConvertToSolar();
    else
        m_calendar->ConvertToLunar();
}

bool CDayCtrl::Switchable() const { return m_lunarEnabled && m_calendar->IsLunarDateConvertable(); }

void CDayCtrl::SwitchSolarLunar()
{
    // Status 0, shown grey, blocks the switch; the status has to be 1.
    if (m_status != 1 || !Switchable())
        return;
    ToggleForm();
    Refresh();
    Notify(1001);
    update();
}

void CDayCtrl::ChangeValue(int step)
{
    // On the mark there are just two states, so the step's sign does not matter, and no digits can
    // be pending because typing there never sets m_typing.
    if (m_focused == Mark) {
        if (Switchable())
            ToggleForm();
    } else {
        // Typed digits go in before the step, so that it counts from the number on screen.
        ValidateEditMode();
        if (m_focused == Year)
            m_calendar->ChangeYear(step);
        else if (m_focused == Month)
            m_calendar->ChangeMonth(step);
        else
            m_calendar->ChangeDay(step);
    }
    Refresh();
    Notify(1001);
    update();
    m_status = 1;
}

void CDayCtrl::OnDropCalendar()
{
    // The drop-down is filled from m_calendar, so the typed number has to be in there first.
    ValidateEditMode();
    update();
    setFocus(Qt::OtherFocusReason);
    int y = 0, m = 0, d = 0, lunar = 0, leap = 0;
    m_calendar->GetDate(y, m, d, lunar, leap);
    // The status travels with the date in both directions; OnCalendarMessage takes it back from
    // the drop-down.
    m_drop->SetStatus(m_status);
    m_drop->DropCalendar(y, m, d, lunar, leap);
}

void CDayCtrl::OnCalendarMessage(int code)
{
    if (code != 101)
        return;
    int y = 0, m = 0, d = 0, lunar = 0, leap = 0;
    m_drop->GetDate(y, m, d, lunar, leap);
    m_calendar->SetDate(y, m, d, lunar, leap);
    m_status = m_drop->GetStatus();
    Refresh(false);
    Notify(1001);
    update();
}

bool CDayCtrl::event(QEvent* e)
{
    // The control wants every key, Tab included.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // QWidget::event would use Tab to move the focus to another widget, so both Tab keys are
        // caught before it and never reach keyPressEvent.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            if (!DialogChar(k))
                HandleChar(k);
            return true;
        }
    }
    return QWidget::event(e);
}

void CDayCtrl::keyPressEvent(QKeyEvent* e)
{
    // Order matters: the derived form may claim the key first, then come the navigation keys
    // below, then DialogChar, and HandleChar gets what is left.
    if (DialogKey(e))
        return;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        CloseDropDown();
        ValidateEditMode();
        const int code = e->key() == Qt::Key_PageUp ? 2903 : e->key() == Qt::Key_PageDown ? 2904 : e->key() == Qt::Key_Home ? 2905 : 2906;
        Post(code);
        return;
    }
    case Qt::Key_Left:
        ChangeFocusLeft();
        return;
    case Qt::Key_Right:
        ChangeFocusRight();
        return;
    case Qt::Key_Up:
        CloseDropDown();
        ValidateEditMode();
        Post(2901);
        return;
    case Qt::Key_Down:
        if (ctrl) {
            if (IsDropped())
                CloseDropDown();
            else
                OnDropCalendar();
            return;
        }
        CloseDropDown();
        ValidateEditMode();
        Post(2902);
        return;
    case Qt::Key_Delete:
        CloseDropDown();
        if (m_contextMenu) {
            // The date stays in m_calendar and is only drawn grey; typing a digit or stepping a
            // value sets the status back to 1.
            m_status = 0;
            update();
        }
        return;
    default:
        break;
    }
    if (!DialogChar(e))
        HandleChar(e);
}

// The range test relies on the Qt codes from Home to Page Down being consecutive: Home, End, the
// four arrows and the two page keys.
void CDayCtrl::keyReleaseEvent(QKeyEvent* e)
{
    // Page Up to Down arrow and Delete are swallowed.
    if ((e->key() >= Qt::Key_Home && e->key() <= Qt::Key_PageDown) || e->key() == Qt::Key_Delete)
        return;
    QWidget::keyReleaseEvent(e);
}

void CDayCtrl::HandleChar(QKeyEvent* e)
{
    const QString text = e->text();
    const int key = e->key();
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9') {
        const int digit = text.at(0).unicode() - u'0';
        // Digits shift in from the right and the oldest falls out. On 2024, typing 1998 shows 241,
        // 2419, 4199 and then 1998; on month 5, typing 1 and 2 shows 51 and then 12. Numbers such
        // as 51 are allowed here because the check comes only with ValidateEditMode.
        if (m_focused == Year)
            m_year = (m_year * 10 + digit) % 10000;
        else if (m_focused == Month)
            m_month = (m_month * 10 + digit) % 100;
        else if (m_focused == Day)
            m_day = (m_day * 10 + digit) % 100;
        if (m_focused != Mark)
            m_typing = true;
        m_status = 1;
        MakeDateStr();
        Notify(1001);
        update();
        return;
    }
    // Any key that is not a digit ends the typing, even one this control does not use.
    ValidateEditMode();
    bool acted = true;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (key == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier))
            ChangeFocusLeft();
        else
            ChangeFocusRight();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // With the calendar open, Enter is consumed without moving on.
        if (!IsDropped())
            Post(2902);
        return;
    } else if (key == Qt::Key_Escape) {
        CloseDropDown();
        return;
    } else if (text == u" ") {
        if (m_focused == Mark) {
            if (Switchable())
                ToggleForm();
        } else if (m_focused == Year) {
            m_calendar->IncYear();
        } else if (m_focused == Month) {
            m_calendar->IncMonth();
        } else {
            m_calendar->IncDay();
        }
        m_status = 1;
    } else if (text == u"+" || text == u"-") {
        ChangeValue(text == u"+" ? 1 : -1);
        // ChangeValue has already refreshed and notified, so the common ending below is skipped.
        return;
    } else {
        acted = false;
    }
    if (!acted) {
        // The base handler ignores the event, which lets it travel on to the parent widget.
        QWidget::keyPressEvent(e);
        return;
    }
    Refresh();
    MakeDateStr();
    Notify(1001);
    update();
}

void CDayCtrl::resizeEvent(QResizeEvent* e)
{
    // Only the spin is a child widget with its own mouse handling; the drop button is painted and
    // hit-tested by this control.
    m_spin->setGeometry(width() - 2 * kButtonWidth, 0, kButtonWidth, height());
    QWidget::resizeEvent(e);
}

void CDayCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        return QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint p = e->position().toPoint();
    if (DropButtonRect().contains(p)) {
        m_buttonTracking = true;
        m_buttonPressed = true;
        update();
        return;
    }
    for (Field f : {Mark, Year, Month, Day}) {
        if (f == Mark && !m_lunarEnabled)
            continue;
        // Each field is as wide as its text, so a click in the gap between two fields, or after
        // the day, falls through to the switch below.
        if (FieldRect(f).contains(p)) {
            ChangeFocusPos(f);
            return;
        }
    }
    // Outside every field: the next field.
    switch (m_focused) {
    case Mark: ChangeFocusPos(Year); break;
    case Year: ChangeFocusPos(Month); break;
    case Month: ChangeFocusPos(Day); break;
    case Day: ChangeFocusPos(m_lunarEnabled ? Mark : Year); break;
    }
}

void CDayCtrl::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_buttonTracking)
        return;
    // Tracking goes on while the pointer is outside, so the button rises on leaving and sinks
    // again on return.
    const bool over = DropButtonRect().contains(e->position().toPoint());
    if (over != m_buttonPressed) {
        m_buttonPressed = over;
        update();
    }
}

void CDayCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_buttonTracking)
        return;
    m_buttonTracking = false;
    m_buttonPressed = false;
    update();
    // Opens only if released over the button. Queued because the popup grabs the mouse and should
    // not do so until this release has been handled.
    if (DropButtonRect().contains(e->position().toPoint()))
        QMetaObject::invokeMethod(this, [this] { OnDropCalendar(); }, Qt::QueuedConnection);  // command 102
}

void CDayCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt delivers the second press of a quick pair as a double click. The first press has already
    // focused the mark, so the second switches the form; anywhere else it counts as an ordinary
    // press, so fast clicks are not lost.
    if (m_lunarEnabled && m_focused == Mark && hasFocus() && FieldRect(Mark).contains(e->position().toPoint()))
        ChangeValue(1);
    else
        mousePressEvent(e);
}

void CDayCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    if (!m_contextMenu)
        return;
    const std::vector<TCMenuItem> items = LoadMenuResource(datebook::Module().Handle(), 129);
    // The resource must start with a popup, whose children become the menu; otherwise no menu
    // appears.
    if (items.empty() || items.front().kind != TCMenuItem::Kind::Popup)
        return;
    QMenu menu(this);
    FillMenu(&menu, items.front().children);
    for (QAction* a : menu.actions()) {
        const int id = a->data().toInt();
        if (id == 3001)
            a->setEnabled(m_status != 0);
        else if (id == 3003)
            a->setEnabled(m_status != 0 && Switchable());
    }
    QAction* chosen = menu.exec(e->globalPos());
    // Null when the menu was dismissed without a choice.
    if (!chosen)
        return;
    if (chosen->data().toInt() == 3001) {
        m_status = 0;
        update();
    } else if (chosen->data().toInt() == 3003) {
        SwitchSolarLunar();
    }
}

void CDayCtrl::focusInEvent(QFocusEvent* e)
{
    m_hasFocus = true;
    Notify(1002);
    update();
    QWidget::focusInEvent(e);
}

void CDayCtrl::focusOutEvent(QFocusEvent* e)
{
    // The drop-down opening keeps the keyboard here.
    if (e->reason() == Qt::PopupFocusReason)
        return;
    ValidateEditMode();
    int y = 0, m = 0, d = 0;
    m_calendar->GetConvValidDate(y, m, d);
    m_hasFocus = false;
    Refresh();
    Notify(1001);
    update();
    QWidget* to = QApplication::focusWidget();
    QWidget* parent = parentWidget();
    // 2908 tells the owner that the focus has left the parent and everything inside it, or the
    // application altogether. Moving to a sibling control does not send it. It is emitted at once,
    // not queued.
    if (!to || !parent || (to != parent && !parent->isAncestorOf(to)))
        emit command(2908);
    QWidget::focusOutEvent(e);
}

void CDayCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.setFont(m_hasFont ? m_font : font());
    const QRect text = rect().adjusted(0, 0, -2 * kButtonWidth, 0);
    p.fillRect(text, isEnabled() ? pal.color(QPalette::Base) : pal.color(QPalette::Button));
    const bool grey = m_status == 0;
    for (Field f : {Mark, Year, Month, Day}) {
        if (f == Mark && !m_lunarEnabled)
            continue;
        const QRect r = FieldRect(f).intersected(text);
        QColor back = pal.color(QPalette::Base), fore = pal.color(QPalette::Text);
        // The first match wins: disabled, then the focused field, then grey. A focused mark that
        // cannot be converted is therefore drawn highlighted, not grey.
        if (!isEnabled()) {
            back = pal.color(QPalette::Button);
            fore = pal.color(QPalette::Disabled, QPalette::Text);
        } else if (f == m_focused && m_hasFocus) {
            back = pal.color(QPalette::Highlight);
            fore = grey ? pal.color(QPalette::Disabled, QPalette::Text) : pal.color(QPalette::HighlightedText);
        } else if (grey || (f == Mark && !m_calendar->IsLunarDateConvertable())) {
            fore = pal.color(QPalette::Disabled, QPalette::Text);
        }
        p.fillRect(r, back);
        p.setPen(fore);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FieldText(f));
    }
    if (m_border)
        datebook::BorderPaint(p, rect(), pal);
    const QRect b = DropButtonRect();
    // Painted after the border, so the button covers whatever part of it lies beneath.
    p.fillRect(b, pal.color(QPalette::Button));
    const int shift = m_buttonPressed ? 1 : 0;
    // Centres a glyph of 6 by 9 pixels and shifts it by one when pressed. On a button 14 wide and
    // 20 high it starts 4 right and 5 down, or 5 and 6 when pressed.
    const QPoint at(b.left() + (b.width() - 6) / 2 + shift, b.top() + (b.height() - 9) / 2 + shift);
    if (!m_dropGlyph.isNull()) {
        p.drawPixmap(at, m_dropGlyph);
    } else {
        // Without the bitmap a small triangle pointing down takes its place.
        p.setPen(Qt::NoPen);
        p.setBrush(pal.color(QPalette::ButtonText));
        p.drawPolygon(QPolygon({at + QPoint(0, 3), at + QPoint(6, 3), at + QPoint(3, 6)}));
    }
    datebook::DrawEdge(p, b, pal, m_buttonPressed, true);
}

// ---- The dialog form ----

CDayDlgCtrl::CDayDlgCtrl(QWidget* parent, int id) : CDayCtrl(parent, id) { SetBorder(true); }

void CDayDlgCtrl::EnableWindow(bool on)
{
    if (isEnabled() != on) {
        setEnabled(on);
        update();
    }
}

// True means the key is used up. Here the arrows work inside the control: Left and Right stop at
// the outer fields and Up and Down step the value, with no 2901 or 2902 posted. Page keys, Home,
// End and Delete are swallowed.
bool CDayDlgCtrl::DialogKey(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left:
        if (m_focused > (m_lunarEnabled ? Mark : Year))
            ChangeFocusPos(Field(int(m_focused) - 1));
        return true;
    case Qt::Key_Right:
        if (m_focused < Day)
            ChangeFocusPos(Field(int(m_focused) + 1));
        return true;
    case Qt::Key_Up:
        ChangeValue(1);
        return true;
    case Qt::Key_Down:
        ChangeValue(-1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

bool CDayDlgCtrl::DialogChar(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Committed explicitly because the focus may have nowhere else to go, and then no
        // focusOutEvent would do it.
        ValidateEditMode();
        // The dialog moves to its next or previous control.
        focusNextPrevChild(!(e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier)));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ValidateEditMode();
        // Enter opens the calendar here, whereas the base class posts 2902.
        OnDropCalendar();
        return true;
    case Qt::Key_Escape:
        CloseDropDown();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                // Rejects the nearest dialog above this control, queued so that the key handler
                // finishes before the dialog closes.
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
                break;
            }
        return true;
    default:
        return false;
    }
}
