#include "app/mainframe.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QFileDialog>
#include <QApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>

#include <QBasicTimer>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QRegularExpression>
#include <QTimer>
#include <QStyle>
#include <QTimerEvent>
#include <QUrl>

#include "automation/tcif.h"
#include "app/appenv.h"
#include "app/childsplitter.h"
#include "app/customizedialog.h"
#include "app/displayinfo.h"
#include "app/doctabbar.h"
#include "app/framemessages.h"
#include "app/navstrip.h"
#include "app/recentfiles.h"
#include "app/shellregistration.h"
#include "app/tipdialog.h"
#include "app/toolbarpage.h"
#include "app/mainstatusbar.h"
#include "hotkeys/customhotkeys.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "framework/profile.h"
#include "tableedit/tablemanager.h"
#include "view/viewhosts.h"
#include "widgetry/cooltoolbar.h"
#include "app/filedialog.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "framework/prompt.h"
#include "framework/ui/accel.h"
#include "framework/ui/command.h"
#include "present/presentobj.h"
#include "present/zelscreen.h"
#include "view/zelview.h"
#include "framework/strings.h"
#include "app/startup.h"

namespace {

// TCMdiChild is opaque to the layout; here it is a child frame.
TCMdiChild* AsChild(CChildFrame* frame) { return reinterpret_cast<TCMdiChild*>(frame); }
CChildFrame* AsFrame(TCMdiChild* child) { return reinterpret_cast<CChildFrame*>(child); }

// The options' full-screen switch.
constexpr size_t kOptFullScreen = 606;

// The caption names the document in front. A maximised window's name is added by the MDI area
// itself ("Caption - [name]"), so the frame then keeps the plain caption; otherwise it adds it.
void UpdateMainTitle(CMainFrame& frame)
{
    auto* child = dynamic_cast<CChildFrame*>(frame.MdiArea()->activeSubWindow());
    const QString caption = fw::ProgramCaption();
    if (child && child->isMaximized()) {
        // Any other title (the one set before the window was maximised) goes back to the plain
        // caption, which the area then merges anew.
        if (frame.windowTitle() != QStringLiteral("%1 - [%2]").arg(caption, child->windowTitle()))
            frame.setWindowTitle(caption);
        return;
    }
    const QString title = child && !child->windowTitle().isEmpty() ? caption + QStringLiteral(" - ") + child->windowTitle()
                                                                   : caption;
    if (frame.windowTitle() != title)
        frame.setWindowTitle(title);
}

// The smallest main window a saved placement opens, and the smallest document window that opens
// normal (less only where the client area is smaller).
constexpr QSize kMinimumFrameSize(640, 480);
constexpr QSize kMinimumChildSize(480, 360);

} // namespace

CChildFrame::Services& CChildFrame::GetServices()
{
    static Services services;
    return services;
}

CChildFrame::CChildFrame(CZelDoc* doc, QMdiArea* area, QWidget* parent)
    : QMdiSubWindow(parent), m_doc(doc), m_area(area)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // A window made while the active document previews (the preview's own window) has no system
    // menu and no window buttons: the preview bar's command leaves it.
    if (area)
        if (auto* active = dynamic_cast<CChildFrame*>(area->activeSubWindow()); active && active->InPrintPreview())
            setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_wndSplitter = new CChildSplitter(doc, area, this);
    QWidget* view = GetServices().makeView ? GetServices().makeView(doc, this) : nullptr;
    if (!view)
        view = new QWidget(this);
    m_wndSplitter->SetFirstPane(view);
    setWidget(m_wndSplitter);
    setWindowTitle(doc ? doc->GetTitle() : QString());
}

CChildFrame::~CChildFrame() = default;

QWidget* CChildFrame::GetActiveView() const { return m_wndSplitter->GetActiveWidget(); }
CDocTabBar* CChildFrame::GetTabBar() const { return m_wndSplitter->GetTabBar(); }
CNavButtonStrip* CChildFrame::GetNavStrip() const { return m_wndSplitter->GetNavStrip(); }
int CChildFrame::GetRowCount() const { return m_wndSplitter->GetRowCount(); }
int CChildFrame::GetColumnCount() const { return m_wndSplitter->GetColumnCount(); }
CZelView* CChildFrame::GetPane(int row, int column) const { return m_wndSplitter->GetPane(row, column); }
CZelView* CChildFrame::GetActivePane() const { return m_wndSplitter->GetActivePane(); }

bool CChildFrame::FindPane(const CZelView* view, int& row, int& column) const
{
    return m_wndSplitter->FindPane(view, row, column);
}

