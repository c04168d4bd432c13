/*
 * Shows a month as a popup grid under its owner and lets the mouse change the date. Opening loads
 * the date into m_calendar, sizes and lays out the cells, then fills in days and headings. A click
 * is resolved to a cell, changes m_calendar, refills the grid and is reported by calendarMessage,
 * after which a chosen day closes the popup. Painting and hit testing both read m_cells, so the
 * cells must be refilled whenever the date changes. Keys are handed to the owner, which keeps the
 * focus.
 */
#include "datebook/daycal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "datebook/dateformat.h"
#include "datebook/drawing.h"
#include "datebook/module.h"
#include "framework/prompt.h"

using datebook::FormatNumbers;
using datebook::SatString;

// The owner is only remembered and not made the Qt parent, so destroying it does not delete the
// popup.
CDayCtrlCal::CDayCtrlCal(QWidget* owner) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_owner(owner)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    m_nav = datebook::TransparentGlyph(datebook::Module().Bitmap("DAYCTRLCALCELLNAV"));
}

CDayCtrlCal::~CDayCtrlCal() = default;

// Null means the application's font. The cells are measured in DropCalendar, so a new font changes
// their size only at the next opening.
void CDayCtrlCal::SetCalFont(const QFont* font)
{
    m_hasFont = font != nullptr;
    m_font = font ? *font : QApplication::font();
    m_italic = font && font->italic();
    setFont(m_font);
}

// An owner 150 pixels wide gives cells of 21 by 16; very narrow or wide owners are held between 16
// by 15 and 22 by 22.
QSize CDayCtrlCal::CellSizeFor(int ownerWidth)
{
    return QSize(std::clamp(ownerWidth / 7, 16, 22), std::clamp(ownerWidth / 9, 15, 22));
}

