#include "app/doctabbar.h"

#include <algorithm>

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include "app/hovertip.h"
#include "app/mainframe.h"
#include "docfile/zeldoc.h"
#include "framework/profile.h"
#include "framework/prompt.h"

namespace {

std::vector<CDocTabBar*>& AllBars()
{
    static std::vector<CDocTabBar*> bars;
    return bars;
}

CZelDoc* DocumentOf(QMdiSubWindow* w)
{
    auto* frame = dynamic_cast<CChildFrame*>(w);
    return frame ? frame->GetDocument() : nullptr;
}

QString TabText(const QString& title)
{
    const qsizetype slash = std::max(title.lastIndexOf(QLatin1Char('/')), title.lastIndexOf(QLatin1Char('\\')));
    return slash >= 0 ? title.mid(slash + 1) : title;
}

QFont TabFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

int MulDiv(int a, int b, int c) { return c == 0 ? -1 : int((2LL * a * b + (c > 0 ? c : -c)) / (2LL * c)); }

} // namespace

TCDocTabList& DocTabList()
{
    static TCDocTabList list;
    return list;
}

CDocTabBar::CDocTabBar(QMdiArea* area, QWidget* parent) : QWidget(parent), m_area(area)
{
    setObjectName(QStringLiteral("DocTabBar%1").arg(0xE801));
    setMouseTracking(true);
    setMinimumWidth(kMinWidth);
    const int h = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_left = new QToolButton(this);
    m_left->setArrowType(Qt::LeftArrow);
    m_left->setGeometry(0, 0, kSpinWidth / 2, h);
    m_right = new QToolButton(this);
    m_right->setArrowType(Qt::RightArrow);
    m_right->setGeometry(kSpinWidth / 2, 0, kSpinWidth / 2, h);
    m_left->setEnabled(false);
    m_right->setEnabled(false);
    connect(m_left, &QToolButton::clicked, this, [this] { Scroll(-1); });
    connect(m_right, &QToolButton::clicked, this, [this] { Scroll(1); });
    AllBars().push_back(this);
    if (!HoverTipWindow::Shared())
        HoverTipWindow::Create(this, HoverTipWindow::kSideAbove);
}

CDocTabBar::~CDocTabBar() { std::erase(AllBars(), this); }

QSize CDocTabBar::sizeHint() const { return {WidthFor(Room()), style()->pixelMetric(QStyle::PM_ScrollBarExtent)}; }

int CDocTabBar::Room() const { return parentWidget() ? parentWidget()->width() : 200; }

int CDocTabBar::WidthFor(int room, int reserve)
{
    const int ratio = fw::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("Document Tab Ratio"), 50);
    return std::max(kMinWidth, std::min(MulDiv(room, ratio, 100), room - reserve));
}

void CDocTabBar::StoreRatio(int barWidth, int scrollWidth)
{
    fw::WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Document Tab Ratio"),
                        MulDiv(100, barWidth, barWidth + scrollWidth));
}

int CDocTabBar::DragGripTo(int x, int room, int arrowWidth) const
{
    // Never less than 32 for the bar, never less than four arrows for the scroll bar.
    return std::clamp(x, kMinWidth, std::max(kMinWidth, room - 4 * arrowWidth - 1));
}

bool CDocTabBar::UpdateList()
{
    TCDocTabList& list = DocTabList();
    bool changed = false;
    // A window that closed may wait a while before it is deleted: it has no tab from the moment
    // it is hidden.
    for (size_t i = list.windows.size(); i-- > 0;)
        if (!list.windows[i] || list.windows[i]->isHidden()) {
            list.windows.erase(list.windows.begin() + qsizetype(i));
            list.titles.erase(list.titles.begin() + qsizetype(i));
            changed = true;
        }
    if (m_area)
        for (QMdiSubWindow* w : m_area->subWindowList(QMdiArea::CreationOrder)) {
            const bool known = std::any_of(list.windows.begin(), list.windows.end(),
                                           [w](const QPointer<QMdiSubWindow>& p) { return p == w; });
            CZelDoc* doc = DocumentOf(w);
            // Embedded documents never get a tab.
            if (known || !doc || doc->m_embedded || !w->isVisible())
                continue;
            list.windows.emplace_back(w);
            list.titles.push_back(doc->GetPathName().isEmpty() ? doc->GetTitle() : doc->GetPathName());
            for (CDocTabBar* bar : AllBars())
                bar->m_newEntries = true;
            changed = true;
        }
    if (changed)
        update();
    return changed;
}

void CDocTabBar::ComputeWidths()
{
    TCDocTabList& list = DocTabList();
    const QFontMetrics metrics(TabFont());
    m_widths.clear();
    int sum = 0;
    for (const QString& title : list.titles) {
        m_widths.push_back(std::min(kMaxTabWidth, metrics.horizontalAdvance(TabText(title)) + 10));
        sum += m_widths.back();
    }
    const int area = width() - kSpinWidth - kGripWidth;
    if (sum < width() - 32 || list.windows.size() <= 1) {
        m_spinEnabled = false;
        list.firstVisible = 0;
        m_spinMax = 0;
    } else {
        m_spinEnabled = true;
        int fitting = 0, used = 0;
        for (int w : m_widths) {
            if (used + w > area)
                break;
            used += w;
            ++fitting;
        }
        fitting = std::max(fitting, 1);
        m_spinMax = int(m_widths.size()) - fitting;
        if (m_newEntries) {
            list.firstVisible = m_spinMax;
            m_newEntries = false;
        }
        list.firstVisible = std::clamp(list.firstVisible, 0, m_spinMax);
    }
    m_left->setEnabled(m_spinEnabled);
    m_right->setEnabled(m_spinEnabled);
}