void CChildFrame::RecalcLayout() { m_wndSplitter->RecalcLayout(); }

bool CChildFrame::InPrintPreview() const
{
    if (const CZelView* view = GetActivePane())
        return DocInPrintPreview(view->GetDocument());
    return DocInPrintPreview(m_doc);
}

void CChildFrame::UpdateTrackLimits()
{
    const TCAppEnv* env = GetAppEnv();
    const CMainFrame* main = TheApp().GetMainFrame();
    if (!env || !env->GetOptionU8(kOptFullScreen) || !main || !screen()) {
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    setMaximumSize(QWIDGETSIZE_MAX, border + caption + screen()->geometry().height() - main->GetDockedBarsHeight());
}

void CChildFrame::showEvent(QShowEvent* event)
{
    UpdateTrackLimits();
    QMdiSubWindow::showEvent(event);
    RecalcLayout();
    if (CDocTabBar* tabs = GetTabBar())
        tabs->UpdateList();
    CDocTabBar::InvalidateAllDocumentTabs();
}

bool CChildFrame::OpensMaximized()
{
    return fw::GetProfileInt(QStringLiteral("ChildWinSize"), QStringLiteral("ChildWinStyle"), 0) == 0;
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // The last window of a run says how the next run's first one opens.
    if (m_area && m_area->subWindowList().size() == 1 && !(m_doc && m_doc->m_embedded))
        fw::WriteProfileInt(QStringLiteral("ChildWinSize"), QStringLiteral("ChildWinStyle"), isMaximized() ? 0 : 1);
    // A window closed while its document previews first puts the view's pages back.
    if (CZelView* view = GetActivePane(); view && InPrintPreview())
        view->TogglePrintPreview(false);
    QMdiSubWindow::closeEvent(event);
    CDocTabBar::InvalidateAllDocumentTabs();
}

namespace {

constexpr char kWinSize[] = "WinSize";
// Options (file offsets): the auto-save switch (bit 0) and its interval in minutes.
constexpr size_t kAutoSaveSwitch = 81;
constexpr size_t kAutoSaveMinutes = 82;
// Commands of the application table that hang on the frame.
constexpr int kCmdAppNew = 4000;
constexpr int kCmdFileNew = 57600;
constexpr int kCmdMakersPage = 4805;
// The maker's site for the language when the profile names none (the command's own string is its
// prompt and name).
constexpr unsigned kMakersPageAddress = 22261;
constexpr int kCmdDefaultProgram = 4803;
constexpr int kCmdOpenCopy = 4002;
constexpr int kCmdTips = 4801;
constexpr int kCmdDockSetup = 4741;
constexpr int kCmdRepeatMenu = 7128;
constexpr int kCmdSyncStatus = 8500;
constexpr int kCmdStatusBar = 59393;
constexpr int kCmdCascade = 57650;
constexpr int kCmdTileHorizontally = 57651;
constexpr int kCmdTileVertically = 57652;
constexpr int kCmdExit = 57665;
constexpr int kCmdSplit = 57653;
constexpr int kCmdLeavePreview = 4094;
constexpr int kCmdCustomize = 59355;
constexpr int kCmdAppearance = 4640;
// Large or small tool-bar images (the frame's own message 0x410D, also a command here).
constexpr int kCmdLargeIcons = 0x410D;

QString WinSize() { return QString::fromLatin1(kWinSize); }

} // namespace

// What the view's commands ask of the frame: placement, full screen and its bars.
class CMainFrame::ViewHost : public TCViewMainFrame {
public:
    explicit ViewHost(CMainFrame* frame) : m_frame(frame) {}
    bool IsEnabled() const override { return m_frame->isEnabled(); }
    QRect GetFrameRect() const override { return m_frame->geometry(); }
    bool IsMaximized() const override { return m_frame->isMaximized(); }
    void Restore() override { m_frame->showNormal(); }
    void PlaceAndShow(const QRect& rect, int showState) override
    {
        m_frame->setGeometry(rect);
        if (showState == 3)
            m_frame->showMaximized();
        else
            m_frame->showNormal();
    }
    void EnterFullScreen() override
    {
        m_frame->SetFullScreenBars(false);
        m_frame->FitToMonitorWorkArea();
    }
    void LeaveFullScreen() override { m_frame->SetFullScreenBars(true); }
    void ShowFullScreenBar(bool show) override { m_frame->ShowToolbarById(763, show ? 1 : 0, false); }
    void RecalcLayout() override
    {
        for (QMdiSubWindow* w : m_frame->MdiArea()->subWindowList())
            if (auto* child = dynamic_cast<CChildFrame*>(w))
                child->RecalcLayout();
    }
    void PostCommand(int id) override
    {
        QPointer<CMainFrame> frame(m_frame);
        QTimer::singleShot(0, m_frame, [frame, id] {
            if (frame)
                frame->OnCommand(id);
        });
    }
    QStringList ToolCommandLines() const override { return m_frame->LaunchToolCommandLines(); }

private:
    CMainFrame* m_frame;
};

// Ctrl+F6 and Ctrl+Tab (with Shift: backwards) inside the frame go through the frame's guard, ahead
// of the MDI area's own window cycling; and a click into a document window activates it.
class CMainFrame::WindowCycleKeys : public QObject {
public:
    explicit WindowCycleKeys(CMainFrame* frame) : QObject(frame), m_frame(frame) { Reinstall(); }
    ~WindowCycleKeys() override { qApp->removeEventFilter(this); }
    // Filters run last-installed first; the MDI area installs its own as windows come.
    void Reinstall() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A click into a document window brings that window to the front, wherever it lands (a
        // pane of a split window, a view that keeps the focus it had): the commands then act on
        // the document clicked.
        if (event->type() == QEvent::MouseButtonPress) {
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && m_frame->MdiArea()->isAncestorOf(widget))
                for (QWidget* w = widget; w && w != m_frame->MdiArea(); w = w->parentWidget())
                    if (auto* child = dynamic_cast<CChildFrame*>(w)) {
                        if (m_frame->MdiArea()->activeSubWindow() != child)
                            m_frame->MdiArea()->setActiveSubWindow(child);
                        break;
                    }
            return false;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        const bool cycle = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)
                           && (key->key() == Qt::Key_F6 || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!cycle || !widget || !m_frame->MdiArea()->isAncestorOf(widget))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed here, so no shortcut takes it before the key press comes.
            event->accept();
            return true;
        }
        return m_frame->OnNextWindow(key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier));
    }

