/*
 * Runs a page show in a frameless window the size of one monitor. ShowPage renders a page into the
 * canvas, the canvas and the pen strokes are composed into m_surface, and paintEvent only copies
 * m_surface to the window. Buttons, menus and many keys meet in OnCommand by numeric id, while
 * clicks and the auto-run timer go through Step. Zoom, pan, current page and m_modeFlags are
 * shared by painting, hit testing and strokes. CreateOn must run first, because it makes the
 * surface, canvas and buttons; Finish ends the show and posts the notice to the owner.
 */
#include "present/zelscreen.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include "app/displayinfo.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/muldiv.h"
#include "framework/prompt.h"
#include "framework/sound/sound.h"
#include "framework/strings.h"
#include "model/modelprompt.h"
#include "docfile/zeldoc.h"
#include "present/flatbutton.h"
#include "present/memopad.h"
#include "present/presentbar.h"
#include "present/presentpage.h"
#include "present/showcanvas.h"
#include "present/showclock.h"
#include "present/showtip.h"

using fw::MulDiv;

namespace {

// The buttons in field order: previous, next, top, bottom, pen (off), menu, pen (on); each with its
// place from the right (1 = rightmost) and its three pictures.
struct ButtonSpec {
    // The id handed to OnCommand on a click. 8907 stands in the table twice because the pen has an
    // off and an on button, both at place 2, and one is hidden while the other shows.
    int command;
    int place;
    unsigned bitmaps[3];
};
// The rows must keep the order of the enum below, since m_buttons is filled by row number and read
// by enum name.
constexpr ButtonSpec kButtons[7] = {
    {8901, 4, {1809, 1811, 1810}}, {8900, 3, {1806, 1808, 1807}}, {8927, 6, {1803, 1805, 1804}},
    {8928, 5, {1800, 1802, 1801}}, {8907, 2, {1815, 1817, 1816}}, {8929, 1, {1812, 1814, 1813}},
    {8907, 2, {1818, 1820, 1819}},
};
enum { kPrevious, kNext, kTop, kBottom, kPenOff, kMenu, kPenOn };

// Indexed by id - kZoomFirst, and the menu loop counts on six entries. ZoomIn and ZoomOut move by
// 25, so the zoom can be 125 or 175, and then no entry of the zoom menu is ticked.
constexpr int kZooms[] = {100, 120, 150, 200, 300, 400};

// Without a tick source this gives 0, so the times measured in a rehearsal come out as 0.
uint32_t Now() { return ShowClock().tickCount ? ShowClock().tickCount() : 0; }

} // namespace

// The page number being typed, shared by all screens. -1 means no digit has been typed since the
// last Enter.
int& CZelScreen::TypedPage()
{
    static int typed = -1;
    return typed;
}

// Called for links that open a target, with the screen, the target and 1 for kOpen or 2 for
// kOpenSecond. Left empty, such a link does nothing but still uses up the click.
std::function<void(QWidget*, const QString&, int)>& CZelScreen::LinkOpener()
{
    static std::function<void(QWidget*, const QString&, int)> opener;
    return opener;
}

// Called from the event loop after Finish, with the screen and the page it ended on. The receiver
// may destroy the screen there, since no method of it is running any more.
std::function<void(CZelScreen*, int)>& CZelScreen::DestroyedNotice()
{
    static std::function<void(CZelScreen*, int)> notice;
    return notice;
}

CZelScreen::CZelScreen(CPresentObj* owner) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_owner(owner)
{
    // The show takes keys as commands: no input method composes over it.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // paintEvent covers the whole exposed area from m_surface, so clearing the background first
    // would only cause flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Moves with no button down are needed too: they bring up the controls, the link tips and the
    // top bar.
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Magic screen"));
    m_linkCursor = QCursor(Qt::PointingHandCursor);
}

CZelScreen::~CZelScreen()
{
    // Each entry maps our timer id to a pair: first is the Qt timer id, second the period asked
    // for.
    for (auto& [id, timer] : m_timers)
        killTimer(timer.first);
}

bool CZelScreen::Create(QWidget* ownerView, int monitorIndex)
{
    // An unknown monitor or an empty rectangle falls back to the primary screen, and with no
    // screen at all to 1024 by 768.
    QRect rect;
    if (!Displays().GetMonitorRect(monitorIndex, rect) || rect.isEmpty()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        rect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    }
    return CreateOn(ownerView, rect);
}

bool CZelScreen::CreateOn(QWidget* ownerView, const QRect& rect)
{
    (void)ownerView;
    m_windowWidth = rect.width();
    m_windowHeight = rect.height();
    setGeometry(rect);
    // The window is tied to a screen only if the rectangle is exactly that monitor's; any other
    // rectangle leaves the choice to Qt.
    for (const TCMonitor& monitor : Displays().Monitors())
        if (monitor.m_screen && monitor.m_rect == rect)
            setScreen(monitor.m_screen);
    m_surface = QImage(m_windowWidth, m_windowHeight, QImage::Format_RGB32);
    m_surface.fill(Qt::black);
    m_canvas = std::make_unique<CShowCanvas>();
    m_canvas->m_screenWidth = m_windowWidth;
    m_canvas->m_screenHeight = m_windowHeight;
    m_canvas->SetOwner(this);
    // Gives the canvas a way to put a finished rectangle on the screen at once, without knowing
    // this window.
    m_canvas->SetPresenter([this](const QRect& r) { Present(r); });
    ShowScreenRect() = QRect(0, 0, m_windowWidth, m_windowHeight);
    for (int i = 0; i < 7; ++i) {
        const ButtonSpec& spec = kButtons[i];
        auto* button = new CFlatImageButton(spec.command, this);
        button->SetBitmaps(spec.bitmaps[0], spec.bitmaps[1], spec.bitmaps[2]);
        // Places count from the right in steps of 40: 30 of button and 10 of gap. In a window 1024
        // wide, place 1 ends at 1014 and starts at 984, and place 4 ends at 894 and starts at 864.
        const int right = m_windowWidth - 10 - (spec.place - 1) * 40;
        button->setGeometry(right - 30, m_windowHeight - 40, 30, 28);
        button->hide();
        button->onMenuRequest = [this](int id, QPoint screen) { OnMenuRequest(id, screen); };
        // The menu button opens its menu through onMenuRequest, so its click is not sent on as a
        // command.
        if (spec.command != kMenuButton)
            connect(button, &QAbstractButton::clicked, this, [this, id = spec.command] { OnCommand(id); });
        m_buttons[size_t(i)] = button;
    }
    m_stepStart = Now();
    const bool rehearsal = (m_modeFlags & kRehearsal) != 0;
    // An ordinary show starts with no pointer and no buttons; the first mouse move brings both,
    // except in an auto-run. A rehearsal has its pointer from the start.
    setCursor(rehearsal ? m_pointerCursor : QCursor(Qt::BlankCursor));
    ShowControls(rehearsal);
    m_tip = std::make_unique<CShowTipCtrl>(this);
    m_tip->hide();
    // The first tick comes after 1 ms and, because of m_firstTick, only sets the real delay, so
    // the opening page is not stepped past at once.
    if ((m_modeFlags & kAutoRun) && !rehearsal) {
        m_firstTick = true;
        SetTimer(kAutoRunTimer, 1);
    }
    return true;
}

