/*
 * Hosts a document's view panes in a grid of one or two rows by one or two columns, built from a
 * vertical QSplitter holding one horizontal QSplitter per row. SetGrid is where panes are made and
 * removed; menu toggles, split boxes and dragged bars all end there, and Arrange then puts the
 * panes of m_panes into the splitters. RecalcLayout follows each change to decide which panes show
 * scroll bars and where the tab bar, the strip and the split boxes sit. m_active, set by the event
 * filter on focus, decides which row and column survive when the grid shrinks. The m_arranging and
 * m_sharing flags keep half-finished layouts and mutual scrolling from calling back in.
 */
#include "app/childsplitter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QVBoxLayout>

#include "app/doctabbar.h"
#include "app/navstrip.h"
#include "docfile/zeldoc.h"
#include "editing/inputservices.h"
#include "app/dispoptions.h"
#include "editing/zelop.h"
#include "view/zelview.h"

CChildSplitter::CChildSplitter(CZelDoc* doc, QMdiArea* area, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_area(area)
{
    auto* layout = new QVBoxLayout(this);
    // Without margins a point in this widget is also a point in m_rows, which lets SplitAt take a
    // split box's position as a pane size.
    layout->setContentsMargins(0, 0, 0, 0);
    m_rows = new QSplitter(Qt::Vertical, this);
    // Collapsible children let a drag take a pane down to size 0, which OnSplitBarMoved reads as
    // the wish to remove that row or column.
    m_rows->setChildrenCollapsible(true);
    layout->addWidget(m_rows);
    for (QSplitter*& columns : m_columns) {
        columns = new QSplitter(Qt::Horizontal, m_rows);
        columns->setChildrenCollapsible(true);
        m_rows->addWidget(columns);
        // The capture copies the pointer, not the loop's reference, so each connection keeps its
        // own row.
        connect(columns, &QSplitter::splitterMoved, this, [this, columns] { OnSplitBarMoved(columns); });
    }
    m_columns[1]->hide();
    connect(m_rows, &QSplitter::splitterMoved, this, [this] { OnSplitBarMoved(m_rows); });
    m_rowBox = new CSplitBox(this, true);
    m_columnBox = new CSplitBox(this, false);
    m_rowBox->hide();
    m_columnBox->hide();
}

CChildSplitter::~CChildSplitter()
{
    // The panes die with the splitter's children, after this: they must not call back into it.
    for (auto& row : m_panes)
        for (QWidget* pane : row)
            if (pane)
                Unhook(pane);
}

// A pane that is no CZelView is still shown, but gets no tab bar or strip; CanSplit then refuses
// any split and RecalcLayout stops before it places the bar widgets.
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
        // The active pane is looked up at each call, since a pane remembered here could be dropped
        // by a later SetGrid.
        m_navStrip->SetViewSource([this] { return GetActivePane(); });
        RecalcLayout();
    }
}

// Until a pane has had the focus the first one counts as active; null before SetFirstPane.
QWidget* CChildSplitter::GetActiveWidget() const { return m_active ? m_active : m_panes[0][0]; }

// Null for a place outside the current grid as well as for a pane that is no CZelView, so callers
// may probe neighbours without checking the counts.
CZelView* CChildSplitter::GetPane(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columnCount)
        return nullptr;
    return dynamic_cast<CZelView*>(m_panes[size_t(row)][size_t(column)]);
}

CZelView* CChildSplitter::GetActivePane() const { return dynamic_cast<CZelView*>(GetActiveWidget()); }

// On failure row and column keep what the caller put there, which is why callers preset them to 0.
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
    return DocInPrintPreview(m_doc);
}

bool CChildSplitter::CanSplit() const { return dynamic_cast<CZelView*>(m_panes[0][0]) && !InPreview(); }

// Any split, even 2 by 1, goes back to a single pane; only the unsplit window goes to the full
// grid. False when SetGrid refuses.
bool CChildSplitter::ToggleSplit()
{
    return m_rowCount == 1 && m_columnCount == 1 ? SetGrid(kMaxRows, kMaxColumns) : SetGrid(1, 1);
}

// The new view is hooked up but has no place yet: the caller must enter it in m_panes, run Arrange
// and then call OnInitialUpdate, as SetGrid does.
QWidget* CChildSplitter::MakePane()
{
    auto* view = new CZelView(m_doc, this);
    Adopt(view);
    return view;
}

