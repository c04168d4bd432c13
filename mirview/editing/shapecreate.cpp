/*
 * Turns the points traced by a drag into new frames on a page: lines, closed shapes, arcs, pies,
 * polygons, connectors, auto-shapes, text art, tables and text boxes. CreateShapeByMode picks a
 * creator from the mouse mode, then positions the finished frame and sets up its text wrap. The
 * usual path through a creator is to cut the points to the paper, make a frame in page
 * coordinates, build the drawing object relative to that frame, hand the object over and mark the
 * document modified. While a macro is being recorded, that path ends with the matching script
 * step.
 */
#include "editing/shapecreate.h"

#include <algorithm>
#include <memory>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "drawing/drawbasic.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "drawing/texture.h"
#include "editing/editstate.h"
#include "editing/macrohooks.h"
#include "editing/macrorecord.h"
#include "editing/mousehit.h"
#include "editing/selectiondrop.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/lineedit.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "shapes/blockarrow.h"
#include "shapes/border.h"
#include "shapes/placard.h"
#include "shapes/star.h"
#include "shapes/tag.h"
#include "shapes/template.h"
#include "table/table.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "undo/undorecord.h"

namespace {

// A drawing object failed to come into being.
constexpr int kCreationFailed = 1998;
// Text-box size flags of the frame's second flag byte.
constexpr uint32_t kAutoResize = 0x1000;
constexpr uint32_t kAutoWidth = 0x2000;
// Wrap side (bits 4-5) of frames and of the document's flags.
constexpr uint32_t kWrapSide = 0x30;
// Vertical text alignment (bits 2-3 of the first flag byte): 1 centred.
constexpr uint32_t kVerticalAlignMask = 0x0C;
constexpr uint32_t kVerticalCentre = 0x04;
// Applied to the closed two-point kinds after the corners are put in order: a drag of 10 by 120
// gives a frame of 50 by 120, and a click without movement gives one of 50 by 50.
constexpr int32_t kLeastExtent = 50;
// Text boxes of the plain text-frame tools are at least this large.
constexpr int32_t kPlainBoxWidth = 400;
constexpr int32_t kPlainBoxHeight = 200;
// Below this each way a text box of the text-box tool grows with its text in width.
constexpr int32_t kSmallBox = 400;
// Family names of the auto-shape codes in the macro script, and the word after them.
constexpr int kShapeWordString = 21886;
// Posted to the view after a plain text frame of either direction was drawn.
constexpr int kPlainBoxCommands[2] = {5211, 5212};

// Keeps the first two points in the order they were drawn, so right may be less than left and
// callers normalise where they need to. A single point gives an empty rectangle at that point, no
// points the zero rectangle.
TRect RectOf(const std::vector<TPoint>& points)
{
    if (points.size() < 2)
        return points.empty() ? TRect{} : TRect{points[0].x, points[0].y, points[0].x, points[0].y};
    return {points[0].x, points[0].y, points[1].x, points[1].y};
}

// Unlike RectOf this takes in every point, and its corners come out ordered. Callers check for an
// empty list first.
TRect BoundsOf(const std::vector<TPoint>& points)
{
    return {TCDrawObj::GetMinX(points), TCDrawObj::GetMinY(points), TCDrawObj::GetMaxX(points),
            TCDrawObj::GetMaxY(points)};
}

// Edits made by a program keep the coordinates they ask for; those made by hand are cut to the
// paper.
bool Clamping() { return !EditState().programEdit; }

void MarkModified(TCZelOp& op)
{
    if (CZelDoc* doc = op.GetDocument())
        doc->SetModifiedMark(true);
}

// A new frame of the type on the page over the rectangle; null when the document hands out no id.
TCFrame* NewFrameOnPage(TCZelOp& op, TCPage* page, int type, const TRect& rect)
{
    CZelDoc* doc = op.GetDocument();
    TCFrame* frame = doc ? doc->NewFrame(type) : nullptr;
    if (!frame)
        return nullptr;
    // The frame gets its page and place here but no list holds it yet. The caller has to position
    // it with SetFramePositioning or delete it.
    frame->SetPage(page, 0);
    frame->SetFrameRect(rect, true);
    return frame;
}

// What the line, rectangle, rounded-rectangle, ellipse and arc creators share: the two points
// (cut to the paper unless the program edits) stay in their order, the frame rectangle is
// normalised (grown to the least extent for closed kinds), and the object gets its geometry from
// the points made relative to the frame.
template <typename Object, typename Geometry>
TCFrame* CreateTwoPointShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att,
    int frameType, bool leastExtent, Geometry geometry)
{
    if (!page || points.size() < 2)
        return nullptr;
    TRect rect = RectOf(points);
    if (Clamping())
        ClampRectToPage(page, rect);
    // The corners are taken after the cut to the paper but before normalising, which would lose
    // the direction of the drag. Dragging from (500,300) to (200,100) gives the frame
    // (200,100)-(500,300), with a at (300,200) and b at (0,0) inside it.
    TPoint a{rect.left, rect.top}, b{rect.right, rect.bottom};
    rect = NormalisedRect(rect);
    // Growth goes to the right and down, and a and b stay where they were. Closed kinds therefore
    // have to draw from the local rectangle handed to the geometry callback, not from the two
    // points.
    if (leastExtent) {
        rect.right = std::max(rect.right, rect.left + kLeastExtent);
        rect.bottom = std::max(rect.bottom, rect.top + kLeastExtent);
    }
    TCFrame* frame = NewFrameOnPage(op, page, frameType, rect);
    if (!frame)
        return nullptr;
    // Needs the frame rectangle set above, since the points are made relative to it.
    PageToFramePoint(frame, a);
    PageToFramePoint(frame, b);
    auto object = std::make_unique<Object>();
    object->SetGrapAtt(att);
    // The callback runs here, before the object passes to the frame, so whatever it captures by
    // reference is filled in by the time this function returns a frame.
    geometry(*object, a, b, TRect{0, 0, rect.Width(), rect.Height()});
    frame->SetContent(std::move(object));
    MarkModified(op);
    return frame;
}

