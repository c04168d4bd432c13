// The view interface: what the editing engine and the caret need of the window that shows a
// document. The operation object of a view holds one (the document's own operation object has
// none); the view core implements it on its widget, tests on a QImage. Device coordinates are the
// pixels of the operation object's mapping (page and frame coordinates scaled by zoom and
// resolution, less the mapping origin); client coordinates are the window's own, which differ
// from device ones when narrow pages are centred. User-interface thread only.
#pragma once

#include <cstdint>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "model/modeltypes.h"

namespace fw {
class DC;
}

class TCViewInterface {
public:
    virtual ~TCViewInterface() = default;

    // The client area in pixels.
    virtual QSize GetClientSize() const = 0;
    // A device point in client pixels (the window caret, the composition window), and a client
    // point on the screen.
    virtual QPoint DocToClientPoint(QPoint device) const { return device; }
    virtual QPoint ClientToScreen(QPoint client) const { return client; }
    // The client area of the top-level window that holds the view, in the view's client pixels
    // (a drag may run on over the rest of that window); without one, the view's own client area.
    virtual QRect MainWindowClientRect() const { return QRect(QPoint(0, 0), GetClientSize()); }
    // The document view under a client point, wherever it lies on the screen: 0 none, 1 this one,
    // 2 another.
    virtual int ViewUnderPoint(QPoint client) const { return QRect(QPoint(0, 0), GetClientSize()).contains(client) ? 1 : 0; }

    // The view's client device context, drawn on directly (XOR feedback and highlights land on
    // the view's off-screen copy as well as the screen). Every Get is paired with a Release.
    virtual fw::DC* GetViewDC() = 0;
    virtual void ReleaseViewDC(fw::DC* dc) = 0;

    // Zoom commands 4700-4707 and fit commands 4710-4712.
    virtual void RunViewCommand(int commandId) = 0;
    // Sets the view's own zoom fields without a command.
    virtual void SetZoom(int zoomPercent) = 0;
    // The multi-page arrangement: places the pages of the array being edited, so many per row.
    virtual void ArrangePages(int pagesPerRow) = 0;
    // Recomputes the scroll bars: 0 horizontal, 1 vertical, 3 both.
    virtual void UpdateScrollBars(int bars) = 0;
    // Scrolls the window by a device offset.
    virtual void ScrollBy(int dx, int dy) = 0;
    // The position and the largest position of a scroll bar; false without one.
    virtual bool GetScrollPosition(bool vertical, int& position, int& limit) const
    {
        (void)vertical, (void)position, (void)limit;
        return false;
    }
    // One step of a scroll bar (the bar's SB_ codes: 0 line back, 1 line on).
    virtual void ScrollStep(bool vertical, int code) { (void)vertical, (void)code; }
    // Whether the left mouse button is held now.
    virtual bool IsLeftButtonDown() const { return false; }
    // After the page placement or zoom changed: scroll position, bars and a repaint.
    virtual void RefreshZoomAndScroll() {}
    // Invalidates a device rectangle (null: the whole window).
    virtual void Invalidate(const TRect* deviceRect, bool erase) = 0;
    // Paints what is invalid now.
    virtual void UpdateWindow() {}

    // The window caret. The caret object decides its geometry, form and colour; the view draws it
    // by XOR so that drawing it twice restores every pixel. A solid caret inverts; a coloured
    // caret XORs its colour.
    virtual void CreateCaret(int width, int height, bool solid, uint32_t colour) = 0;
    virtual void SetCaretPos(QPoint client) = 0;
    virtual void ShowCaret() = 0;
    virtual void HideCaret() = 0;
    virtual void DestroyCaret() = 0;
    // The input method's composition window follows the caret.
    virtual void PlaceCompositionWindow(QPoint client) {}

    // Table formula input, status indicators, document-change notes and posted commands.
    virtual void OnFormulaInput() {}
    virtual void RefreshStatusIndicator(int paneId) {}
    virtual void NoteDocumentChange(int x, int y, int code) {}
    virtual void PostCommand(int commandId) {}

    // The busy mark of the view while an undo or redo replays, and the keyboard focus.
    virtual void SetBusy(bool busy) {}
    virtual void SetFocus() {}
};