void CChildSplitter::Adopt(QWidget* pane)
{
    pane->setMinimumSize(kMinPane, kMinPane);
    pane->installEventFilter(this);
    auto* view = dynamic_cast<CZelView*>(pane);
    if (!view)
        return;
    view->SetSplitter(this);
    // The viewport is a widget of its own and receives events the view's filter would not see, so
    // both are watched; Unhook must undo both.
    view->viewport()->installEventFilter(this);
    // After the view's own handling of its bar (connected first), the panes sharing it follow.
    for (bool vertical : {false, true}) {
        QScrollBar* bar = vertical ? view->verticalScrollBar() : view->horizontalScrollBar();
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, view, vertical](int action) { ShareScroll(view, vertical, action, false); });
        connect(bar, &QAbstractSlider::sliderReleased, this,
                [this, view, vertical] { ShareScroll(view, vertical, QAbstractSlider::SliderNoAction, true); });
    }
}

// The scroll bar connections are left in place; for a dropped pane ShareScroll does nothing,
// because FindPane no longer finds it in the grid.
void CChildSplitter::Unhook(QWidget* pane)
{
    pane->removeEventFilter(this);
    if (auto* view = dynamic_cast<CZelView*>(pane)) {
        view->viewport()->removeEventFilter(this);
        view->SetSplitter(nullptr);
    }
}

// The pane must already be out of m_panes and m_active settled, because GetActivePane supplies the
// replacement for the global active view.
void CChildSplitter::Drop(QWidget* pane)
{
    Unhook(pane);
    if (auto* view = dynamic_cast<CZelView*>(pane); view && ViewGlobals().activeView == view)
        ViewGlobals().activeView = GetActivePane();
    pane->hide();
    pane->setParent(this);
    // The removing command may have come from an event of this very pane.
    pane->deleteLater();
}

// Shrinks first, keeping the active pane's row and column, then grows. False, with nothing
// changed, for counts out of range, for the grid already in place and when CanSplit says no. From
// 2 by 2 to 1 by 1 with the active pane at (1,1): row 0 is dropped and row 1 moves up, then (0,0)
// is dropped and the active pane takes its place, so three panes go.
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
    // m_rowCount is already the reduced count here, so panes of a row dropped above are not
    // collected twice.
    if (columns < m_columnCount) {
        for (int r = 0; r < m_rowCount; ++r) {
            auto& row = m_panes[size_t(r)];
            dropped.push_back(row[size_t(1 - activeColumn)]);
            row[0] = row[size_t(activeColumn)];
            row[1] = nullptr;
        }
        m_columnCount = 1;
    }
    // Rows grow within the old column count, and the columns then fill every row. From 1 by 1 to 2
    // by 2 this makes (1,0), then (0,1) and (1,1).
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
    // Arrange comes before Drop: its RecalcLayout moves the tab bar, the strip and the split boxes
    // to panes that stay, otherwise they would be deleted with a dropped pane that carries them.
    Arrange();
    for (QWidget* pane : dropped)
        Drop(pane);
    // The new panes start as the pane before them in their row or column (their place is known).
    for (QWidget* pane : fresh)
        static_cast<CZelView*>(pane)->OnInitialUpdate();
    // A new split shares the room evenly.
    const auto halves = [](int total, int count) {
        // The odd pixel goes to the second pane: 501 gives 250 and 251.
        return count == 1 ? QList<int>{total} : QList<int>{total / 2, total - total / 2};
    };
    m_rows->setSizes(halves(std::max(m_rows->height(), 2 * kMinPane), m_rowCount));
    // A row that was hidden may not have its real width yet, so this widget's width is the lower
    // limit.
    for (QSplitter* row : m_columns)
        row->setSizes(halves(std::max(row->width(), width()), m_columnCount));
    RecalcLayout();
    return true;
}

// Row r of m_panes is always shown in m_columns[r], so a kept second row moves into the first
// splitter; insertWidget takes a pane out of its old splitter by itself.
void CChildSplitter::Arrange()
{
    // While this is set RecalcLayout and OnSplitBarMoved return at once, so resizes caused by
    // moving panes do not measure a half-filled grid.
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
    // m_rows holds both row splitters even when the second is hidden, so the surplus entry is cut
    // off.
    sizes.resize(rows ? m_rowCount : m_columnCount);
    return sizes;
}

// Position is the size of the first pane. It is clamped first, so -5 counts as 0 and removes the
// first row or column, while the far end removes the second.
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
    // setSizes does not emit splitterMoved, so the follow-up is called by hand.
    OnSplitBarMoved(splitter);
}

// SetGrid keeps the active pane's row and column, so the active pane is first moved into the one
// to keep. With (0,1) active, joining rows with keep 1 makes (1,1) active, and SetGrid(1, 2) then
// drops row 0.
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

// The index is a row for a vertical bar and a column for a horizontal one; the bar belongs to the
// last pane of that row or column, as RecalcLayout sets the policies.
QScrollBar* CChildSplitter::SharedScrollBar(bool vertical, int index) const
{
    CZelView* view = vertical ? GetPane(index, m_columnCount - 1) : GetPane(m_rowCount - 1, index);
    if (!view)
        return nullptr;
    return vertical ? view->verticalScrollBar() : view->horizontalScrollBar();
}

