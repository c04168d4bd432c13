// Drawing-object creation: the frames that carry lines, rectangles, rounded rectangles, ellipses,
// arcs, pies, polylines, polygons and curves, connectors, auto-shapes and text art, made from page
// points (twips from the page's top-left corner). The mouse's creation modes reach them through
// TCZelOp::CreateShapeByMode; automation, the document readers and the other frame commands call
// the creators directly. A creator gives back a frame that is on its page but in no frame list:
// the caller places it (or deletes it). The floating table of the table tool is made here too.
//
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/modeltypes.h"

class TCFrame;
class TCGrapAtt;
class TCPage;
class TCZelOp;

// Lines keep their points in the order given (a line keeps its direction); rectangles,
// rounded rectangles and ellipses are at least 50 twips each way. Unless the program itself is
// editing the document (import, paste from a foreign format), the points are cut to the paper.
TCFrame* CreateLineShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att);
TCFrame* CreateArrowLineShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att);
TCFrame* CreateDoubleArrowLineShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att);
TCFrame* CreateRectangleShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att);
TCFrame* CreateRoundRectShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att);
TCFrame* CreateEllipseShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att);
TCFrame* CreateArcShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att);
// Exactly three points: the circle's point (the radius is its distance from the centre), the
// centre, and the point that gives the end direction.
TCFrame* CreatePieShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att);
// A connector between the first two points, attached to no frame.
TCFrame* CreateLinkerShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att);
// Every point; the list is made relative to the frame in place.
TCFrame* CreatePolygonShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, bool closed, bool curve,
    const TCGrapAtt& att);
// A text box whose outline is the auto-shape of the code, centred text; a code of no family gives
// a plain centred text box. Adjust values -1 take the shape's defaults.
TCFrame* CreateAutoShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att, int code,
    const std::array<int32_t, 8>& adjust);
// Text art of a glyph outline; with fitAndCentre the frame is shrunk into the paper and centred in
// the view.
TCFrame* CreateTextArtShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points,
    const std::vector<uint8_t>& types, const TCGrapAtt& att, bool fitAndCentre);

// The table tool's floating table of the table manager's row and column counts over the
// rectangle, positioned on the page with the caret in its first cell; null when none was made.
TCFrame* CreateTableObject(TCZelOp& op, TCPage* page, const TRect& rect);

// The two automatic-size flags the next text box drawn with the text-box tool takes (auto-resize,
// auto-width); the second is consumed by each box drawn.
struct TCNewTextBoxSizeFlags {
    uint8_t autoResize = 0;
    uint8_t autoWidth = 0;
};
TCNewTextBoxSizeFlags& NewTextBoxSizeFlags();

// The view's rectangle command: a rectangle drawing frame placed in the page's anchored frames;
// null when the page has none.
TCFrame* CreatePlacedRectangle(TCZelOp& op, TCPage& page, const TRect& rect);