// The three public line creators differ only in the pair of arrow styles: 0 and 0, 0 and 1, 1 and
// 1. With both 0 the object's arrow styles are not touched at all.
TCFrame* CreateLine(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att, int startArrow,
    int endArrow)
{
    TCFrame* frame = CreateTwoPointShape<TCDrawLine>(op, page, points, att, TCFrame::kLine, false,
        [&](TCDrawObj& line, TPoint a, TPoint b, const TRect&) {
            if (startArrow || endArrow)
                line.SetArrowStyles(startArrow, endArrow);
            line.SetAsLine(a, b);
        });
    if (frame && MacroRecording()) {
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        MacroRecordLine(frame->m_rect.left, frame->m_rect.top, frame->m_rect.right, frame->m_rect.bottom, variable);
    }
    return frame;
}

// Gives the resource string that names the family of a code in a macro note, for example 21881 for
// code 205. Codes in the gaps between the ranges, such as 250, give 0, and CreateAutoShape then
// leaves the name empty.
int ShapeFamilyString(int code)
{
    if (code >= 100 && code <= 129)
        return 21880;
    if (code >= 200 && code <= 241)
        return 21881;
    if (code >= 300 && code <= 319)
        return 21882;
    if (code >= 400 && code <= 436)
        return 21883;
    if (code >= 500 && code <= 571)
        return 21884;
    if (code >= 600 && code <= 621)
        return 21885;
    return 0;
}

