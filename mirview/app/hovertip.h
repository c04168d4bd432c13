// HoverTipWindow: the one small tip window of the program. The navigation strip, the document
// tab bar and the status bar ask it for a one-line hint beside a control: it shows after 100 ms on
// the chosen side of the anchor, goes after 20 ticks of 100 ms or once the mouse leaves the owner,
// and stays away until the mouse has left. A Qt::ToolTip window; its timers keep the ids 1 to 3.
// User-interface thread only.
#pragma once

#include <functional>

#include <QPointer>
#include <QRect>
#include <QWidget>

class HoverTipWindow : public QWidget {
public:
    static constexpr int kSideLeft = 1, kSideRight = 2, kSideBelow = 3, kSideAbove = 0;
    static constexpr int kShowTimer = 1, kVisibleTimer = 2, kWaitTimer = 3;
    static constexpr int kMaxTicks = 20;

    HoverTipWindow();
    ~HoverTipWindow() override;

    // The program's one tip window; made by the first owner that asks (Create).
    static HoverTipWindow* Shared();
    static HoverTipWindow* Create(QWidget* owner, int side);

    // show: a tip for the string id (or the text, when not empty) at the anchor (the owner's
    // client coordinates); the same id while visible changes nothing. !show hides a visible tip.
    void Request(bool show, int stringId, const QRect* anchor, QWidget* owner, const QString* text);
    void SetPlacement(int side, QWidget* owner);

    int CurrentId() const { return m_id; }
    int RunningTimer() const { return m_timer; }
    int Ticks() const { return m_ticks; }
    QString TipText() const;
    // One timer tick (the timers call it; tests may too).
    void OnTimer(int id);
    // Where the cursor is, in screen coordinates (tests put their own).
    static void SetCursorSource(std::function<QPoint()> source);
    // The tip's rectangle for a text size and an anchor on the screen, inside the screen.
    static QRect Place(int side, QRect anchorOnScreen, QSize tip, QSize screen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void StartTimer(int id, int ms);
    void KillTimer();
    void ShowTip();
    void HideTip();
    bool CursorOnOwner() const;

    int m_side = kSideAbove;
    QPointer<QWidget> m_owner;
    QRect m_anchor;
    int m_id = -1;
    int m_timer = 0;
    int m_qtTimer = 0;
    int m_ticks = 0;
    QString m_text;
};
