// The client area of a document's child frame: a dynamic split window of at most two rows and two
// columns, each pane a view of the same document. It also carries the document tab bar (in front
// of the bottom-left pane's horizontal scroll bar) and the view navigation strip (above the
// top-right pane's vertical scroll bar), and it swallows the Alt release that ends a column drag.
// The splitter owns its panes; removed panes are deleted once the event that removed them is
// done. User-interface thread only.
#pragma once

#include <array>

#include <QWidget>

class QMouseEvent;
class QPaintEvent;

#include "view/viewhosts.h"

class CZelDoc;
class CDocTabBar;
class CNavButtonStrip;
class QMdiArea;
class QScrollBar;
class QSplitter;
class CSplitBox;

class CChildSplitter : public QWidget, public TCViewSplitter {
public:
    static constexpr int kMaxRows = 2;
    static constexpr int kMaxColumns = 2;
    static constexpr int kMinPane = 40;

    CChildSplitter(CZelDoc* doc, QMdiArea* area, QWidget* parent);
    ~CChildSplitter() override;
    CChildSplitter(const CChildSplitter&) = delete;
    CChildSplitter& operator=(const CChildSplitter&) = delete;

    // The first pane, made by the child frame. Only a document view (CZelView) gets the tab bar
    // and the strip and can be split.
    void SetFirstPane(QWidget* pane);
    // The pane that has (or last had) the focus; the first pane when none had it.
    QWidget* GetActiveWidget() const;

    // The grid becomes rows x columns (1 or 2 each). A new row or column gets fresh views of the
    // document; a removed one keeps the row or column of the active pane. False when nothing
    // changed: the grid is the same, the panes are not document views, or the document is in
    // print preview.
    bool SetGrid(int rows, int columns);
    // The split command: one pane splits into four at the middle; a split window joins back
    // into its active pane.
    bool ToggleSplit();
    // Whether the split command may run now.
    bool CanSplit() const;
    // The pane sizes along one direction (rows: heights; columns: the first row's widths).
    QList<int> PaneSizes(bool rows) const;
    // Moves the split bar as a drag would; a pane dragged to nothing removes its row or column.
    void MoveSplitBar(bool rows, int position);
    // A split box dropped at position (splitter coordinates, along the split direction): the
    // window gets a second row (rows) or column there. False when it already has one, the drop
    // leaves a pane under the minimum, or no split is allowed now.
    bool SplitAt(bool rows, int position);
    // The boxes at the ends of the scroll bars that split by dragging: into rows (atop the
    // top-right pane's vertical bar) and into columns (left of the bottom-left pane's
    // horizontal bar).
    CSplitBox* GetSplitBox(bool rows) const { return rows ? m_rowBox : m_columnBox; }
    // The scroll bar a row (vertical) or a column (horizontal) shares: the last pane's.
    QScrollBar* SharedScrollBar(bool vertical, int index) const;

    CDocTabBar* GetTabBar() const { return m_tabBar; }
    CNavButtonStrip* GetNavStrip() const { return m_navStrip; }

    // TCViewSplitter
    int GetRowCount() const override { return m_rowCount; }
    int GetColumnCount() const override { return m_columnCount; }
    CZelView* GetPane(int row, int column) const override;
    CZelView* GetActivePane() const override;
    bool FindPane(const CZelView* view, int& row, int& column) const override;
    // The tab bar, the strip and the split boxes take their places again, each row and column
    // keeps one pair of scroll bars, the document learns its pane count and the scroll bars are
    // brought up to date.
    void RecalcLayout() override;
    // Rulers off in every pane's view, then the layout.
    void TurnRulersOff() override;

    // A key release with Alt while a column drag used Alt: consumed (and the mark cleared), so
    // the menu bar does not open.
    static bool SwallowsAltRelease(const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* MakePane();
    void Adopt(QWidget* pane);
    // Takes back what Adopt set up (the event filters, the view's splitter).
    void Unhook(QWidget* pane);
    void Drop(QWidget* pane);
    void Arrange();
    void OnSplitBarMoved(QSplitter* moved);
    // A scroll-bar action of one pane reaches the panes that share the bar: the other panes of
    // its row (vertical) or of its column (horizontal). released: the thumb was let go.
    void ShareScroll(CZelView* from, bool vertical, int action, bool released);
    void PlaceBarWidgets(CZelView* bottomLeft, CZelView* topRight);
    // Removes the row or column split, keeping pane row or column keep.
    void Join(bool rows, int keep);
    bool InPreview() const;

    CZelDoc* m_doc;
    QMdiArea* m_area;
    QSplitter* m_rows = nullptr;
    std::array<QSplitter*, kMaxRows> m_columns{};
    std::array<std::array<QWidget*, kMaxColumns>, kMaxRows> m_panes{};
    int m_rowCount = 1;
    int m_columnCount = 1;
    QWidget* m_active = nullptr;
    CDocTabBar* m_tabBar = nullptr;
    CNavButtonStrip* m_navStrip = nullptr;
    CSplitBox* m_rowBox = nullptr;
    CSplitBox* m_columnBox = nullptr;
    bool m_arranging = false;
    bool m_sharing = false;
};

// The small box at the end of a scroll bar: dragged into the window and let go, it splits the
// window there (rows from the vertical bar's box, columns from the horizontal one's). While it is
// dragged a line shows where the split will come.
class CSplitBox : public QWidget {
public:
    static constexpr int kThickness = 7;

    CSplitBox(CChildSplitter* splitter, bool rows);
    bool SplitsRows() const { return m_rows; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int PositionIn(const QPoint& local) const;

    CChildSplitter* m_splitter;
    bool m_rows;
    QWidget* m_line = nullptr;
};
