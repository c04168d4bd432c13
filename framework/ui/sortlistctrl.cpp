#include "framework/ui/sortlistctrl.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionHeader>
#include <QUrl>

#include "framework/records.h"

namespace fw::ui {

namespace {

constexpr int kDataRole = Qt::UserRole + 1;

} // namespace

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
}

int CSortHeaderCtrl::SetSortColumn(int column, bool ascending)
{
    const int previous = m_nSortColumn;
    m_nSortColumn = column;
    m_bAscending = ascending ? 1 : 0;
    viewport()->update();
    return previous;
}

std::vector<int> CSortHeaderCtrl::GetOrderArray() const
{
    std::vector<int> order(size_t(std::max(0, count())));
    for (int visual = 0; visual < count(); ++visual)
        order[size_t(visual)] = logicalIndex(visual);
    return order;
}

bool CSortHeaderCtrl::SetOrderArray(const std::vector<int>& order)
{
    if (int(order.size()) != count())
        return false;
    std::vector<bool> seen(order.size(), false);
    for (int column : order) {
        if (column < 0 || column >= count() || seen[size_t(column)])
            return false;
        seen[size_t(column)] = true;
    }
    for (int visual = 0; visual < int(order.size()); ++visual)
        moveSection(visualIndex(order[size_t(visual)]), visual);
    return true;
}

void CSortHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const QAbstractItemModel* m = model();
    const QString text = m ? m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString().left(255) : QString();
    const QVariant alignValue = m ? m->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole) : QVariant();
    const Qt::Alignment align = alignValue.isValid() ? Qt::Alignment(alignValue.toInt()) & Qt::AlignHorizontal_Mask
                                                     : Qt::AlignLeft;
    const int space = fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const bool sorted = logicalIndex == m_nSortColumn;
    QRect textRect = rect.adjusted(2 * space, 0, -(sorted ? 8 : 2) * space, 0);
    const bool pressed = sectionsClickable() && QApplication::mouseButtons() != Qt::NoButton &&
                         rect.contains(mapFromGlobal(QCursor::pos()));
    if (pressed)
        textRect.translate(1, 2);
    painter->setPen(palette().buttonText().color());
    painter->drawText(textRect, int(align) | int(Qt::AlignVCenter) | int(Qt::TextSingleLine),
                      fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, textRect.width())));

    if (sorted) {
        // A small triangle at the right end: lit edges in the highlight colour, the rest in the
        // shadow colour; up when ascending.
        const int step = std::max(2, rect.height() / 4);
        const int right = rect.right() - 2 * space;
        const int cy = rect.center().y();
        QPoint apex, left, rightPt;
        if (m_bAscending) {
            apex = QPoint(right - step, cy - step);
            left = QPoint(right - 2 * step, cy + step);
            rightPt = QPoint(right, cy + step);
        } else {
            apex = QPoint(right - step, cy + step);
            left = QPoint(right - 2 * step, cy - step);
            rightPt = QPoint(right, cy - step);
        }
        painter->setPen(palette().light().color());
        painter->drawLine(apex, rightPt);
        painter->drawLine(left, rightPt);
        painter->setPen(palette().dark().color());
        painter->drawLine(left, apex);
    }
    painter->restore();
}

CSortListCtrl::CSortListCtrl(QWidget* parent) : QTreeWidget(parent), m_header(new CSortHeaderCtrl(this))
{
    setHeader(m_header);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true); // full-row selection
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false); // the owner's compare function sorts, never the model's
    setAcceptDrops(true);
    QObject::connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClick(column); });
}

void CSortListCtrl::SetDropCallback(DropFn drop, void* data)
{
    m_pfnDrop = std::move(drop);
    m_dropData = data;
}

QTreeWidgetItem* CSortListCtrl::InsertItem(const QStringList& texts, quintptr data)
{
    auto* item = new QTreeWidgetItem(this, texts);
    item->setData(0, kDataRole, QVariant::fromValue<quintptr>(data));
    for (int column = 0; column < columnCount(); ++column)
        item->setTextAlignment(column, Qt::Alignment(headerItem()->textAlignment(column)));
    return item;
}

