#include "app/childsplitter.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include "app/doctabbar.h"
#include "app/navstrip.h"
#include "docfile/zeldoc.h"
#include "editing/inputservices.h"
#include "view/zelview.h"

CChildSplitter::CChildSplitter(CZelDoc* doc, QMdiArea* area, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_area(area)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rows = new QSplitter(Qt::Vertical, this);
    m_rows->setChildrenCollapsible(true);
    layout->addWidget(m_rows);
    for (QSplitter*& columns : m_columns) {
        columns = new QSplitter(Qt::Horizontal, m_rows);
        columns->setChildrenCollapsible(true);
        m_rows->addWidget(columns);
        connect(columns, &QSplitter::splitterMoved, this, [this, columns] { OnSplitBarMoved(columns); });
    }
    m_columns[1]->hide();
    connect(m_rows, &QSplitter::splitterMoved, this, [this] { OnSplitBarMoved(m_rows); });
}

CChildSplitter::~CChildSplitter()
{
    // The panes die with the splitter's children, after this: they must not call back into it.
    for (auto& row : m_panes)
        for (QWidget* pane : row)
            if (auto* view = dynamic_cast<CZelView*>(pane)) {
                view->removeEventFilter(this);
                view->viewport()->removeEventFilter(this);
                view->SetSplitter(nullptr);
            }
}

void CChildSplitter::SetFirstPane(QWidget* pane)
{
    Q_ASSERT_X(!m_panes[0][0], "CChildSplitter::SetFirstPane", "the first pane is set once");
    m_panes[0][0] = pane;
    Adopt(pane);
    m_columns[0]->addWidget(pane);
    if (auto* view = dynamic_cast<CZelView*>(pane)) {
        // The tabs sit in front of the horizontal scroll bar, the strip above the vertical one.
        m_tabBar = new CDocTabBar(m_area, view);
        m_navStrip = new CNavButtonStrip(view);
        m_navStrip->SetViewSource([this] { return GetActivePane(); });
        RecalcLayout();
    }
}

QWidget* CChildSplitter::GetActiveWidget() const { return m_active ? m_active : m_panes[0][0]; }

CZelView* CChildSplitter::GetPane(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columnCount)
        return nullptr;
    return dynamic_cast<CZelView*>(m_panes[size_t(row)][size_t(column)]);
}

CZelView* CChildSplitter::GetActivePane() const { return dynamic_cast<CZelView*>(GetActiveWidget()); }

bool CChildSplitter::FindPane(const CZelView* view, int& row, int& column) const
{
    if (!view)
        return false;
    for (int r = 0; r < m_rowCount; ++r)
        for (int c = 0; c < m_columnCount; ++c)
            if (m_panes[size_t(r)][size_t(c)] == view) {
                row = r;
                column = c;
                return true;
            }
    return false;
}

bool CChildSplitter::InPreview() const
{
    return m_doc && ViewServices().inPrintPreview && ViewServices().inPrintPreview(*m_doc);
}

bool CChildSplitter::CanSplit() const { return dynamic_cast<CZelView*>(m_panes[0][0]) && !InPreview(); }

bool CChildSplitter::ToggleSplit()
{
    return m_rowCount == 1 && m_columnCount == 1 ? SetGrid(kMaxRows, kMaxColumns) : SetGrid(1, 1);
}

QWidget* CChildSplitter::MakePane()
{
    auto* view = new CZelView(m_doc, this);
    view->SetSplitter(this);
    Adopt(view);
    return view;
}

void CChildSplitter::Adopt(QWidget* pane)
{
    pane->setMinimumSize(kMinPane, kMinPane);
    pane->installEventFilter(this);
    if (auto* view = dynamic_cast<CZelView*>(pane))
        view->viewport()->installEventFilter(this);
}

void CChildSplitter::Drop(QWidget* pane)
{
    pane->removeEventFilter(this);
    if (auto* view = dynamic_cast<CZelView*>(pane)) {
        view->viewport()->removeEventFilter(this);
        view->SetSplitter(nullptr);
        if (ViewGlobals().activeView == view)
            ViewGlobals().activeView = GetActivePane();
    }
    pane->hide();
    pane->setParent(this);
    // The removing command may have come from an event of this very pane.
    pane->deleteLater();
}

bool CChildSplitter::SetGrid(int rows, int columns)
{
    if (rows < 1 || rows > kMaxRows || columns < 1 || columns > kMaxColumns)
        return false;
    if ((rows == m_rowCount && columns == m_columnCount) || !CanSplit())
        return false;
    int activeRow = 0, activeColumn = 0;
    if (CZelView* active = GetActivePane(); !FindPane(active, activeRow, activeColumn))
        activeRow = activeColumn = 0;
    std::vector<QWidget*> dropped, fresh;
    if (rows < m_rowCount) {
        for (int c = 0; c < m_columnCount; ++c) {
            dropped.push_back(m_panes[size_t(1 - activeRow)][size_t(c)]);
            m_panes[0][size_t(c)] = m_panes[size_t(activeRow)][size_t(c)];
            m_panes[1][size_t(c)] = nullptr;
        }
        m_rowCount = 1;
    }
    if (columns < m_columnCount) {
        for (int r = 0; r < m_rowCount; ++r) {
            auto& row = m_panes[size_t(r)];
            dropped.push_back(row[size_t(1 - activeColumn)]);
            row[0] = row[size_t(activeColumn)];
            row[1] = nullptr;
        }
        m_columnCount = 1;
    }
    if (rows > m_rowCount) {
        for (int c = 0; c < m_columnCount; ++c)
            fresh.push_back(m_panes[1][size_t(c)] = MakePane());
        m_rowCount = rows;
    }
    if (columns > m_columnCount) {
        for (int r = 0; r < m_rowCount; ++r)
            fresh.push_back(m_panes[size_t(r)][1] = MakePane());
        m_columnCount = columns;
    }
    if (std::find(dropped.begin(), dropped.end(), m_active) != dropped.end())
        m_active = m_panes[0][0];
    Arrange();
    for (QWidget* pane : dropped)
        Drop(pane);
    // The new panes start as the pane before them in their row or column (their place is known).
    for (QWidget* pane : fresh)
        static_cast<CZelView*>(pane)->OnInitialUpdate();
    // A new split shares the room evenly.
    const auto halves = [](int total, int count) {
        return count == 1 ? QList<int>{total} : QList<int>{total / 2, total - total / 2};
    };
    m_rows->setSizes(halves(std::max(m_rows->height(), 2 * kMinPane), m_rowCount));
    for (QSplitter* row : m_columns)
        row->setSizes(halves(std::max(row->width(), width()), m_columnCount));
    RecalcLayout();
    return true;
}