void CDayCtrlCal::DropCalendar(int year, int month, int day, int lunar, int leap)
{
    const QRect r(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    DropCalendar(r, year, month, day, lunar, leap);
}

// Expects the owner's rectangle in global coordinates. The cell size must be known before
// InitCells, and InitCells resets each cell, so days and headings are filled in after it.
void CDayCtrlCal::DropCalendar(const QRect& ownerRect, int year, int month, int day, int lunar, int leap)
{
    m_calendar.SetDate(year, month, day, lunar, leap);
    QSize cell = CellSizeFor(ownerRect.width());
    const QFontMetrics fm(m_hasFont ? m_font : font());
    // Cells must hold two digits plus some air: a sixth more, or a third for slanted italics. A
    // text width of 14 becomes 16, or 18 in italics. A large font can thus push cells beyond the
    // limits of CellSizeFor.
    int textWidth = fm.horizontalAdvance(QStringLiteral("88"));
    textWidth += m_italic ? textWidth / 3 : textWidth / 6;
    cell.setWidth(std::max(cell.width(), textWidth));
    cell.setHeight(std::max(cell.height(), fm.height()));
    m_cellSize = cell;
    InitCells();
    SetDayValues();
    SetMonthYearText();

    const QSize size(7 * cell.width() + 2, 9 * cell.height() + 2);
    QScreen* screen = m_owner->screen() ? m_owner->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    int x = ownerRect.left();
    // QRect's right() is the last pixel inside, hence the + 1. On a screen 800 wide, a popup of
    // 156 pixels at x 780 moves to 644.
    if (x + size.width() > avail.right() + 1)
        x = avail.right() + 1 - size.width();
    x = std::max(x, 0);
    int y = ownerRect.bottom() + 1;
    // Without room below, the popup goes above the owner, but never past the top of the screen.
    if (y + size.height() > avail.bottom() + 1)
        y = std::max(ownerRect.top() - size.height(), 0);
    setGeometry(x, y, size.width(), size.height());
    m_showing = true;
    show();
    raise();
}

// Follows a date changed from outside while keeping the layout and position of the last opening.
// No calendarMessage is sent, so the owner does not get its own change back.
void CDayCtrlCal::SyncDate(int year, int month, int day, int lunar, int leap)
{
    m_calendar.SetDate(year, month, day, lunar, leap);
    SetDayValues();
    SetMonthYearText();
    update();
}

void CDayCtrlCal::GetDate(int& year, int& month, int& day, int& lunar, int& leap) const
{
    m_calendar.GetDate(year, month, day, lunar, leap);
}

void CDayCtrlCal::HideCalendar()
{
    m_pressed = false;
    m_pressedRow = m_pressedCol = -1;
    if (isVisible())
        hide();
    // hideEvent clears this flag as well, but it does not run when the popup was not visible.
    m_showing = false;
}

void CDayCtrlCal::hideEvent(QHideEvent* e)
{
    // Qt closes a popup on a press outside it: the calendar is closed then too.
    m_showing = false;
    QWidget::hideEvent(e);
}

// Rebuilds the whole grid: headings in row 0, weekday names in row 1, days in rows 2 to 7, buttons
// in row 8. With cells of 16 by 15, row 2, column 3 starts at (49, 31), the extra pixel leaving
// room for the border.
void CDayCtrlCal::InitCells()
{
    const int w = m_cellSize.width(), h = m_cellSize.height();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            m_cells[r][c] = Cell{None, QString(), 0, QRect(1 + c * w, 1 + r * h, w, h)};
    // Only the first cell of a span is widened. The cells it covers stay None, so drawing and hit
    // testing skip them.
    auto span = [&](int r, int c, int n) { m_cells[r][c].rect.setWidth(n * w); };
    if (!m_lunarEnabled) {
        m_cells[0][0].kind = Label;
        span(0, 0, 4);
        m_cells[0][4].kind = Label;
        span(0, 4, 3);
    } else {
        m_cells[0][0].kind = Switch;
        m_cells[0][1].kind = Label;
        span(0, 1, 3);
        m_cells[0][4].kind = Label;
        span(0, 4, 3);
    }
    for (int c = 0; c < kCols; ++c) {
        m_cells[1][c].kind = Label;
        m_cells[1][c].text = SatString(3102 + unsigned(c));
    }
    for (int r = 2; r <= 7; ++r)
        for (int c = 0; c < kCols; ++c)
            m_cells[r][c].kind = Day;
    m_cells[8][0].kind = PrevYear;
    m_cells[8][1].kind = PrevMonth;
    m_cells[8][2].kind = Today;
    m_cells[8][2].text = SatString(3101);
    // Today normally covers columns 2 to 4; it gives up column 4 when the no-day button is
    // enabled.
    span(8, 2, m_noDayEnabled ? 2 : 3);
    if (m_noDayEnabled) {
        m_cells[8][4].kind = NoDay;
        m_cells[8][4].text = QStringLiteral("X");
    }
    m_cells[8][5].kind = NextMonth;
    m_cells[8][6].kind = NextYear;
}

void CDayCtrlCal::SetDayValues()
{
    // Empties all 42 day cells first, so no day of a longer or differently placed month remains.
    for (int r = 2; r <= 7; ++r)
        for (int c = 0; c < kCols; ++c) {
            m_cells[r][c].kind = Empty;
            m_cells[r][c].text.clear();
            m_cells[r][c].value = 0;
        }
    int y = 0, m = 0, d = 0, lunar = 0, leap = 0;
    m_calendar.GetDate(y, m, d, lunar, leap);
    m_selectedDay = d;
    const int n = CCalendar::GetMaxDay(y, m, lunar, leap);
    const int first = CCalendar::GetDayOfWeek(y, m, 1, lunar, leap);
    // The weekday counts from 1 for Sunday. A month of 31 days starting on a Wednesday gives 4, so
    // day 1 takes slot 3 (row 2, column 3) and day 31 slot 33 (row 6, column 5). A weekday of 0
    // falls back to the first slot.
    int slot = first > 0 ? first - 1 : 0;
    for (int day = 1; day <= n && slot < 42; ++day, ++slot) {
        Cell& cell = m_cells[2 + slot / 7][slot % 7];
        cell.kind = Day;
        cell.text = QString::number(day);
        cell.value = day;
    }
    if (m_lunarEnabled)
        m_cells[0][0].kind = m_calendar.IsLunarDateConvertable() ? Switch : Label;
}

void CDayCtrlCal::SetMonthYearText()
{
    int y = 0, m = 0, d = 0, lunar = 0, leap = 0;
    m_calendar.GetDate(y, m, d, lunar, leap);
    if (!m_lunarEnabled) {
        m_cells[0][0].text = FormatNumbers(SatString(3116), {y});
        m_cells[0][4].text = FormatNumbers(SatString(3127), {m});
        return;
    }
    m_cells[0][0].text = SatString(lunar ? 3114 : 3121);
    m_cells[0][1].text = lunar ? FormatNumbers(SatString(leap ? 3123 : 3124), {y, m}) : QStringLiteral("%1.%2").arg(y).arg(m);
    // The conversion overwrites its arguments, so it works on copies. The right-hand heading shows
    // the same day in the other calendar, or nothing when the conversion fails.
    int oy = y, om = m, od = d, ol = leap;
    const bool ok = lunar ? m_calendar.GetSolarDate(oy, om, od, ol) : m_calendar.GetLunarDate(oy, om, od, ol);
    m_cells[0][4].text = ok ? FormatNumbers(SatString(3125), {oy, om, od}) : QString();
}

// Finds labels and empty cells too; callers decide by kind whether the cell reacts.
bool CDayCtrlCal::HitCell(const QPoint& p, int& row, int& col) const
{
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            if (m_cells[r][c].kind != None && m_cells[r][c].rect.contains(p)) {
                row = r;
                col = c;
                return true;
            }
    return false;
}

void CDayCtrlCal::ClickCell(int row, int col)
{
    if (row < 0 || row >= kRows || col < 0 || col >= kCols)
        return;
    const Cell& cell = m_cells[row][col];
    bool close = false;
    switch (cell.kind) {
    case PrevYear: m_calendar.DecYear(); break;
    case PrevMonth: m_calendar.DecMonth(); break;
    case NextYear: m_calendar.IncYear(); break;
    case NextMonth: m_calendar.IncMonth(); break;
    case Today: m_calendar.SetToday(); break;
    case NoDay:
        if (!m_noDayEnabled)
            return;
        m_status = 0;
        close = true;
        break;
    case Day:
        m_calendar.SetCheckDay(cell.value);
        close = true;
        break;
    case Switch:
        if (!m_lunarEnabled)
            return;
        if (!m_calendar.IsLunarDateConvertable()) {
            fw::Prompt(SatString(3122), QString(), fw::MB_OK | fw::MB_ICONEXCLAMATION);
            return;
        }
        if (m_calendar.GetLunar())
            m_calendar.ConvertToSolar();
        else
            m_calendar.ConvertToLunar();
        break;
    default:
        return;
    }
    // Stepping or choosing a date makes the status 1 again after the no-day button had set it to
    // 0.
    if (cell.kind != NoDay)
        m_status = 1;
    SetDayValues();
    SetMonthYearText();
    update();
    // Sent after the refill, so a receiver reads the new date, and before hiding, so a directly
    // connected one still finds the popup open.
    emit calendarMessage(101);
    if (close)
        HideCalendar();
}

void CDayCtrlCal::mousePressEvent(QMouseEvent* e)
{
    // An open popup also receives presses outside its own area, and these close it.
    if (!rect().contains(e->position().toPoint())) {
        HideCalendar();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    int r = -1, c = -1;
    // Only reacting kinds are highlighted. The test relies on the enum keeping them together
    // between PrevYear and Switch.
    if (HitCell(e->position().toPoint(), r, c) && m_cells[r][c].kind >= PrevYear && m_cells[r][c].kind <= Switch) {
        m_pressedRow = r;
        m_pressedCol = c;
    }
    update();
}

// While the button is held, the highlight follows the pointer and disappears over cells that do
// not react.
void CDayCtrlCal::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pressed)
        return;
    int r = -1, c = -1;
    if (HitCell(e->position().toPoint(), r, c) && m_cells[r][c].kind >= PrevYear && m_cells[r][c].kind <= Switch) {
        m_pressedRow = r;
        m_pressedCol = c;
    } else {
        m_pressedRow = m_pressedCol = -1;
    }
    update();
}

