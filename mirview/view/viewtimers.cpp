// The view's timers (picture animation 1289, table edge hover 5010, click repeat 5011, the chart
// notice 5020, the deferred server-item update), the partial redraw of a page area, activation and
// the clipboard notice.
#include "view/zelview.h"
#include "view/viewclip.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimerEvent>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/prompt.h"
#include "view/pagedraw.h"
#include "view/viewhosts.h"

namespace {

// These are the view's own ids, the keys of m_timers. Qt hands out separate ids from startTimer,
// so the two kinds must not be mixed: SetTimer and KillTimer take ours, the lowercase killTimer
// takes Qt's.
constexpr int kAnimationTimer = 1289;
constexpr int kEdgeHoverTimer = 5010;
constexpr int kClickRepeatTimer = 5011;
constexpr int kChartNoticeTimer = 5020;
constexpr int kServerUpdateTimer = 1;
constexpr int kChartNoticeMessage = 40036;

} // namespace

void CZelView::SetTimer(int id, int milliseconds)
{
    // An id holds one Qt timer at most. Without this, arming an id twice would overwrite its entry
    // and leave the earlier Qt timer firing with nothing left to stop it.
    KillTimer(id);
    m_timers[id] = startTimer(milliseconds);
}

void CZelView::KillTimer(int id)
{
    // Killing an id that is not running does nothing, so callers need not ask first.
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    killTimer(it->second);
    m_timers.erase(it);
}

bool CZelView::IsTimerRunning(int id) const { return m_timers.count(id) != 0; }

void CZelView::timerEvent(QTimerEvent* event)
{
    // Translates Qt's timer id back to the view's id by searching the values of the map.
    for (const auto& [id, qtId] : m_timers)
        if (qtId == event->timerId()) {
            // OnTimer may erase this very entry through KillTimer, so the loop must end here;
            // going on would use an invalid iterator.
            OnTimer(id);
            return;
        }
    QAbstractScrollArea::timerEvent(event);
}

// The point and state 0 hold for one second; the tick then sets them to (-1, -1) and -1, unless a
// new call starts the second again.
void CZelView::ArmClickRepeat(QPoint point)
{
    m_clickRepeatPoint = point;
    m_clickRepeatState = 0;
    SetTimer(kClickRepeatTimer, 1000);
}

void CZelView::OnTimer(int id)
{
    if (id == kClickRepeatTimer) {
        // Qt timers repeat until they are killed, so a one-shot use has to stop itself on its
        // first tick.
        KillTimer(kClickRepeatTimer);
        m_clickRepeatPoint = QPoint(-1, -1);
        m_clickRepeatState = -1;
        return;
    }
    if (id == kEdgeHoverTimer) {
        // The table manager's edge feedback is the table editing's; the hover count runs here.
        if (InPrintPreview()) {
            KillTimer(kEdgeHoverTimer);
            return;
        }
        // A count of -1 becomes 20 and passes the next test in the same tick, so the timer stops
        // and the count returns to -1. A count from 0 to 19 leaves the timer running.
        if (m_edgeHoverCount == -1)
            m_edgeHoverCount = 20;
        if (m_edgeHoverCount < 20)
            return;
        KillTimer(kEdgeHoverTimer);
        m_edgeHoverCount = -1;
        return;
    }
    if (id == m_serverUpdateTimer && m_serverUpdateTimer != 0) {
        KillTimer(kServerUpdateTimer);
        m_serverUpdateTimer = 0;
        // No document of this program is an embedded server here: there are no items to update.
        m_serverUpdatePending = false;
        return;
    }
    if (id == kAnimationTimer) {
        // Zero means that nothing is left to animate. KillRefreshTimer is used rather than
        // KillTimer so that m_animTimerArmed is cleared too; otherwise ArmRefreshTimer would take
        // the timer for running.
        if (AnimatePictures() == 0)
            KillRefreshTimer();
        return;
    }
    if (id == kChartNoticeTimer) {
        KillTimer(kChartNoticeTimer);
        ShowResourceMessage(kChartNoticeMessage, 0, fw::MB_ICONINFORMATION);
    }
}

