// CDocTabBar: the row of document tabs at the left end of a document window's horizontal scroll
// bar. One tab per open document, the same list in every window (one list per process): the
// active window's tab is drawn on top in the window colour, a modified document's text is red, a
// small spin scrolls the row when it does not fit, and a grip at the right edge shares the width
// with the scroll bar (the share is kept in the profile and used by every new window).
// User-interface thread only.
#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;
class QToolButton;

// The process-wide list of document windows and the titles recorded for them.
struct TCDocTabList {
    std::vector<QPointer<QMdiSubWindow>> windows;
    std::vector<QString> titles;
    int firstVisible = 0;
};
TCDocTabList& DocTabList();

class CDocTabBar : public QWidget {
public:
    static constexpr int kSpinWidth = 24;
    static constexpr int kGripWidth = 8;
    static constexpr int kMinWidth = 32;
    static constexpr int kMaxTabWidth = 120;

    explicit CDocTabBar(QMdiArea* area, QWidget* parent = nullptr);
    ~CDocTabBar() override;

    // The bar's width for the room beside the scroll bar: the stored ratio of it, at most the room
    // less the reserve, at least 32.
    static int WidthFor(int room, int reserve = 30);
    // The list follows the MDI area (closed windows go, new ones join at the end); true when it
    // changed.
    bool UpdateList();
    // Tab widths and the spin's state for the bar's width.
    void ComputeWidths();
    bool SpinEnabled() const;
    int SpinMaximum() const { return m_spinMax; }
    // The tab under a point (an index into the list), -1 when none.
    int TabAt(QPoint pos) const;
    QRect TabRect(int index) const;
    // The grip moved to x (the bar's coordinates): its new width, kept inside its limits.
    int DragGripTo(int x, int room, int arrowWidth) const;
    // Stores the ratio of the bar's width to the room as "Document Tab Ratio".
    static void StoreRatio(int barWidth, int scrollWidth);
    // Repaints every bar of the program.
    static void InvalidateAllDocumentTabs();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Scroll(int delta);
    int Room() const;

    QMdiArea* m_area;
    QToolButton* m_left = nullptr;
    QToolButton* m_right = nullptr;
    std::vector<int> m_widths;
    int m_spinMax = 0;
    bool m_spinEnabled = false;
    bool m_newEntries = false;
    int m_pressed = -1;
    bool m_gripDrag = false;
};