void CZelScreen::SetCursors(int pointerKind, int penKind)
{
    static const Qt::CursorShape pointers[] = {Qt::ArrowCursor, Qt::CrossCursor, Qt::PointingHandCursor,
                                               Qt::UpArrowCursor, Qt::IBeamCursor, Qt::WhatsThisCursor};
    static const Qt::CursorShape pens[] = {Qt::CrossCursor, Qt::ArrowCursor, Qt::PointingHandCursor,
                                           Qt::UpArrowCursor};
    // Kinds outside the table fall back to the arrow for the pointer and the cross for the pen.
    m_pointerCursor = QCursor(pointerKind >= 0 && pointerKind <= 5 ? pointers[pointerKind] : Qt::ArrowCursor);
    m_penCursor = QCursor(penKind >= 0 && penKind <= 3 ? pens[penKind] : Qt::CrossCursor);
}

// ---- timers ----

void CZelScreen::SetTimer(int id, int ms)
{
    // Setting a timer that runs replaces it, so an id never has two Qt timers.
    KillTimer(id);
    // Qt gets at least 1 ms, because a 0 ms timer would fire on every turn of the event loop. The
    // period kept is the one asked for.
    m_timers[id] = {startTimer(std::max(1, ms)), ms};
}

void CZelScreen::KillTimer(int id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    killTimer(it->second.first);
    m_timers.erase(it);
}

// 0 means the timer is not running; callers use this as their test before starting one.
int CZelScreen::TimerPeriod(int id) const
{
    auto it = m_timers.find(id);
    return it == m_timers.end() ? 0 : it->second.second;
}

void CZelScreen::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, timer] : m_timers)
        if (timer.first == event->timerId()) {
            // OnTimer may set or kill timers and so change m_timers. The loop must not go on after
            // it, hence the return straight away.
            OnTimer(id);
            return;
        }
    QWidget::timerEvent(event);
}

void CZelScreen::OnTimer(int id)
{
    // Qt timers repeat, so the ones meant to fire once kill themselves before doing their work.
    switch (id) {
    case kAutoRunTimer: {
        // While paused the timer is left running and just tries again after the same period. After
        // the pause ends, the show moves on at the next tick.
        if (m_paused)
            return;
        KillTimer(kAutoRunTimer);
        // The delay in seconds of the next item on the page; 0 falls back to the delay of the page
        // itself.
        int delay = m_pageSet.GetNextItemDelay(m_currentPage);
        if (delay == 0)
            delay = m_pageSet.GetDelay(m_currentPage);
        if (m_firstTick) {
            m_firstTick = false;
            SetTimer(kAutoRunTimer, delay * 1000);
            return;
        }
        // A delay of -1 ends the show at this tick.
        if (delay == -1) {
            OnEndShow();
            return;
        }
        // With a delay of 0 no timer is set again, so the auto-run stands still on this page.
        if (delay != 0) {
            SetTimer(kAutoRunTimer, delay * 1000);
            // A -1 from Step, as after the last page, swaps the run timer for the end timer. With
            // a delay of 5 the last picture stays 5 more seconds before the show ends.
            if (Step() == -1) {
                KillTimer(kAutoRunTimer);
                SetTimer(kAutoRunEndTimer, delay * 1000);
            }
        }
        return;
    }
    case kAutoRunEndTimer:
        KillTimer(kAutoRunEndTimer);
        OnEndShow();
        return;
    case kAnimationTimer:
        AnimationTick();
        return;
    case kBarTimer: {
        KillTimer(kBarTimer);
        // The pointer may have left during the wait, so its place is tested again: the bar comes
        // only if it is still in the top ten rows, y 0 to 9.
        const QPoint at = mapFromGlobal(QCursor::pos());
        if (!m_topHover || at.y() < 0 || at.y() >= 10 || at.x() < 0 || at.x() >= width())
            return;
        // The bar is made the first time it is wanted and then kept. If Create fails, m_bar is
        // emptied so that a later hover can try again.
        if (!m_bar) {
            m_bar = std::make_unique<CPresentBar>();
            if (!m_bar->Create(this)) {
                m_bar.reset();
                return;
            }
        }
        m_bar->Show(true);
        return;
    }
    default:
        return;
    }
}

void CZelScreen::StartAnimationClock()
{
    const CPresentPage* page = m_pageSet.GetPage(m_currentPage);
    // A clock already running is left alone, so calling this after each page or step does not
    // upset its beat. Pen mode keeps it off because a tick draws over the surface and would wipe
    // strokes.
    if (!page || page->m_animations.empty() || TimerPeriod(kAnimationTimer) || (m_modeFlags & kPenMode))
        return;
    SetTimer(kAnimationTimer, 200);
}

void CZelScreen::StopAnimationClock() { KillTimer(kAnimationTimer); }

void CZelScreen::AnimationTick()
{
    CPresentPage* page = m_pageSet.GetPage(m_currentPage);
    // Ticks during a pan are skipped without stopping the clock, so the animation carries on once
    // the pan ends.
    if (!page || m_panning || !m_canvas)
        return;
    for (const auto& animation : page->m_animations) {
        if (!animation->Advance())
            continue;
        const TRect r = CShowPageSet::MapPageRect(animation->m_rect, m_canvas->m_screenWidth, m_canvas->m_screenHeight,
                                                  page->m_pageWidth, page->m_pageHeight, m_zoom);
        // One picture wider or higher than the screen at this zoom stops the clock for the whole
        // page, including animations later in the list.
        if (r.Width() > m_canvas->m_screenWidth || r.Height() > m_canvas->m_screenHeight) {
            StopAnimationClock();
            return;
        }
        const PresentMetafile* frame = animation->CurrentFrame();
        if (r.Width() <= 0 || r.Height() <= 0 || !frame)
            continue;
        const QRect area(r.left, r.top, r.Width(), r.Height());
        // The page under the picture, the frame played over it at the picture's size.
        QImage& work = m_canvas->EnsureItemBitmap(area.width(), area.height());
        {
            fw::PainterDC dc(&work);
            m_canvas->CopyPageRect(dc, area);
            fw::PlayWmf(dc, *frame, QRect(0, 0, area.width(), area.height()));
            if (animation->m_keep)
                m_canvas->PastePageRect(dc, area);
        }
        // The area is in page picture coordinates and the surface in window coordinates, so the
        // pan comes off: left 500 with a pan of 200 is drawn at 300.
        const QRect shown = area.translated(-m_panX, -m_panY);
        BlitImage(m_surface, shown.left(), shown.top(), work, 0, 0, area.width(), area.height());
        // Cut to the window, since part of the picture may be panned out of view.
        Present(shown.intersected(QRect(0, 0, m_windowWidth, m_windowHeight)));
    }
}

// ---- painting ----

void CZelScreen::Present(const QRect& r)
{
    // repaint draws at once, where update would merge several calls into one. Effects that present
    // step by step need each step to be seen.
    repaint(r);
    if (onPresent)
        onPresent(r);
}

void CZelScreen::Repaint(bool erase)
{
    // Before CreateOn there is nothing to draw on.
    if (m_surface.isNull() || !m_canvas)
        return;
    fw::PainterDC dc(&m_surface);
    const QRect all(0, 0, m_windowWidth, m_windowHeight);
    if (erase)
        dc.FillRect(all, fw::LogBrush::Solid(0));
    // In pen mode background 1 is a plain white board and 2 a black one, both hiding the page. 3
    // keeps the page under the strokes, and outside pen mode the value is 0.
    if ((m_modeFlags & kPenMode) && (m_penBackground == 1 || m_penBackground == 2))
        dc.FillRect(all, fw::LogBrush::Solid(m_penBackground == 1 ? 0xFFFFFF : 0));
    else
        m_canvas->PaintShown(dc, all, nullptr, m_panX, m_panY);
    if ((m_modeFlags & kPenMode) && (m_strokeFlags & kStrokesVisible))
        DrawStrokes(dc);
    update();
}

