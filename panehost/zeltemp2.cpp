// The docking template: its place in the frame, its profile values, its context menu and its
// module operations.
#include "panehost.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

#include "framework/cursors.h"
#include "framework/prompt.h"
#include "panehost/docktab.h"
#include "panehost/hostmodule.h"
#include "panehost/setupdlg.h"
#include "widgetry/menuresource.h"

namespace {

// These numbers are also the ids stored in the satellite's menu, except 2000, which
// OnSetupTemplate sends itself after OK.
constexpr int kCommandDockOrFloat = 1000;
constexpr int kCommandRebuildTabs = 2000;
constexpr int kCommandShowHide = 32771;
constexpr int kCommandSetup = 32772;

// Any number outside 1 to 3 lands at the bottom, including 0. Callers therefore have to replace 0,
// which means floating, before asking.
Qt::DockWidgetArea AreaOfSide(int side)
{
    switch (side) {
    case 1:
        return Qt::LeftDockWidgetArea;
    case 2:
        return Qt::TopDockWidgetArea;
    case 3:
        return Qt::RightDockWidgetArea;
    default:
        return Qt::BottomDockWidgetArea;
    }
}

int SideOfArea(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
        return 1;
    case Qt::TopDockWidgetArea:
        return 2;
    case Qt::RightDockWidgetArea:
        return 3;
    case Qt::BottomDockWidgetArea:
        return 4;
    default:
        return 0;
    }
}

// 0 is floating, 1 to 4 a side. A missing value docks left, and one out of range becomes 4: both 7
// and -1 read as 4.
int ReadLocation()
{
    const int v = panehost::ReadProfileInt(panehost::kIdsLocationKey, 1);
    return v >= 0 && v <= 3 ? v : 4;
}

// This is the side a floating bar returns to, so 0 is not allowed through: 0 reads as 1, while 9
// and -2 read as 4.
int ReadDockType()
{
    const int v = panehost::ReadProfileInt(panehost::kIdsDockTypeKey, 1);
    if (v == 0)
        return 1;
    return v > 3 || v < 0 ? 4 : v;
}

int ReadShown() { return panehost::ReadProfileInt(panehost::kIdsShownKey, 0) != 0 ? 1 : 0; }

} // namespace

CZelTemp2::CZelTemp2() = default;

// Left to Qt, the tab window would be deleted as a child by the base destructor, after this
// class's own members are gone.
CZelTemp2::~CZelTemp2()
{
    // Every module is unloaded while the bar still stands.
    delete m_tabWnd;
    m_tabWnd = nullptr;
}

// Returns 0 before touching the bar when there is no frame or the library's resources are not
// ready. A bar stored as hidden gets no tabs here; ShowTemplate builds them later.
int CZelTemp2::Create(QMainWindow* frame, int)
{
    if (!frame || !panehost::Ready())
        return 0;
    m_frame = frame;
    m_location = ReadLocation();
    m_recentDockType = ReadDockType();
    const int shown = ReadShown();
    setObjectName(QStringLiteral("Bar59443"));
    setWindowTitle(QString());
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setParent(frame);
    resize(200, 200);
    m_moving = true;
    // A floating bar still needs a side to belong to. Location 0 with dock type 3 is added at the
    // right and then floated.
    frame->addDockWidget(AreaOfSide(m_location == 0 ? m_recentDockType : m_location), this);
    setFloating(m_location == 0);
    m_moving = false;
    setVisible(shown != 0);
    // Connected after the first placement, so that putting the bar at its stored place is not
    // taken for a drag by the user.
    FollowDockMoves();
    if (shown) {
        if (!CreateTab())
            return 0;
        show();
    }
    return 1;
}

void CZelTemp2::FollowDockMoves()
{
    // A bar the user drags elsewhere keeps its new place in the profile.
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        const int side = SideOfArea(area);
        if (m_moving || side == 0 || isFloating())
            return;
        // Both values change together, so a bar floated later comes back to the side it was
        // dragged to.
        m_location = m_recentDockType = side;
        TemplateLocation(1);
        RecentDockType(1);
    });
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (m_moving || !floating)
            return;
        // The recent side stays as it is for the way back. Docking again is left to the handler
        // above, which is told the side.
        m_location = 0;
        TemplateLocation(1);
    });
}