private:
    CMainFrame* m_frame;
};

CMainFrame::FrameServices& CMainFrame::GetServices()
{
    static FrameServices services;
    return services;
}

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("MirethFrameWindow"));
    setWindowTitle(fw::ProgramCaption());
    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_mdi);
    setAcceptDrops(true);
    m_pStatusBar = new CMainStatusBar(this);
    setStatusBar(m_pStatusBar);
    LoadUiStringTables();
    BuildBars();
    m_viewHost = std::make_unique<ViewHost>(this);
    m_previousViewHost = std::exchange(ViewServices().mainFrame, m_viewHost.get());
    m_previousStatus = std::exchange(ViewServices().statusObject, m_pStatusBar);
    m_previousHost = SetMdiHost(this);
    m_keys = new fw::ui::AcceleratorFilter(this, [this](int command) { return OnUserCommand(command); });
    m_keys->SetTable(fw::ui::LoadAcceleratorTable(128));
    // The user's own hot keys replace the table when they are on; Ctrl+Shift+digit runs a macro slot.
    CustomHotKeys::Get().AttachWindow(m_keys, [this](int command) {
        QMetaObject::invokeMethod(this, [this, command] { OnUserCommand(command); }, Qt::QueuedConnection);
    }, this);
    CustomHotKeys::Get().Initialize();
    LoadLaunchTools();
    // The menus were made before the keys: now they show them.
    RebuildMenuBar();
    m_cycleKeys = new WindowCycleKeys(this);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { OnChildActivated(w); });
    TheApp().SetMainFrame(this);
    // The monitor list follows the screens.
    Displays().Refresh();
    connect(qApp, &QGuiApplication::screenAdded, this, [] { Displays().Refresh(); });
    connect(qApp, &QGuiApplication::screenRemoved, this, [] {
        Displays().Refresh();
        EndAllShows();
    });
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, [] {
            Displays().Refresh();
            EndAllShows();
        });
    // Idle work runs each time the event loop has nothing left to do.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            TheApp().OnIdle(0);
            // The panes and buttons follow the active view only while the frame is in front.
            if (isActiveWindow()) {
                m_pStatusBar->RunUpdateHandlers();
                UpdateToolbarButtons();
            }
        });
}

// ---- placement ---------------------------------------------------------------------------------

