// The thumbnail bar of a running slide show: it slides down from the top of the show window when
// the mouse rests at the top edge, shows a small picture of every page (5 pixels per inch) with
// its number, marks the current one and the one under the mouse, jumps to a page on a click and
// has a button that ends the show. A horizontal up-down pair scrolls the pictures when they do
// not all fit. It hides again when the mouse has left it (checked every half second).
// User-interface thread only.
#pragma once

#include <functional>

#include <QRgb>
#include <QWidget>

class CZelScreen;
class CShowPageSet;
class QPushButton;
class QToolButton;

// The bar's up-down pair: a position in a range, moved one step by each arrow.
class CBarUpDown : public QWidget {
public:
    explicit CBarUpDown(QWidget* parent);
    void SetRange(int lower, int upper);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    void SetPos(int pos);
    int Pos() const { return m_pos; }
    // Told the new position after an arrow moved it.
    std::function<void(int pos)> onPosition;
    QToolButton* Arrow(bool right) const { return right ? m_right : m_left; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Step(int by);
    QToolButton* m_left;
    QToolButton* m_right;
    int m_lower = 0, m_upper = 0, m_pos = 0;
};

class CPresentBar : public QWidget {
public:
    static constexpr int kUpDownId = 200, kCloseId = 201, kHideTimer = 202, kHideMs = 500;
    static constexpr int kLeft = 54;           // the strip of the up-down pair and the button
    static constexpr int kPixelsPerInch = 5;   // pictures of pages
    static constexpr unsigned kCloseCaption = 4275;
    // The bar's face, the frame of a plain picture and the frame of the current page's.
    static constexpr QRgb kBarColour = 0xFFC0C0C0, kFaceColour = 0xFFD4D0C8, kCurrentColour = 0xFF0A246A;

    CPresentBar();
    ~CPresentBar() override;

    // Takes the show window's page set and sizes itself over every page, under the show window.
    bool Create(CZelScreen* show);
    // Shows (sliding down from above the monitor when the show covers it) or hides the bar;
    // false when it already is in that state.
    bool Show(bool visible);
    // The show has ended: the bar hides and lets go of the show and its pages (the window object
    // may outlive the pages until it is deleted).
    void Detach();

    int BarHeight() const { return m_barHeight; }
    int CurrentIndex() const { return m_currentIndex; }
    int FirstVisible() const { return m_firstVisible; }
    int HotIndex() const { return m_hotIndex; }
    bool IsAnimating() const { return m_animating; }
    bool HideTimerRunning() const { return m_hideTimer != 0; }
    CBarUpDown* UpDown() const { return m_upDown; }
    QPushButton* CloseButton() const { return m_close; }

    // The 0-based slot under x (the first visible page's slot starts at kLeft); -1 for none.
    // Without clamp the two pixels at a slot's start belong to no slot.
    int HitSlot(int x, bool clamp) const;
    // The picture rectangle of page index i (0-based); empty before the first visible one.
    QRect PictureRect(int index) const;
    // The up-down pair moved: the new first visible page.
    void OnScroll(int pos);
    // The half-second check: hides the bar when the cursor is outside it.
    void OnHideTimer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int SlotWidth(int index) const;
    int SlotLeft(int index) const;
    // 0 plain, 1 hot, 2 current.
    int StateOf(int index) const;
    void DrawSlot(QPainter& painter, int index, int state);
    void SetHot(int index);
    // The number of pages past the ones that fit, counted from page 1.
    int Overflow() const;

    CBarUpDown* m_upDown = nullptr;
    QPushButton* m_close = nullptr;
    int m_hideTimer = 0;
    bool m_animating = false;
    int m_hotIndex = -1;
    CShowPageSet* m_pages = nullptr;
    CZelScreen* m_show = nullptr;
    int m_currentIndex = 0;
    int m_firstVisible = 0;
    int m_barHeight = 0;
};