void CDayCtrlCal::mouseReleaseEvent(QMouseEvent* e)
{
    // A release counts only after a left press inside the popup, so a stray release chooses
    // nothing.
    if (!m_pressed || e->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    m_pressedRow = m_pressedCol = -1;
    update();
    int r = -1, c = -1;
    // The cell under the release decides, so dragging from one day to another chooses the second.
    if (HitCell(e->position().toPoint(), r, c))
        ClickCell(r, c);
}

void CDayCtrlCal::keyPressEvent(QKeyEvent* e)
{
    // The keyboard belongs to the owner: Esc and Ctrl+Down close the calendar there.
    if (m_owner)
        QCoreApplication::sendEvent(m_owner, e);
}

void CDayCtrlCal::keyReleaseEvent(QKeyEvent* e)
{
    if (m_owner)
        QCoreApplication::sendEvent(m_owner, e);
}

void CDayCtrlCal::DrawCell(QPainter& p, const Cell& cell, bool pressed, int col) const
{
    if (cell.kind == None)
        return;
    const QPalette& pal = palette();
    const QRect r = cell.rect;
    QColor back = pal.color(QPalette::Button);
    if (pressed)
        back = pal.color(QPalette::Highlight);
    else if (cell.kind == Day && cell.value == m_selectedDay)
        back = pal.color(QPalette::Base);
    p.fillRect(r, back);
    QColor text = pal.color(QPalette::ButtonText);
    // The highlight colours win over the weekday ones: dark red for Sundays in column 0, dark blue
    // for Saturdays in column 6.
    if (pressed)
        text = pal.color(QPalette::HighlightedText);
    else if (cell.kind == Day && col == 0)
        text = QColor(128, 0, 0);
    else if (cell.kind == Day && col == 6)
        text = QColor(0, 0, 128);
    if (pressed || cell.kind == Label || cell.kind != Empty)
        datebook::DrawEdge(p, r, pal, pressed || cell.kind == Label);
    // A pressed cell's content starts one pixel further right and down, so it seems to sink in.
    const QRect content = pressed ? r.adjusted(3, 3, -2, -2) : r.adjusted(2, 2, -2, -2);
    if (cell.kind >= PrevYear && cell.kind <= NextMonth) {
        const QPixmap& glyphs = m_nav;
        // The bitmap holds four glyphs of 10 by 9 pixels side by side; the offset picks the one
        // for this button, 30 being the next year.
        const int source = cell.kind == PrevYear ? 0 : cell.kind == PrevMonth ? 10 : cell.kind == NextMonth ? 20 : 30;
        const QPoint at(content.left() + (content.width() - 10) / 2 - 1, content.top() + (content.height() - 9) / 2 - 1);
        if (!glyphs.isNull()) {
            p.drawPixmap(at, glyphs, QRect(source, 0, 10, 9));
        } else {
            // Without the satellite's glyphs: plain arrows.
            p.setPen(text);
            p.drawText(content, Qt::AlignCenter, cell.kind == PrevYear ? QStringLiteral("«") : cell.kind == PrevMonth ? QStringLiteral("‹")
                                                  : cell.kind == NextMonth ? QStringLiteral("›") : QStringLiteral("»"));
        }
        return;
    }
    p.setPen(text);
    p.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, cell.text);
}

void CDayCtrlCal::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Shadow));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so it is
    // made smaller by one to stay visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font());
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            DrawCell(p, m_cells[r][c], r == m_pressedRow && c == m_pressedCol, c);
}