bool CMainFrame::ApplySavedPlacement()
{
    if (fw::GetProfileInt(WinSize(), QStringLiteral("WinStyle"), 0) == 0) {
        m_showCommand = 3;
        return false;
    }
    QPoint at(fw::GetProfileInt(WinSize(), QStringLiteral("WinSx"), 0),
              fw::GetProfileInt(WinSize(), QStringLiteral("WinSy"), 0));
    const std::vector<TCMonitor>& monitors = Displays().Monitors();
    const TCMonitor* holder = nullptr;
    for (auto it = monitors.rbegin(); it != monitors.rend() && !holder; ++it)
        if (it->m_rect.contains(at))
            holder = &*it;
    // A monitor that was unplugged since: the frame comes back at the origin.
    if (!holder)
        at = QPoint(0, 0);
    QRect screen(0, 0, 800, 600);
    if (holder && !holder->m_workArea.isEmpty())
        screen = holder->m_workArea;
    else if (!monitors.empty() && !monitors.front().m_workArea.isEmpty())
        screen = monitors.front().m_workArea;
    else if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->availableGeometry();
    QSize size(fw::GetProfileInt(WinSize(), QStringLiteral("WinWidth"), screen.width()),
               fw::GetProfileInt(WinSize(), QStringLiteral("WinHeight"), screen.height()));
    // A saved size from a session that ended small (or on a larger screen) is made usable, and
    // the frame is kept on its monitor's work area.
    size = size.expandedTo(kMinimumFrameSize).boundedTo(screen.size());
    at.setX(std::clamp(at.x(), screen.left(), screen.right() + 1 - size.width()));
    at.setY(std::clamp(at.y(), screen.top(), screen.bottom() + 1 - size.height()));
    move(at);
    resize(size);
    m_showCommand = 1;
    return true;
}

void CMainFrame::FitToMonitorWorkArea()
{
    QRect area;
    // The program's monitor table decides; a screen it does not know leaves the frame alone.
    if (!Displays().GetWorkAreaOf(screen(), area) || area.isEmpty())
        return;
    setGeometry(area);
}

void CMainFrame::ShowAsPlaced()
{
    if (m_showCommand == 1)
        showNormal();
    else
        showMaximized();
}

void CMainFrame::SaveWindowPlacement()
{
    fw::WriteProfileInt(WinSize(), QStringLiteral("WinStyle"), isMaximized() ? 0 : 1);
    fw::WriteProfileInt(WinSize(), QStringLiteral("WinSx"), pos().x());
    fw::WriteProfileInt(WinSize(), QStringLiteral("WinSy"), pos().y());
    fw::WriteProfileInt(WinSize(), QStringLiteral("WinWidth"), width());
    fw::WriteProfileInt(WinSize(), QStringLiteral("WinHeight"), height());
}

// ---- messages from outside ---------------------------------------------------------------------

bool CMainFrame::OnOpenFromOtherInstance(const QString& text)
{
    CZelApp& app = TheApp();
    const THandOverRequest request = ParseHandOverText(text);
    app.m_readOnlyViewing = request.viewOnly;
    if (request.hasStartOption)
        app.m_startPage = request.startOption;
    const QString path = QDir::current().absoluteFilePath(request.path);
    bool writable = true, held = false;
    const int availability = app.CheckDocumentAvailable(path, app.m_quiet, &writable, &held);
    if (availability != kAvailableOpen && availability != kAvailableReadOnly)
        return true;
    CZelDoc* doc = nullptr;
    {
        // Nothing of a document handed over with /v can be undone while it opens; nor does it
        // show the one-time notices.
        const ViewModeOpenScope viewMode(request.viewOnly);
        const TCNoticeSwitchOff noNotices;
        doc = app.OpenDocumentOfType(path, -1, false, held, 1);
    }
    if (doc) {
        app.NoteOpenedDocument(path, doc, writable, held);
        doc->m_flags |= 0x800;
        app.m_readOnlyViewing = false;
    }
    return true;
}

int CMainFrame::OnScreenUpdate(int code)
{
    ApplyScreenUpdate(code);
    return 0;
}

int CMainFrame::NotifyDockTemplate(int code, intptr_t value)
{
    (void)code;
    (void)value;
    return 0;
}

void CMainFrame::PostDockTemplate(int code, intptr_t value)
{
    (void)code;
    (void)value;
}

int CMainFrame::InsertTextFromInputTool(int kind, const QString& text)
{
    if (kind != 1)
        return 1;
    CZelView* view = GetActiveView();
    TCCaret* caret = view ? view->GetCaret() : nullptr;
    if (!caret) {
        fw::Beep();
        return 0;
    }
    if (EditingServices().caretChar)
        for (QChar c : text)
            EditingServices().caretChar(*caret, c.unicode(), 1, 1);
    return 1;
}