bool CDocTabBar::SpinEnabled() const { return m_spinEnabled; }

void CDocTabBar::Scroll(int delta)
{
    TCDocTabList& list = DocTabList();
    const int next = std::clamp(list.firstVisible + delta, 0, m_spinMax);
    if (next == list.firstVisible) {
        fw::Beep();
        return;
    }
    list.firstVisible = next;
    InvalidateAllDocumentTabs();
}

QRect CDocTabBar::TabRect(int index) const
{
    const TCDocTabList& list = DocTabList();
    int x = kSpinWidth;
    for (int i = list.firstVisible; i < int(m_widths.size()); ++i) {
        if (i == index)
            return QRect(x, 0, m_widths[size_t(i)], height());
        x += m_widths[size_t(i)];
    }
    return {};
}

int CDocTabBar::TabAt(QPoint pos) const
{
    if (pos.x() < kSpinWidth || pos.x() >= width() - kGripWidth)
        return -1;
    for (int i = DocTabList().firstVisible; i < int(m_widths.size()); ++i)
        if (TabRect(i).contains(pos))
            return i;
    return -1;
}

void CDocTabBar::InvalidateAllDocumentTabs()
{
    for (CDocTabBar* bar : AllBars())
        bar->update();
}

void CDocTabBar::paintEvent(QPaintEvent*)
{
    UpdateList();
    ComputeWidths();
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setFont(TabFont());
    TCDocTabList& list = DocTabList();
    // Each bar raises the tab of its own window: a window in the background names its own
    // document, and the one in front (whose bar the user looks at) the front one.
    QMdiSubWindow* own = nullptr;
    for (QWidget* w = parentWidget(); w && !own; w = w->parentWidget())
        own = qobject_cast<QMdiSubWindow*>(w);
    QMdiSubWindow* active = own ? own : (m_area ? m_area->currentSubWindow() : nullptr);
    const int tabAreaEnd = width() - kGripWidth;
    int heldBack = -1;
    const auto drawTab = [&](int i, bool onTop) {
        const QRect r = TabRect(i);
        QMdiSubWindow* w = list.windows[size_t(i)];
        CZelDoc* doc = DocumentOf(w);
        const QString text = TabText(list.titles[size_t(i)]);
        if (text.isEmpty())
            return;
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.left() + 8, r.bottom());
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.right() + 8, r.top());
        painter.fillPath(path, onTop ? palette().base() : palette().button());
        painter.setPen(Qt::black);
        painter.drawPolyline(QPolygon({r.topLeft(), QPoint(r.left() + 8, r.bottom()), r.bottomRight(), QPoint(r.right() + 8, r.top())}));
        painter.setPen(doc && doc->IsModified() ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
        const QRect textRect(r.left() + 8, r.top(), std::max(0, r.width() - 8), r.height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    };
    for (int i = list.firstVisible; i < int(list.windows.size()); ++i) {
        QMdiSubWindow* w = list.windows[size_t(i)];
        if (!w)
            continue;
        // A document saved under a new name shows its new name.
        if (CZelDoc* doc = DocumentOf(w)) {
            const QString now = doc->GetPathName().isEmpty() ? doc->GetTitle() : doc->GetPathName();
            if (!now.isEmpty() && now != list.titles[size_t(i)] && !doc->m_embedded) {
                list.titles[size_t(i)] = now;
                update();
                return;
            }
        }
        if (TabRect(i).left() >= tabAreaEnd)
            break;
        if ((m_pressed >= 0 && i == m_pressed) || (m_pressed < 0 && w == active)) {
            heldBack = i;
            continue;
        }
        drawTab(i, false);
    }
    if (heldBack >= 0)
        drawTab(heldBack, true);
    painter.fillRect(QRect(tabAreaEnd, 0, kGripWidth, height()), palette().button());
    QStyleOptionButton grip;
    grip.initFrom(this);
    grip.rect = QRect(tabAreaEnd, 0, kGripWidth, height());
    grip.state |= QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButton, &grip, &painter, this);
}

void CDocTabBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || pos.x() < kSpinWidth)
        return;
    if (pos.x() >= width() - kGripWidth) {
        m_gripDrag = true;
        return;
    }
    m_pressed = TabAt(pos);
    update();
}

void CDocTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    setCursor(pos.x() >= width() - kGripWidth || m_gripDrag ? Qt::SizeHorCursor : Qt::ArrowCursor);
    if (m_gripDrag) {
        const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        setFixedWidth(DragGripTo(pos.x() + kGripWidth / 2, Room(), arrow));
        return;
    }
    HoverTipWindow* tip = HoverTipWindow::Shared();
    const int tab = event->buttons() == Qt::NoButton ? TabAt(pos) : -1;
    if (tip && tab >= 0) {
        tip->SetPlacement(HoverTipWindow::kSideAbove, nullptr);
        if (tip->CurrentId() != tab) {
            const QRect r = TabRect(tab);
            const QString text = TabText(DocTabList().titles[size_t(tab)]);
            tip->Request(true, tab, &r, this, &text);
        }
    } else if (tip && tip->isVisible()) {
        tip->Request(false, 0, nullptr, nullptr, nullptr);
    }
}

void CDocTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_gripDrag) {
        m_gripDrag = false;
        StoreRatio(width(), std::max(0, Room() - width()));
        return;
    }
    const int pressed = std::exchange(m_pressed, -1);
    // Released over the spin or the grip: no switch.
    if (pressed >= 0 && TabAt(pos) >= 0) {
        if (QMdiSubWindow* w = DocTabList().windows[size_t(pressed)]; w && m_area) {
            m_area->setActiveSubWindow(w);
            w->setFocus();
        }
    }
    InvalidateAllDocumentTabs();
}