void CZelScreen::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), m_surface, event->rect());
    // The first paint after the window is shown brings up the buttons. The call is posted so that
    // child widgets are not shown or hidden in the middle of painting.
    if (m_shown) {
        m_shown = false;
        QTimer::singleShot(0, this, [this] { ShowButtons(); });
    }
}

void CZelScreen::showEvent(QShowEvent* event)
{
    m_shown = true;
    QWidget::showEvent(event);
}

// ---- buttons ----

void CZelScreen::ShowControls(bool visible)
{
    // The flag is set in a rehearsal as well, though the buttons stay hidden: mouseMoveEvent reads
    // it to decide whether the controls have already been called up.
    if (visible)
        m_modeFlags |= kControlsVisible;
    else
        m_modeFlags &= ~kControlsVisible;
    // UpdateButtons does not touch the menu button, so it is handled here.
    if (CFlatImageButton* menu = m_buttons[kMenu])
        menu->setVisible(visible && !(m_modeFlags & kRehearsal));
    UpdateButtons();
}

void CZelScreen::UpdateButtons()
{
    // Calls that come before CreateOn has made the buttons are ignored.
    if (!m_buttons[kPrevious])
        return;
    const bool pen = (m_modeFlags & kPenMode) != 0;
    CFlatImageButton* current = m_buttons[pen ? kPenOn : kPenOff];
    // Both pen buttons lie at the same place, so the one that does not match the mode must go.
    m_buttons[pen ? kPenOff : kPenOn]->hide();
    current->Redraw(0);
    const bool shown = (m_modeFlags & kControlsVisible) && !(m_modeFlags & kRehearsal);
    const bool portrait = m_pageSet.IsPortrait(m_currentPage);
    // Next is hidden on the last page and previous on the first. The zoom is not looked at here;
    // ShowButtons, which ShowPage calls afterwards, hides top and bottom when zoomed.
    m_buttons[kNext]->setVisible(shown && m_currentPage != m_pageSet.GetCount());
    m_buttons[kPrevious]->setVisible(shown && m_currentPage != 1);
    m_buttons[kTop]->setVisible(shown && portrait);
    m_buttons[kBottom]->setVisible(shown && portrait);
    current->setVisible(shown);
}

void CZelScreen::ShowButtons()
{
    if (!m_buttons[kPrevious] || !(m_modeFlags & kControlsVisible) || (m_modeFlags & kRehearsal))
        return;
    // All are hidden first and then only the fitting ones shown, so nothing is left over from
    // another page, zoom or pen mode.
    for (CFlatImageButton* b : m_buttons)
        b->hide();
    update();
    const bool portrait = m_pageSet.IsPortrait(m_currentPage);
    m_buttons[kTop]->setVisible(portrait && m_zoom == 100);
    m_buttons[kBottom]->setVisible(portrait && m_zoom == 100);
    m_buttons[kMenu]->show();
    m_buttons[kNext]->setVisible(m_currentPage != m_pageSet.GetCount());
    m_buttons[kPrevious]->setVisible(m_currentPage != 1);
    m_buttons[(m_modeFlags & kPenMode) ? kPenOn : kPenOff]->show();
}

// ---- pages ----

int CZelScreen::ShowPage(int page, bool noTransition, bool keepPicture, bool endOnFailure)
{
    // Returns the delay of the page, or -1 if it could not be rendered. With keepPicture the
    // canvas keeps the picture it has and only the view changes, as when going to the lower half
    // of a portrait page; then page is not made current.
    m_endedByEscape = false;
    if (page == -1)
        page = m_currentPage;
    const bool portrait = m_pageSet.IsPortrait(page);
    // Portrait and zoomed pages appear without a transition, whatever the caller asked.
    if (portrait || m_zoom != 100)
        noTransition = true;
    if (!keepPicture) {
        // FitPortrait packs the size into one number, width in the low 16 bits and height in the
        // high 16. 0x06000400 means 1024 wide and 1536 high; 0 means the window size is used.
        const uint32_t fit = portrait ? m_pageSet.FitPortrait(page, m_windowWidth) : 0;
        m_displayWidth = fit ? int(fit & 0xFFFF) : m_windowWidth;
        m_displayHeight = fit ? int(fit >> 16) : m_windowHeight;
        m_currentPage = page;
        // The picture is rendered at the zoomed size: 1024 by 768 at 150 percent gives 1536 by
        // 1152.
        const QImage picture =
            m_pageSet.RenderPageBitmap(page, m_displayWidth * m_zoom / 100, m_displayHeight * m_zoom / 100);
        if (picture.isNull()) {
            ShowModelMessage(kCannotShowMessage);
            // The end is posted so that the caller can unwind first. A caller may also end the
            // show itself on -1; m_ended makes the second request do nothing.
            if (endOnFailure)
                QTimer::singleShot(0, this, [this] { OnCommand(kEndShow); });
            return -1;
        }
        // The old picture and items go first, then the new page is set and its item counter put
        // back, so the items appear from the first one again.
        m_canvas->Reset();
        m_canvas->SetPage(picture, page);
        m_pageSet.ResetItemStep(page);
    }
    {
        fw::PainterDC dc(&m_surface);
        if (noTransition) {
            // Without a transition the items do not wait for clicks: all those left are played
            // without a DC until PrepareNextItem answers 0.
            while (m_pageSet.PrepareNextItem(*m_canvas, m_currentPage, 100) != 0)
                m_canvas->PlayItemEffect(nullptr, m_pageSet, m_currentPage);
            m_canvas->SetTransition(0);
            if (portrait && m_zoom == 100) {
                m_canvas->PlayPageTransition(&dc, keepPicture);
                update();
            } else if (m_zoom != 100 || (m_modeFlags & kPenMode)) {
                Repaint(true);
            } else {
                m_canvas->PaintShown(dc, QRect(0, 0, m_windowWidth, m_windowHeight), nullptr, m_panX, m_panY);
                Present(QRect(0, 0, m_windowWidth, m_windowHeight));
            }
        } else {
            // The page sound belongs to this branch only, so a page shown without a transition is
            // silent.
            m_pageSet.PlayPageSound(m_currentPage);
            m_canvas->SetTransition(m_pageSet.GetTransition(m_currentPage));
            // PlayPageTransition knows nothing of pen mode here, so Repaint is used to get the
            // chosen background and the strokes.
            if (m_modeFlags & kPenMode)
                Repaint(true);
            else
                m_canvas->PlayPageTransition(&dc, false);
        }
    }
    StartAnimationClock();
    UpdateButtons();
    ShowButtons();
    return m_pageSet.GetDelay(m_currentPage);
}

int CZelScreen::Step()
{
    const uint32_t now = Now();
    m_lastClick = now;
    // The time on the page is recorded before anything moves on. The unsigned subtraction survives
    // a wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives 32.
    if (m_modeFlags & kRehearsal)
        m_pageSet.RecordDelay(m_currentPage, int(now - m_stepStart));
    // Items come one by one only at 100 percent. When zoomed, a step goes straight to the next
    // page.
    const int delay = m_zoom == 100 ? m_pageSet.PrepareNextItem(*m_canvas, m_currentPage, 100) : 0;
    // Stopped while an item or page effect draws, so that no tick draws in between; started again
    // at the end.
    StopAnimationClock();
    int result;
    // A delay other than 0 means an item is ready and the page stays. 0 means the page has no more
    // items to bring in.
    if (delay != 0) {
        fw::PainterDC dc(&m_surface);
        m_canvas->PlayItemEffect(&dc, m_pageSet, m_currentPage);
        result = delay;
    } else {
        result = AdvancePage();
    }
    // Taken after the effect, so the time it took to play is not counted in the next rehearsed
    // delay.
    m_stepStart = Now();
    StartAnimationClock();
    return result;
}