void CMainFrame::OnDropFiles(const QStringList& paths)
{
    if (CZelView* view = GetActiveView(); view && DocInPrintPreview(view->GetDocument())) {
        fw::Beep();
        return;
    }
    activateWindow();
    CZelApp& app = TheApp();
    for (const QString& path : paths) {
        if (path.isEmpty() || QFileInfo(path).isDir())
            continue;
        bool writable = true, held = false;
        const int availability = app.CheckDocumentAvailable(path, app.m_quiet, &writable, &held);
        if (availability == 12 || availability == kAvailableAlreadyOpen)
            continue;
        if (CZelDoc* doc = app.OpenDocumentOfType(path, -1, false, held, 1)) {
            app.NoteOpenedDocument(path, doc, writable, held);
            doc->m_flags |= 0x800;
        }
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Only local files: a dropped web address opens nothing.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    OnDropFiles(paths);
}

// ---- auto-save and status layout ---------------------------------------------------------------

void CMainFrame::StartAutoSaveTimer()
{
    m_autoSave.stop();
    m_autoSaveMs = 0;
    const TCAppEnv* env = GetAppEnv();
    if (!env || !(env->GetOptionU8(kAutoSaveSwitch) & 1))
        return;
    m_autoSaveMs = int(env->GetOptionU8(kAutoSaveMinutes)) * 60000;
    if (m_autoSaveMs > 0)
        m_autoSave.start(m_autoSaveMs, this);
}

void CMainFrame::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_autoSave.timerId())
        OnAutoSaveTick();
    else
        QMainWindow::timerEvent(event);
}

void CMainFrame::OnAutoSaveTick()
{
    if (GetServices().autoSaveDocument)
        for (QMdiSubWindow* w : m_mdi->subWindowList())
            if (auto* frame = dynamic_cast<CChildFrame*>(w); frame && frame->GetDocument())
                GetServices().autoSaveDocument(frame->GetDocument());
    SyncStatusLayout();
}

void CMainFrame::SyncStatusLayout()
{
    int layout = 0;
    CZelView* view = ViewGlobals().activeView;
    if (!view)
        view = GetActiveView();
    if (TCZelOp* engine = view ? view->GetZelOp() : nullptr; engine && view->GetDocument()) {
        // No cell index is kept yet: the current table with its selection state stands for it.
        const TCTableManager* tables = engine->GetTableManager();
        layout = tables && tables->m_currentTable && tables->m_selectionState == 1 ? 3 : 1;
    }
    if (layout != m_pStatusBar->GetLayout())
        m_pStatusBar->SetLayout(layout);
}

bool CMainFrame::OnSysCommandClose()
{
    // The window's close box while the active document previews only leaves the preview.
    CZelView* view = GetActiveView();
    if (!view || !DocInPrintPreview(view->GetDocument()))
        return true;
    OnCommand(kCmdLeavePreview);
    return isMinimized();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous() && !OnSysCommandClose()) {
        event->ignore();
        return;
    }
    // The programs that drive this one hear of the close first (event 2, then notice 1, which
    // waits while a client holds on).
    TC_IF::FireApplicationEnd();
    TC_IF::SendDataToClient(TC_IF::ClosingNotice());
    if (!TheApp().SaveAllModified()) {
        event->ignore();
        return;
    }
    m_autoSave.stop();
    SaveWindowPlacement();
    event->accept();
}

CZelView* CMainFrame::GetActiveView() const
{
    auto* frame = dynamic_cast<CChildFrame*>(m_mdi->activeSubWindow());
    return frame ? dynamic_cast<CZelView*>(frame->GetActiveView()) : nullptr;
}

bool CMainFrame::OnCommand(int id)
{
    // While a show covers the screen, nothing opens, makes or registers documents behind it.
    if ((id == 4000 || id == kCmdDefaultProgram || id == kCmdFileNew || id == kIdFileOpen || id == 57606)
        && IsPresentationRunning())
        return true;
    CZelView* view = GetActiveView();
    // A command through a document window tells the hot-key manager (the child frame's filter).
    if (view)
        CustomHotKeys::Get().NotifyCommand();
    if (view && view->OnCommand(id))
        return true;
    return OnFrameCommand(id);
}

