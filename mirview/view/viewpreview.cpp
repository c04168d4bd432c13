// Print preview: a mode of the document shown in a second window on it, with the preview tool
// bar in place of the main frame's own.
#include "view/zelview.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QToolBar>

#include "app/appenv.h"
#include "app/mainframe.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "framework/print/printerdc.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/line.h"
#include "print/printjob.h"
#include "view/viewhosts.h"
#include "widgetry/cooltoolbar.h"
#include "widgetry/menuresource.h"

namespace {

constexpr int kPreviewToolBar = 2420;
constexpr int kPreviewTitle = 22097;

// What entering the preview changed, put back when it is left.
struct PreviewState {
    bool leftWebLayout = false;
    int savedHScroll = 0;
    std::vector<QPointer<QToolBar>> hiddenBars;
    QPointer<QMdiSubWindow> window;
};
PreviewState& Preview()
{
    static PreviewState state;
    return state;
}

bool IsPreviewBar(const QToolBar* bar)
{
    const QString id = QString::number(kPreviewToolBar);
    return bar->objectName() == id || bar->objectName() == QStringLiteral("Toolbar") + id;
}

// The frame's own preview bar when its bar set has one, else a bar made for the preview.
QToolBar* PreviewBar(CMainFrame* main, bool make)
{
    const QString name = QString::number(kPreviewToolBar);
    for (QToolBar* bar : main->findChildren<QToolBar*>())
        if (IsPreviewBar(bar))
            return bar;
    if (!make)
        return nullptr;
    // The bar set of the start-up has no preview bar: one is made from the same buttons (print,
    // the pages, zoom, close), whose commands go through the frame.
    auto* bar = new CCoolTBarWGX(main);
    bar->setObjectName(name);
    bar->LoadToolBar(kPreviewToolBar, LoadToolbarResource(kPreviewToolBar));
    QPointer<CMainFrame> frame(main);
    bar->SetCommandSink([frame](int command) {
        if (frame)
            frame->OnCommand(command);
    });
    main->addToolBar(bar);
    return bar;
}

// Closing the preview window by its own close box leaves the preview (without closing it again).
class PreviewCloseWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched == Preview().window) {
            CZelView* view = watched->findChild<CZelView*>();
            if (view && view->GetDocument() && view->GetDocument()->m_inViewPreview)
                view->TogglePrintPreview(false);
        }
        return false;
    }
};

// The options' full-screen switch, as the full-screen command (4713) keeps it.
constexpr size_t kOptFullScreen = 606;

// Transient editing states do not live on into or out of the preview: a running table resize
// stops; selected objects are deselected with their marks erased (a selected cell is left by the
// table editor); a text block is hidden and the caret shown again; otherwise the full-screen view
// is left.
void EndTransientSelection(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    TCSelectionSet* selection = doc ? doc->m_selection : nullptr;
    if (!caret || !selection || !view.GetZelOp())
        return;
    if (ViewServices().cancelTableResize)
        ViewServices().cancelTableResize(*doc);
    if (TCFrame* first = selection->GetFirstFrame()) {
        if (first->m_type != TCFrame::kCellText || !ViewServices().tableTakesEscape
            || !ViewServices().tableTakesEscape(*doc))
            view.GetZelOp()->DeselectAll();
    } else if (caret->m_mode == TCCaret::kBlock) {
        caret->DropTextBlock();
    } else if (caret->m_mode == TCCaret::kText && caret->m_line && caret->m_line->GetNoteNumber() != 0) {
        // A caret in a note's text goes back to its reference.
        if (EditingServices().jumpFromNoteNode)
            EditingServices().jumpFromNoteNode(*view.GetZelOp(), caret->m_line, caret->m_index);
    } else if (GetAppEnv() && GetAppEnv()->GetOptionU8(kOptFullScreen)) {
        view.OnCommand(4713);
    }
}

} // namespace