// The family object of a code, with its adjust values; null for a code of no family.
std::unique_ptr<TCTemplate> MakeFamilyObject(int code, const std::array<int32_t, 8>& adjust)
{
    // These codes are let through whatever GetShapeFamily says of them. For the rest, families 0,
    // 1 and 2 give no object, and the caller is left with a plain text box.
    const bool border = (code >= 100 && code <= 128) || (code >= 200 && code <= 241) || code == 313 || code == 318;
    const int family = TCFrame::GetShapeFamily(code);
    if (!border && (family == 0 || family == 1 || family == 2))
        return nullptr;
    std::unique_ptr<TCTemplate> shape = CreateAutoShapeForCode(code);
    // The concrete class decides how many of the eight adjust values are used: borders and block
    // arrows take all eight, placards, stars and tags the first four. If no object was made, every
    // cast gives null and null is returned.
    if (auto* b = dynamic_cast<TCBorder*>(shape.get()))
        std::copy(adjust.begin(), adjust.end(), b->m_adjustValues);
    else if (auto* p = dynamic_cast<TCPlacard*>(shape.get()))
        std::copy(adjust.begin(), adjust.begin() + 4, p->m_adjustValues);
    else if (auto* s = dynamic_cast<TCStar*>(shape.get()))
        std::copy(adjust.begin(), adjust.begin() + 4, s->m_adjustValues);
    else if (auto* t = dynamic_cast<TCTag*>(shape.get()))
        std::copy(adjust.begin(), adjust.begin() + 4, t->m_adjustValues);
    else if (auto* a = dynamic_cast<TCBlockArrow*>(shape.get()))
        std::copy(adjust.begin(), adjust.end(), a->m_adjust + 6);
    return shape;
}

// The least the shrink into the paper needs: a frame larger than the paper keeps its proportions
// and fits inside it from the paper's corner.
void FitToPaper(TCFrame& frame)
{
    const TCPage* page = frame.GetPage();
    if (!page)
        return;
    TRect paper{0, 0, 0, 0};
    ClampRectToPage(page, paper);
    // The paper's size is read off by clamping: a rectangle far beyond the paper comes back with
    // its right and bottom edges on the paper's own.
    TRect far{INT32_MAX / 2, INT32_MAX / 2, INT32_MAX / 2, INT32_MAX / 2};
    ClampRectToPage(page, far);
    const int32_t paperW = far.right, paperH = far.bottom;
    const TRect r = frame.m_rect;
    const int32_t w = r.Width(), h = r.Height();
    if (w <= 0 || h <= 0 || paperW <= 0 || paperH <= 0 || (w <= paperW && h <= paperH))
        return;
    // The smaller ratio is used for both directions, so the proportions hold and both sides fit. A
    // frame of 4000 by 1000 on paper of 2000 by 2800 has the ratios 0.5 and 2.8, and becomes 2000
    // by 500.
    const double scale = std::min(double(paperW) / w, double(paperH) / h);
    const int32_t nw = int32_t(w * scale), nh = int32_t(h * scale);
    frame.SetFrameRect({0, 0, nw, nh}, true);
}

} // namespace

TCNewTextBoxSizeFlags& NewTextBoxSizeFlags()
{
    // One set of flags shared by the whole program. CreateShapeByMode clears autoWidth after each
    // text box it makes, so a caller has to set it again for the next one, while autoResize stays
    // as set.
    static TCNewTextBoxSizeFlags flags;
    return flags;
}

TCFrame* CreateLineShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att)
{
    return CreateLine(op, page, points, att, 0, 0);
}

TCFrame* CreateArrowLineShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att)
{
    return CreateLine(op, page, points, att, 0, 1);
}

TCFrame* CreateDoubleArrowLineShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att)
{
    return CreateLine(op, page, points, att, 1, 1);
}

TCFrame* CreateRectangleShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att)
{
    // Draws from the frame's local rectangle and ignores the two points, so a rectangle grown to
    // the least extent fills its whole frame.
    TCFrame* frame = CreateTwoPointShape<TCDrawRectangle>(op, page, points, att, TCFrame::kRectangle, true,
        [](TCDrawObj& o, TPoint, TPoint, const TRect& r) { o.SetAsRectangle({r.left, r.top}, {r.right, r.bottom}); });
    if (frame && MacroRecording()) {
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        MacroRecordRectangle(frame->m_rect.left, frame->m_rect.top, frame->m_rect.right, frame->m_rect.bottom, variable);
    }
    return frame;
}

