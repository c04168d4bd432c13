/*
 * Applies mouse edits to drawing frames: dragging edit points, relinking connector ends,
 * converting a shape to a text box, rotating, slanting and resizing. Outline and feedback helpers
 * only compute or draw in device coordinates, while the apply functions convert the pointer to
 * page coordinates where they take one and then change the frame and its drawing object together.
 * Edits of a single shape end in a shared step that re-anchors the frame and reflows the text
 * around it. A resize turns the drag into one TCHandleScale, passes it to the selected frames and
 * recursively to group members, and takes its starting data from ResizeReference(), which must
 * describe the current drag.
 */
#include "editing/handleedit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "drawing/geomhelpers.h"
#include "drawing/linker.h"
#include "editing/handledrag.h"
#include "editing/macrorecord.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "layout/composer.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "shapes/template.h"
#include "tableedit/tableframes.h"
#include "view/frameupkeep.h"
#include "undo/undoframeedits.h"
#include "undo/undoframestate.h"
#include "undo/undomanager.h"
#include "view/selmarks.h"

namespace {

// Bit 5 of the second flag byte: the frame's height follows its text.
constexpr uint32_t kFlagAutomaticHeight = 0x2000;

// Gives null both for a null frame and for a frame whose content is not a drawing object, so
// callers need only this one test before editing points.
TCDrawObj* DrawObjectOf(TCFrame* frame) { return frame ? dynamic_cast<TCDrawObj*>(frame->PeekContent()) : nullptr; }

bool IsEditableObjectType(int type)
{
    // The range test relies on the order of the enum: a type inserted between kLine and kPie
    // becomes editable here without further change.
    return (type >= TCFrame::kLine && type <= TCFrame::kPie) || type == TCFrame::kConnector || type == TCFrame::kTextArt;
}

// Puts the smaller coordinate at left and top. A drag past the fixed side gives a rectangle such
// as left 100, right 0, which becomes 0 to 100; the width and height tests further on need this
// order.
TRect Normalised(TRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

constexpr size_t kReanchorLimit = 100; // more selected frames keep their anchors

// A floating frame's anchor goes to the text now under its top-left corner; where no text is
// found it keeps the one it had.
void ReanchorAtCorner(TCFrame* frame)
{
    // Line and index are read before RemoveAnchor, because they are needed to put the old anchor
    // back when the insertion fails.
    TCLine* line = frame->m_anchorLine;
    const int index = frame->m_anchorIndex;
    if (!line || !frame->IsFloating())
        return;
    frame->RemoveAnchor();
    if (!frame->InsertAnchorAtCaret(1))
        frame->SetAnchor(line, index);
}

// Keeps the text around a changed frame up to date and marks the document modified.
void AfterFrameChanged(TCZelOp& op, TCFrame* frame)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || !frame)
        return;
    // The anchor may move to another line, so the relative offset is updated after it, and the
    // text is reflowed last, when the frame's position data is settled.
    if (frame->IsFloating()) {
        ReanchorAtCorner(frame);
        frame->UpdateRelativeOffset();
    }
    ReflowAroundFrames(doc, {frame});
    doc->SetModifiedMark(true);
}

void InvalidateAll(TCZelOp& op)
{
    if (TCViewInterface* view = op.GetView())
        view->Invalidate(nullptr, true);
}

} // namespace

// ---- command 4510 ------------------------------------------------------------------------------

bool CanStartEditPoints(const TCZelOp& op)
{
    const TCSelectionSet* selection = op.GetSelection();
    if (!selection)
        return false;
    // One editable frame in a mixed selection is enough, since StartEditPoints drops the others.
    for (TCFrame* f : selection->GetFrames())
        if (IsEditableObjectType(f->m_type))
            return true;
    return false;
}

// Reduces the selection to editable objects and switches the object state to 5, keeping the former
// state in m_previousObjectState. With a DC the marks are drawn directly, once before and once
// after the change; without one the whole view is invalidated instead.
void StartEditPoints(TCZelOp& op, fw::DC* dc)
{
    TCSelectionSet* selection = op.GetSelection();
    if (!selection || selection->IsEmpty())
        return;
    // This has to come before the loop, while the frames about to be dropped are still in the
    // selection.
    if (dc)
        DrawSelectionMarks(op, dc, nullptr, false);
    for (TCSelectionNode* node = selection->GetHead(); node;) {
        // The successor is fetched first because the node may be unlinked and deleted below.
        TCSelectionNode* next = selection->GetNext(node);
        TCFrame* frame = node->m_frame;
        if (!frame || !IsEditableObjectType(frame->m_type)) {
            // A dropped frame must also lose its own selected flag, or the flag would disagree
            // with the selection list.
            if (frame)
                frame->m_flags &= ~TCFrame::kFlagSelected;
            selection->Unlink(node);
            delete node;
        }
        node = next;
    }
    op.m_previousObjectState = op.m_objectState;
    op.m_objectState = 5;
    if (dc)
        DrawSelectionMarks(op, dc, nullptr, true);
    else
        InvalidateAll(op);
}