bool CMainFrame::OnUserCommand(int id)
{
    fw::ui::CmdUI state(id);
    OnUpdateCommand(state);
    if (state.IsEnabled())
        return OnCommand(id);
    // A disabled command takes its key, as its disabled menu item would; a key whose command
    // nobody has goes on to the window.
    const CZelView* view = GetActiveView();
    fw::ui::CmdUI app(id);
    return (view && (view->Commands().FindCommand(id) || view->Commands().FindUpdate(id))) || TheApp().OnUpdateCommand(app);
}

void CMainFrame::LoadLaunchTools()
{
    const QString section = QStringLiteral("Launch Tools");
    m_toolNames.clear();
    m_toolCommandLines.clear();
    static const QRegularExpression kSeparators(QStringLiteral("[,;/]"));
    for (const QString& name : fw::GetProfileString(section, QString()).split(kSeparators, Qt::SkipEmptyParts)) {
        const QString commandLine = fw::GetProfileString(section, name);
        if (commandLine.isEmpty())
            continue;
        m_toolNames << name;
        m_toolCommandLines << commandLine;
    }
}

bool CMainFrame::OnFrameCommand(int id)
{
    // Keys reach commands without a menu: what the application shows disabled does not run.
    if (fw::ui::CmdUI state(id); TheApp().OnUpdateCommand(state) && !state.IsEnabled())
        return true;
    if (id >= RecentFileMenuList::kFirstCommand && id <= RecentFileMenuList::kLastCommand)
        return OnOpenRecentFile(id);
    switch (id) {
    case kIdFileOpen:
        OnFileOpen();
        return true;
    case kCustomizeHotKeysCommand:
        CustomHotKeys::Get().Customize();
        // The menus show the keys as they are now.
        RebuildMenuBar();
        return true;
    case kCmdDefaultProgram:
        OnRegisterDefaultProgram();
        return true;
    case kCmdOpenCopy:
        if (!TheApp().m_embedded)
            TheApp().OnOpenCopy();
        return true;
    case kCmdTips: {
        TipDialog tips;
        tips.DoModal();
        return true;
    }
    case kCmdSyncStatus:
        SyncStatusLayout();
        return true;
    case kCmdDockSetup:  // there is no docking template to set up
    case kCmdRepeatMenu: // accepted, without effect
        return true;
    case kCmdStatusBar:
        m_pStatusBar->setVisible(m_pStatusBar->isHidden());
        return true;
    case kCmdCascade:
        m_mdi->cascadeSubWindows();
        return true;
    case kCmdTileHorizontally:
    case kCmdTileVertically:
        m_mdi->tileSubWindows();
        return true;
    case kCmdExit:
        close();
        return true;
    case kCmdSplit:
        if (auto* child = dynamic_cast<CChildFrame*>(m_mdi->activeSubWindow()))
            child->GetSplitterWindow()->ToggleSplit();
        return true;
    case kCmdLargeIcons:
        SetLargeIcons(!m_bLargeIcons);
        return true;
    case kCmdCustomize:
    case kCmdAppearance: {
        CToolbarCustomizeDialog customize(*this, id == kCmdAppearance ? CToolbarCustomizeDialog::kAppearancePage
                                                                      : CToolbarCustomizeDialog::kCommandsPage);
        customize.DoModal();
        return true;
    }
    case kCmdMakersPage: {
        const QString key = QString::number(UiLanguage());
        const QString url = fw::GetProfileString(QStringLiteral("Maker Pages"), key,
                                                 fw::LoadResourceString(kMakersPageAddress));
        if (!url.isEmpty())
            QDesktopServices::openUrl(QUrl(url));
        return true;
    }
    default:
        if (id >= kFirstBarId && id - kFirstBarId < m_nToolBars) {
            OnToolbarVisibilityCommand(id);
            return true;
        }
        return TheApp().OnCommand(id);
    }
}

void CMainFrame::OnUpdateCommand(fw::ui::CmdUI& ui)
{
    if (CZelView* view = GetActiveView()) {
        if (const fw::ui::UpdateHandler* handler = view->Commands().FindUpdate(ui.GetID())) {
            (*handler)(ui);
            return;
        }
        if (view->Commands().FindCommand(ui.GetID())) {
            ui.Enable(true);
            return;
        }
    }
    OnUpdateFrameCommand(ui);
}