// How far a page can be moved down at 100 percent. A portrait page 1536 high in a window of 768
// gives 768; a page of window size gives 0.
int CZelScreen::MaxPanY() const { return m_displayHeight - m_windowHeight; }

int CZelScreen::AdvancePage()
{
    // At 100 percent a portrait page takes two steps, top then bottom, with m_atBottom telling
    // which half shows. From the top of page 2 one step sets the pan to MaxPanY and stays on page
    // 2; the next sets it to 0 and shows page 3.
    const bool portrait = m_pageSet.IsPortrait(m_currentPage);
    if (m_currentPage < m_pageSet.GetCount()) {
        // When zoomed, the pan is kept, so the same part of the next page comes into view.
        if (m_zoom != 100)
            return ShowPage(m_currentPage + 1, false, false, true);
        if (!portrait)
            return ShowPage(m_currentPage + 1, false, false, true);
        m_panX = 0;
        m_atBottom = !m_atBottom;
        if (m_atBottom) {
            m_panY = MaxPanY();
            return ShowPage(m_currentPage, true, true, true);
        }
        m_panY = 0;
        return ShowPage(m_currentPage + 1, false, false, true);
    }
    // A repeating show starts over at page 1 from the top, but not in a rehearsal, which has to
    // end.
    if ((m_modeFlags & kRepeatRun) && !(m_modeFlags & kRehearsal)) {
        m_atBottom = false;
        m_panX = m_panY = 0;
        return ShowPage(1, false, false, true);
    }
    // The last page, if portrait, also shows its lower half before the show is over.
    if (portrait && !m_atBottom) {
        m_panY = MaxPanY();
        m_atBottom = true;
        return ShowPage(m_currentPage, true, true, true);
    }
    m_atBottom = false;
    // Tells Step and its callers that there is nothing more to show.
    return -1;
}

int CZelScreen::RetreatPage()
{
    // On the first page nothing moves and its delay is returned. The pan is left to the callers.
    if (m_currentPage <= 1)
        return m_pageSet.GetDelay(m_currentPage);
    if (m_pageSet.IsPortrait(m_currentPage))
        m_atBottom = false;
    // Going back plays no transition, and the items of the page are all there at once.
    return ShowPage(m_currentPage - 1, true, false, true);
}

int CZelScreen::GotoPage(int n)
{
    // 0 means the number is out of range or the page could not be shown; otherwise the current
    // page is returned.
    if (n < 1 || n > m_pageSet.GetCount())
        return 0;
    // Each page starts at its top at 100 percent, while a zoomed view keeps its place.
    if (m_zoom == 100)
        m_panX = m_panY = 0;
    m_atBottom = false;
    return ShowPage(n, false, false, true) == -1 ? 0 : m_currentPage;
}

int CZelScreen::NextPage()
{
    // On the last page this returns the same page without showing it again. PreviousPage returns 0
    // at its own limit.
    if (m_currentPage == m_pageSet.GetCount())
        return m_currentPage;
    return GotoPage(m_currentPage + 1);
}

int CZelScreen::PreviousPage()
{
    if (m_currentPage <= 1)
        return 0;
    if (m_zoom == 100)
        m_panX = m_panY = 0;
    RetreatPage();
    return m_currentPage;
}

void CZelScreen::ScrollUp()
{
    // When zoomed this moves 10 pixels; at 100 percent a portrait page jumps to its other half
    // instead, and other pages do not move.
    if (m_zoom != 100)
        ScrollByKey(0, -10);
    else if (m_pageSet.IsPortrait(m_currentPage) && m_panY != 0)
        OnTopOfPage();
}

void CZelScreen::ScrollDown()
{
    if (m_zoom != 100)
        ScrollByKey(0, 10);
    else if (m_pageSet.IsPortrait(m_currentPage) && m_panY == 0)
        OnBottomOfPage();
}

void CZelScreen::OnTopOfPage()
{
    // A page that is not portrait, or is already at its top, only beeps.
    if (!m_pageSet.IsPortrait(m_currentPage) || m_panY == 0) {
        fw::Beep();
        return;
    }
    m_panY = 0;
    m_atBottom = false;
    ShowPage(m_currentPage, false, false, true);
}

void CZelScreen::OnBottomOfPage()
{
    if (!m_pageSet.IsPortrait(m_currentPage) || m_atBottom) {
        fw::Beep();
        return;
    }
    m_panY = MaxPanY();
    m_atBottom = true;
    // Only the view moves down, so the rendered picture is kept.
    ShowPage(m_currentPage, false, true, true);
}

void CZelScreen::ResetCanvas()
{
    if (m_canvas)
        m_canvas->Reset();
}

void CZelScreen::OnEndShow()
{
    // Escape, a click, a timer and a posted command can all ask for the end. Only the first gets
    // through.
    if (m_ended)
        return;
    if (m_modeFlags & kAutoRun)
        KillTimer(kAutoRunTimer);
    // Playing nothing with the purge flag stops a page sound still running.
    fw::PlaySound(nullptr, fw::SND_PURGE);
    m_paused = false;
    Finish();
}

void CZelScreen::Finish()
{
    // Set before the rest, so that a request to end the show arriving during the cleanup is turned
    // away.
    m_ended = true;
    StopAnimationClock();
    // A pan or stroke may be under way; a hidden window must not go on holding the mouse.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    for (auto& [id, timer] : m_timers)
        killTimer(timer.first);
    m_timers.clear();
    m_modeFlags &= ~kRehearsal;
    // A pad still open keeps what was typed in it.
    if (m_memo)
        ToggleMemoPad();
    if (m_bar)
        m_bar->Detach();
    hide();
    // The window is dropped by its document once this call has unwound.
    const int lastPage = m_currentPage;
    // Becomes null if the screen is destroyed before the posted call runs, and then no notice is
    // sent.
    QPointer<CZelScreen> self(this);
    QTimer::singleShot(0, qApp, [self, lastPage] {
        if (!self)
            return;
        if (DestroyedNotice())
            DestroyedNotice()(self.data(), lastPage);
    });
}

// ---- zoom and pan ----

void CZelScreen::DrawRemainingItems(int zoom)
{
    // Brings in the items not yet shown, without effects on the screen, until PrepareNextItem
    // answers 0.
    while (m_pageSet.PrepareNextItem(*m_canvas, m_currentPage, zoom) != 0)
        m_canvas->PlayItemEffect(nullptr, m_pageSet, m_currentPage);
}

void CZelScreen::LimitPan(bool half)
{
    // The furthest pan is the zoomed size less the window. A page of 1024 by 768 in a window of
    // that size at 150 percent allows 512 across and 384 down, or 256 and 192 with half.
    int maxX = MulDiv(m_displayWidth, m_zoom, 100) - m_windowWidth;
    int maxY = MulDiv(m_displayHeight, m_zoom, 100) - m_windowHeight;
    if (half) {
        maxX /= 2;
        maxY /= 2;
    }
    // If the page is smaller than the window the limit would be negative; it is raised to 0, since
    // clamp needs its upper bound not below the lower.
    m_panX = std::clamp(m_panX, 0, std::max(0, maxX));
    m_panY = std::clamp(m_panY, 0, std::max(0, maxY));
}