// ---- edit points ----------------------------------------------------------------------------------

int GetEditPointNeighbours(TCFrame* frame, int index, TPoint& previous, TPoint& next)
{
    TCDrawObj* obj = DrawObjectOf(frame);
    if (!obj)
        return 0;
    std::vector<TPoint> points;
    if (auto* linker = dynamic_cast<TCLinker*>(obj))
        points = linker->GetHandlePoints();
    else
        points = obj->GetPoints();
    const int n = int(points.size());
    if (index < 0 || index >= n)
        return 0;
    // Wraps around in both directions: with four points, index -1 gives (-1 + 4) % 4 = 3 and index
    // 4 gives 0. The extra + n is needed because % keeps the sign of a negative operand.
    const auto at = [&](int i) { return points[size_t(((i % n) + n) % n)]; };
    switch (frame->m_type) {
    case TCFrame::kLine:
        // Both ends use form 2, so the opposite end always goes into previous, whichever end is
        // dragged.
        previous = index == 0 ? at(n - 1) : at(0);
        return 2;
    case TCFrame::kRectangle: case TCFrame::kRoundRect: case TCFrame::kEllipse: case TCFrame::kTextArt:
        previous = at(index - 1);
        next = at(index + 1);
        return 0;
    case TCFrame::kPolygon:
        previous = at(index - 1);
        next = at(index + 1);
        // With the flag set the outline counts as closed and the wrapped neighbours are real ones.
        // Otherwise the first and last points have a neighbour on one side only.
        if (obj->GetFlagA())
            return 0;
        return index == 0 ? 1 : index == n - 1 ? 2 : 0;
    case TCFrame::kArc:
        previous = at(index - 1);
        next = at(index + 1);
        // The far end of an arc is the point at n - 2, not the last entry: with five points, index
        // 3 gives form 2.
        return index == 0 ? 1 : index == n - 2 ? 2 : 0;
    case TCFrame::kPie:
        // The last point is the centre of the pie and the ends of its curve are at 0 and n - 2.
        // Form 3 carries the centre in previous and form 4 carries it in next; the drawing code
        // depends on that difference. Other indexes set neither point.
        if (index == 0) {
            previous = at(n - 1);
            next = at(n - 2);
            return 3;
        }
        if (index == n - 2) {
            previous = at(0);
            next = at(n - 1);
            return 4;
        }
        return 0;
    case TCFrame::kConnector:
        // An end is joined to the opposite end. An inner handle gets its own stored position, so
        // the feedback line runs from where it was to the pointer.
        previous = index == 0 ? at(n - 1) : index == n - 1 ? at(0) : at(index);
        return 2;
    default:
        return 0;
    }
}

void DrawEditPointFeedback(fw::DC& dc, int form, QPoint previous, QPoint point, QPoint next)
{
    switch (form) {
    case 0: {
        const QPoint pts[3] = {previous, point, next};
        dc.Polyline(pts);
        break;
    }
    case 1:
        dc.MoveTo(point.x(), point.y());
        dc.LineTo(next.x(), next.y());
        break;
    case 2:
        dc.MoveTo(previous.x(), previous.y());
        dc.LineTo(point.x(), point.y());
        break;
    case 3:
    case 4: {
        // Form 3 has the centre in previous and form 4 in next, as GetEditPointNeighbours filled
        // them. The small arc, 20 device units in radius, marks the angle between the other edge
        // and the dragged one.
        const QPoint centre = form == 3 ? previous : next;
        const QPoint other = form == 3 ? next : previous;
        constexpr int r = 20;
        dc.Arc(centre.x() - r, centre.y() - r, centre.x() + r, centre.y() + r, other.x(), other.y(), point.x(),
               point.y());
        dc.MoveTo(centre.x(), centre.y());
        dc.LineTo(point.x(), point.y());
        break;
    }
    default:
        break;
    }
}

