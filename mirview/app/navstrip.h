// CNavButtonStrip: the column of small buttons at the top of a document window's vertical scroll
// bar: the view menu, zoom in and out, first, previous, next and last page, and the jog scroller
// (a spring-loaded knob that scrolls while it is held off centre). The options choose the buttons;
// every strip of the program shares one layout table. The buttons act on the active view of the
// strip's child frame. Painted with QStyle; user-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include <QWidget>

class CZelView;
class QMdiSubWindow;

// Brings a page (1-based) of the view's document into view: its top 1 mm below the window's top,
// as the start page is shown. Nothing for a page outside the document. The strip's page buttons
// and the view's page commands go through it.
void ScrollViewToPage(CZelView& view, int page);

class CNavButtonStrip : public QWidget {
public:
    enum Kind { kViewMenu = 0, kZoomIn = 1, kZoomOut = 2, kFirst = 3, kPrevious = 4, kNext = 5, kLast = 6, kJog = 8 };
    static constexpr int kJogTimer = 0xE800;
    static constexpr int kJogPeriod = 300;
    static constexpr int kLeaveTimer = 100;

    explicit CNavButtonStrip(QWidget* parent = nullptr);
    ~CNavButtonStrip() override;

    // The shared layout table from the options (bytes 657, 656, 658, 660); true when it changed.
    static bool ComputeLayout();
    static const std::vector<int>& LayoutKinds();
    // The strip's height: one scroll-bar arrow per button.
    static int StripHeight();

    // The view the buttons act on (the child frame's active view).
    void SetViewSource(std::function<CZelView*()> source) { m_viewSource = std::move(source); }
    CZelView* ActiveView() const { return m_viewSource ? m_viewSource() : nullptr; }

    int KindAt(QPoint pos) const;
    QRect ButtonRect(int index) const;
    // What a button does; the tip of a button (its string and the number it is formatted with).
    void Act(int kind);
    QString TipText(int kind, int* stringId = nullptr) const;

    // Jog mode: started by the jog button, the knob moves by pixels, a tick scrolls.
    void StartJog();
    void EndJog();
    void MoveKnob(int delta);
    void OnJogTick();
    bool InJogMode() const { return m_jog; }
    int JogOffset() const { return m_jogOffset; }
    // Pixels a tick scrolls at the current offset (0 in the dead band).
    int JogSpeed() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void GoToPage(int page);

    std::function<CZelView*()> m_viewSource;
    int m_current = -1;
    int m_hot = -1;
    bool m_pressedDrawn = false;
    bool m_jog = false;
    int m_jogOffset = 0;
    int m_jogTimer = 0;
    QPoint m_lastCursor;
};