void CZelScreen::ZoomIn()
{
    if (m_zoom >= 400)
        return;
    StopAnimationClock();
    // Top and bottom work only at 100 percent, so they go on leaving it.
    if (m_zoom == 100) {
        m_buttons[kTop]->hide();
        m_buttons[kBottom]->hide();
    } else {
        DrawRemainingItems(m_zoom);
    }
    m_zoom += 25;
    // Zooming in holds the pan to half its range, so the view does not go past the middle: from
    // 100 to 125 percent with a page 1024 wide it may reach 128 of 256.
    LimitPan(true);
    Repaint(true);
}

void CZelScreen::ZoomOut()
{
    // At 100 percent there is nothing to shrink, and the call only makes sure that the animations
    // run.
    if (m_zoom <= 100) {
        StartAnimationClock();
        return;
    }
    m_zoom -= 25;
    // The range has become smaller, so the old pan may lie beyond it; at 100 percent a page of
    // window size goes back to 0.
    LimitPan(false);
    if (m_zoom == 100) {
        const bool portrait = m_pageSet.IsPortrait(m_currentPage);
        m_buttons[kTop]->setVisible(portrait);
        m_buttons[kBottom]->setVisible(portrait);
    } else {
        DrawRemainingItems(m_zoom);
    }
    Repaint(true);
}

void CZelScreen::SetZoomCommand(int zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    LimitPan(false);
    Repaint(true);
    if (m_zoom == 100) {
        StartAnimationClock();
    } else {
        StopAnimationClock();
        DrawRemainingItems(m_zoom);
    }
    // Renders the page again at the new zoom, since the picture in the canvas still has the old
    // size.
    ShowPage(m_currentPage, false, false, true);
    const bool portrait = m_pageSet.IsPortrait(m_currentPage) && m_zoom == 100;
    m_buttons[kTop]->setVisible(portrait);
    m_buttons[kBottom]->setVisible(portrait);
}

void CZelScreen::BeginPan(QPoint p)
{
    m_panAnchor = p;
    // The grab keeps the moves and the release coming when the pointer leaves the window. EndPan
    // lets go of it.
    grabMouse();
    m_panning = true;
}

void CZelScreen::PanTo(QPoint p)
{
    const int oldX = m_panX, oldY = m_panY;
    // The page follows the pointer: from anchor 100 to 70 the pan grows by 30 and the picture
    // moves 30 to the left.
    m_panX += m_panAnchor.x() - p.x();
    m_panY += m_panAnchor.y() - p.y();
    LimitPan(false);
    // The anchor moves along even where the pan has hit its limit, so turning back moves the page
    // at once.
    m_panAnchor = p;
    if (m_panX != oldX || m_panY != oldY)
        Repaint(true);
}

void CZelScreen::EndPan(QPoint p)
{
    PanTo(p);
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    // The place where the pan ends decides which half Step takes as shown; in between, the flag
    // stays as it was. For a page of window size MaxPanY is 0, so both tests hold and the second
    // clears the flag.
    if (m_panY == MaxPanY())
        m_atBottom = true;
    if (m_panY == 0)
        m_atBottom = false;
    m_panning = false;
    Repaint(false);
}

void CZelScreen::ScrollByKey(int dx, int dy)
{
    // Scrolling is a drag of no duration, so it shares the limits and the m_atBottom rule. For dy
    // 10 the drag goes from 100 to 90 and the pan grows by 10.
    BeginPan(QPoint(100, 100));
    EndPan(QPoint(100 - dx, 100 - dy));
}

// ---- commands ----

bool CZelScreen::IsCommandEnabled(int id) const
{
    // Ids not listed count as enabled. The two stroke commands need a page with at least one
    // stroke.
    const CPresentPage* page = m_pageSet.GetPage(m_currentPage);
    switch (id) {
    case kNextPage: return m_currentPage != m_pageSet.GetCount();
    case kPreviousPage: return m_currentPage != 1;
    case 8906:
    case kRemoveLastStroke: return page && !page->m_strokes.empty();
    default: return true;
    }
}

bool CZelScreen::IsCommandChecked(int id) const
{
    // Must stay equal in order and values to the table in OnCommand, or the tick would sit at
    // another colour than the one chosen.
    static const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFF00FF};
    if (id >= 8903 && id <= 8905)
        return m_penBackground == id - 8902;
    if (id == 8907)
        return (m_modeFlags & kPenMode) != 0;
    if (id >= 8908 && id <= 8915)
        return m_penColour == colours[id - 8908];
    if (id >= 8917 && id <= 8919)
        return m_penWidth == (id == 8917 ? 1 : id == 8918 ? 5 : 10);
    if (id >= kZoomFirst && id <= kZoomLast)
        return m_zoom == kZooms[id - kZoomFirst];
    if (id >= kFirstPageCommand && id <= kLastPageCommand)
        return id - kMenuButton == m_currentPage;
    return false;
}

bool CZelScreen::OnCommand(int id)
{
    // Returns true for every id it knows, even when the command has nothing to do, and false only
    // for unknown ones.
    static const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFF00FF};
    switch (id) {
    case kNextPage:
        if (m_currentPage >= m_pageSet.GetCount()) {
            fw::Beep();
            return true;
        }
        if (m_zoom == 100)
            m_panX = m_panY = 0;
        m_atBottom = false;
        if (ShowPage(m_currentPage + 1, false, false, true) == -1)
            OnEndShow();
        return true;
    case kPreviousPage:
        if (m_currentPage <= 1) {
            fw::Beep();
            return true;
        }
        if (m_zoom == 100)
            m_panX = m_panY = 0;
        RetreatPage();
        return true;
    case 8903:
    case 8904:
    case 8905:
        if (m_penBackground != id - 8902) {
            m_penBackground = id - 8902;
            Repaint(true);
        }
        ShowButtons();
        return true;
    case 8906:
        if (CPresentPage* page = m_pageSet.GetPage(m_currentPage); page && !page->m_strokes.empty()) {
            page->RemoveStrokes(-1);
            NoteStrokesChanged();
        }
        Repaint(true);
        return true;
    case 8902:
        ToggleMemoPad();
        return true;
    case 8907:
        // The pen cannot be switched on during a rehearsal.
        if (m_modeFlags & kRehearsal)
            return true;
        m_modeFlags ^= kPenMode;
        if (m_modeFlags & kPenMode) {
            // An animation tick copies its picture into the surface without the strokes, so the
            // clock rests while the pen is on.
            StopAnimationClock();
            // The pen starts over the page itself; white or black is chosen afterwards from the
            // menu.
            m_penBackground = 3;
        } else {
            StartAnimationClock();
            m_penBackground = 0;
        }
        setCursor((m_modeFlags & kPenMode) ? m_penCursor : m_pointerCursor);
        Repaint(true);
        ShowButtons();
        return true;
    case kEndShow:
        OnEndShow();
        return true;
    case 8917:
    case 8918:
    case 8919:
        m_penWidth = id == 8917 ? 1 : id == 8918 ? 5 : 10;
        return true;
    case kRemoveLastStroke:
        if (CPresentPage* page = m_pageSet.GetPage(m_currentPage); page && !page->m_strokes.empty()) {
            page->RemoveLastStroke();
            NoteStrokesChanged();
            Repaint(true);
        }
        return true;
    case kTopOfPage:
        OnTopOfPage();
        return true;
    case kBottomOfPage:
        OnBottomOfPage();
        return true;
    default:
        break;
    }
    if (id >= 8908 && id <= 8915) {
        m_penColour = colours[id - 8908];
        return true;
    }
    if (id >= kZoomFirst && id <= kZoomLast) {
        SetZoomCommand(kZooms[id - kZoomFirst]);
        return true;
    }
    if (id >= kFirstPageCommand && id <= kLastPageCommand) {
        const int page = id - kMenuButton;
        // A number past the last page is ignored, though the command still counts as handled.
        if (page <= m_pageSet.GetCount())
            ShowPage(page, false, false, true);
        return true;
    }
    return false;
}