// A vertical scroll is passed to the other panes of the same row, a horizontal one to those of the
// same column. m_sharing stops their own bar movements from being passed on in turn.
void CChildSplitter::ShareScroll(CZelView* from, bool vertical, int action, bool released)
{
    int row = 0, column = 0;
    if (m_sharing || !FindPane(from, row, column))
        return;
    QScrollBar* bar = vertical ? from->verticalScrollBar() : from->horizontalScrollBar();
    int code = released ? 4 : CZelView::ScrollCodeOfAction(action);
    // A dragged vertical thumb scrolls as it goes; a horizontal one when it is let go.
    if (code == 5 && !vertical)
        code = -1;
    if (code < 0)
        return;
    // actionTriggered comes before the bar's value changes, so the new place is read from
    // sliderPosition, not value.
    const int position = bar->sliderPosition();
    m_sharing = true;
    const int count = vertical ? m_columnCount : m_rowCount;
    for (int i = 0; i < count; ++i) {
        CZelView* other = vertical ? GetPane(row, i) : GetPane(i, column);
        if (!other || other == from)
            continue;
        if (vertical)
            other->OnVScroll(code, position);
        else
            other->OnHScroll(code, position);
    }
    m_sharing = false;
}

void CChildSplitter::PlaceBarWidgets(CZelView* bottomLeft, CZelView* topRight)
{
    // Outward from the bar: the tabs (or the strip), then the split box at the very end.
    const auto place = [this](CZelView* view, Qt::Alignment side, QWidget* nearBar, CSplitBox* box) {
        const QWidgetList wanted{box, nearBar};
        if (view->scrollBarWidgets(side) == wanted)
            return;
        // A widget already on this side is taken out first, so that adding it again gives the
        // wanted order.
        for (QWidget* w : wanted)
            if (view->scrollBarWidgets(side).contains(w))
                w->setParent(this);
        // Qt puts each widget added at the left or top outside the earlier ones, so the split box
        // must be added last to end up outermost.
        view->addScrollBarWidget(nearBar, side);
        view->addScrollBarWidget(box, side);
    };
    place(bottomLeft, Qt::AlignLeft, m_tabBar, m_columnBox);
    place(topRight, Qt::AlignTop, m_navStrip, m_rowBox);
}

