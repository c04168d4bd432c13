// Frame geometry services: what TCFrame's rectangle, corner, extent, hit-test and fitting
// operations (declared in frame.h, defined in framegeom.cpp) need of the drawing objects,
// auto-shapes, tables and the editing engine. Those subsystems install the hooks; an unset hook
// answers "nothing there", and the frame then falls back to its own rectangle.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/modeltypes.h"

namespace fw {
class DC;
}
class TCFrame;
class TCLine;
class TCPage;
struct TCDrawContext;

// The hit tolerance used when a caller passes 0 or less.
constexpr int32_t kDefaultHitTolerance = 60;
// Fixed value of pi used by rotation, so corner points come out the same every time.
constexpr double kFramePi = 3.1415926535;

struct TCFrameGeomServices {
    // The drawing object's own hit test of a point relative to the frame's top-left.
    std::function<int(TCFrame& frame, void* engine, TPoint relative)> drawObjectHitTest;
    // The drawing object's bounds with its arrowheads, relative to the frame's top-left; false
    // when it has none.
    std::function<bool(TCFrame& frame, TRect& out)> arrowBounds;
    // An auto-shape's bounding rectangle for an extent mode, relative to the frame's top-left.
    std::function<bool(TCFrame& frame, int mode, TRect& out)> shapeBounds;
    // An auto-shape's outline points relative to the frame's top-left (vertex hit test).
    std::function<std::vector<TPoint>(TCFrame& frame)> shapeOutlinePoints;
    // Union of a table's cell extents grown by half their borders (extent mode 2).
    std::function<bool(TCFrame& table, TRect& out)> tableCellExtent;
    // Whether an in-text table's anchor touches another anchored table.
    std::function<bool(TCFrame& table)> anchorBesideTable;
    // The selection-handle size in document units the editing engine keeps.
    std::function<int32_t()> selectionHandleSize;
    // Half the width of line-width index 5 of the drawing line-width list.
    std::function<int32_t()> lineWidth5;

    // Anchoring, from the editing engine of the document's first view (unset: no view):
    // the text frame under a page point other than `self` (floating: for a floating frame;
    // frameSearch passed on);
    std::function<TCFrame*(TCPage* page, TCFrame* self, TPoint pt, bool floating, int frameSearch)> textFrameAt;
    // the text position under a page point of a text frame (the engine turns it into device units).
    std::function<bool(TCFrame* textFrame, TPoint pt, int flagA, int flagB, TCLine*& line, int& index)> hitTestText;
    // While the view inserts pasted or dropped content and the caret is plain: its line and frame.
    std::function<bool(TCFrame& frame, TCLine*& caretLine, TCFrame*& caretFrame)> pasteCaret;
    // The last piece of a table continued over pages; null when the table does not continue.
    std::function<TCFrame*(TCFrame& table)> lastTablePiece;
    // Moves a table frame with its cells through the editing engine.
    std::function<void(TCFrame& table, int32_t dx, int32_t dy)> offsetTableFrame;

    // The graphic object's mode drawing of the frame's shape at the context's resolution and zoom
    // (the drawing object for drawing frames, else the graphic-attribute object).
    std::function<void(TCFrame& frame, fw::DC& dc, TCDrawContext& ctx)> drawShapeFill;
};
TCFrameGeomServices& FrameGeomServices();

// The frame's rectangle grown by its outer margins.
TRect InflatedByMargins(const TCFrame& frame);
// The rectangle with left <= right and top <= bottom.
TRect NormalisedRect(TRect r);