// ---- menus ----

QMenu* CZelScreen::BuildMenu(bool withPages)
{
    auto* menu = new QMenu(this);
    // The menu deletes itself once it closes, so the callers neither free it nor use it after
    // exec.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [&](QMenu* to, int id, unsigned text) {
        QAction* action = to->addAction(fw::LoadResourceString(text));
        action->setData(id);
        action->setEnabled(IsCommandEnabled(id));
        // Only a ticked entry is made checkable, so the others show no empty box. The width and
        // zoom entries below are always checkable.
        if (IsCommandChecked(id)) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    };
    add(menu, kNextPage, 22401);
    add(menu, kPreviousPage, 22402);
    if (withPages) {
        QMenu* pages = menu->addMenu(fw::LoadResourceString(9570));
        // Also stops at the last page command id, since a higher id would not be taken as a page
        // by OnCommand.
        for (int n = 1; n <= m_pageSet.GetCount() && kMenuButton + n <= kLastPageCommand; ++n) {
            QAction* action = pages->addAction(fw::FormatWithArgument(QStringLiteral("%d "), n)
                                               + fw::LoadResourceString(9591));
            action->setData(kMenuButton + n);
            if (n == m_currentPage) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
    menu->addSeparator();
    add(menu, 8907, 22403);
    add(menu, 8902, 22450);
    // The pen's colour, width and background.
    QMenu* colours = menu->addMenu(fw::LoadResourceString(22451));
    for (int i = 0; i < 8; ++i)
        add(colours, 8908 + i, unsigned(22454 + i));
    QMenu* widths = menu->addMenu(fw::LoadResourceString(22452));
    for (int id : {8917, 8918, 8919}) {
        QAction* action = widths->addAction(QString::number(id == 8917 ? 1 : id == 8918 ? 5 : 10));
        action->setData(id);
        action->setCheckable(true);
        action->setChecked(IsCommandChecked(id));
    }
    QMenu* background = menu->addMenu(fw::LoadResourceString(22453));
    // The backgrounds share their texts with the colours: 22455 is also the second colour, white,
    // and 22454 the first, black.
    add(background, 8903, 22455);
    add(background, 8904, 22454);
    add(background, 8905, 22462);
    add(menu, kRemoveLastStroke, 22406);
    add(menu, 8906, 22407);
    QMenu* zoom = menu->addMenu(fw::LoadResourceString(22404));
    for (int i = 0; i < 6; ++i) {
        QAction* action = zoom->addAction(QStringLiteral("%1%").arg(kZooms[i]));
        action->setData(kZoomFirst + i);
        action->setCheckable(true);
        action->setChecked(IsCommandChecked(kZoomFirst + i));
    }
    menu->addSeparator();
    add(menu, kEndShow, 22405);
    // The top menu also reports picks from its submenus, so one connection serves them all. The id
    // travels in the action's data.
    connect(menu, &QMenu::triggered, this, [this](QAction* a) { OnCommand(a->data().toInt()); });
    return menu;
}

void CZelScreen::OnMenuRequest(int id, QPoint screen)
{
    // exec runs an event loop of its own, so another request can arrive while a menu is open; it
    // is dropped.
    if (m_menuOpen)
        return;
    m_menuOpen = true;
    QMenu* menu = BuildMenu(id == kMenuButton);
    // Needed before the menu is shown to place it up and left of the point: for a menu of 200 by
    // 300 at (1014, 740) the corner is (814, 440).
    const QSize size = menu->sizeHint();
    // Right and bottom aligned at the point.
    menu->exec(screen - QPoint(size.width(), size.height()));
    m_menuOpen = false;
    // The loop goes on after a match because both pen buttons carry the id 8907.
    for (CFlatImageButton* b : m_buttons)
        if (b && b->Id() == id)
            b->Redraw(0);
    ShowControls(true);
}

void CZelScreen::contextMenuEvent(QContextMenuEvent* event)
{
    // Only pen mode has this menu, as outside it the right button goes back. It is also held off
    // while a stroke is being drawn.
    if (!(m_modeFlags & kPenMode) || (m_modeFlags & kLeftDown) || m_menuOpen)
        return;
    m_menuOpen = true;
    BuildMenu(false)->exec(event->globalPos());
    m_menuOpen = false;
}

// ---- keys ----

void CZelScreen::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    int& typed = TypedPage();
    const bool portrait = m_pageSet.IsPortrait(m_currentPage);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter alone goes on one page; after digits it goes to that page, held to the range. In a
        // show of 8 pages 12 leads to page 8 and 0 to page 1.
        if (typed < 0)
            OnCommand(kNextPage);
        else
            GotoPage(std::clamp(typed, 1, std::max(1, m_pageSet.GetCount())));
        typed = -1;
        return;
    case Qt::Key_Pause:
        if (m_modeFlags & kAutoRun)
            m_paused = !m_paused;
        return;
    case Qt::Key_Space:
        if (m_modeFlags & kAutoRun)
            m_paused = !m_paused;
        else
            OnCommand(kNextPage);
        return;
    case Qt::Key_PageUp: OnCommand(kPreviousPage); return;
    case Qt::Key_PageDown: OnCommand(kNextPage); return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // When zoomed the arrows scroll by 10 pixels. At 100 percent they first use up the other
        // half of a portrait page and only then change the page.
        if (m_zoom != 100)
            ScrollByKey(key == Qt::Key_Left ? -10 : 0, key == Qt::Key_Up ? -10 : 0);
        else if (portrait && m_panY != 0)
            OnCommand(kTopOfPage);
        else
            OnCommand(kPreviousPage);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (m_zoom != 100)
            ScrollByKey(key == Qt::Key_Right ? 10 : 0, key == Qt::Key_Down ? 10 : 0);
        else if (portrait && m_panY == 0)
            OnCommand(kBottomOfPage);
        else
            OnCommand(kNextPage);
        return;
    case Qt::Key_Plus:
    case Qt::Key_ZoomIn:
        // The plus and minus of the main keyboard do nothing; only those of the keypad zoom.
        if (keypad || key == Qt::Key_ZoomIn)
            ZoomIn();
        return;
    case Qt::Key_Minus:
        if (keypad)
            ZoomOut();
        return;
    default:
        break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int digit = key - Qt::Key_0;
        // Digits build the number until Enter: 1 then 2 gives 12. A value below 1 is replaced, so
        // -1 gives way to the first digit and a leading zero is dropped.
        typed = typed < 1 ? digit : typed * 10 + digit;
        return;
    }
    QWidget::keyPressEvent(event);
}

void CZelScreen::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends repeated releases; ignoring them removes one stroke for one press.
    if (event->isAutoRepeat())
        return;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        OnCommand(kRemoveLastStroke);
        return;
    case Qt::Key_Escape:
        OnEndShow();
        // Set after the end has begun, yet in time for the notice, which Finish only posts.
        // ShowPage clears it again.
        m_endedByEscape = true;
        return;
    default:
        QWidget::keyReleaseEvent(event);
    }
}

// ---- mouse ----

