// The full-screen window of a running slide show. It owns the show once started: renders pages
// through its page set, plays transitions and item effects on its canvas, steps through a page's
// items on clicks, keys and the automatic-run timer, scrolls tall pages in two halves, zooms and
// pans, follows links and hosts the show's buttons. Pixels live in a surface image that the
// canvas draws on; every step of an effect repaints its rectangle at once.
//
// The window is frameless and covers the chosen monitor. When it is closed it tells the main
// frame (queued), which drops it from its document. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "framework/gdi/dc.h"
#include "model/modeltypes.h"
#include "present/showpageset.h"

class CFlatImageButton;
class CMemoPad;
class CPresentBar;
class CPresentObj;
class CShowCanvas;
class CShowTipCtrl;
class CZelDoc;
class QMenu;

class CZelScreen : public QWidget {
public:
    // Mode flags.
    static constexpr uint8_t kAutoRun = 0x01, kRepeatRun = 0x02, kRehearsal = 0x04, kPenMode = 0x08,
                             kControlsVisible = 0x10, kLeftDown = 0x20, kMiddleDown = 0x40, kRightDown = 0x80;
    // Stroke flags.
    static constexpr uint8_t kStrokesVisible = 0x02, kLineShape = 0x04, kRectShape = 0x08, kDragPanning = 0x10;
    // Timers.
    static constexpr int kAutoRunTimer = 2000, kAutoRunEndTimer = 2001, kAnimationTimer = 2002, kBarTimer = 2003;
    // Commands.
    static constexpr int kNextPage = 8900, kPreviousPage = 8901, kEndShow = 8916, kZoomFirst = 8920,
                         kZoomLast = 8925, kRemoveLastStroke = 8926, kTopOfPage = 8927, kBottomOfPage = 8928,
                         kMenuButton = 8929, kFirstPageCommand = 8930, kLastPageCommand = 9230;
    static constexpr int kCannotShowMessage = 4274;

    explicit CZelScreen(CPresentObj* owner = nullptr);
    ~CZelScreen() override;

    // Covers the monitor chosen by index (the primary past the count), owned by the view.
    bool Create(QWidget* ownerView, int monitorIndex);
    // The same on a given rectangle (tests, and a monitor the caller already looked up).
    bool CreateOn(QWidget* ownerView, const QRect& rect);
    void SetCursors(int pointerKind, int penKind);

    int ShowPage(int page, bool noTransition, bool keepPicture, bool endOnFailure);
    int Step();
    int AdvancePage();
    int RetreatPage();
    int GotoPage(int n);
    int NextPage();
    int PreviousPage();
    void ScrollUp();
    void ScrollDown();
    void OnEndShow();
    void ResetCanvas();
    bool OnCommand(int id);
    // Whether a command is enabled now, and whether its menu item is checked.
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;
    void OnTimer(int id);
    // The period a timer runs with, 0 when it is stopped.
    int TimerPeriod(int id) const;

    void ShowControls(bool visible);
    void UpdateButtons();
    void ShowButtons();
    CFlatImageButton* Button(int index) const { return m_buttons[size_t(index)]; }

    // The memo pad of the current page (command 8902); null while closed.
    CMemoPad* MemoPad() const { return m_memo.get(); }
    void ToggleMemoPad();

    // The thumbnail bar, made the first time the mouse rests at the top edge; null before.
    CPresentBar* Bar() const { return m_bar.get(); }

    CShowPageSet& PageSet() { return m_pageSet; }
    CShowCanvas* Canvas() const { return m_canvas.get(); }
    const QImage& Surface() const { return m_surface; }
    int CurrentPage() const { return m_currentPage; }
    void SetCurrentPage(int page) { m_currentPage = page; }
    int Zoom() const { return m_zoom; }
    QPoint Pan() const { return {m_panX, m_panY}; }
    bool AtBottom() const { return m_atBottom; }
    bool EndedByEscape() const { return m_endedByEscape; }
    bool IsEnded() const { return m_ended; }
    // The page number typed on the keyboard (-1: none), one for the process.
    static int& TypedPage();