// Attaches one end of a connector, 0 for the start and 1 for the end, to a site of the target's
// shape. The macro entry is written only after AttachEnd has succeeded, so a refused link is not
// recorded.
bool LinkConnectorEnd(TCZelOp& op, TCFrame* connector, int end, TCFrame* target, int site)
{
    auto* linker = dynamic_cast<TCLinker*>(DrawObjectOf(connector));
    TCTemplate* shape = ShapeOfFrame(target);
    if (!linker || !shape || !connector || !target)
        return false;
    if (!linker->AttachEnd(*target, site, *connector, end))
        return false;
    if (MacroRecording())
        MacroRecordLinkWithFrames(connector->m_id, end, target->m_id, site);
    (void)op;
    return true;
}

// Finishes an edit point drag. A connector end dropped on a connection site of the target is
// linked there; dropped elsewhere it is released from its old shape and moved. Inner connector
// handles just move, and other objects move the vertex.
void ApplyEditPointDrag(TCZelOp& op, fw::DC* dc, TCFrame* frame, TCPage* page, int index, TCFrame* target,
                        QPoint device)
{
    TCDrawObj* obj = DrawObjectOf(frame);
    if (!obj || !page || !IsEditableObjectType(frame->m_type))
        return;
    TPoint point = op.DeviceToPagePoint(page, device);
    if (auto* linker = dynamic_cast<TCLinker*>(obj)) {
        const int last = linker->GetLastHandleIndex();
        const bool isEnd = index == 0 || index == last;
        TCTemplate* shape = target ? ShapeOfFrame(target) : nullptr;
        int site = -1;
        if (isEnd && shape) {
            // Three device pixels are converted to document units, so the catching distance looks
            // the same on screen at each zoom level. Sites are searched relative to the target's
            // top-left corner.
            const int32_t tolerance = op.DeviceToDocX(3);
            site = shape->FindSiteAt(point.x - target->m_rect.left, point.y - target->m_rect.top, tolerance);
        }
        if (site >= 0) {
            LinkConnectorEnd(op, frame, index == 0 ? 0 : 1, target, site);
        } else {
            // Elsewhere the end only moves: whatever it was attached to lets go of it.
            if (isEnd) {
                // A link is held on both sides: the shape knows the connector and the connector
                // stores the shape's id, with 0 for none. Both have to be cleared, or the shape
                // would keep a connector that no longer names it.
                const int32_t old = index == 0 ? linker->m_startFrameId : linker->m_endFrameId;
                if (old) {
                    if (CZelDoc* doc = op.GetDocument())
                        if (TCFrameList* list = doc->GetBodyAnchoredFrames())
                            for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
                                if (f->m_id == old)
                                    if (TCTemplate* s = ShapeOfFrame(f))
                                        s->DetachConnector(frame->m_id);
                    linker->SetEndFrameId(0, index == 0 ? 0 : int(linker->GetPoints().size()) - 1);
                }
            }
            linker->MoveHandleInFrame(*frame, point, index);
            // MoveHandleInFrame snaps within its own distance; a drop away from every site
            // stays unlinked.
            if (isEnd && (index == 0 ? linker->m_startFrameId : linker->m_endFrameId))
                linker->SetEndFrameId(0, index == 0 ? 0 : int(linker->GetPoints().size()) - 1);
        }
        if (shape && dc)
            shape->HideSiteMarks(*dc, op, *target);
    } else {
        // The state is 1 only while MoveVertex runs and must go back to 0 afterwards.
        obj->SetStateInt(1);
        obj->MoveVertex(&op, frame, point, index);
        obj->SetStateInt(0);
    }
    AfterFrameChanged(op, frame);
}

// ---- shape conversion ------------------------------------------------------------------------------