// Can be called before any use of the tabs: it returns 1 at once when they exist. The tabs are
// built before one is activated, because the stored number is checked against their count.
int CZelTemp2::CreateTab(int)
{
    if (m_tabWnd)
        return 1;
    if (!panehost::Ready())
        return 0;
    m_tabWnd = new CDockTabWnd(this);
    setWidget(m_tabWnd);
    m_tabWnd->BuildTabs();
    ActivateStoredTab();
    m_tabWnd->show();
    return 1;
}

void CZelTemp2::ActivateStoredTab()
{
    if (!m_tabWnd || m_tabWnd->Panes().empty())
        return;
    // The number may come from a longer list: a stored 3 with two tabs, or no stored value,
    // activates tab 0.
    int stored = panehost::ReadProfileInt(panehost::kIdsActiveTabKey, -1);
    if (stored < 0 || stored >= m_tabWnd->TabCount())
        stored = 0;
    m_tabWnd->SetActive(stored);
}

// -1 toggles, 0 hides, anything else shows. Tabs are created on the first showing, not before.
void CZelTemp2::ShowTemplate(int show)
{
    // isHidden tells whether the bar itself was hidden, whereas isVisible would also be false
    // while the frame is not on screen.
    const bool visible = show == -1 ? isHidden() : show != 0;
    if (visible) {
        CreateTab();
        if (m_tabWnd && m_tabWnd->Active() == -1)
            ActivateStoredTab();
    }
    setVisible(visible);
    // Has to follow setVisible, since the value written is the bar's present state.
    SaveTemplateActive(1);
}

// Hiding is remembered only if the bar was showing, so ending the temporary hide does not bring up
// a bar the user had put away.
void CZelTemp2::TemporaryHide(int hide)
{
    if (hide == 1) {
        if (!isHidden()) {
            ShowTemplate(0);
            m_tempHide = 1;
        }
    } else if (m_tempHide) {
        ShowTemplate(1);
        m_tempHide = 0;
    }
}

int CZelTemp2::IsVisible() const { return isHidden() ? 0 : 1; }

// -1 toggles between docked and floating, 0 floats at the point if one is given, and 1 to 4 dock
// at that side. The result is 1 in each case, even without a frame.
int CZelTemp2::ChangeTemplateParent(int type, const QPoint* point)
{
    if (!m_frame)
        return 1;
    m_frame->setUpdatesEnabled(false);
    // The location is set first because ChangeToDockable reads it. A bar at side 3 goes to
    // location 0 with dock type 3, and the next toggle makes the location 3 again.
    auto toggle = [this] {
        if (isFloating()) {
            m_location = m_recentDockType;
            ChangeToDockable();
        } else {
            m_location = 0;
            ChangeToFloatable(nullptr);
        }
    };
    if (type == -1) {
        toggle();
    } else if (type == 0) {
        m_location = 0;
        ChangeToFloatable(point);
    } else {
        m_location = m_recentDockType = type;
        if (type < 1 || type > 4)
            toggle();
        else if (isFloating())
            ChangeToDockable();
        else {
            // The flag silences the handlers of FollowDockMoves; the new place is written once, at
            // the end.
            m_moving = true;
            m_frame->addDockWidget(AreaOfSide(type), this);
            m_moving = false;
        }
    }
    TemplateLocation(1);
    m_frame->setUpdatesEnabled(true);
    RecentDockType(1);
    return 1;
}

void CZelTemp2::ChangeToDockable()
{
    if (!m_frame)
        return;
    const int side = m_location >= 1 && m_location <= 4 ? m_location : m_recentDockType;
    m_moving = true;
    // Leaving the floating state may put the bar back at its former side first, so the wanted side
    // is set afterwards and m_moving covers both steps.
    setFloating(false);
    m_frame->addDockWidget(AreaOfSide(side), this);
    m_moving = false;
}

void CZelTemp2::ChangeToFloatable(const QPoint* point)
{
    m_moving = true;
    // Floats first, because the frame's layout decides the position of a docked bar and would
    // override the move.
    setFloating(true);
    if (point)
        move(*point);
    m_moving = false;
}

