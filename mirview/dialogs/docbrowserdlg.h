// The document browser: every page of the active document as a card with its thumbnail in a
// scrolling grid, where the user selects pages and drags them to another place, with undo and
// redo of those moves. On OK the view carries the moves out in the order they were made. The
// dialog finds the documents as a client of the program's own automation object, through a
// second instance of it. User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>

class CZelDoc;
class CZelView;
class QPushButton;
class QScrollBar;
class TC_IF;

// The six automation calls the browser makes, each by dispatch id on an object of its own.
class CZelIFDriver {
public:
    CZelIFDriver();
    ~CZelIFDriver();
    CZelIFDriver(const CZelIFDriver&) = delete;
    CZelIFDriver& operator=(const CZelIFDriver&) = delete;

    // Each answers false when the call did not run or answered its failure value.
    bool GetPageCount(int docId, int& count);
    bool GetDocPath(int docId, QString& path);
    bool GetDocID(const QString& path, int& docId);
    bool GetCurrentPageNumber(int docId, int& page);
    int FindFirstDocument();
    // The next document's id (0 at the end) and its path; handle moves on.
    int FindNextDocument(int& handle, QString& path);

private:
    std::unique_ptr<TC_IF> m_object;
};

struct CDocPageCell {
    int m_page = 0; // 1-based
    QImage m_picture; // empty until first drawn
    QRect m_frame{0, 0, 100, 100};
    int m_kind = 3;
    bool m_visible = true;
    QRect m_screen;
    bool m_selected = false;
};

struct CPageMoveRecord {
    std::vector<int> m_snapshot; // page numbers in list order (undo and redo stacks only)
    int m_first = 0; // 0-based
    int m_count = 0;
    int m_target = 0; // 0-based
    bool m_before = false;
};

// The order the user is building, and its moves.
class CDocPageList {
public:
    void Rebuild(int pageCount);
    // Some card shows a page other than its position.
    bool IsOrderChanged() const;
    std::vector<int> Order() const;
    // Moves count cards from first so that they stand after the target card (before it with
    // before set), keeping their order; records the move for undo and clears the redo stack.
    void Move(int first, int count, int target, bool before);
    bool Undo();
    bool Redo();

    int m_pageCount = 0;
    int m_currentPage = 1;
    std::vector<CDocPageCell> m_cells;
    std::vector<CPageMoveRecord> m_undo;
    std::vector<CPageMoveRecord> m_redo;
    std::vector<CPageMoveRecord> m_moves;

private:
    void MoveCells(int first, int count, int target, bool before);
    void RestoreOrder(const std::vector<int>& snapshot);
};

struct CDocListItem {
    QString m_name;
    QString m_path;
    CDocPageList m_pages;
};

class CDocBrowserGrid;

class CDocBrowserDlg : public QDialog {
public:
    static constexpr int kTemplateId = 390;
    enum Control {
        kScrollBar = 1704,
        kClose = 1705,
        kUndo = 1706,
        kRedo = 1707,
        kSpare = 1708,
        kFewer = 1709,
        kMore = 1710,
        kFirstRow = 1711,
        kPrevRow = 1712,
        kNextRow = 1713,
        kLastRow = 1714,
    };

    explicit CDocBrowserDlg(QWidget* parent = nullptr);
    ~CDocBrowserDlg() override;

    // The moves done, in order, after an OK end.
    const std::vector<CPageMoveRecord>& Moves() const;
    CDocPageList* Pages();
    int CardsPerRow() const { return m_perRow; }
    int FirstShown() const { return m_firstShown; }
    QSize CardSize() const { return {m_cardWidth, m_cardHeight}; }
    // The card's rectangle in grid coordinates, empty when it is not shown.
    QRect CardRect(int index) const;
    QWidget* Grid() const;

    // The grid's behaviours, for its widget.
    void Draw();
    int CardAt(const QPoint& p) const;
    void MousePress(const QPoint& p, bool shift);
    void MouseMove(const QPoint& p);
    void MouseRelease(const QPoint& p);
    void ScrollRows(int action); // 0 top, 1 line up, 2 line down, 3 bottom, 4 page up, 5 page down
    void ChangeCardsPerRow(int delta);
    void UndoMove();
    void RedoMove();
    void TryClose();
    const QImage& OffScreen() const { return m_offscreen; }
    int Target() const { return m_target; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool LoadDocuments();
    void LayOutControls();
    void SetScrollRange();
    void Refresh();
    void ClearSelection();
    bool CheckDrop(int first, int count);
    QImage Thumbnail(CDocPageCell& cell);
    void ShowMessage(unsigned id);

    CZelIFDriver m_driver;
    std::vector<std::unique_ptr<CDocListItem>> m_docs;
    CDocListItem* m_current = nullptr;
    CZelDoc* m_doc = nullptr;
    int m_docId = 0;
    QString m_docPath;
    int m_perRow = 5;
    int m_cardWidth = 0;
    int m_cardHeight = 0;
    int m_firstShown = 0;
    int m_columns = 1;
    int m_rows = 1;
    int m_anchor = -1;
    bool m_range = false;
    bool m_buttonDown = false;
    int m_target = -1;
    bool m_targetBefore = false;
    int m_scrollDirection = 0;
    int m_timer = 0;
    QImage m_offscreen;
    CDocBrowserGrid* m_grid = nullptr;
    QScrollBar* m_scroll = nullptr;
    std::vector<QPushButton*> m_buttons;
    bool m_updatingScroll = false;
};

// Rearranges the pages of the view's document by the browser (command 4257): runs the dialog
// and carries out its moves; false when nothing was done.
bool RearrangePages(CZelView& view);
// Carries out the moves on the document, each a copy of its pages put at the target and the old
// copies deleted; stops at the first move that cannot be made whole (message 40011), keeping the
// earlier ones. The moves made.
int CarryOutPageMoves(CZelDoc* doc, const std::vector<CPageMoveRecord>& moves);