// Returns 1 when the animation timer runs after the call and 0 when it does not. With force the
// count of animated frames is not asked for.
int CZelView::ArmRefreshTimer(bool force)
{
    if (!m_engine || !m_doc)
        return 0;
    // Arming again would restart the interval and put off the next tick.
    if (m_animTimerArmed)
        return 1;
    if (!force) {
        const int animated = ViewServices().countAnimatedFrames ? ViewServices().countAnimatedFrames(*this) : 0;
        if (animated == 0)
            return 0;
    }
    SetTimer(kAnimationTimer, 100);
    m_animTimerArmed = true;
    return 1;
}

void CZelView::KillRefreshTimer()
{
    if (!m_animTimerArmed)
        return;
    KillTimer(kAnimationTimer);
    m_animTimerArmed = false;
}

int CZelView::AnimatePictures()
{
    const TCViewMainFrame* frame = ViewServices().mainFrame;
    // A disabled main frame gives 1, which keeps the timer alive without drawing, so animation
    // resumes once the frame is enabled. A missing engine gives 0 and ends it.
    if ((frame && !frame->IsEnabled()) || !m_engine)
        return frame && !frame->IsEnabled() ? 1 : 0;
    return ViewServices().animatePictures ? ViewServices().animatePictures(*this) : 0;
}

// A later call replaces the waiting one, so the delay counts from the last request.
void CZelView::ScheduleServerUpdate(int milliseconds)
{
    if (m_serverUpdateTimer)
        KillTimer(kServerUpdateTimer);
    SetTimer(kServerUpdateTimer, milliseconds);
    m_serverUpdateTimer = kServerUpdateTimer;
    m_serverUpdatePending = true;
}

void CZelView::RedrawPageArea(TCPage* page, const TRect& rect)
{
    if (!m_doc || !m_engine || !page || m_surface.isNull())
        return;
    TRect r = rect;
    m_engine->PageToDeviceRect(page, &r);
    DocToClientRect(&r);
    // A QRect built from two points includes both corners: left 10 and right 20 cover pixels 9 to
    // 20. The area thus gains a pixel at the left and top.
    const QRect client = QRect(QPoint(r.left - 1, r.top - 1), QPoint(r.right, r.bottom)).intersected(m_surface.rect());
    if (client.isEmpty())
        return;
    const bool caret = m_caretShown;
    if (caret)
        XorCaret();
    {
        // The inner block destroys the DC before the caret is toggled back on the same surface.
        fw::PainterDC dc(&m_surface);
        dc.SetDeviceResolution(logicalDpiX(), logicalDpiY());
        const fw::Region clip(QRegion{client});
        dc.SelectClipRgn(&clip);
        OnPrepareDC(&dc);
        // Set just for this OnDraw and cleared after it, so that a later draw does not find a
        // stale page.
        DrawState().pageToRepaint = page;
        OnDraw(&dc);
        DrawState().pageToRepaint = nullptr;
    }
    if (caret)
        XorCaret();
    viewport()->update(client);
}

void CZelView::OnActivateView(bool activate)
{
    if (ViewServices().viewActivated)
        ViewServices().viewActivated(*this, activate);
    if (!m_engine || !m_doc)
        return;
    TCViewGlobals& g = ViewGlobals();
    if (activate) {
        g.activeView = this;
        ArmRefreshTimer(false);
    } else {
        // Another view may already have made itself active; clearing without this test would wipe
        // out its entry.
        if (g.activeView == this)
            g.activeView = nullptr;
        // A click that was waiting for its second half does not outlive the view's turn.
        m_engine->m_pendingClick = false;
        KillRefreshTimer();
    }
    if (TCViewMainFrame* frame = ViewServices().mainFrame)
        frame->PostCommand(8500);
}

void CZelView::OnDrawClipboard()
{
    // A changed clipboard withdraws the offer of a paste's options.
    OnClipboardChangedForView(*this);
}