// A docked bar can change in one direction only, the other being set by the frame. For a 300 × 200
// rectangle it takes width 300 at the left and height 200 at the top.
void CZelTemp2::ChangeTemplateSize(const QRect& rect)
{
    if (isFloating() || !m_frame) {
        setGeometry(rect);
        return;
    }
    const Qt::DockWidgetArea area = m_frame->dockWidgetArea(this);
    const bool across = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    m_frame->resizeDocks({this}, {across ? rect.height() : rect.width()}, across ? Qt::Vertical : Qt::Horizontal);
}

void CZelTemp2::ResizeTab(int cx, int cy)
{
    if (!m_tabWnd)
        return;
    const QSize client = contentsRect().size();
    m_tabWnd->resize(cx == -1 ? client.width() : cx, cy == -1 ? client.height() : cy);
}

// With write the current member is stored and the result is whether that succeeded. Without it the
// result is the stored value brought into range, and the member stays unchanged. The next two
// methods work alike.
int CZelTemp2::TemplateLocation(int write)
{
    return write ? int(panehost::WriteProfileInt(panehost::kIdsLocationKey, m_location)) : ReadLocation();
}

int CZelTemp2::RecentDockType(int write)
{
    return write ? int(panehost::WriteProfileInt(panehost::kIdsDockTypeKey, m_recentDockType)) : ReadDockType();
}

int CZelTemp2::SaveTemplateActive(int write)
{
    return write ? int(panehost::WriteProfileInt(panehost::kIdsShownKey, IsVisible())) : ReadShown();
}

void CZelTemp2::SetFlatTabs(int flat, int redraw)
{
    if (!m_tabWnd)
        return;
    if (m_tabWnd->documentMode() != (flat != 0))
        m_tabWnd->setDocumentMode(flat != 0);
    if (redraw)
        m_tabWnd->update();
}

// Writes 0 directly: the bar is still showing at this point, so SaveTemplateActive would store 1.
int CZelTemp2::QueryClose()
{
    panehost::WriteProfileInt(panehost::kIdsShownKey, 0);
    return 1;
}

void CZelTemp2::closeEvent(QCloseEvent* event)
{
    if (QueryClose())
        QDockWidget::closeEvent(event);
    else
        event->ignore();
}

void CZelTemp2::OnSetupTemplate()
{
    // With a screen the dialog is a window; headless (and in tests) the dialog runner answers.
    static bool registered = false;
    const QString platform = QGuiApplication::platformName();
    if (!registered && platform != u"offscreen" && platform != u"minimal") {
        registered = true;
        CDockSetupDlg::RegisterScreenDialog();
    }
    CDockSetupDlg dialog(this);
    if (dialog.DoModal() == fw::IDOK)
        OnCommand(kCommandRebuildTabs);
    if (m_tabWnd)
        m_tabWnd->updateGeometry();
}

bool CZelTemp2::OnCommand(int command)
{
    switch (command) {
    case kCommandDockOrFloat:
        ChangeTemplateParent(-1, nullptr);
        return true;
    case kCommandRebuildTabs:
        RebuildTabs();
        return true;
    case kCommandShowHide:
        ShowTemplate(-1);
        return true;
    case kCommandSetup:
        OnSetupTemplate();
        return true;
    default:
        return false;
    }
}

void CZelTemp2::RebuildTabs()
{
    if (!m_tabWnd)
        return;
    fw::SetAppCursor(fw::IDC_WAIT);
    m_tabWnd->setUpdatesEnabled(false);
    m_tabWnd->ClearTabs();
    m_tabWnd->BuildTabs();
    // Brought into the new range: number 4 with three tabs becomes 2, and -1 becomes 0.
    int active = m_tabWnd->Active();
    const int tabs = m_tabWnd->TabCount();
    if (active > tabs - 1)
        active = tabs - 1;
    if (active < 0)
        active = 0;
    // The clamped number is shown again from scratch.
    m_tabWnd->SetActiveNumber(-1);
    // SetActive ignores the number that is already active, hence the reset to -1 just before.
    // Without tabs nothing is activated.
    if (tabs > 0)
        m_tabWnd->SetActive(active);
    m_tabWnd->setUpdatesEnabled(true);
    m_tabWnd->update();
    fw::SetAppCursor(fw::IDC_ARROW);
}