int CZelScreen::LinkAt(QPoint p) const
{
    const CPresentPage* page = m_pageSet.GetPage(m_currentPage);
    if (!page || !m_canvas)
        return -1;
    // Adding the pan turns the window point into a point on the page picture, where the links are
    // mapped.
    const QPoint at = p + QPoint(m_panX, m_panY);
    for (size_t i = 0; i < page->m_links.size(); ++i) {
        const TRect r = CShowPageSet::MapPageRect(page->m_links[i]->m_rect, m_canvas->m_screenWidth,
                                                  m_canvas->m_screenHeight, page->m_pageWidth, page->m_pageHeight, 100);
        // The right and bottom edges do not belong to a link, so touching links do not both match.
        // Where links overlap the first in the list wins.
        if (at.x() >= r.left && at.x() < r.right && at.y() >= r.top && at.y() < r.bottom)
            return int(i);
    }
    return -1;
}

bool CZelScreen::FollowLinkAt(QPoint p)
{
    const int index = LinkAt(p);
    if (index < 0)
        return false;
    // LinkAt gives an index only when the page exists, so the page needs no second test here.
    const CPresentLink* link = m_pageSet.GetPage(m_currentPage)->m_links[size_t(index)].get();
    switch (link->m_kind) {
    case CPresentLink::kPage:
        // A link to a page outside the show does nothing, but true is still returned, so the click
        // does not also step on.
        if (link->m_page >= 1 && link->m_page <= m_pageSet.GetCount())
            ShowPage(link->m_page, false, false, true);
        break;
    case CPresentLink::kOpen:
    case CPresentLink::kOpenSecond:
        if (LinkOpener())
            LinkOpener()(this, link->m_target, link->m_kind == CPresentLink::kOpen ? 1 : 2);
        // The opened target may have taken the focus, and the show needs it back for its keys.
        activateWindow();
        break;
    default: break;
    }
    return true;
}

void CZelScreen::OnRightButton()
{
    // Going back undoes AdvancePage in reverse: from the lower half to the top of the same page,
    // then to the lower half of the page before if that is portrait.
    if (m_pageSet.IsPortrait(m_currentPage) && m_panY != 0) {
        OnCommand(kTopOfPage);
        return;
    }
    if (m_currentPage <= 1) {
        fw::Beep();
        return;
    }
    OnCommand(kPreviousPage);
    OnCommand(kBottomOfPage);
}

void CZelScreen::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    switch (event->button()) {
    case Qt::LeftButton:
        // A second press without a release between them is ignored, so a stroke or drag is not
        // begun twice.
        if (m_modeFlags & kLeftDown)
            return;
        m_modeFlags |= kLeftDown;
        if (m_modeFlags & kPenMode) {
            BeginStroke(p, event->modifiers());
            return;
        }
        // Nothing happens yet: only the moves that follow tell whether this is a click or the
        // start of a drag.
        m_downPoint = p;
        m_strokeFlags &= ~kDragPanning;
        return;
    case Qt::RightButton:
        m_modeFlags |= kRightDown;
        if (!(m_modeFlags & kPenMode))
            OnRightButton();
        return;
    case Qt::MiddleButton:
        m_modeFlags |= kMiddleDown;
        // The middle button pans in pen mode only, where the left one draws, and not while another
        // button is down.
        if (!(m_modeFlags & kRehearsal) && (m_modeFlags & kPenMode) && !(m_modeFlags & (kLeftDown | kRightDown)))
            BeginPan(p);
        return;
    default: return;
    }
}

void CZelScreen::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    switch (event->button()) {
    case Qt::LeftButton: {
        // The press went to another window, so its release does not count here.
        if (!(m_modeFlags & kLeftDown))
            return;
        m_modeFlags &= ~kLeftDown;
        if (m_modeFlags & kPenMode) {
            EndStroke(p);
            return;
        }
        // An auto-run is driven by its timer, and clicks do not move it on or follow links.
        if ((m_modeFlags & kAutoRun) && !(m_modeFlags & kRehearsal))
            return;
        if (FollowLinkAt(p))
            return;
        if (m_strokeFlags & kDragPanning) {
            m_strokeFlags &= ~kDragPanning;
            EndPan(p);
            ShowButtons();
            return;
        }
        // A plain click goes one item or page on; -1 means the show is over.
        if (Step() == -1)
            OnEndShow();
        return;
    }
    case Qt::RightButton: m_modeFlags &= ~kRightDown; return;
    case Qt::MiddleButton:
        m_modeFlags &= ~kMiddleDown;
        if (m_panning)
            EndPan(p);
        return;
    default: return;
    }
}

void CZelScreen::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool controls = (m_modeFlags & kControlsVisible) != 0;
    // A link under the mouse shows where it leads.
    const int hot = (m_modeFlags & (kPenMode | kLeftDown | kMiddleDown | kRightDown)) ? -1 : LinkAt(p);
    // Leaving a link, or passing straight to another, hides the tip; the block below then shows
    // the one for the new link.
    if (hot != m_hotLink && m_tip)
        m_tip->hide();
    m_hotLink = hot;
    if (hot >= 0 && m_tip && !m_tip->isVisible()) {
        m_tip->SetText(m_pageSet.GetPage(m_currentPage)->m_links[size_t(hot)]->m_target);
        m_tip->ResizeTo(m_windowWidth / 2, m_windowHeight / 2);
        // Set off by 16 so that the tip does not lie under the pointer.
        m_tip->move(p + QPoint(16, 16));
        // A link without a target text gets no tip.
        if (!m_tip->Text().isEmpty())
            m_tip->show();
    }
    if (hot >= 0)
        setCursor(m_linkCursor);
    if (controls)
        setCursor((m_modeFlags & kRehearsal) ? m_pointerCursor
                  : (m_modeFlags & kPenMode) ? m_penCursor
                                              : m_pointerCursor);
    // In an auto-run the mouse brings up neither the buttons nor the top bar.
    if ((m_modeFlags & kAutoRun) && !(m_modeFlags & kRehearsal))
        return;
    if (!(m_modeFlags & kRehearsal) && !(m_modeFlags & kLeftDown)) {
        if (p.y() < 10) {
            // A timer already running is not set again, or moving along the top edge would put the
            // bar off forever. Leaving only clears m_topHover, which the tick checks.
            if (!TimerPeriod(kBarTimer))
                SetTimer(kBarTimer, 800);
            m_topHover = true;
        } else {
            m_topHover = false;
        }
    }
    // The first move only brings up the controls and the pointer.
    if (!controls) {
        ShowControls(true);
        setCursor((m_modeFlags & kPenMode) ? m_penCursor : m_pointerCursor);
        return;
    }
    if (m_modeFlags & kPenMode) {
        if ((m_modeFlags & kLeftDown) && m_capturing)
            ContinueStroke(p);
        else if ((m_modeFlags & kMiddleDown) && m_panning)
            PanTo(p);
        return;
    }
    if (m_modeFlags & kLeftDown) {
        if (m_strokeFlags & kDragPanning) {
            // The buttons are hidden during the drag and come back when the left button is
            // released.
            for (CFlatImageButton* b : m_buttons)
                b->hide();
            PanTo(p);
        } else if ((m_pageSet.IsPortrait(m_currentPage) || m_zoom != 100) && p != m_downPoint) {
            // The first move away from the press turns the click into a drag. The anchor is the
            // press point, so the next move carries the page over the whole distance.
            m_strokeFlags |= kDragPanning;
            m_panAnchor = m_downPoint;
        }
    }
}

void CZelScreen::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Acts on exactly one notch, 120. Up does what the right button does outside pen mode; down
    // goes to the lower half of a portrait page first, then to the next page.
    if (delta == 120) {
        OnRightButton();
    } else if (delta == -120) {
        if (m_pageSet.IsPortrait(m_currentPage) && m_panY == 0)
            OnCommand(kBottomOfPage);
        else
            OnCommand(kNextPage);
    }
}

// ---- pen strokes ----