    // Every presented frame of an effect (tests capture the surface there).
    std::function<void(const QRect&)> onPresent;
    // Opens a link of kinds 2 and 3 (mode 1 and 2) with this window as owner; unset: nothing opens.
    static std::function<void(QWidget* owner, const QString& target, int mode)>& LinkOpener();
    // Told when the window has closed: the window and the page shown last (queued to the main
    // frame by the start-up; unset: the owner drops the window itself).
    static std::function<void(CZelScreen* screen, int lastPage)>& DestroyedNotice();

    CPresentObj* m_owner = nullptr;
    uint8_t m_modeFlags = 0;
    uint8_t m_strokeFlags = 0;
    bool m_noActivation = false;
    int m_penBackground = 0;
    uint32_t m_penColour = 0x00FFFF;
    int m_penWidth = 5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void SetTimer(int id, int ms);
    void KillTimer(int id);
    void StartAnimationClock();
    void StopAnimationClock();
    // One animation tick: every animated picture of the page that moved on draws its new frame.
    void AnimationTick();
    void DrawRemainingItems(int zoom);
    void Repaint(bool erase);
    void ZoomIn();
    void ZoomOut();
    void SetZoomCommand(int zoom);
    void LimitPan(bool half);
    void BeginPan(QPoint p);
    void PanTo(QPoint p);
    void EndPan(QPoint p);
    void ScrollByKey(int dx, int dy);
    void OnTopOfPage();
    void OnBottomOfPage();
    void OnRightButton();
    bool FollowLinkAt(QPoint p);
    // The index of the link under a window point on the current page, -1 for none.
    int LinkAt(QPoint p) const;
    void OnMenuRequest(int id, QPoint screen);
    QMenu* BuildMenu(bool withPages);
    void Present(const QRect& r);
    int MaxPanY() const;
    void Finish();
    // Pen strokes: capture from the left button, drawing, and the document's modified mark.
    TPoint Unzoomed(QPoint p) const;
    QPoint Zoomed(const TPoint& p) const;
    void BeginStroke(QPoint p, Qt::KeyboardModifiers modifiers);
    void ContinueStroke(QPoint p);
    void EndStroke(QPoint p);
    void DrawShape(fw::DC& dc, int kind, QPoint a, QPoint b);
    void DrawStrokes(fw::DC& dc);
    void NoteStrokesChanged();

    std::unique_ptr<CShowTipCtrl> m_tip;
    std::array<CFlatImageButton*, 7> m_buttons{};
    std::unique_ptr<CShowCanvas> m_canvas;
    CShowPageSet m_pageSet;
    bool m_panning = false;
    int m_currentPage = 1;
    int m_windowWidth = 0, m_windowHeight = 0;
    int m_displayWidth = 0, m_displayHeight = 0;
    QCursor m_pointerCursor, m_penCursor, m_linkCursor;
    bool m_menuOpen = false;
    int m_zoom = 100;
    int m_panX = 0, m_panY = 0;
    QPoint m_panAnchor;
    uint32_t m_stepStart = 0, m_lastClick = 0;
    bool m_atBottom = false;
    QPoint m_downPoint;
    int m_hotLink = -1;
    bool m_firstTick = false, m_paused = false, m_topHover = false;
    bool m_endedByEscape = false, m_shown = false, m_ended = false;
    QImage m_surface;
    std::unique_ptr<fw::PainterDC> m_surfaceDC;
    std::map<int, std::pair<int, int>> m_timers; // show id -> (Qt id, period)
    std::vector<TPoint> m_strokePoints;
    bool m_capturing = false, m_rubberShown = false;
    std::unique_ptr<CMemoPad> m_memo;
    std::unique_ptr<CPresentBar> m_bar;
};