TCFrame* CreateRoundRectShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att)
{
    TCFrame* frame = CreateTwoPointShape<TCDrawRoundRect>(op, page, points, att, TCFrame::kRoundRect, true,
        [&att](TCDrawObj& o, TPoint, TPoint, const TRect& r) {
            o.SetAsRoundRect({r.left, r.top}, {r.right, r.bottom}, att.m_rounding);
            // The shared creator has already set these attributes; setting them again after the
            // geometry makes the caller's values the last ones written.
            o.SetGrapAtt(att);
        });
    if (frame && MacroRecording()) {
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        MacroRecordRoundRect(frame->m_rect.left, frame->m_rect.top, frame->m_rect.right, frame->m_rect.bottom, 0,
            variable);
    }
    return frame;
}

TCFrame* CreateEllipseShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att)
{
    TCFrame* frame = CreateTwoPointShape<TCDrawEllipse>(op, page, points, att, TCFrame::kEllipse, true,
        [](TCDrawObj& o, TPoint, TPoint, const TRect& r) { o.SetAsEllipse(r); });
    if (frame && MacroRecording()) {
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        MacroRecordEllipse(frame->m_rect.left, frame->m_rect.top, frame->m_rect.right, frame->m_rect.bottom, variable);
    }
    return frame;
}

TCFrame* CreateArcShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att)
{
    // Filled by the callback with points relative to the frame, and turned into page coordinates
    // further down for the macro. The frame rectangle would not do there, because normalising it
    // has dropped which end the arc starts from.
    TPoint pageA, pageB;
    TCFrame* frame = CreateTwoPointShape<TCDrawArc>(op, page, points, att, TCFrame::kArc, false,
        [&](TCDrawObj& o, TPoint a, TPoint b, const TRect&) {
            o.SetAsArc(a, b);
            pageA = a;
            pageB = b;
        });
    if (frame && MacroRecording()) {
        FrameToPagePoint(frame, pageA);
        FrameToPagePoint(frame, pageB);
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        MacroRecordArc(pageA.x, pageA.y, pageB.x, pageB.y, variable);
    }
    return frame;
}

TCFrame* CreatePieShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att)
{
    // Exactly three points are needed. CreateShapeByMode lets any list of two or more through, so
    // a pie drag with another count ends in its creation error.
    if (!page || points.size() != 3)
        return nullptr;
    if (Clamping())
        for (TPoint& p : points)
            ClampPointToPage(page, p);
    CZelDoc* doc = op.GetDocument();
    TCFrame* frame = doc ? doc->NewFrame(TCFrame::kPie) : nullptr;
    if (!frame)
        return nullptr;
    frame->SetPage(page, 0);
    auto pie = std::make_unique<TCDrawPie>();
    // Start on point 0, centre point 1, end towards point 2.
    pie->SetAsPie(points[0], points[2], points[1]);
    pie->SetGrapAtt(att);
    // The pie is built twice. The first time, in page coordinates, serves to find the rectangle it
    // covers; once the frame stands there, the points can be made relative and the pie set again
    // from them.
    frame->SetFrameRect(pie->GetFrameRect(), true);
    // A copy is converted, because the macro step below records the points in page coordinates.
    std::vector<TPoint> local = points;
    for (TPoint& p : local)
        PageToFramePoint(frame, p);
    pie->SetAsPie(local[0], local[2], local[1]);
    frame->SetContent(std::move(pie));
    MarkModified(op);
    if (MacroRecording()) {
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        MacroRecordPie(points[0].x, points[0].y, points[1].x, points[1].y, points[2].x, points[2].y, variable);
    }
    return frame;
}