void CChildSplitter::RecalcLayout()
{
    if (m_arranging)
        return;
    int views = 0;
    for (int r = 0; r < m_rowCount; ++r)
        for (int c = 0; c < m_columnCount; ++c)
            if (CZelView* view = GetPane(r, c)) {
                ++views;
                // One vertical bar per row (the last column's), one horizontal bar per column
                // (the last row's).
                view->setVerticalScrollBarPolicy(c == m_columnCount - 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
                view->setHorizontalScrollBarPolicy(r == m_rowCount - 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            }
    // With no CZelView in the grid the document's count is left as it was.
    if (views > 0 && m_doc)
        m_doc->m_paneCount = views;
    CZelView* bottomLeft = GetPane(m_rowCount - 1, 0);
    CZelView* topRight = GetPane(0, m_columnCount - 1);
    if (!bottomLeft || !topRight || !m_tabBar || !m_navStrip)
        return;
    PlaceBarWidgets(bottomLeft, topRight);
    // In print preview the bars run the whole length: no tabs, strip or split boxes beside them.
    const bool preview = InPreview();
    const int arrow = bottomLeft->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool rowBox = !preview && m_rowCount < kMaxRows;
    const bool columnBox = !preview && m_columnCount < kMaxColumns;
    m_rowBox->setVisible(rowBox);
    m_columnBox->setVisible(columnBox);
    // The tabs get the pane's width less one scroll bar extent and the split box, if shown. A pane
    // 400 wide with an extent of 16 and no box passes 384 to WidthFor; the limit of 0 covers panes
    // narrower than the reserve.
    const int reserve = arrow + (columnBox ? CSplitBox::kThickness : 0);
    m_tabBar->setFixedWidth(CDocTabBar::WidthFor(std::max(0, bottomLeft->width() - reserve)));
    m_tabBar->setVisible(!preview);
    const int strip = CNavButtonStrip::StripHeight();
    m_navStrip->setFixedSize(arrow, strip);
    m_navStrip->setVisible(!preview && strip > 0);

    // The active pane's bars, and with four panes the bars the other row and column share.
    CZelView* active = GetActivePane();
    int activeRow = 0, activeColumn = 0;
    if (!FindPane(active, activeRow, activeColumn))
        return;
    // SetGrid lays out new panes before their OnInitialUpdate, so a pane without a TCZelOp is
    // passed over here and below.
    if (active->GetZelOp())
        active->UpdateScrollBars(3);
    if (m_rowCount > 1 && m_columnCount > 1) {
        if (CZelView* view = GetPane(1 - activeRow, 0); view && view->GetZelOp())
            view->UpdateScrollBars(1);
        if (CZelView* view = GetPane(0, 1 - activeColumn); view && view->GetZelOp())
            view->UpdateScrollBars(0);
    }
}

// Each pane has its own option word, so all of them are changed; the change is made on a copy and
// takes effect only when written back.
void CChildSplitter::TurnRulersOff()
{
    for (int r = 0; r < m_rowCount; ++r)
        for (int c = 0; c < m_columnCount; ++c)
            if (CZelView* view = GetPane(r, c); view && view->GetZelOp()) {
                TCZelOp& op = *view->GetZelOp();
                DisplayOptionBits options;
                options.SetWord(op.m_optionBits);
                options.Set(1, 0);
                op.m_optionBits = options.GetWord();
            }
    RecalcLayout();
}

// Splits one direction at a given place. False if that direction is split already, if CanSplit
// refuses or if either part would be under kMinPane.
bool CChildSplitter::SplitAt(bool rows, int position)
{
    if ((rows ? m_rowCount : m_columnCount) >= 2 || !CanSplit())
        return false;
    const int total = rows ? m_rows->height() : m_columns[0]->width();
    // A box let go near an edge leaves the window as it was.
    if (position < kMinPane || total - position < kMinPane)
        return false;
    if (!SetGrid(rows ? 2 : m_rowCount, rows ? m_columnCount : 2))
        return false;
    // The panes share the room less the split bar.
    const QList<int> now = PaneSizes(rows);
    // SetGrid has just halved the room; that is replaced here. With a height of 600, a bar of 4
    // and position 200, room is 596 and the panes get 200 and 396.
    const int room = now.value(0) + now.value(1);
    const QList<int> sizes{position, std::max(0, room - position)};
    if (rows) {
        m_rows->setSizes(sizes);
    } else {
        for (QSplitter* row : m_columns)
            row->setSizes(sizes);
    }
    RecalcLayout();
    return true;
}

// ---- split boxes --------------------------------------------------------------------------------

CSplitBox::CSplitBox(CChildSplitter* splitter, bool rows) : QWidget(splitter), m_splitter(splitter), m_rows(rows)
{
    setCursor(rows ? Qt::SplitVCursor : Qt::SplitHCursor);
    if (rows)
        setFixedHeight(kThickness);
    else
        setFixedWidth(kThickness);
}

// The box is as broad as a scroll bar, since it sits at the end of one; only its thickness is
// fixed by the constructor.
QSize CSplitBox::sizeHint() const
{
    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return m_rows ? QSize(arrow, kThickness) : QSize(kThickness, arrow);
}

void CSplitBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelButtonBevel, option);
}

// The box lies inside a pane's scroll bar area, several parents below the splitter, so the point
// is mapped through all of them; mapTo requires the splitter to be an ancestor.
int CSplitBox::PositionIn(const QPoint& local) const
{
    const QPoint at = mapTo(m_splitter, local);
    return m_rows ? at.y() : at.x();
}

void CSplitBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (!m_line)
        m_line = new QRubberBand(QRubberBand::Line, m_splitter);
    // The line is placed before it is shown, so it does not appear where the last drag ended.
    mouseMoveEvent(event);
    m_line->show();
}

void CSplitBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_line)
        return;
    // Qt keeps sending moves to the pressed box when the pointer leaves it, so the position can
    // lie outside the window. Only the drawn line is clamped; a release at -20 reaches SplitAt as
    // it is and is refused there.
    const int at = std::clamp(PositionIn(event->position().toPoint()), 0, m_rows ? m_splitter->height() : m_splitter->width());
    if (m_rows)
        m_line->setGeometry(0, at - 1, m_splitter->width(), 3);
    else
        m_line->setGeometry(at - 1, 0, 3, m_splitter->height());
}

void CSplitBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The line object is kept between drags, so its visibility tells whether a drag is going on.
    if (event->button() != Qt::LeftButton || !m_line || !m_line->isVisible()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_line->hide();
    // This stays the last step: a successful split makes RecalcLayout move and hide this very box.
    m_splitter->SplitAt(m_rows, PositionIn(event->position().toPoint()));
}

// Takes one key release per set altUsed flag: that of Alt itself, or of another key while Alt is
// still down. The flag is cleared with it, so the next release passes.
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
                // Focus may arrive at the view or its viewport, but m_active always holds the
                // pane, the pointer kept in m_panes. The event itself goes on to its receiver.
                if (pane == watched || (view && view->viewport() == watched))
                    m_active = pane;
            }
    return QWidget::eventFilter(watched, event);
}

void CChildSplitter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The tab bar has a fixed width worked out from the pane's width, so it must be computed anew
    // after a resize.
    RecalcLayout();
}
