// A report-style list that sorts by the clicked column through its owner's compare function and
// hands dropped files to its owner, with a header that marks the sort column by an arrow; and the
// small binary file that keeps a header's column order between runs. User-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include <QHeaderView>
#include <QStringList>
#include <QTreeWidget>

namespace fw::ui {

// The list's header: paints every section itself and the sort column with its arrow.
class CSortHeaderCtrl : public QHeaderView {
public:
    explicit CSortHeaderCtrl(QWidget* parent = nullptr);

    // Stores the sort column and direction and repaints; returns the previous sort column.
    int SetSortColumn(int column, bool ascending);
    int SortColumn() const { return m_nSortColumn; }
    bool Ascending() const { return m_bAscending != 0; }

    // The order array: the logical column shown at each display position.
    std::vector<int> GetOrderArray() const;
    bool SetOrderArray(const std::vector<int>& order);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_nSortColumn = -1;
    int m_bAscending = 1;
};

class CSortListCtrl : public QTreeWidget {
public:
    // Compares two items' data (the owner's records); negative, zero or positive.
    using CompareFn = std::function<int(quintptr a, quintptr b, const CSortListCtrl& list)>;
    using DropFn = std::function<void(void* data, const QStringList& files)>;

    explicit CSortListCtrl(QWidget* parent = nullptr);

    void SetCompareFunction(CompareFn compare) { m_pfnCompare = std::move(compare); }
    // Dropped local files go to the callback while both it and its data are set.
    void SetDropCallback(DropFn drop, void* data);

    // Appends a row with its texts and the owner's record.
    QTreeWidgetItem* InsertItem(const QStringList& texts, quintptr data);
    static quintptr ItemData(const QTreeWidgetItem* item);

    // Clicking the sort column again toggles the direction; another column takes `ascending`.
    // Returns the header's previous sort column.
    int SortByColumn(int column, bool ascending);
    int SortColumn() const { return m_nSortColumn; }
    bool Ascending() const { return m_bAscending != 0; }

    CSortHeaderCtrl& Header() { return *m_header; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnHeaderClick(int column);

    CSortHeaderCtrl* m_header = nullptr;
    CompareFn m_pfnCompare;
    DropFn m_pfnDrop;
    void* m_dropData = nullptr;
    int m_nSortColumn = -1;
    int m_bAscending = 1;
};

// The column-order file: a 32-bit count, then that many 32-bit display positions, in the
// machine's byte order. A file shorter than it announces, a count other than the column count,
// or positions that are not a permutation give the default order 0, 1, 2, ...
std::vector<int> LoadColumnOrder(const QString& path, int columns);
// Creates or truncates the file (owner read and write); a short write deletes it.
bool SaveColumnOrder(const QString& path, const std::vector<int>& order);
// The same through a header: false (and the header left as it is) unless the file is whole.
bool LoadColumnOrder(CSortHeaderCtrl& header, const QString& path);
bool SaveColumnOrder(const CSortHeaderCtrl& header, const QString& path);
bool SetColumnOrder(CSortHeaderCtrl& header, const std::vector<int>& order);

} // namespace fw::ui