// Changes the caller's points: they are first cut to the paper and then made relative to the
// frame, so on success the list no longer holds page coordinates.
TCFrame* CreatePolygonShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, bool closed, bool curve,
    const TCGrapAtt& att)
{
    if (!page || points.empty())
        return nullptr;
    // Read once, so that the opening action, the points and the closing step are either all
    // recorded or all left out. The script needs them in that order: the points first, then the
    // call that makes a polygon of them.
    const bool recording = MacroRecording();
    if (recording)
        MacroAddAction(8340);
    for (TPoint& p : points) {
        if (Clamping())
            ClampPointToPage(page, p);
        if (recording)
            MacroRecordAddPolyPoint(p.x, p.y);
    }
    const TRect bounds = BoundsOf(points);
    TCFrame* frame = NewFrameOnPage(op, page, TCFrame::kPolygon, bounds);
    if (!frame)
        return nullptr;
    // The frame's corner becomes the origin: with bounds starting at (100,150), the point
    // (300,400) becomes (200,250).
    for (TPoint& p : points)
        p = {p.x - bounds.left, p.y - bounds.top};
    auto poly = std::make_unique<TCDrawPoly>();
    poly->SetFlagB(curve ? 1 : 0);
    poly->SetFlagA(closed ? 1 : 0);
    poly->SetGrapAtt(att);
    poly->SetAsPoly(points);
    frame->SetContent(std::move(poly));
    MarkModified(op);
    if (recording) {
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        // Bit 0 stands for closed and bit 1 for curve, so an open curve is recorded as 2 and a
        // closed polygon as 1.
        MacroRecordCreatePoly(int16_t((closed ? 1 : 0) + (curve ? 2 : 0)), variable);
    }
    return frame;
}

TCFrame* CreateLinkerShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att)
{
    if (!page || points.size() < 2)
        return nullptr;
    TRect rect = RectOf(points);
    if (Clamping())
        ClampRectToPage(page, rect);
    // Kept in drag order, so the connector runs from where the drag began to where it ended,
    // although the frame itself gets normalised corners.
    TPoint a{rect.left, rect.top}, b{rect.right, rect.bottom};
    TCFrame* frame = NewFrameOnPage(op, page, TCFrame::kConnector, NormalisedRect(rect));
    if (!frame)
        return nullptr;
    PageToFramePoint(frame, a);
    PageToFramePoint(frame, b);
    auto linker = std::make_unique<TCLinker>();
    linker->SetGrapAtt(att);
    linker->RouteElbows(a.x, a.y, b.x, b.y, false);
    std::vector<TPoint> route = linker->GetPoints();
    // An elbow may run outside the dragged rectangle, so the frame is fitted to the route. All
    // points have to be in page coordinates before the frame rectangle changes, because the
    // conversion depends on where the frame stands.
    if (!route.empty()) {
        for (TPoint& p : route)
            FrameToPagePoint(frame, p);
        frame->SetFrameRect(BoundsOf(route), true);
    }
    frame->SetContent(std::move(linker));
    MarkModified(op);
    if (MacroRecording()) {
        // The ends in page coordinates: each relative point plus the frame rectangle's corner as
        // it was when they were made relative.
        const TRect placed = NormalisedRect(rect);
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        MacroRecordLinkFrames2(a.x + placed.left, a.y + placed.top, b.x + placed.left, b.y + placed.top, variable);
    }
    return frame;
}