TPoint CZelScreen::Unzoomed(QPoint p) const
{
    // Strokes are kept in page pixels at 100 percent, so they fit at any zoom and pan. At 150
    // percent with a pan of 200, window x 100 becomes (100 + 200) * 100 / 150 = 200.
    return {MulDiv(p.x() + m_panX, 100, m_zoom), MulDiv(p.y() + m_panY, 100, m_zoom)};
}

QPoint CZelScreen::Zoomed(const TPoint& p) const
{
    // The way back: 200 * 150 / 100 - 200 = 100.
    return {MulDiv(p.x, m_zoom, 100) - m_panX, MulDiv(p.y, m_zoom, 100) - m_panY};
}

void CZelScreen::DrawShape(fw::DC& dc, int kind, QPoint a, QPoint b)
{
    switch (kind) {
    case CMouseStroke::kLine:
        dc.MoveTo(a.x(), a.y());
        dc.LineTo(b.x(), b.y());
        break;
    case CMouseStroke::kRectangle: dc.Rectangle(a.x(), a.y(), b.x(), b.y()); break;
    case CMouseStroke::kEllipse: dc.Ellipse(a.x(), a.y(), b.x(), b.y()); break;
    default: break;
    }
}

void CZelScreen::DrawStrokes(fw::DC& dc)
{
    const CPresentPage* page = m_pageSet.GetPage(m_currentPage);
    if (!page)
        return;
    // No filling, or rectangles and ellipses would cover the page inside them.
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Null());
    for (const CMouseStroke& stroke : page->m_strokes) {
        if (stroke.m_points.empty())
            continue;
        // The width grows with the zoom: a pen of 5 is drawn 10 wide at 200 percent.
        const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Solid(stroke.m_colour, MulDiv(stroke.m_width, m_zoom, 100)));
        if (stroke.m_kind == CMouseStroke::kFreehand) {
            std::vector<QPoint> points;
            for (const TPoint& p : stroke.m_points)
                points.push_back(Zoomed(p));
            dc.Polyline(points);
        } else if (stroke.m_points.size() >= 2) {
            DrawShape(dc, stroke.m_kind, Zoomed(stroke.m_points[0]), Zoomed(stroke.m_points[1]));
        }
        dc.SelectPen(oldPen);
    }
    dc.SelectBrush(oldBrush);
}

void CZelScreen::BeginStroke(QPoint p, Qt::KeyboardModifiers modifiers)
{
    // The keys held at the press fix the shape for the whole stroke: Shift a line, Ctrl a
    // rectangle, both an ellipse, none freehand.
    m_strokeFlags &= ~(kLineShape | kRectShape);
    if (modifiers & Qt::ShiftModifier)
        m_strokeFlags |= kLineShape;
    if (modifiers & Qt::ControlModifier)
        m_strokeFlags |= kRectShape;
    m_strokePoints.clear();
    m_strokePoints.reserve(100);
    m_strokePoints.push_back(Unzoomed(p));
    m_capturing = true;
    // There is no band on the surface yet, so the first move must not try to take one away.
    m_rubberShown = false;
    grabMouse();
}

void CZelScreen::ContinueStroke(QPoint p)
{
    fw::PainterDC dc(&m_surface);
    dc.SelectBrush(fw::LogBrush::Null());
    if (m_strokeFlags & (kLineShape | kRectShape)) {
        // A rubber band by XOR: drawn twice it leaves the page as it was.
        const int kind = (m_strokeFlags & kLineShape) && (m_strokeFlags & kRectShape) ? CMouseStroke::kEllipse
                         : (m_strokeFlags & kLineShape)                               ? CMouseStroke::kLine
                                                                                      : CMouseStroke::kRectangle;
        dc.SetROP2(fw::R2_XORPEN);
        dc.SelectPen(fw::LogPen::Solid(0xFFFFFF, 0));
        // Takes the last band away by drawing it once more from the stored points.
        if (m_rubberShown)
            DrawShape(dc, kind, Zoomed(m_strokePoints[0]), Zoomed(m_strokePoints[1]));
        if (m_strokePoints.size() < 2)
            m_strokePoints.push_back(Unzoomed(p));
        else
            m_strokePoints[1] = Unzoomed(p);
        DrawShape(dc, kind, Zoomed(m_strokePoints[0]), Zoomed(m_strokePoints[1]));
        m_rubberShown = true;
    } else {
        dc.SelectPen(fw::LogPen::Solid(m_penColour, MulDiv(m_penWidth, m_zoom, 100)));
        // Only the new piece is drawn, from the last point to this one; the pieces before it are
        // already on the surface.
        const QPoint from = Zoomed(m_strokePoints.back());
        m_strokePoints.push_back(Unzoomed(p));
        dc.MoveTo(from.x(), from.y());
        dc.LineTo(p.x(), p.y());
    }
    update();
}

void CZelScreen::EndStroke(QPoint p)
{
    // A release without a stroke begun adds nothing.
    if (!m_capturing)
        return;
    m_capturing = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    CPresentPage* page = m_pageSet.GetPage(m_currentPage);
    const bool shape = (m_strokeFlags & (kLineShape | kRectShape)) != 0;
    int kind = CMouseStroke::kFreehand;
    bool made = true;
    if (shape) {
        kind = (m_strokeFlags & kLineShape) && (m_strokeFlags & kRectShape) ? CMouseStroke::kEllipse
               : (m_strokeFlags & kLineShape)                               ? CMouseStroke::kLine
                                                                            : CMouseStroke::kRectangle;
        // Without a move there is only the start point. The list is brought to two and the end
        // filled in, so a click with no movement has equal ends and makes no shape.
        m_strokePoints.resize(2);
        m_strokePoints[1] = Unzoomed(p);
        made = !(m_strokePoints[1] == m_strokePoints[0]);
    } else {
        // A freehand click still makes a stroke, of two points at the same place.
        m_strokePoints.push_back(Unzoomed(p));
    }
    m_strokeFlags &= ~(kLineShape | kRectShape);
    if (made && page) {
        page->AddStroke(m_penWidth, m_penColour, m_strokePoints, kind);
        NoteStrokesChanged();
    }
    m_strokePoints.clear();
    // The rubber band goes, the stroke is drawn with the others.
    Repaint(false);
}

void CZelScreen::NoteStrokesChanged()
{
    // Strokes are saved with the document: closing it must not drop them unasked.
    if (m_pageSet.m_doc)
        m_pageSet.m_doc->SetModifiedMark(true);
}

void CZelScreen::ToggleMemoPad()
{
    CPresentPage* page = m_pageSet.GetPage(m_currentPage);
    if (m_memo) {
        // The pad is taken out of m_memo first, so a call coming back here during the closing
        // finds no open pad to close again.
        std::unique_ptr<CMemoPad> pad = std::move(m_memo);
        // Cut before hiding, or the pad could send 8902 once more while it closes.
        pad->onClose = nullptr;
        if (page) {
            page->m_memo = pad->GetText();
            page->m_memoWidth = pad->width();
            page->m_memoHeight = pad->height();
            if (m_pageSet.m_doc)
                m_pageSet.m_doc->SetModifiedMark(true);
        }
        pad->hide();
        // This may be running inside the pad's own onClose, so the pad is deleted later from the
        // event loop and not here.
        pad.release()->deleteLater();
        activateWindow();
        return;
    }
    if (!page)
        return;
    m_memo = std::make_unique<CMemoPad>(this);
    // Closing the pad itself goes through the same command as the menu, so its text and size are
    // saved either way.
    m_memo->onClose = [this] { OnCommand(8902); };
    m_memo->SetText(page->m_memo);
    m_memo->Create(QSize(page->m_memoWidth, page->m_memoHeight));
}