TCFrame* ConvertShapeToTextBox(TCZelOp& op, TCFrame* frame)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || !IsConvertibleShapeFrame(frame) || !frame->GetPage() || !frame->GetOwnerList())
        return nullptr;
    TCDrawObj* obj = DrawObjectOf(frame);
    int code = 107;
    int32_t radius = 0;
    // An ellipse gets 107, a shape with a corner radius 207, and one with radius 0 gets 200. Only
    // 207 needs the radius passed on to the new shape below.
    if (frame->m_type != TCFrame::kEllipse) {
        radius = obj->GetCornerRadius();
        code = radius ? 207 : 200;
    }
    TCFrame* box = doc->NewFrame(TCFrame::kTextBox);
    if (!box)
        return nullptr;
    box->CopyFrom(*frame);
    // The type is set again after CopyFrom so that the box remains a text box whatever was taken
    // over from the shape.
    box->m_type = TCFrame::kTextBox;
    box->SetImageFillFlag((frame->m_flags & TCFrame::kFlagPicture) != 0);
    TCGrapAtt attributes;
    obj->GetGrapAtt(attributes);
    auto carrier = std::make_unique<TCGrapAtt>();
    carrier->CopyFrom(attributes);
    box->SetGrapAtt(std::move(carrier));
    box->SetShapeCode(code);
    if (TCTemplate* shape = ShapeOfFrame(box); shape && code == 207)
        shape->SetCornerRadius(radius);
    // An empty paragraph for the text the box can take.
    auto* line = new TCLine;
    line->EnsureNodes()->InsertText(QString(QChar(10)), 0, 0);
    line->SetY(0);
    line->SetFlagByte(2, 0x01);
    box->EnsureLineList()->AddTail(line);
    // The box keeps the shape's id, so its anchor node and the connectors that name it stay right.
    frame->GetOwnerList()->InsertAfter(frame, box);
    // The selection node is redirected before the shape goes, as it would otherwise point to a
    // frame that may be deleted below.
    if (TCSelectionSet* selection = op.GetSelection())
        if (TCSelectionNode* node = selection->FindNode(frame))
            node->m_frame = box;
    // With undo the shape leaves into the replacement's record (8502), else it goes at once.
    frame->GetOwnerList()->RemoveFrame(frame);
    TCUndoManager* undo = doc->m_undoManager;
    if (undo && undo->m_recording && !TCUndoManager::IsReplaying()) {
        if (TCUndoRecord* record = undo->CreateFrameSwapRecord(frame, box)) {
            PushFrameRecord(op, undo::kFrameReplaced, record);
            // The record now holds the shape, and the null pointer keeps the Delete below from
            // destroying it.
            frame = nullptr;
        } else {
            // Without a record the replacement can't be undone, and the shape is deleted below, so
            // older records that might refer to it are discarded as well.
            undo->Clear();
        }
    }
    if (frame)
        frame->Delete();
    ComposeParagraph(doc, line, 1, 1);
    doc->SetModifiedMark(true);
    return box;
}

// ---- rotation and slant -------------------------------------------------------------------------------

std::vector<QPoint> RotatedOutline(const TRect& rect, QPoint centre, int angle)
{
    const TPoint c{centre.x(), centre.y()};
    // The corners go round the rectangle, top-left, top-right, bottom-right, bottom-left, so that
    // the polygon drawn from them does not cross itself.
    const TPoint corners[4] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                               {rect.left, rect.bottom}};
    std::vector<QPoint> out;
    for (const TPoint& p : corners) {
        const TPoint q = RotatePoint(c, p, angle);
        out.emplace_back(q.x, q.y);
    }
    return out;
}

// Moves the two corners of the dragged side by the pointer's distance from the rectangle's centre:
// 5 is the top, 6 the right, 7 the bottom and 8 the left. For a rectangle from 0 to 100 across,
// handle 5 with the pointer at x = 70 gives dx = 20 and puts the top corners at 20 and 120. Other
// handles return the plain rectangle.
std::vector<QPoint> SlantedOutline(const TRect& rect, QPoint pointer, int handle)
{
    QPoint tl(rect.left, rect.top), tr(rect.right, rect.top), br(rect.right, rect.bottom), bl(rect.left, rect.bottom);
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const int dx = pointer.x() - cx, dy = pointer.y() - cy;
    switch (handle) {
    case 5: tl.rx() += dx; tr.rx() += dx; break;
    case 6: tr.ry() += dy; br.ry() += dy; break;
    case 7: bl.rx() += dx; br.rx() += dx; break;
    case 8: tl.ry() += dy; bl.ry() += dy; break;
    default: break;
    }
    return {tl, tr, br, bl};
}

void DrawRotationFeedback(fw::DC& dc, const TRect& rect, QPoint centre, int angle)
{
    const std::vector<QPoint> outline = RotatedOutline(rect, centre, angle);
    dc.Polygon(outline);
}

void DrawSlantFeedback(fw::DC& dc, const TRect& rect, QPoint pointer, int handle)
{
    const std::vector<QPoint> outline = SlantedOutline(rect, pointer, handle);
    dc.Polygon(outline);
}

bool CheckSlantFeedback(TCZelOp& op, const std::vector<QPoint>& outline)
{
    // One corner off every page is enough to reject the slant.
    for (const QPoint& p : outline)
        if (!op.PageFromPoint(p, true))
            return false;
    return true;
}