void CMainFrame::OnUpdateFrameCommand(fw::ui::CmdUI& ui)
{
    // Open, close, print set-up and the recent files are the application's.
    if (TheApp().OnUpdateCommand(ui))
        return;
    switch (ui.GetID()) {
    case kCmdDefaultProgram:
    case kCmdOpenCopy:
    case kCmdTips:
        ui.Enable(true);
        return;
    case kCmdAppNew:
    case kCmdFileNew: // no new documents in this program
        ui.Enable(false);
        return;
    case kCmdStatusBar:
        ui.SetCheck(m_pStatusBar->isHidden() ? 0 : 1);
        return;
    case kCmdSplit: {
        // No split of a document in print preview.
        auto* child = dynamic_cast<CChildFrame*>(m_mdi->activeSubWindow());
        ui.Enable(child && child->GetSplitterWindow()->CanSplit());
        return;
    }
    case kCmdCustomize:
    case kCmdAppearance:
    case kCmdCascade:
    case kCmdTileHorizontally:
    case kCmdTileVertically:
    case kCmdExit:
    case kCmdSyncStatus:
    case kCmdDockSetup:
    case kCmdRepeatMenu:
    case kCmdMakersPage:
        ui.Enable(true);
        return;
    default:
        if (const int index = ui.GetID() - kFirstBarId; index >= 0 && index < m_nToolBars && ToolbarAt(index)) {
            ui.SetCheck(ToolbarAt(index)->isHidden() ? 0 : 1);
            return;
        }
        // A command nobody handles shows disabled.
        ui.Enable(false);
    }
}

CMainFrame::~CMainFrame()
{
    CustomHotKeys::Get().DetachWindow(m_keys);
    if (ViewServices().mainFrame == m_viewHost.get())
        ViewServices().mainFrame = m_previousViewHost;
    if (ViewServices().statusObject == m_pStatusBar)
        ViewServices().statusObject = m_previousStatus;
    if (TheApp().GetMainFrame() == this)
        TheApp().SetMainFrame(nullptr);
    SetMdiHost(m_previousHost);
}

CChildFrame* CMainFrame::AddDocumentWindow(CZelDoc* doc)
{
    const bool first = m_mdi->subWindowList().isEmpty();
    auto* child = new CChildFrame(doc, m_mdi);
    m_mdi->addSubWindow(child);
    // Maximising or restoring the window changes what the caption names (after the area's own
    // change of it).
    connect(child, &QMdiSubWindow::windowStateChanged, this, [this] {
        QTimer::singleShot(0, this, [this] { UpdateMainTitle(*this); });
    });
    m_cycleKeys->Reinstall();
    if (first && CChildFrame::OpensMaximized()) {
        child->showMaximized();
    } else {
        // A window that opens normal gets a usable size inside the client area, whatever size
        // its contents ask for.
        const QSize room = m_mdi->viewport()->size();
        child->resize(QSize(room.width() * 3 / 4, room.height() * 3 / 4)
                          .expandedTo(kMinimumChildSize)
                          .boundedTo(room.expandedTo(QSize(1, 1))));
        // Cascaded below and right of the window in front, inside the client area.
        QPoint at(0, 0);
        if (const QMdiSubWindow* front = m_mdi->activeSubWindow(); front && front != child && !front->isMaximized()) {
            const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child);
            at = front->pos() + QPoint(step, step);
            if (at.x() + child->width() > room.width() || at.y() + child->height() > room.height())
                at = QPoint(0, 0);
        }
        child->move(at);
        if (first)
            child->showNormal();
        else
            child->show();
    }
    m_mdi->setActiveSubWindow(child);
    return child;
}

bool CMainFrame::OnNextWindow(bool previous)
{
    if (m_mdi->subWindowList().isEmpty())
        return false;
    // A document in print preview keeps its window in front.
    auto* active = dynamic_cast<CChildFrame*>(m_mdi->activeSubWindow());
    if (!active || !active->GetActivePane() || active->InPrintPreview())
        return true;
    if (previous)
        m_mdi->activatePreviousSubWindow();
    else
        m_mdi->activateNextSubWindow();
    return true;
}

void CMainFrame::OnChildActivated(QMdiSubWindow* window)
{
    auto* child = dynamic_cast<CChildFrame*>(window);
    UpdateMainTitle(*this);
    if (!child)
        return;
    // The document of the window in front is the one the application's commands (Close, Print
    // Setup) act on.
    if (TCDocTemplate* docs = TheApp().GetDocTemplate(); docs && child->GetDocument())
        docs->SetActiveDocument(child->GetDocument());
    // The keys address the menu bar, which is made again for the window now in front.
    CustomHotKeys::Get().OnFrameActivated();
    RebuildMenuBar();
    // The status bar shows the document's panes at once, not at the first click into it.
    SyncStatusLayout();
    m_pStatusBar->RunUpdateHandlers();
}