void CZelTemp2::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted even when no menu follows; otherwise the event would go on to the frame, which has
    // a context menu of its own for dock widgets.
    event->accept();
    // The grip above the tabs offers no menu.
    if (m_tabWnd && event->globalPos().y() < m_tabWnd->mapToGlobal(QPoint(0, 0)).y())
        return;
    const std::vector<TCMenuItem> items = LoadMenuResource(panehost::Satellite(), panehost::kContextMenu);
    if (items.empty())
        return;
    QMenu menu(this);
    // If the resource wraps its commands in a popup, the entries inside it are shown rather than a
    // menu with one submenu.
    FillMenu(&menu, items.front().kind == TCMenuItem::Kind::Popup ? items.front().children : items);
    if (QAction* chosen = menu.exec(event->globalPos()))
        OnCommand(chosen->data().toInt());
}

// With send the modules are told now and their answer is returned. Otherwise they are told from
// the event loop and the result is 0, so anything data points to must live until then.
intptr_t CZelTemp2::NotifyToDLV(int send, unsigned code, intptr_t data)
{
    if (!CreateTab())
        return 0;
    if (send)
        return m_tabWnd->RelayFromMain(code, data);
    QPointer<CDockTabWnd> tabs = m_tabWnd;
    QTimer::singleShot(0, m_tabWnd, [tabs, code, data] {
        if (tabs)
            tabs->RelayFromMain(code, data);
    });
    return 0;
}

// The name only decides whether the query goes out. It is then relayed like any notification, not
// addressed to the named module.
void CZelTemp2::UpdateDLVSetup(const QString& moduleFileName)
{
    if (!CreateTab())
        return;
    for (const auto& p : m_tabWnd->Panes())
        if (p->fileName.compare(moduleFileName, Qt::CaseInsensitive) == 0) {
            m_tabWnd->RelayFromMain(7, 0);
            return;
        }
}

// Panes lists disabled modules too, so the tab number is found by counting the enabled ones before
// the match. With alpha on, beta off and gamma on, gamma is at position 2 but on tab 1.
int CZelTemp2::LoadDLVByName(const QString& moduleFileName)
{
    if (!m_tabWnd)
        return 0;
    int enabledBefore = 0;
    for (const auto& p : m_tabWnd->Panes()) {
        if (p->fileName.compare(moduleFileName, Qt::CaseInsensitive) != 0) {
            enabledBefore += p->enabled ? 1 : 0;
            continue;
        }
        // A disabled module has no tab: nothing else is shown in its place.
        if (!p->enabled)
            return 0;
        if (enabledBefore < m_tabWnd->TabCount()) {
            if (enabledBefore != m_tabWnd->Active())
                p->ShowModule(true, m_tabWnd->PositionOf(p.get()));
            return 1;
        }
        m_tabWnd->SetActive(0);
        return 0;
    }
    return 0;
}

int CZelTemp2::GetDLVCount() const { return m_tabWnd ? int(m_tabWnd->Panes().size()) : 0; }

int CZelTemp2::GetActiveDLV() const { return m_tabWnd ? m_tabWnd->Active() : -1; }

// Takes a position in the full list, unlike GetActiveDLV, which gives a tab number. The two differ
// as soon as a disabled module comes earlier.
QString CZelTemp2::GetDLVModuleName(int position) const
{
    if (!m_tabWnd || position < 0 || position >= int(m_tabWnd->Panes().size()))
        return {};
    return m_tabWnd->Panes()[size_t(position)]->fileName;
}

// Tells whether the tab exists; its module may not have been loaded yet, as that waits for the tab
// to be activated.
int CZelTemp2::IsDLVLoaded(int tab) const { return m_tabWnd && tab >= 0 && tab < m_tabWnd->TabCount() ? 1 : 0; }

int CZelTemp2::SetActiveDLV(int tab)
{
    if (m_tabWnd)
        m_tabWnd->SetActive(tab);
    return 1;
}

void CZelTemp2::SetDockFromDLVHandler(std::function<intptr_t(unsigned, intptr_t)> handler) { m_dockFromDLV = std::move(handler); }

intptr_t CZelTemp2::DockFromDLV(unsigned code, intptr_t data) { return m_dockFromDLV ? m_dockFromDLV(code, data) : 0; }