void ApplyRotation(TCZelOp& op, TCFrame* frame, TPoint centre, int angle)
{
    TCDrawObj* obj = DrawObjectOf(frame);
    // Whole turns such as 0, 360 or -720 change nothing, so they cause no reflow and no modified
    // mark.
    if (!obj || !IsEditableObjectType(frame->m_type) || angle % 360 == 0)
        return;
    frame->Rotate(angle, &centre);
    // The object takes the centre relative to the frame's corner: centre (500, 400) with the frame
    // at (300, 300) gives (200, 100). The bounds are rebuilt only after frame and object have both
    // turned.
    const TPoint relative{centre.x - frame->m_rect.left, centre.y - frame->m_rect.top};
    obj->Rotate(angle, &relative);
    frame->UpdateBoundsFromCorners();
    AfterFrameChanged(op, frame);
}

void ApplySlant(TCZelOp& op, TCFrame* frame, QPoint pointer, int handle)
{
    TCDrawObj* obj = DrawObjectOf(frame);
    TCPage* page = frame ? frame->GetPage() : nullptr;
    if (!obj || !page || !IsEditableObjectType(frame->m_type) || handle < 5 || handle > 8)
        return;
    const TPoint p = op.DeviceToPagePoint(page, pointer);
    const TRect r = frame->m_rect;
    const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int mode = 0;
    int32_t a = 0, b = 0;
    // For the top and bottom handles a is the sideways shift and b the signed height; for the left
    // and right ones a is the signed width and b the shift. The sign points from the opposite side
    // to the dragged one: a top drag on a frame 60 high gives b = -60. Frame and object must
    // receive the same values.
    switch (handle) {
    case 5: mode = 0; a = p.x - cx; b = r.top - r.bottom; break;
    case 7: mode = 1; a = p.x - cx; b = r.bottom - r.top; break;
    case 8: mode = 2; a = r.left - r.right; b = p.y - cy; break;
    default: mode = 3; a = r.right - r.left; b = p.y - cy; break;
    }
    // A zero means either no shift or a frame without extent in that direction, and neither leaves
    // a slant to apply.
    if ((mode <= 1 && (a == 0 || b == 0)) || (mode >= 2 && (a == 0 || b == 0)))
        return;
    frame->Shear(mode, a, b, nullptr);
    obj->ShearByHandle(mode, a, b, nullptr);
    frame->UpdateBoundsFromCorners();
    AfterFrameChanged(op, frame);
}

// ---- scaling by a resize handle ---------------------------------------------------------------------

void GetHandleOppositePoint(int kind, const TRect& r, int32_t& x, int32_t& y)
{
    switch (kind) {
    case 1: case 7: x = r.left, y = r.top; break;
    case 2: x = r.right, y = r.top; break;
    case 3: case 5: x = r.right, y = r.bottom; break;
    case 4: case 6: x = r.left, y = r.bottom; break;
    case 8: x = r.right, y = r.top; break;
    default: x = r.left, y = r.top; break;
    }
}

void GetHandlePoint(int kind, const TRect& r, int32_t& x, int32_t& y)
{
    switch (kind) {
    case 1: case 7: x = r.right, y = r.bottom; break;
    case 2: case 8: x = r.left, y = r.bottom; break;
    case 3: case 5: x = r.left, y = r.top; break;
    case 4: case 6: x = r.right, y = r.top; break;
    default: x = r.right, y = r.bottom; break;
    }
}

// Expresses a drag as a factor per axis, measured from the fixed point. With fixed 100, start 300
// and dragged 500 the factor is 400 / 200 = 2; dragged to 0 it is -0.5, and the negative sign
// later means mirroring. Side kinds scale one axis only.
TCHandleScale ComputeHandleScale(int kind, TPoint fixed, TPoint start, TPoint dragged)
{
    TCHandleScale s;
    s.kind = kind;
    s.fixed = fixed;
    s.start = start;
    s.scaleX = kind <= 4 || kind == 6 || kind == 8;
    s.scaleY = kind <= 4 || kind == 5 || kind == 7;
    const auto factor = [](int32_t p, int32_t f, int32_t h, bool& plain) {
        // With start and fixed equal the division would be by zero, so the plain distance is
        // stored instead and flagged. Such a factor is a length, not a ratio, and its sign must
        // not be read as mirroring.
        if (h == f) {
            plain = true;
            return float(p - f);
        }
        return float(p - f) / float(h - f);
    };
    if (s.scaleX)
        s.factorX = factor(dragged.x, fixed.x, start.x, s.plainX);
    if (s.scaleY)
        s.factorY = factor(dragged.y, fixed.y, start.y, s.plainY);
    return s;
}