CChildFrame* CMainFrame::FindChild(CZelDoc* doc) const
{
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (auto* frame = dynamic_cast<CChildFrame*>(w); frame && frame->GetDocument() == doc)
            return frame;
    return nullptr;
}

void CMainFrame::DeleteDocumentWindows(CZelDoc* doc)
{
    for (CChildFrame* child : findChildren<CChildFrame*>())
        if (child->GetDocument() == doc)
            delete child;
}

void CMainFrame::OnUpdateFrameTitle(CZelDoc* doc)
{
    if (CChildFrame* frame = FindChild(doc))
        frame->setWindowTitle(doc->GetTitle());
    UpdateMainTitle(*this);
}

void CMainFrame::OnFileOpen()
{
    CZelApp& app = TheApp();
    if (app.m_embedded)
        return;
    const QStringList files = PromptFileNames(1, {}, this);
    app.m_pendingImportType = app.m_rememberedImportType;
    for (const QString& name : files) {
        bool writable = true, held = false;
        if (app.CheckDocumentAvailable(name, app.m_quiet, &writable, &held) == kAvailableAlreadyOpen)
            continue;
        if (CZelDoc* doc = app.OpenDocumentOfType(name, app.m_rememberedImportType, false, held, 1)) {
            app.NoteOpenedDocument(name, doc, writable, held);
            doc->m_flags |= 0x800;
        }
    }
}

void CMainFrame::CloseAllChildren()
{
    m_mdi->closeAllSubWindows();
    // The closed windows go now, not at a turn of the event loop that may not come (the program
    // ends right after): their views must not outlive the documents that close next.
    for (CChildFrame* child : findChildren<CChildFrame*>())
        delete child;
}

TCMdiChild* CMainFrame::GetActiveChild()
{
    // The child active last also while the program's window is hidden or another program's
    // window is active (a program driving this one, a hand-over).
    return AsChild(dynamic_cast<CChildFrame*>(m_mdi->currentSubWindow()));
}

TCMdiChild* CMainFrame::GetNextSibling(TCMdiChild* child)
{
    // Window order runs from the top child down; the stacking list has the top one last.
    const QList<QMdiSubWindow*> list = m_mdi->subWindowList(QMdiArea::StackingOrder);
    const qsizetype at = list.indexOf(AsFrame(child));
    if (at <= 0)
        return nullptr;
    return AsChild(dynamic_cast<CChildFrame*>(list.at(at - 1)));
}

CZelDoc* CMainFrame::GetChildDocument(TCMdiChild* child)
{
    return child ? AsFrame(child)->GetDocument() : nullptr;
}

void CMainFrame::ActivateChild(TCMdiChild* child)
{
    if (child)
        m_mdi->setActiveSubWindow(AsFrame(child));
}

CZelDoc* CMainFrame::GetLastActiveViewDocument()
{
    auto* frame = dynamic_cast<CChildFrame*>(m_mdi->activeSubWindow());
    return frame ? frame->GetDocument() : nullptr;
}

uint32_t CMainFrame::GetDocumentSerial(CZelDoc* doc)
{
    return doc ? uint32_t(doc->GetSerial()) : 0;
}

int CMainFrame::OnPresentationDestroyed(CZelScreen* screen, int lastPage)
{
    // The sender's own document, whichever document is active now.
    CPresentObj* show = screen ? screen->m_owner : nullptr;
    CZelDoc* doc = show ? show->GetShowDocument() : nullptr;
    if (!doc || doc->GetPresentObj() != show || show->GetShowWindow() != screen)
        return 0;
    if (screen->EndedByEscape())
        for (fw::Document::Listener* listener : doc->GetListeners())
            if (auto* view = dynamic_cast<CZelView*>(listener)) {
                if (TCZelOp* op = view->GetZelOp())
                    op->GoToPage(uint16_t(std::max(1, lastPage)));
                break;
            }
    doc->EndPresentation();
    return 1;
}

void CMainFrame::EndAllShows()
{
    TCDocTemplate* docs = TheApp().GetDocTemplate();
    for (int i = 0; docs && i < docs->GetDocumentCount(); ++i)
        if (CZelDoc* doc = docs->GetDocument(i))
            doc->EndSlideShow();
}

bool CMainFrame::IsPresentationRunning()
{
    TCDocTemplate* docs = TheApp().GetDocTemplate();
    for (int i = 0; docs && i < docs->GetDocumentCount(); ++i)
        if (CZelDoc* doc = docs->GetDocument(i); doc && doc->HasActivePresentation())
            return true;
    return false;
}
