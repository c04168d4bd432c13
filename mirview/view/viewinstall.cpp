#include "view/viewinstall.h"

#include <algorithm>

#include <QCursor>
#include <QGuiApplication>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "editing/mousehit.h"
#include "pictures/pageimages.h"
#include "view/viewclip.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

void InstallViewServices()
{
    InvalidateServices().activeViewZoom = [] {
        const CZelView* view = ViewGlobals().activeView;
        return view && view->GetZelOp() ? int(view->GetZelOp()->m_zoom) : 100;
    };
    InvalidateServices().repaintNow = [](fw::Document::Listener* listener, TCPage* page, const TRect& rect) {
        if (auto* view = dynamic_cast<CZelView*>(listener))
            view->RedrawPageArea(page, rect);
    };
    FlowServices().refreshPageIndicator = [](CZelDoc* doc) {
        if (!doc)
            return;
        for (fw::Document::Listener* listener : doc->GetListeners())
            if (auto* view = dynamic_cast<CZelView*>(listener))
                view->RefreshStatusIndicator(8502);
    };
    // After a Ctrl+wheel zoom the point under the mouse is hit-tested afresh, as for a move.
    ViewServices().hoverAfterZoom = [](CZelView& view, QPoint client) {
        TCZelOp* op = view.GetZelOp();
        if (!op)
            return;
        TCMouseHit hit;
        hit.client = client;
        hit.message = 0x0200;
        QPoint device = client;
        view.ClientToDocPoint(&device);
        hit.device = device;
        hit.TrackButton(false);
        op->HitTestPoint(hit);
        hit.UpdateCursor(op->m_mouseMode, op->m_objectState, view.GetDocument(), view.IsKeyHeld(0x11));
    };
    // A saved document shown in a view carries a picture of its first page, at screen resolution.
    CZelDoc::GetServices().firstPageMetafile = [](CZelDoc& doc) -> std::vector<uint8_t> {
        const auto& listeners = doc.GetListeners();
        if (std::none_of(listeners.begin(), listeners.end(),
                         [](fw::Document::Listener* l) { return dynamic_cast<CZelView*>(l) != nullptr; }))
            return {};
        std::vector<PagePicture> pictures = RenderPagesToPictures(doc, 1, 1, false, 4, 0, false);
        return pictures.empty() ? std::vector<uint8_t>() : std::move(pictures.front().metafile);
    };
    TextWrapServices().waitCursor = [](bool on) {
        // Headless runs have no cursor to change.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        if (on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    };
    // Clipboard commands' children, drags out of the view, the paste caret and the drop services.
    InstallViewClipServices();
}