// Moves only the handle corner; the opposite corner keeps the rectangle's own coordinates. For 100
// to 300 with fixed 100 and factor -0.5 the right side lands at 100 + 200 * -0.5 = 0, so the
// result can be inverted and callers normalise it.
TRect ScaledRect(const TRect& rect, const TCHandleScale& s)
{
    int32_t ox, oy, hx, hy;
    GetHandleOppositePoint(s.kind, rect, ox, oy);
    GetHandlePoint(s.kind, rect, hx, hy);
    const auto scaled = [](int32_t h, int32_t f, float factor, bool plain) {
        return plain ? int32_t(h + factor) : int32_t(f + double(h - f) * factor);
    };
    if (s.scaleX)
        hx = scaled(hx, s.fixed.x, s.factorX, s.plainX);
    if (s.scaleY)
        hy = scaled(hy, s.fixed.y, s.factorY, s.plainY);
    return TRect{ox, oy, hx, hy};
}

namespace {

enum class ScaleResult { Done, Stop };

void KeepLineDirection(TCDrawObj* obj, const TRect& rect, const TCHandleScale& s)
{
    const std::vector<TPoint> pts = obj->GetPoints();
    if (pts.size() < 2)
        return;
    // Refits the line to the corners of the new rectangle while keeping its slope: a line from
    // (80, 0) to (0, 50) in a new rectangle of 160 by 100 runs from (160, 0) to (0, 100). Flips
    // for a drag across the fixed point come after that.
    const TPoint a = pts.front(), b = pts.back();
    const int32_t w = rect.Width(), h = rect.Height();
    const TPoint start{a.x <= b.x ? 0 : w, a.y <= b.y ? 0 : h};
    const TPoint end{a.x <= b.x ? w : 0, a.y <= b.y ? h : 0};
    obj->SetAsLine(start, end);
    if (s.factorX < 0 && !s.plainX)
        obj->FlipHorizontal();
    if (s.factorY < 0 && !s.plainY)
        obj->FlipVertical();
    if (s.straightLine == 1)
        obj->FlipHorizontal();
    else if (s.straightLine == 2)
        obj->FlipVertical();
}

void FitObjectPoints(TCFrame* frame, const TRect& rect, const TCHandleScale& s)
{
    TCDrawObj* obj = DrawObjectOf(frame);
    if (!obj)
        return;
    obj->ScaleToRect(TRect{0, 0, rect.Width(), rect.Height()}, false);
    // Mirroring is due only on an axis that was scaled by a real ratio. The object's points and
    // the frame's corners must both be flipped, or the two would disagree.
    const bool mirrorX = s.scaleX && !s.plainX && s.factorX < 0;
    const bool mirrorY = s.scaleY && !s.plainY && s.factorY < 0;
    if (mirrorX) {
        obj->FlipHorizontal();
        frame->MirrorCornersHorizontally(rect);
    }
    if (mirrorY) {
        obj->FlipVertical();
        frame->MirrorCornersVertically(rect);
    }
}

// Resizes one frame according to its type. Stop tells the caller to give up the remaining frames,
// and is returned before the frame itself has been changed.
ScaleResult ScaleOneFrame(TCZelOp& op, TCPage* page, TCFrame* frame, const TCHandleScale& s)
{
    const TRect old = frame->m_rect;
    TRect r = Normalised(ScaledRect(old, s));
    const int type = frame->m_type;
    // Other frames are kept one unit inside the paper. Clamping can cross the sides, for instance
    // left 1200 with right cut to 999, hence the second normalising.
    if (type != TCFrame::kGroup && type != TCFrame::kTable && page) {
        r.left = std::max<int32_t>(r.left, 1);
        r.top = std::max<int32_t>(r.top, 1);
        if (page->m_paper.m_width > 1)
            r.right = std::min<int32_t>(r.right, page->m_paper.m_width - 1);
        if (page->m_paper.m_height > 1)
            r.bottom = std::min<int32_t>(r.bottom, page->m_paper.m_height - 1);
        r = Normalised(r);
    }
    switch (type) {
    case TCFrame::kGroup:
        // The result is ignored, so a group that would become too small stays as it is without
        // stopping the other frames.
        ScaleFrameList(op, frame, s);
        break;
    case TCFrame::kTextBox:
        // The minimum is added to the width, and since the rectangle is normalised the sum can't
        // fall below the minimum.
        if (r.Width() < kMinimumScaledSize)
            r.right += kMinimumScaledSize;
        if (r.Height() < kMinimumScaledSize)
            r.bottom += kMinimumScaledSize;
        frame->SetFrameRect(r, true);
        if (frame->GetLineList() && op.GetDocument())
            ReflowFrame(op.GetDocument(), frame);
        break;
    case TCFrame::kLine:
        frame->SetFrameRect(r, true);
        if (TCDrawObj* obj = DrawObjectOf(frame))
            KeepLineDirection(obj, r, s);
        break;
    case TCFrame::kRectangle: case TCFrame::kRoundRect: case TCFrame::kEllipse: case TCFrame::kPolygon:
    case TCFrame::kArc: case TCFrame::kPie: case TCFrame::kTextArt: {
        if (type == TCFrame::kTextArt) {
            if (r.Width() < kMinimumTextArtSize)
                r.right = r.left + kMinimumTextArtSize;
            if (r.Height() < kMinimumTextArtSize)
                r.bottom = r.top + kMinimumTextArtSize;
        } else if (r.Width() < kMinimumScaledSize || r.Height() < kMinimumScaledSize) {
            return ScaleResult::Stop;
        }
        // A shape without width or height keeps that zero extent, and its points are not refitted
        // because there is no size to scale from.
        const bool zeroX = old.Width() < 1, zeroY = old.Height() < 1;
        if (zeroX)
            r.right = r.left;
        if (zeroY)
            r.bottom = r.top;
        frame->SetFrameRect(r, true);
        if (!zeroX && !zeroY)
            FitObjectPoints(frame, r, s);
        break;
    }
    case TCFrame::kHtmlShape: case 13: case TCFrame::kOleItem: case 17:
        frame->SetFrameRect(r, true);
        break;
    case TCFrame::kTable:
        if (r.Width() == 0 || r.Height() == 0)
            return ScaleResult::Stop;
        ScaleTableCells(frame, r, 1, op.GetTableManager());
        break;
    default:
        break; // body text, cells, note areas, headers, footers and connectors keep their rectangle
    }
    return ScaleResult::Done;
}

// A page rectangle snapped to the device pixel grid.
TRect SnapToPixels(TCZelOp& op, TCPage* page, TRect r)
{
    if (!page)
        return r;
    op.PageToDeviceRect(static_cast<const TCPage*>(page), &r);
    op.DeviceToPageRect(page, &r);
    return r;
}

TRect MemberBounds(TCFrameList* list)
{
    TRect out{};
    // The first member starts the union; starting from the zero rectangle would stretch the bounds
    // to the page origin. A null or empty list returns zeros.
    bool first = true;
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
        const TRect r = Normalised(f->m_rect);
        if (first)
            out = r, first = false;
        else
            out = {std::min(out.left, r.left), std::min(out.top, r.top), std::max(out.right, r.right),
                   std::max(out.bottom, r.bottom)};
    }
    return out;
}

} // namespace