TCFrame* CreateAutoShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points, const TCGrapAtt& att, int code,
    const std::array<int32_t, 8>& adjust)
{
    CZelDoc* doc = op.GetDocument();
    if (!page || !doc || points.size() < 2)
        return nullptr;
    TRect rect = RectOf(points);
    if (Clamping())
        ClampRectToPage(page, rect);
    rect = NormalisedRect(rect);
    TCFrame* frame = doc->NewFrame(TCFrame::kTextBox);
    if (!frame)
        return nullptr;
    frame->SetPage(page, 0);
    // The document's text direction bits, moved down 14 places, become the frame's own direction.
    // This comes before EnsureFrameText gives the box its text.
    frame->m_textDirection = uint8_t((doc->m_flags & CZelDoc::kTextDirection) >> 14);
    frame->SetFrameRect(rect, true);
    // Both automatic sizes are switched off so that the shape keeps the size it was drawn with,
    // whatever text goes into it.
    frame->m_flags &= ~(kAutoResize | kAutoWidth);
    // The box's first paragraph is centred: the default paragraph lends its alignment for the call.
    if (const TCParaAtt* defaults = doc->GetDefaultParaAtt()) {
        // Copied by value, since the pointer leads to the very defaults that are about to be
        // replaced. The document's defaults are wrong until they are put back below, so no return
        // may come in between.
        const TCParaAtt saved = *defaults;
        TCParaAtt centred = saved;
        centred.SetAlignment(2);
        doc->SetDefaultParaAtt(centred);
        EnsureFrameText(doc, frame, false);
        doc->SetDefaultParaAtt(saved);
    } else {
        EnsureFrameText(doc, frame, false);
    }
    // Replaces two bit fields and leaves the other flags alone. With 0x38 in the frame's low bits
    // and 0x10 in the document's wrap bits, the old fields are cleared to 0 and the result is
    // 0x14.
    frame->m_flags = (frame->m_flags & ~(kVerticalAlignMask | kWrapSide)) | kVerticalCentre | (doc->m_flags & kWrapSide);
    frame->m_margins = doc->m_defaultFrameMargins;
    const TRect local{0, 0, rect.Width(), rect.Height()};
    frame->m_insets = TRect{0, 0, 0, 0};
    // A code that yields no object is not an error: the frame stays a text box without insets or
    // shape.
    if (std::unique_ptr<TCTemplate> shape = MakeFamilyObject(code, adjust)) {
        shape->SetGrapAtt(att);
        // Has to follow SetGrapAtt, which would otherwise put the caller's fill colour back over
        // the white.
        if (code == 201 || code == 202 || code == 208 || code == 209)
            shape->SetFillForeColor(0xFFFFFF);
        shape->CreateShape(local, code);
        const TRect text = shape->GetTextRect(local);
        // Each inset is the distance from a side of the frame to the text area. In a frame of 1000
        // by 600 with a text area of (100,50)-(900,550), the insets are 100, 50, 100 and 50; the
        // absolute value is needed because the right and bottom differences are negative.
        frame->m_insets = {std::abs(text.left - local.left), std::abs(text.top - local.top),
                           std::abs(text.right - local.right), std::abs(text.bottom - local.bottom)};
        frame->SetGrapAtt(std::move(shape));
    }
    MarkModified(op);
    if (MacroRecording()) {
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        const int family = ShapeFamilyString(code);
        const QString note = (family ? fw::LoadResourceString(family) : QString()) + QLatin1Char(' ')
            + fw::LoadResourceString(kShapeWordString);
        MacroRecordTextFrame(rect.left, rect.top, rect.right, rect.bottom, 0, 0, variable, &note, 20);
        MacroRecordFrameBorderType(int16_t(code));
        MacroAddAction(8266);
        if (MacroHooks().record)
            MacroHooks().record(8274, {}, nullptr, 32);
    }
    return frame;
}

TCFrame* CreateTextArtShape(TCZelOp& op, TCPage* page, std::vector<TPoint>& points,
    const std::vector<uint8_t>& types, const TCGrapAtt& att, bool fitAndCentre)
{
    if (!page || points.empty())
        return nullptr;
    TRect box = BoundsOf(points);
    // The outline is moved onto the page where it starts left of or above it.
    if (box.left < 0)
        for (TPoint& p : points)
            p.x -= box.left;
    if (box.top < 0)
        for (TPoint& p : points)
            p.y -= box.top;
    box = NormalisedRect(box);
    TCFrame* frame = NewFrameOnPage(op, page, TCFrame::kTextArt, box);
    if (!frame)
        return nullptr;
    frame->m_basis = 0;
    auto art = std::make_unique<TCTexture>();
    art->SetGrapAtt(att);
    art->SetOutline(points, types, false);
    if (fitAndCentre) {
        // Shrinking places the frame at the paper's corner, so centring has to come after it.
        FitToPaper(*frame);
        frame->CentreInView(nullptr);
    }
    // Scaled last, to the size the frame ended up with. Without this, an outline drawn for 4000 by
    // 1000 would overflow a frame shrunk to 2000 by 500.
    art->ScaleToRect({0, 0, frame->m_rect.Width(), frame->m_rect.Height()}, false);
    frame->SetContent(std::move(art));
    MarkModified(op);
    return frame;
}

