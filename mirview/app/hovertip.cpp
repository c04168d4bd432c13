/*
 * Runs a tip window as a small state machine with one Qt timer and three states: waiting to show,
 * visible, and waiting for the cursor to leave. Request stores what to show and starts the first
 * state, OnTimer moves between them, and ShowTip and HideTip do the window work. m_timer names the
 * state while m_qtTimer holds the Qt timer that drives it, so the two are set and cleared
 * together. The text is looked up again at each measure and paint.
 */
#include "app/hovertip.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QToolTip>

#include "framework/strings.h"

namespace {

HoverTipWindow* g_shared = nullptr;

std::function<QPoint()>& CursorSource()
{
    static std::function<QPoint()> source;
    return source;
}

QPoint CursorNow() { return CursorSource() ? CursorSource()() : QCursor::pos(); }

} // namespace

HoverTipWindow::HoverTipWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("HoverTipWindow"));
    resize(1, 1);
}

HoverTipWindow::~HoverTipWindow()
{
    // A tip made directly, as the tests do, must not clear the pointer to the shared one.
    if (g_shared == this)
        g_shared = nullptr;
}

HoverTipWindow* HoverTipWindow::Shared() { return g_shared; }

HoverTipWindow* HoverTipWindow::Create(QWidget* owner, int side)
{
    if (!g_shared) {
        // Lives until the program ends; the owners come and go.
        g_shared = new HoverTipWindow;
        g_shared->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    g_shared->m_side = side;
    g_shared->m_owner = owner;
    if (owner)
        g_shared->m_anchor = owner->rect();
    return g_shared;
}

// An empty function brings back the real cursor, because CursorNow tests the source before calling
// it.
void HoverTipWindow::SetCursorSource(std::function<QPoint()> source) { CursorSource() = std::move(source); }

void HoverTipWindow::SetPlacement(int side, QWidget* owner)
{
    m_side = side;
    if (owner)
        m_owner = owner;
}

void HoverTipWindow::Request(bool show, int stringId, const QRect* anchor, QWidget* owner, const QString* text)
{
    if (!show) {
        if (isVisible())
            HideTip();
        return;
    }
    if (isVisible() && stringId == m_id)
        return;
    if (owner)
        m_owner = owner;
    m_id = stringId;
    if (anchor)
        m_anchor = *anchor;
    // A new id restarts the delay, so moving quickly over several controls shows only the last
    // tip. A null owner or anchor keeps the earlier one.
    KillTimer();
    m_text = text ? *text : QString();
    StartTimer(kShowTimer, 100);
}

QString HoverTipWindow::TipText() const
{
    return !m_text.isEmpty() ? m_text : fw::LoadResourceString(unsigned(m_id));
}

// For an anchor at (100, 300) of 40 x 16 and a tip of 60 x 20, "above" gives x = 100 + (40 - 60) /
// 2 = 90 and y = 300 - 20 - 2 = 278. The far edges use left + width, since QRect::right() is one
// less.
QRect HoverTipWindow::Place(int side, QRect a, QSize tip, QSize screen)
{
    int x = 0, y = 0;
    if (side == kSideLeft || side == kSideRight) {
        x = side == kSideLeft ? a.left() - tip.width() : a.left() + a.width();
        y = a.top() + (a.height() - tip.height()) / 2;
    } else {
        y = side == kSideBelow ? a.top() + a.height() : a.top() - tip.height() - 2;
        x = a.left() + (a.width() - tip.width()) / 2;
    }
    // The max is outermost, so a tip wider than the screen starts at 0 and loses its right end.
    x = std::max(0, std::min(x, screen.width() - tip.width()));
    y = std::max(0, std::min(y, screen.height() - tip.height()));
    return QRect(QPoint(x, y), tip);
}

void HoverTipWindow::ShowTip()
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QSize text = QFontMetrics(font).size(Qt::TextSingleLine, TipText());
    // The text is painted centred, so 6 extra pixels leave 3 on each side.
    const QSize tip(text.width() + 6, text.height() + 6);
    QRect anchor = m_anchor;
    if (m_owner)
        anchor.moveTopLeft(m_owner->mapToGlobal(anchor.topLeft()));
    QSize screen(1024, 768);
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->virtualSize();
    setGeometry(Place(m_side, anchor, tip, screen));
    // show() does nothing for a window already visible, so a changed text needs the repaint.
    if (isVisible())
        repaint();
    else
        show();
    m_ticks = 0;
    StartTimer(kVisibleTimer, 100);
}

bool HoverTipWindow::CursorOnOwner() const
{
    if (!m_owner)
        return false;
    const QRect onScreen(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    return onScreen.contains(CursorNow());
}

void HoverTipWindow::HideTip()
{
    KillTimer();
    hide();
    // The id is kept while the cursor rests on the owner, so CurrentId still names the tip until
    // the wait timer sees the cursor gone.
    if (CursorOnOwner())
        StartTimer(kWaitTimer, 100);
    else
        m_id = -1;
}

void HoverTipWindow::OnTimer(int id)
{
    switch (id) {
    case kShowTimer:
        KillTimer();
        ShowTip();
        break;
    case kVisibleTimer:
        // The owner is a QPointer and turns null when the widget is destroyed.
        if (!m_owner) {
            KillTimer();
            break;
        }
        // Counted before the test, so the twentieth tick hides the tip, about two seconds after it
        // appeared.
        ++m_ticks;
        if (!CursorOnOwner() || m_ticks >= kMaxTicks)
            HideTip();
        break;
    case kWaitTimer:
        if (!m_owner) {
            KillTimer();
            break;
        }
        if (CursorOnOwner()) {
            StartTimer(kWaitTimer, 200);
        } else {
            KillTimer();
            m_id = -1;
        }
        break;
    default:
        break;
    }
}

void HoverTipWindow::StartTimer(int id, int ms)
{
    // Qt timers repeat until killed, so the old one must go first or both would fire.
    if (m_qtTimer)
        killTimer(m_qtTimer);
    m_qtTimer = startTimer(ms);
    m_timer = id;
}

void HoverTipWindow::KillTimer()
{
    if (m_qtTimer)
        killTimer(m_qtTimer);
    m_qtTimer = 0;
    m_timer = 0;
}

void HoverTipWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_qtTimer)
        OnTimer(m_timer);
    else
        QWidget::timerEvent(event);
}

void HoverTipWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette palette = QToolTip::palette();
    painter.fillRect(rect(), palette.color(QPalette::ToolTipBase));
    painter.setPen(palette.color(QPalette::ToolTipText));
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, TipText());
}