bool ScaleFrameList(TCZelOp& op, TCFrame* group, const TCHandleScale& s)
{
    TCFrameList* members = group ? group->GetGroupList() : nullptr;
    if (!members)
        return false;
    TCPage* page = group->GetPage();
    const TRect bounds = SnapToPixels(op, page, Normalised(ScaledRect(group->m_rect, s)));
    // Checked before any member is touched, so a refused group is left wholly unchanged.
    if (bounds.Width() < kMinimumScaledSize || bounds.Height() < kMinimumScaledSize)
        return false;
    for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m)) {
        if (m->m_type == TCFrame::kGroup) {
            ScaleFrameList(op, m, s);
            continue;
        }
        TRect r = SnapToPixels(op, page, Normalised(ScaledRect(m->m_rect, s)));
        const int t = m->m_type;
        // Lines are exempt so that a level or upright one may keep zero thickness, and table cells
        // are scaled by their own routine.
        if (t != TCFrame::kLine && t != TCFrame::kTable) {
            if (r.Width() < kMinimumScaledSize)
                r.right += kMinimumScaledSize;
            if (r.Height() < kMinimumScaledSize)
                r.bottom += kMinimumScaledSize;
        }
        if (t == TCFrame::kTable) {
            ScaleTableCells(m, r, 1, op.GetTableManager());
            continue;
        }
        m->SetFrameRect(r, true);
        if (t == TCFrame::kLine) {
            if (TCDrawObj* obj = DrawObjectOf(m))
                KeepLineDirection(obj, r, s);
        } else if ((t >= TCFrame::kRectangle && t <= TCFrame::kPie) || t == TCFrame::kConnector ||
                   t == TCFrame::kTextArt) {
            FitObjectPoints(m, r, s);
        }
    }
    // The group's rectangle is taken from the members as they ended up, because minimum sizes can
    // make them larger than the scaled bounds.
    group->SetFrameRect(SnapToPixels(op, page, MemberBounds(members)), true);
    return true;
}