TCFrame* CreateTableObject(TCZelOp& op, TCPage* page, const TRect& rect)
{
    CZelDoc* doc = op.GetDocument();
    TCTableManager* m = doc ? op.GetTableManager() : nullptr;
    if (!page || !doc || !m)
        return nullptr;
    const int rows = m->m_newTableRows, columns = m->m_newTableColumns;
    TCFrame* frame = CreateTableFrame(doc, page, m->NextTableId(), rect, rows, columns);
    if (!frame)
        return nullptr;
    op.SetFramePositioning(page, frame, 0, (doc->m_flags & CZelDoc::kWebLayout) ? 2 : 0, TCFrame::kNoZOrder);
    CTable* table = TableOfFrame(frame);
    // The frame is already positioned on the page, so it is returned even when no table is found
    // for it; selecting, placing the caret and recording are then skipped.
    if (!table)
        return frame;
    if (UndoServices().setTextMode)
        UndoServices().setTextMode(op);
    m->SelectTable(table);
    // The caret goes into the first cell only if the manager really took the table as its current
    // one.
    if (m->m_currentTable == table) {
        m->m_currentTableId = table->GetTableId();
        TCTableCell* first = table->GetFirstCell();
        TCFrame* cellFrame = first ? first->GetFrame() : nullptr;
        TCCaret* caret = op.GetCaret();
        if (cellFrame && caret) {
            m->SetAnchorCell(first);
            caret->MoveToFrame(cellFrame, false);
            caret->ShowCaret();
        }
    }
    if (MacroRecording() && frame->IsFloating()) {
        const int tableVar = MacroObjectVariable(QStringLiteral("TableID"), m->m_currentTableId);
        MacroRecordTable(0, int16_t(rows), int16_t(columns), frame->m_rect.left, frame->m_rect.top, frame->m_rect.right,
            frame->m_rect.bottom, tableVar);
        const int frameVar = MacroObjectVariable(QStringLiteral("FrameID"), frame->m_id);
        const QString note = fw::LoadResourceString(21803);
        MacroRecordGetTableFrameID(m->m_currentTableId, frameVar, &note, 3);
    }
    return frame;
}

TCFrame* CreatePlacedRectangle(TCZelOp& op, TCPage& page, const TRect& rect)
{
    CZelDoc* doc = op.GetDocument();
    // Checked before anything is made, because a page without this list could not take the frame.
    // CreateShapeByMode finds that out afterwards and has to delete the frame.
    if (!doc || !page.GetAnchoredFrameList())
        return nullptr;
    std::vector<TPoint> points{{rect.left, rect.top}, {rect.right, rect.bottom}};
    TCGrapAtt defaults;
    TCFrame* frame = CreateRectangleShape(op, &page, points, doc->GetGrapAtt() ? *doc->GetGrapAtt() : defaults);
    if (frame)
        op.SetFramePositioning(&page, frame, 0, (doc->m_flags & CZelDoc::kWebLayout) ? 2 : 0, TCFrame::kNoZOrder);
    return frame;
}

