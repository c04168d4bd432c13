#include "app/mainframe.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QFileDialog>
#include <QApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>

#include "app/displayinfo.h"
#include "app/filedialog.h"
#include "app/zelapp.h"
#include "docfile/zeldoc.h"
#include "framework/prompt.h"
#include "framework/ui/accel.h"
#include "view/zelview.h"
#include "framework/strings.h"

namespace {

// TCMdiChild is opaque to the layout; here it is a child frame.
TCMdiChild* AsChild(CChildFrame* frame) { return reinterpret_cast<TCMdiChild*>(frame); }
CChildFrame* AsFrame(TCMdiChild* child) { return reinterpret_cast<CChildFrame*>(child); }

} // namespace

CChildFrame::Services& CChildFrame::GetServices()
{
    static Services services;
    return services;
}

CChildFrame::CChildFrame(CZelDoc* doc, QWidget* parent) : QMdiSubWindow(parent), m_doc(doc)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (GetServices().makeView)
        m_view = GetServices().makeView(doc, this);
    if (!m_view)
        m_view = new QWidget(this);
    setWidget(m_view);
    setWindowTitle(doc ? doc->GetTitle() : QString());
}

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("MirethFrameWindow"));
    setWindowTitle(fw::ProgramCaption());
    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_mdi);
    m_previousHost = SetMdiHost(this);
    m_keys = new fw::ui::AcceleratorFilter(this, [this](int command) { return OnCommand(command); });
    m_keys->SetTable(fw::ui::LoadAcceleratorTable(128));
    TheApp().SetMainFrame(this);
    // The monitor list follows the screens.
    Displays().Refresh();
    connect(qApp, &QGuiApplication::screenAdded, this, [] { Displays().Refresh(); });
    connect(qApp, &QGuiApplication::screenRemoved, this, [] { Displays().Refresh(); });
    // Idle work runs each time the event loop has nothing left to do.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [] { TheApp().OnIdle(0); });
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (TheApp().SaveAllModified())
        event->accept();
    else
        event->ignore();
}

CZelView* CMainFrame::GetActiveView() const
{
    auto* frame = dynamic_cast<CChildFrame*>(m_mdi->activeSubWindow());
    return frame ? dynamic_cast<CZelView*>(frame->GetActiveView()) : nullptr;
}

bool CMainFrame::OnCommand(int id)
{
    if (CZelView* view = GetActiveView(); view && view->OnCommand(id))
        return true;
    if (id == kIdFileOpen) {
        OnFileOpen();
        return true;
    }
    return false;
}

CMainFrame::~CMainFrame()
{
    if (TheApp().GetMainFrame() == this)
        TheApp().SetMainFrame(nullptr);
    SetMdiHost(m_previousHost);
}

CChildFrame* CMainFrame::AddDocumentWindow(CZelDoc* doc)
{
    auto* child = new CChildFrame(doc);
    m_mdi->addSubWindow(child);
    child->showMaximized();
    m_mdi->setActiveSubWindow(child);
    return child;
}

CChildFrame* CMainFrame::FindChild(CZelDoc* doc) const
{
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (auto* frame = dynamic_cast<CChildFrame*>(w); frame && frame->GetDocument() == doc)
            return frame;
    return nullptr;
}

void CMainFrame::OnUpdateFrameTitle(CZelDoc* doc)
{
    if (CChildFrame* frame = FindChild(doc))
        frame->setWindowTitle(doc->GetTitle());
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
}

TCMdiChild* CMainFrame::GetActiveChild()
{
    return AsChild(dynamic_cast<CChildFrame*>(m_mdi->activeSubWindow()));
}

TCMdiChild* CMainFrame::GetNextSibling(TCMdiChild* child)
{
    const QList<QMdiSubWindow*> list = m_mdi->subWindowList(QMdiArea::StackingOrder);
    const qsizetype at = list.indexOf(AsFrame(child));
    if (at < 0 || at + 1 >= list.size())
        return nullptr;
    return AsChild(dynamic_cast<CChildFrame*>(list.at(at + 1)));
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