// Applies one scale to each unlocked frame in order. False means that a frame could not take its
// new size; the frames before it keep theirs, and the ones after it are not reached.
bool ScaleSelectedFrames(TCZelOp& op, TCPage* page, const std::vector<TCFrame*>& frames, const TCHandleScale& s)
{
    TCPage* on = page ? page : !frames.empty() && frames.front() ? frames.front()->GetPage() : nullptr;
    const bool reanchor = on && on->GetFirstLine() && frames.size() <= kReanchorLimit;
    for (TCFrame* frame : frames) {
        if (!frame || (frame->m_flags & TCFrame::kFlagLocked))
            continue;
        // The height now comes from the drag. The flag is cleared before scaling because scaling a
        // text box already reflows its text.
        if (frame->IsTextBearing())
            frame->m_flags &= ~kFlagAutomaticHeight;
        if (ScaleOneFrame(op, page ? page : frame->GetPage(), frame, s) == ScaleResult::Stop)
            return false;
        if (frame->IsFloating()) {
            if (reanchor)
                ReanchorAtCorner(frame);
            frame->UpdateRelativeOffset();
        }
    }
    return true;
}

void ApplyHandleResize(TCZelOp& op, TCFrame* frame, int x, int y)
{
    TCPage* page = frame ? frame->GetPage() : nullptr;
    CZelDoc* doc = op.GetDocument();
    TCSelectionSet* selection = op.GetSelection();
    if (!page || !doc || !selection)
        return;
    const TCResizeReference& ref = ResizeReference();
    const TPoint fixed = op.DeviceToPagePoint(page, ref.fixed);
    const TPoint start = op.DeviceToPagePoint(page, ref.start);
    const TPoint dragged = op.DeviceToPagePoint(page, QPoint(x, y));
    TCHandleScale scale = ComputeHandleScale(ref.kind, fixed, start, dragged);
    // Only corner drags of a line are examined: one that was exactly upright or level at the start
    // and is still within three device pixels of that is marked, and KeepLineDirection acts on the
    // mark.
    if (frame->m_type == TCFrame::kLine && ref.kind <= 4) {
        const int32_t tolerance = op.DeviceToDocX(3);
        if (start.x == fixed.x && std::abs(dragged.x - fixed.x) <= tolerance)
            scale.straightLine = 1;
        else if (start.y == fixed.y && std::abs(dragged.y - fixed.y) <= tolerance)
            scale.straightLine = 2;
    }
    std::vector<TCFrame*> frames = selection->GetFrames();
    if (frames.empty())
        frames.push_back(frame);
    // The record is created before scaling, while the frames still have their old rectangles, and
    // pushed only at the end.
    TCUndoRecord* record = TCUndoManager::CreateResizeFramesRecord(doc, frames);
    const bool whole = ScaleSelectedFrames(op, page, frames, scale);
    // Left out when the first pass stopped early, since the frames are then only partly scaled.
    if (whole && ref.mirrored) {
        // The opposite side follows: the handle's mirror through the start position.
        const TRect r = Normalised(frame->m_rect);
        // Indexed by handle: corners 1 and 3, 2 and 4, and sides 5 and 7, 6 and 8 face each other.
        // The clamp keeps the index within the nine entries.
        static constexpr int kOpposite[9] = {0, 3, 4, 1, 2, 7, 8, 5, 6};
        const int handle = kOpposite[std::clamp(ref.handle, 0, 8)];
        const int kind = ResizeKindOfHandle(handle);
        int32_t hx, hy, fx, fy;
        GetHandlePoint(kind, r, hx, hy);
        GetHandleOppositePoint(kind, r, fx, fy);
        if (kind == 5 || kind == 7)
            fx = (r.left + r.right) / 2;
        if (kind == 6 || kind == 8)
            fy = (r.top + r.bottom) / 2;
        // Where the opposite handle goes: as far beyond its start as the dragged one went.
        const TPoint target{hx - (dragged.x - start.x), hy - (dragged.y - start.y)};
        // The second pass starts from the rectangle already resized. A frame from 200 to 300 with
        // its right side dragged to 400 first becomes 200 to 400; the left target is 200 - 100 =
        // 100, the factor (100 - 400) / (200 - 400) = 1.5, and the frame ends at 100 to 400.
        ScaleSelectedFrames(op, page, frames, ComputeHandleScale(kind, {fx, fy}, {hx, hy}, target));
    }
    if (!frame->IsFloating() && frame->GetPlacementMode() == 1)
        ReflowAroundFrame(doc, frame, false);
    else
        ReflowAroundFrames(doc, frames);
    InvalidateAll(op);
    doc->SetModifiedMark(true);
    PushFrameRecord(op, undo::kResizeFrames, record);
}