void CZelView::OnFilePrintPreview()
{
    if (!m_doc || !m_engine)
        return;
    PreviewState& state = Preview();
    bool restoredWeb = false;
    if (m_doc->m_flags & CZelDoc::kWebLayout) {
        OnCommand(4742);
        state.leftWebLayout = !(m_doc->m_flags & CZelDoc::kWebLayout);
    } else if (m_doc->m_inViewPreview && state.leftWebLayout) {
        restoredWeb = true;
        state.leftWebLayout = false;
    }
    if (TCZelOp* own = m_doc->GetZelOp())
        own->CopyFrom(*m_engine);
    CZelDoc* doc = m_doc;
    TogglePrintPreview(true);
    if (restoredWeb) {
        // This view may be the preview window that just closed: the document's remaining view.
        auto* main = dynamic_cast<CMainFrame*>(window());
        CZelView* view = main ? main->GetActiveView() : this;
        if (view && view->GetDocument() == doc) {
            if (!(doc->m_flags & CZelDoc::kWebLayout))
                view->OnCommand(4742);
            view->OnZoomPreset(4703);
            view->horizontalScrollBar()->setValue(state.savedHScroll);
        }
    }
}

void CZelView::TogglePrintPreview(bool closeWindow)
{
    if (!m_doc)
        return;
    PreviewState& state = Preview();
    EndTransientSelection(*this);
    auto* main = dynamic_cast<CMainFrame*>(window());
    if (main)
        main->setUpdatesEnabled(false);
    if (m_doc->m_inViewPreview) {
        m_doc->m_inViewPreview = 0;
        m_doc->m_previewMagnifier = 0;
        m_doc->m_showPrintableArea = 0;
        QMdiSubWindow* preview = state.window;
        state.window = nullptr;
        if (main) {
            for (const QPointer<QToolBar>& bar : state.hiddenBars)
                if (bar)
                    bar->show();
            if (QToolBar* bar = PreviewBar(main, false))
                bar->hide();
        }
        state.hiddenBars.clear();
        if (closeWindow && preview)
            preview->close();
        if (TCZelOp* op = m_doc->GetZelOp()) {
            op->PlacePages(m_doc->GetPageArray(), 1);
            op->ComputeLayoutExtent();
        }
    } else {
        // The printer's values for the printable-area frame; zero without a printer.
        TCPrintOptions opt = TCPrintOptions::Current();
        std::unique_ptr<fw::PrinterDC> dc;
        if (const QString printer = EffectivePrinterName(); !printer.isEmpty())
            dc = fw::PrinterDC::Create(printer, nullptr);
        opt.setDpi(dc ? dc->GetDeviceCaps(fw::LOGPIXELSX) : 0, dc ? dc->GetDeviceCaps(fw::LOGPIXELSY) : 0);
        opt.setOffsets(dc ? dc->GetDeviceCaps(fw::PHYSICALOFFSETX) : 0, dc ? dc->GetDeviceCaps(fw::PHYSICALOFFSETY) : 0);
        opt.setPrintableSize(dc ? dc->GetDeviceCaps(fw::HORZRES) : 0, dc ? dc->GetDeviceCaps(fw::VERTRES) : 0);
        m_doc->m_inViewPreview = 1;
        m_doc->m_previewMagnifier = 1;
        state.savedHScroll = horizontalScrollBar()->value();
        if (main) {
            state.hiddenBars.clear();
            for (QToolBar* bar : main->findChildren<QToolBar*>())
                if (bar->isVisible() && !IsPreviewBar(bar)) {
                    state.hiddenBars.push_back(bar);
                    bar->hide();
                }
            PreviewBar(main, true)->show();
            if (CChildFrame* child = main->AddDocumentWindow(m_doc)) {
                child->setWindowTitle(m_doc->GetTitle() + QStringLiteral("-") + fw::LoadResourceString(kPreviewTitle));
                child->showMaximized();
                state.window = child;
                child->installEventFilter(new PreviewCloseWatcher(child));
            }
        }
    }
    if (main)
        main->setUpdatesEnabled(true);
}