TCFrame* TCZelOp::CreateShapeByMode(TCMouseHit& hit)
{
    // Modes 0 and 1 draw nothing. This return and the one for too few points are silent; the error
    // code is kept for a creator that was called and failed.
    if (m_objectState != 0 || m_mouseMode == 0 || m_mouseMode == 1 || !hit.page || !m_document)
        return nullptr;
    TCPage* page = hit.page;
    // A copy, because the creators may cut or shift their points and the hit's tracked points
    // should stay as they were.
    std::vector<TPoint> points = hit.tracked;
    if (points.size() < 2)
        return nullptr;
    // Points land on the view's device pixels.
    for (TPoint& p : points)
        p = {DeviceXToPage(page, PageXToDevice(page, p.x)), DeviceYToPage(page, PageYToDevice(page, p.y))};
    const TRect rect{points[0].x, points[0].y, points[1].x, points[1].y};
    TCGrapAtt fallback;
    const TCGrapAtt& att = m_document->GetGrapAtt() ? *m_document->GetGrapAtt() : fallback;
    const int mode = m_mouseMode;
    TCFrame* frame = nullptr;
    switch (mode) {
    case 2: {
        TCNewTextBoxSizeFlags& flags = NewTextBoxSizeFlags();
        const TRect n = NormalisedRect(rect);
        // Both sides have to be small: a click or a box of 300 by 200 grows in width with its
        // text, while one of 300 by 500 follows the shared flag.
        const uint8_t autoWidth = n.Width() < kSmallBox && n.Height() < kSmallBox ? 1 : flags.autoWidth;
        frame = CreateFrameObject(*this, page, rect, flags.autoResize, autoWidth, TCFrame::kNoZOrder, 0xFF);
        flags.autoWidth = 0;
        // Text boxes and tables return from inside the switch, so the positioning, wrap setup and
        // error code below do not apply to them.
        return frame;
    }
    case 3: frame = CreateLineShape(*this, page, points, att); break;
    case 4: frame = CreateArrowLineShape(*this, page, points, att); break;
    case 5: frame = CreateDoubleArrowLineShape(*this, page, points, att); break;
    case 6: frame = CreateRectangleShape(*this, page, points, att); break;
    case 7: frame = CreateRoundRectShape(*this, page, points, att); break;
    case 8: frame = CreateEllipseShape(*this, page, points, att); break;
    case 9: frame = CreatePolygonShape(*this, page, points, false, false, att); break;
    case 10: frame = CreatePolygonShape(*this, page, points, true, false, att); break;
    case 11: frame = CreateArcShape(*this, page, points, att); break;
    case 12:
    case 14: frame = CreatePolygonShape(*this, page, points, false, true, att); break;
    case 13: frame = CreatePieShape(*this, page, points, att); break;
    case 15: frame = CreateLinkerShape(*this, page, points, att); break;
    case 112: return CreateTableObject(*this, page, rect);
    case 150:
    case 151: {
        TRect box = NormalisedRect(rect);
        // A drag of 120 by 90 gives a box of 400 by 200, and one of 900 by 90 gives 900 by 200.
        box.right = std::max(box.right, box.left + kPlainBoxWidth);
        box.bottom = std::max(box.bottom, box.top + kPlainBoxHeight);
        frame = CreateFrameObject(*this, page, box, 0, 0, TCFrame::kNoZOrder, 0xFF);
        // The mode picks the command: 150 posts 5211 and 151 posts 5212. A further mode sharing
        // this case would need its own entry in the array.
        if (frame && m_view)
            m_view->PostCommand(kPlainBoxCommands[mode - 150]);
        return frame;
    }
    // Any mode number not listed above draws the auto-shape chosen in m_autoShapeCode, with -1
    // passed for all eight adjust values.
    default: {
        std::array<int32_t, 8> defaults;
        defaults.fill(-1);
        frame = CreateAutoShape(*this, page, points, att, m_autoShapeCode, defaults);
        break;
    }
    }
    if (!frame) {
        ShowErrorCode(kCreationFailed);
        return nullptr;
    }
    SetFramePositioning(page, frame, 0, (m_document->m_flags & CZelDoc::kWebLayout) ? 2 : 0, TCFrame::kNoZOrder);
    if (!frame->GetOwnerList()) {
        // A page without anchored frames cannot take it.
        frame->RemoveAnchor();
        // No list has taken the frame, so it is freed here. Its anchor is removed first, so that
        // the page's text does not go on referring to a deleted frame.
        delete frame;
        ShowErrorCode(kCreationFailed);
        return nullptr;
    }
    // Connectors keep the flags and margins they were made with and never push text aside.
    if (mode != 15) {
        frame->m_flags = (frame->m_flags & ~kWrapSide) | (m_document->m_flags & kWrapSide);
        frame->m_margins = m_document->m_defaultFrameMargins;
        // With no wrap bits set the text does not make way, so nothing needs laying out again.
        // Otherwise the frame has to be entered as an obstacle before the reflow, or the lines
        // would be laid out as if it were not there.
        if (frame->m_flags & kWrapSide) {
            AddFrameToRunAround(page, frame);
            ReflowPageText(m_document, page);
        }
    }
    return frame;
}