void CChildSplitter::Arrange()
{
    m_arranging = true;
    for (int r = 0; r < kMaxRows; ++r) {
        QSplitter* row = m_columns[size_t(r)];
        for (int c = 0; c < m_columnCount && r < m_rowCount; ++c) {
            QWidget* pane = m_panes[size_t(r)][size_t(c)];
            row->insertWidget(c, pane);
            pane->show();
        }
        row->setVisible(r < m_rowCount);
    }
    m_arranging = false;
    RecalcLayout();
}

QList<int> CChildSplitter::PaneSizes(bool rows) const
{
    QList<int> sizes = rows ? m_rows->sizes() : m_columns[0]->sizes();
    sizes.resize(rows ? m_rowCount : m_columnCount);
    return sizes;
}

void CChildSplitter::MoveSplitBar(bool rows, int position)
{
    if ((rows ? m_rowCount : m_columnCount) < 2)
        return;
    const QList<int> sizes = PaneSizes(rows);
    const int total = sizes[0] + sizes[1];
    position = std::clamp(position, 0, total);
    // Past a pane's minimum the pane goes, with its row or column.
    if (position < kMinPane || total - position < kMinPane) {
        Join(rows, position < kMinPane ? 1 : 0);
        return;
    }
    QSplitter* splitter = rows ? m_rows : m_columns[0];
    splitter->setSizes({position, total - position});
    OnSplitBarMoved(splitter);
}

void CChildSplitter::Join(bool rows, int keep)
{
    int activeRow = 0, activeColumn = 0;
    FindPane(GetActivePane(), activeRow, activeColumn);
    m_active = rows ? m_panes[size_t(keep)][size_t(activeColumn)] : m_panes[size_t(activeRow)][size_t(keep)];
    SetGrid(rows ? 1 : m_rowCount, rows ? m_columnCount : 1);
}

void CChildSplitter::OnSplitBarMoved(QSplitter* moved)
{
    if (m_arranging)
        return;
    const bool rows = moved == m_rows;
    if ((rows ? m_rowCount : m_columnCount) < 2)
        return;
    const QList<int> sizes = moved->sizes();
    // A pane dragged down to nothing takes its row or column away; the other one stays.
    for (int i = 0; i < 2; ++i)
        if (sizes.value(i) == 0) {
            Join(rows, 1 - i);
            return;
        }
    // The columns line up across the rows.
    if (!rows)
        for (QSplitter* row : m_columns)
            if (row != moved)
                row->setSizes(sizes);
    RecalcLayout();
}

void CChildSplitter::RecalcLayout()
{
    if (m_arranging)
        return;
    int views = 0;
    for (int r = 0; r < m_rowCount; ++r)
        for (int c = 0; c < m_columnCount; ++c)
            views += GetPane(r, c) ? 1 : 0;
    if (views > 0 && m_doc)
        m_doc->m_paneCount = views;
    CZelView* bottomLeft = GetPane(m_rowCount - 1, 0);
    CZelView* topRight = GetPane(0, m_columnCount - 1);
    if (!bottomLeft || !topRight || !m_tabBar || !m_navStrip)
        return;
    if (!bottomLeft->scrollBarWidgets(Qt::AlignLeft).contains(m_tabBar))
        bottomLeft->addScrollBarWidget(m_tabBar, Qt::AlignLeft);
    if (!topRight->scrollBarWidgets(Qt::AlignTop).contains(m_navStrip))
        topRight->addScrollBarWidget(m_navStrip, Qt::AlignTop);
    const int arrow = bottomLeft->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_tabBar->setFixedWidth(CDocTabBar::WidthFor(std::max(0, bottomLeft->width() - arrow)));
    m_tabBar->show();
    const int strip = CNavButtonStrip::StripHeight();
    m_navStrip->setFixedSize(arrow, strip);
    m_navStrip->setVisible(strip > 0);
}

bool CChildSplitter::SwallowsAltRelease(const QEvent* event)
{
    if (event->type() != QEvent::KeyRelease || !InputState().altUsed)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Alt && !(key->modifiers() & Qt::AltModifier))
        return false;
    InputState().altUsed = false;
    return true;
}

bool CChildSplitter::eventFilter(QObject* watched, QEvent* event)
{
    if (SwallowsAltRelease(event))
        return true;
    if (event->type() == QEvent::FocusIn)
        for (int r = 0; r < m_rowCount; ++r)
            for (int c = 0; c < m_columnCount; ++c) {
                QWidget* pane = m_panes[size_t(r)][size_t(c)];
                auto* view = dynamic_cast<CZelView*>(pane);
                if (pane == watched || (view && view->viewport() == watched))
                    m_active = pane;
            }
    return QWidget::eventFilter(watched, event);
}

void CChildSplitter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}