quintptr CSortListCtrl::ItemData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kDataRole).value<quintptr>() : 0;
}

int CSortListCtrl::SortByColumn(int column, bool ascending)
{
    if (column == m_nSortColumn)
        m_bAscending = m_bAscending ? 0 : 1;
    else
        m_bAscending = ascending ? 1 : 0;
    m_nSortColumn = column;
    if (m_pfnCompare) {
        QTreeWidgetItem* current = currentItem();
        const QList<QTreeWidgetItem*> selected = selectedItems();
        std::vector<QTreeWidgetItem*> items;
        while (topLevelItemCount() > 0)
            items.push_back(takeTopLevelItem(0));
        std::stable_sort(items.begin(), items.end(), [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
            return m_pfnCompare(ItemData(a), ItemData(b), *this) < 0;
        });
        for (QTreeWidgetItem* item : items)
            addTopLevelItem(item);
        if (current)
            setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        for (QTreeWidgetItem* item : selected)
            item->setSelected(true);
    }
    return m_header->SetSortColumn(column, m_bAscending != 0);
}

void CSortListCtrl::OnHeaderClick(int column)
{
    if (!m_pfnCompare || !(QApplication::mouseButtons() == Qt::NoButton || QApplication::mouseButtons() & Qt::LeftButton))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SortByColumn(column, true);
    QApplication::restoreOverrideCursor();
}

void CSortListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_pfnDrop && m_dropData && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QTreeWidget::dragEnterEvent(event);
}

void CSortListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_pfnDrop && m_dropData && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QTreeWidget::dragMoveEvent(event);
}

void CSortListCtrl::dropEvent(QDropEvent* event)
{
    if (m_pfnDrop && m_dropData && event->mimeData()->hasUrls()) {
        QStringList files;
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
        m_pfnDrop(m_dropData, files);
        event->acceptProposedAction();
        return;
    }
    QTreeWidget::dropEvent(event);
}

namespace {

// False unless the file holds exactly `columns` positions forming a permutation.
bool ReadColumnOrder(const QString& path, int columns, std::vector<int>& out)
{
    QFile file(path);
    if (columns <= 0 || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(4 + 4 * qint64(columns));
    if (bytes.size() < 4)
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int32_t n = int32_t(fw::GetU32(data));
    // The count is never trusted beyond the columns there are, nor beyond the bytes there are.
    if (n != columns || bytes.size() < 4 + 4 * qint64(n))
        return false;
    std::vector<int> read(static_cast<size_t>(n));
    std::vector<bool> seen(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        const int32_t v = int32_t(fw::GetU32(data + 4 + 4 * i));
        if (v < 0 || v >= n || seen[size_t(v)])
            return false;
        seen[size_t(v)] = true;
        read[size_t(i)] = v;
    }
    out = std::move(read);
    return true;
}

} // namespace

std::vector<int> LoadColumnOrder(const QString& path, int columns)
{
    std::vector<int> order(size_t(std::max(0, columns)));
    for (int i = 0; i < columns; ++i)
        order[size_t(i)] = i;
    ReadColumnOrder(path, columns, order);
    return order;
}

bool SaveColumnOrder(const QString& path, const std::vector<int>& order)
{
    QByteArray bytes(qsizetype(4 + 4 * order.size()), '\0');
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    fw::PutU32(data, uint32_t(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
        fw::PutU32(data + 4 + 4 * i, uint32_t(order[i]));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        file.remove();
        return false;
    }
    return true;
}

bool LoadColumnOrder(CSortHeaderCtrl& header, const QString& path)
{
    std::vector<int> order;
    return ReadColumnOrder(path, header.count(), order) && header.SetOrderArray(order);
}

bool SaveColumnOrder(const CSortHeaderCtrl& header, const QString& path)
{
    return SaveColumnOrder(path, header.GetOrderArray());
}

bool SetColumnOrder(CSortHeaderCtrl& header, const std::vector<int>& order)
{
    return header.SetOrderArray(order);
}

} // namespace fw::ui
