/*
 * Runs the modal mouse gestures on a frame's handles: resizing, turning or slanting, moving an
 * edit point or connector end, and moving a shape's adjust handle. A drag checks mode and tool
 * state, pulls input through DragLoop while it erases and redraws XOR feedback, and changes the
 * frame only after the button's release. Resize geometry is kept in one shared reference that is
 * filled at the press and has to be set before the aspect ratio can be constrained. Connection
 * marks are tracked in a shared set, which a connector drag empties when it ends.
 */
#include "editing/handledrag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "app/appenv.h"
#include "dialogs/infonotices.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "drawing/geomhelpers.h"
#include "drawing/linker.h"
#include "editing/editservices.h"
#include "editing/handleedit.h"
#include "editing/inputservices.h"
#include "editing/macrorecord.h"
#include "editing/mousehit.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "shapes/blockarrow.h"
#include "shapes/template.h"
#include "table/cellrange.h"
#include "undo/undoframeedits.h"
#include "undo/undoframestate.h"
#include "undo/undomanager.h"
#include "view/frameupkeep.h"
#include "view/selmarks.h"
#include "view/tracking.h"
#include "view/viewhosts.h"

using namespace winmsg;

namespace {
constexpr size_t kDrawFromCentreOption = 642;
}

// One reference serves the whole program. SetResizeReference must fill it at the press, because
// ConstrainToAspectRatio reads the fixed corner from here and not from its arguments.
TCResizeReference& ResizeReference()
{
    static TCResizeReference reference;
    return reference;
}

// Handles 1 to 4 are the corners clockwise from the top left, 5 to 8 the top, right, bottom and
// left edges. A corner maps to the number of the opposite one (1 gives 3, 2 gives 4), an edge to
// itself. Kinds 1 to 4 thus mean corners, and a handle out of range gives 0.
int ResizeKindOfHandle(int handle)
{
    static constexpr int kKinds[9] = {0, 3, 4, 1, 2, 5, 6, 7, 8};
    return handle >= 1 && handle <= 8 ? kKinds[handle] : 0;
}

// Stores the dragged corner as start and the opposite one as fixed. Edge handles use a corner pair
// too: for handle 6 on (10, 20, 110, 70), start is (110, 20) and fixed is (10, 70), and the drag
// then lets only x change.
void SetResizeReference(int handle, const TRect& r)
{
    TCResizeReference& ref = ResizeReference();
    ref.handle = handle;
    ref.kind = ResizeKindOfHandle(handle);
    ref.mirrored = false;
    const QPoint tl(r.left, r.top), tr(r.right, r.top), br(r.right, r.bottom), bl(r.left, r.bottom);
    switch (handle) {
    case 1: ref.fixed = br, ref.start = tl; break;
    case 2: ref.fixed = bl, ref.start = tr; break;
    case 3: ref.fixed = tl, ref.start = br; break;
    case 4: ref.fixed = tr, ref.start = bl; break;
    case 5: ref.fixed = br, ref.start = tl; break;
    case 6: ref.fixed = bl, ref.start = tr; break;
    case 7: ref.fixed = tl, ref.start = br; break;
    case 8: ref.fixed = tr, ref.start = bl; break;
    default: ref.fixed = ref.start = tl; break;
    }
}

// The axis that was scaled less decides. With the fixed corner at (0, 0), the reference at (100,
// 50) and the pointer at (80, 20), the ratios are 0.8 and 0.4, so x becomes 40 and the result is
// 40 by 20. The signs are kept per axis, so the pointer may cross the fixed corner. Edge kinds are
// left alone.
void ConstrainToAspectRatio(int kind, int referenceX, int referenceY, int& x, int& y)
{
    if (kind < 1 || kind > 4)
        return;
    const QPoint f = ResizeReference().fixed;
    // These two exits avoid a division by zero and keep a side that has collapsed onto the fixed
    // corner at zero length.
    if (referenceX == f.x() || x == f.x()) {
        x = f.x();
        return;
    }
    if (referenceY == f.y() || y == f.y()) {
        y = f.y();
        return;
    }
    const double rx = double(x - f.x()) / double(referenceX - f.x());
    const double ry = double(y - f.y()) / double(referenceY - f.y());
    if (std::abs(ry) < std::abs(rx))
        x = f.x() + int(double(referenceX - f.x()) * std::abs(ry) * (rx < 0 ? -1 : 1));
    else
        y = f.y() + int(double(referenceY - f.y()) * std::abs(rx) * (ry < 0 ? -1 : 1));
}

// Without fine the turn goes in steps of 5 degrees: 12 gives 10 and 13 gives 15. With fine it is
// rounded to whole degrees.
int RotationStepAngle(double difference, bool fine)
{
    // Rounded half away from zero: a turn of 2.5 degrees either way gives the same step.
    if (fine)
        return int(std::lround(difference));
    return int(std::lround(difference / 5.0)) * 5;
}

// The remainder of a negative number is negative in C++, hence the added 360: -30 gives 330, and
// 390 gives 30.
int ShownAngle(int angle) { return ((angle % 360) + 360) % 360; }

QPoint ConstrainLineSegment(QPoint from, QPoint to)
{
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    const int ax = std::abs(dx), ay = std::abs(dy);
    // True when the smaller distance is less than half the larger, and the line then becomes level
    // or upright. For (100, 40), 140 < 180 gives a level line; for (100, 60), 160 < 120 fails and
    // the line becomes a diagonal to (60, 60). A line of zero length also takes the diagonal way
    // and stays at its start.
    if (ax + ay < 3 * std::abs(ax - ay))
        return ax > ay ? QPoint(to.x(), from.y()) : QPoint(from.x(), to.y());
    const int d = std::min(ax, ay);
    return {from.x() + (dx < 0 ? -d : d), from.y() + (dy < 0 ? -d : d)};
}

bool IsConvertibleShapeFrame(const TCFrame* frame)
{
    // The range test relies on the order of the type constants between rectangle and ellipse.
    // Shapes defined by their points are turned down below.
    if (!frame || frame->m_type < TCFrame::kRectangle || frame->m_type > TCFrame::kEllipse)
        return false;
    const auto* obj = dynamic_cast<const TCDrawObj*>(frame->PeekContent());
    return obj && !obj->IsPointDefined();
}

// Null for an embedded document, so callers have to test the result before they show anything.
TCStatusObject* GestureStatus(const TCZelOp& op)
{
    if (op.GetDocument() && op.GetDocument()->m_embedded)
        return nullptr;
    return ViewServices().statusObject;
}

void ShowDragPrompt(const TCZelOp& op, int stringId)
{
    if (TCStatusObject* status = GestureStatus(op))
        status->SetPrompt(fw::LoadResourceString(stringId));
}

bool DrawFromCentreOption()
{
    const TCAppEnv* env = GetAppEnv();
    return env && env->GetOptionU8(kDrawFromCentreOption) == 1;
}

namespace {

// The frames of the document's anchored list that stand on the page.
std::vector<TCFrame*> FramesOnPage(TCZelOp& op, TCPage* page)
{
    // The result keeps the list's order, lowest frame first. FindConnectionTarget walks it
    // backwards for that reason.
    std::vector<TCFrame*> out;
    CZelDoc* doc = op.GetDocument();
    TCFrameList* list = doc ? doc->GetBodyAnchoredFrames() : nullptr;
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        if (f->GetPage() == page)
            out.push_back(f);
    return out;
}

// The edge midpoints of a rectangle: top, right, bottom, left.
std::array<TPoint, 4> EdgeMidpoints(const TRect& r)
{
    const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    return {TPoint{cx, r.top}, TPoint{r.right, cy}, TPoint{cx, r.bottom}, TPoint{r.left, cy}};
}

bool Near(const TPoint& a, const TPoint& b, int32_t tolerance)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

// Whose connection points are on screen now (they are XOR drawn: shown once, hidden once).
std::set<TCFrame*>& ShownMarks()
{
    // The set holds plain pointers to frames, so it has to be emptied through MarkConnectionPoints
    // with mode 0 before a marked frame can be deleted.
    static std::set<TCFrame*> shown;
    return shown;
}

void SetMarksShown(TCZelOp& op, fw::DC* dc, TCFrame* frame, bool show)
{
    std::set<TCFrame*>& shown = ShownMarks();
    // Marks are drawn by inverting pixels, so showing them twice would wipe them out. A call that
    // changes nothing has to return here.
    if (show == (shown.count(frame) != 0))
        return;
    if (show)
        shown.insert(frame);
    else
        shown.erase(frame);
    if (!dc)
        return;
    if (TCTemplate* shape = ShapeOfFrame(frame)) {
        if (show)
            shape->ShowSiteMarks(*dc, op, *frame);
        else
            shape->HideSiteMarks(*dc, op, *frame);
    } else if (auto* obj = dynamic_cast<TCDrawObj*>(frame->PeekContent())) {
        if (show)
            obj->ShowConnectionMarks(*dc, op, *frame);
        else
            obj->HideConnectionMarks(*dc, op, *frame);
    }
}

// What the modal loops share: the mouse held, the pointer in device units, key events passed
// over, the end at the left button's release.
class DragLoop {
public:
    // The capture flag is read before the body sets it, and the destructor puts that value back,
    // so the early returns of the drags need no cleanup of their own.
    DragLoop(TCZelOp& op, TCMouseHit& hit) : m_op(op), m_hit(hit), m_captured(InputState().mouseCaptured)
    {
        InputState().mouseCaptured = true;
    }
    ~DragLoop() { InputState().mouseCaptured = m_captured; }
    DragLoop(const DragLoop&) = delete;
    DragLoop& operator=(const DragLoop&) = delete;

    // The next pointer position; false at the release (Released() then true) or when the
    // application quits.
    bool Next()
    {
        // Callers see mouse moves only; key presses and other messages are passed over. Shift and
        // Control are read from the key state that comes with the move.
        for (;;) {
            if (!m_hit.NextInput())
                return false;
            if (m_hit.message == WM_KEYDOWN)
                continue;
            QPoint device = m_hit.client;
            if (TCViewInterface* view = m_op.GetView())
                device -= view->DocToClientPoint(QPoint(0, 0));
            // Stored before the release is tested, so the hit also holds the point where the
            // button went up.
            m_hit.device = device;
            if (m_hit.message == WM_LBUTTONUP) {
                // Next() also returns false when the input just ends. Callers tell the two apart
                // by this flag and change the frame only after a real release.
                m_released = true;
                return false;
            }
            if (m_hit.message == WM_MOUSEMOVE)
                return true;
        }
    }
    bool Released() const { return m_released; }
    QPoint Device() const { return m_hit.device; }
    bool Shift() const { return (m_hit.keyState & MK_SHIFT) != 0; }
    bool Control() const { return (m_hit.keyState & MK_CONTROL) != 0; }
    // Clears the flag for a dialog opened in the middle of a drag; Capture() has to follow when
    // the dialog closes.
    void Release() { InputState().mouseCaptured = false; }
    void Capture() { InputState().mouseCaptured = true; }

private:
    TCZelOp& m_op;
    TCMouseHit& m_hit;
    bool m_captured;
    bool m_released = false;
};

// XOR drawing with a pen and the null brush; the context's own state comes back at the end.
class XorPen {
public:
    XorPen(fw::DC& dc, const fw::LogPen& pen) : m_dc(dc)
    {
        // Drawing the same figure twice with this mode restores the pixels, and on white the pen
        // shows in its own colour. The null brush leaves the inside of rectangles untouched.
        m_rop = dc.SetROP2(fw::R2_NOTXORPEN);
        m_pen = dc.SelectPen(pen);
        m_brush = dc.SelectBrush(fw::LogBrush::Null());
    }
    ~XorPen()
    {
        m_dc.SelectBrush(m_brush);
        m_dc.SelectPen(m_pen);
        m_dc.SetROP2(m_rop);
    }
    XorPen(const XorPen&) = delete;
    XorPen& operator=(const XorPen&) = delete;

private:
    fw::DC& m_dc;
    int m_rop;
    fw::LogPen m_pen;
    fw::LogBrush m_brush;
};

fw::LogPen DottedBlack()
{
    fw::LogPen pen = fw::LogPen::Solid(0, 1);
    pen.style = fw::PS_DOT;
    return pen;
}

constexpr uint32_t kCyan = 0xFFFF00;    // red 0, green 255, blue 255
constexpr uint32_t kMagenta = 0xFF00FF; // red 255, green 0, blue 255

TRect DeviceRectOf(TCZelOp& op, TCFrame* frame, TCPage* page)
{
    TRect r = frame->m_rect;
    op.PageToDeviceRect(static_cast<const TCPage*>(page), &r);
    return r;
}

// Dragging past the fixed corner swaps the sides: left 110 and right 60 become 60 and 110.
TRect Normalised(TRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

bool IsDrawingObjectType(int type)
{
    return (type >= TCFrame::kLine && type <= TCFrame::kPie) || type == TCFrame::kConnector || type == TCFrame::kTextArt;
}

// The undo manager when the gesture's change is to be recorded.
TCUndoManager* RecordingUndo(TCZelOp& op)
{
    // Null when there is no manager, when recording is off or while a step is being replayed.
    // Callers take null as no record to make.
    TCUndoManager* undo = op.GetUndoManager();
    return undo && undo->m_recording && !TCUndoManager::IsReplaying() ? undo : nullptr;
}

void ScrollIfOutside(TCZelOp& op, fw::DC* dc, QPoint device)
{
    if (!op.IsDocPointVisible(device, 0, 0, nullptr))
        op.AutoScroll(dc, device, 48, -1, false);
}

} // namespace

// Finds the topmost plain shape with an edge midpoint within 3 device pixels of the point,
// measured in page units so that the reach on screen stays the same at any zoom. Shapes with
// connection sites of their own are not returned unless they also count as convertible.
TCFrame* FindConnectionTarget(TCZelOp& op, TCPage* page, QPoint device)
{
    if (!page)
        return nullptr;
    const TPoint p = op.DeviceToPagePoint(page, device);
    const int32_t tolerance = op.DeviceToDocX(3);
    const std::vector<TCFrame*> frames = FramesOnPage(op, page);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (!IsConvertibleShapeFrame(*it))
            continue;
        for (const TPoint& m : EdgeMidpoints((*it)->m_rect))
            if (Near(m, p, tolerance))
                return *it;
    }
    return nullptr;
}

TCFrame* MarkConnectionPoints(TCZelOp& op, fw::DC* dc, TCPage* page, QPoint device, int mode)
{
    if (mode == 0) {
        // A copy is walked because SetMarksShown erases from the set itself, which would break the
        // iteration.
        const std::set<TCFrame*> shown = ShownMarks();
        for (TCFrame* f : shown)
            SetMarksShown(op, dc, f, false);
        return nullptr;
    }
    if (!page)
        return nullptr;
    const TPoint p = op.DeviceToPagePoint(page, device);
    const int32_t tolerance = op.DeviceToDocX(3);
    TCFrame* found = nullptr;
    for (TCFrame* f : FramesOnPage(op, page)) {
        TCTemplate* shape = ShapeOfFrame(f);
        const bool plain = IsConvertibleShapeFrame(f);
        if (!shape && !plain)
            continue;
        const TRect& r = f->m_rect;
        // Marks appear as soon as the pointer is within the tolerance of the frame's rectangle,
        // while a target is reported only when the pointer is close to one of its connection
        // points.
        const bool near = p.x >= r.left - tolerance && p.x <= r.right + tolerance && p.y >= r.top - tolerance &&
                          p.y <= r.bottom + tolerance;
        SetMarksShown(op, dc, f, near);
        // The loop does not stop at the first target: the remaining frames still need their marks
        // shown or hidden, and that is done above this test.
        if (!near || found)
            continue;
        if (shape) {
            if (shape->FindSiteAt(p.x - r.left, p.y - r.top, tolerance) >= 0)
                found = f;
        } else {
            for (const TPoint& m : EdgeMidpoints(r))
                if (Near(m, p, tolerance))
                    found = f;
        }
    }
    return found;
}

// ---- the resize drag ---------------------------------------------------------------------------------

bool TCZelOp::DragResizeHandle(fw::DC* dc, TCMouseHit& hit)
{
    // False means that the press was not a resize and nothing was touched. True means that the
    // gesture was consumed, even if the frame kept its size.
    TCFrame* frame = hit.frame;
    TCPage* page = hit.page ? hit.page : frame ? frame->GetPage() : nullptr;
    const int handle = hit.hitKind;
    if (!dc || !frame || !page || handle < 1 || handle > 8 || m_mouseMode != 0)
        return false;
    const bool drawing = IsDrawingObjectType(frame->m_type);
    // In state 3 drawing objects are turned or slanted by DragRotateHandle instead, so only other
    // frames are resized there.
    if (!(m_objectState == 0 || m_objectState == 10 || (m_objectState == 3 && !drawing)))
        return false;
    const TRect start = DeviceRectOf(*this, frame, page);
    SetResizeReference(handle, start);
    TCResizeReference& ref = ResizeReference();
    const bool keepsProportions = (frame->m_flags & TCFrame::kFlagPicture) || frame->m_type == TCFrame::kOleItem;
    ShowDragPrompt(*this, kResizePrompt);
    const bool centredOption = DrawFromCentreOption();
    TCStatusObject* status = GestureStatus(*this);

    DragLoop loop(*this, hit);
    bool drawn = false;
    TRect outline{};
    fw::LogPen outlinePen;
    QPoint dragged = ref.start;
    // No pointer position equals this start value, so the first move is drawn in any case.
    QPoint last(INT32_MIN, INT32_MIN);
    bool lastMirrored = false;
    while (loop.Next()) {
        int x = loop.Device().x(), y = loop.Device().y();
        ClampToPageDevice(page, x, y);
        TPoint snapped{DeviceXToPage(page, x), DeviceYToPage(page, y)};
        if (SnapToGuidesAndGrid(page, snapped, false)) {
            x = PageXToDevice(page, snapped.x);
            y = PageYToDevice(page, snapped.y);
        }
        // Shift reverses the default: pictures and OLE items keep their proportions unless it is
        // held, other frames only while it is held. This follows the snapping, because snapping
        // afterwards would spoil the ratio.
        if (loop.Shift() != keepsProportions)
            ConstrainToAspectRatio(ref.kind, ref.start.x(), ref.start.y(), x, y);
        const bool mirrored = loop.Control() || centredOption;
        // The mirrored state is compared too, since pressing Control changes the outline without
        // the pointer having moved.
        if (QPoint(x, y) == last && mirrored == lastMirrored)
            continue;
        last = QPoint(x, y);
        lastMirrored = mirrored;
        // The moved corner: an edge handle moves one coordinate only.
        QPoint moved(x, y);
        if (ref.kind == 5 || ref.kind == 7)
            moved.setX(ref.start.x());
        else if (ref.kind == 6 || ref.kind == 8)
            moved.setY(ref.start.y());
        QPoint fixed = ref.fixed;
        if (mirrored) {
            // The opposite side moves by as much the other way.
            fixed -= moved - ref.start;
            if (ref.kind == 5 || ref.kind == 7)
                fixed.setX(ref.fixed.x());
            else if (ref.kind == 6 || ref.kind == 8)
                fixed.setY(ref.fixed.y());
        }
        if (drawn) {
            // Erased with the pen it was drawn with. The pen switches between cyan and dotted, and
            // a different one would leave pixels behind.
            XorPen xor_(*dc, outlinePen);
            dc->Rectangle(outline.left, outline.top, outline.right, outline.bottom);
        }
        // Scrolling happens while no outline is on screen; otherwise the moved pixels would no
        // longer match the next erasing stroke.
        ScrollIfOutside(*this, dc, loop.Device());
        outline = Normalised(TRect{fixed.x(), fixed.y(), moved.x(), moved.y()});
        // A square outline is shown in cyan as a hint while dragging.
        outlinePen = outline.Width() == outline.Height() ? fw::LogPen::Solid(kCyan, 1) : DottedBlack();
        {
            XorPen xor_(*dc, outlinePen);
            dc->Rectangle(outline.left, outline.top, outline.right, outline.bottom);
        }
        drawn = true;
        dragged = moved;
        hit.UpdateCursor(m_mouseMode, m_objectState, m_document, loop.Control());
        if (status) {
            TRect shown = outline;
            DeviceToPageRect(page, &shown);
            // The position is reported only when the top left corner has moved, so a drag of the
            // right or bottom side changes the size pane alone.
            if (outline.left != start.left || outline.top != start.top)
                status->SetMousePosition(std::max(shown.left, 0), std::max(shown.top, 0));
            status->SetSize(shown.Width(), shown.Height());
        }
    }
    if (status)
        status->ClearTrackingPanes();
    if (!drawn)
        return true;
    {
        XorPen xor_(*dc, outlinePen);
        dc->Rectangle(outline.left, outline.top, outline.right, outline.bottom);
    }
    // The input ended without a release: the feedback is gone and the frame stays as it was.
    if (!loop.Released())
        return true;
    // The marks are hidden while the frame still has its old rectangle, because that is where they
    // were drawn.
    DrawSelectionMarks(*this, dc, nullptr, false);
    const TRect before = frame->m_rect;
    // The mirrored state goes through the shared reference and not as an argument, so it has to be
    // set before the resize is applied.
    ref.mirrored = lastMirrored;
    ApplyHandleResize(*this, frame, dragged.x(), dragged.y());
    const TRect after = frame->m_rect;
    // The sizes come from the frame after the resize and not from the outline. A mirrored resize
    // is recorded with handle 0.
    if (MacroRecording())
        MacroRecordResizeFrame2(before.Width(), after.Width(), before.Height(), after.Height(),
                                int16_t(lastMirrored ? 0 : handle));
    // An in-line table whose anchor now meets a table boundary is laid out anew beside it: its
    // selection and the history would name what is gone.
    if (frame->m_type == TCFrame::kTable && !frame->IsFloating() && frame->m_anchorLine &&
        EditingServices().isAtTableBoundary &&
        EditingServices().isAtTableBoundary(GetDocument(), frame->m_anchorLine, frame->m_anchorIndex)) {
        DeselectAll();
        ClearUndoHistory(GetDocument(), this);
        return true;
    }
    DrawSelectionMarks(*this, dc, nullptr, true);
    return true;
}

// ---- the rotation and slant drag ---------------------------------------------------------------------

bool TCZelOp::DragRotateHandle(fw::DC* dc, TCMouseHit& hit)
{
    TCFrame* frame = hit.frame;
    TCPage* page = hit.page ? hit.page : frame ? frame->GetPage() : nullptr;
    const int handle = hit.hitKind;
    if (!dc || !frame || !page || handle < 1 || handle > 8 || m_mouseMode != 0 || m_objectState != 3 ||
        !IsDrawingObjectType(frame->m_type))
        return false;
    const TRect rect = DeviceRectOf(*this, frame, page);
    const QPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    TPoint reference;
    const TRect r = rect;
    switch (handle) {
    case 1: reference = {r.left, r.top}; break;
    case 2: reference = {r.right, r.top}; break;
    case 3: reference = {r.right, r.bottom}; break;
    case 4: reference = {r.left, r.bottom}; break;
    case 5: reference = {centre.x(), r.top}; break;
    case 6: reference = {r.right, centre.y()}; break;
    case 7: reference = {centre.x(), r.bottom}; break;
    default: reference = {r.left, centre.y()}; break;
    }
    const TPoint c{centre.x(), centre.y()};
    // The turn is measured from the ray through the dragged handle, so it is 0 while the pointer
    // stays on that ray, whichever corner was taken.
    const double startAngle = GetLineAngle(c, reference);
    const bool rotating = handle <= 4;
    ShowDragPrompt(*this, kRotatePrompt);

    DragLoop loop(*this, hit);
    bool drawn = false;
    int angle = 0, drawnAngle = 0;
    QPoint pointer, drawnPointer;
    const auto draw = [&](int a, QPoint p) {
        XorPen pen(*dc, DottedBlack());
        if (rotating)
            DrawRotationFeedback(*dc, rect, centre, a);
        else
            DrawSlantFeedback(*dc, rect, p, handle);
    };
    while (loop.Next()) {
        const QPoint p = loop.Device();
        const int a = RotationStepAngle(GetLineAngle(c, TPoint{p.x(), p.y()}) - startAngle, loop.Shift());
        // A rejected outline skips the move, so the feedback and the values to apply stay at the
        // last accepted ones, and the release uses those. Frames in the text are not checked.
        if (frame->IsFloating()) {
            const std::vector<QPoint> outline = rotating ? RotatedOutline(rect, centre, a) : SlantedOutline(rect, p, handle);
            if (!CheckSlantFeedback(*this, outline))
                continue;
        }
        // A rotation is redrawn only when the stepped angle changes, a slant whenever the pointer
        // does, because the slant follows the pointer itself.
        if (drawn && (rotating ? a == drawnAngle : p == drawnPointer))
            continue;
        angle = a;
        pointer = p;
        if (TCStatusObject* status = GestureStatus(*this); status && rotating)
            status->SetAngle(ShownAngle(angle));
        if (drawn)
            draw(drawnAngle, drawnPointer);
        ScrollIfOutside(*this, dc, p);
        draw(angle, pointer);
        drawn = true;
        drawnAngle = angle;
        drawnPointer = pointer;
    }
    if (TCStatusObject* status = GestureStatus(*this))
        status->ClearTrackingPanes();
    if (!drawn)
        return true;
    draw(drawnAngle, drawnPointer);
    if (!loop.Released())
        return true;
    // The copy has to be made before the frame changes; the record is pushed only once the change
    // is done.
    TCUndoRecord* record =
        RecordingUndo(*this) ? TCUndoManager::CreateFrameCopyRecord(GetDocument(), frame, -1) : nullptr;
    DrawSelectionMarks(*this, dc, nullptr, false);
    if (rotating)
        ApplyRotation(*this, frame, DeviceToPagePoint(page, centre), angle);
    else
        ApplySlant(*this, frame, pointer, handle);
    if (record)
        PushFrameRecord(*this, undo::kFrameReshaped, record);
    if (m_view)
        m_view->Invalidate(nullptr, true);
    DrawSelectionMarks(*this, dc, nullptr, true);
    return true;
}

// ---- the edit-point drag ----------------------------------------------------------------------------

bool TCZelOp::DragEditPoint(fw::DC* dc, TCMouseHit& hit)
{
    TCFrame* frame = hit.frame;
    TCPage* page = hit.page ? hit.page : frame ? frame->GetPage() : nullptr;
    if (!dc || !frame || !page || hit.index < 0 || m_mouseMode != 0 || m_objectState != 5)
        return false;
    // Text boxes move adjust handles instead. The hand-over comes before a DragLoop exists, so the
    // mouse is captured only once.
    if (frame->m_type == TCFrame::kTextBox)
        return DragAdjustHandle(dc, hit);
    if (!IsDrawingObjectType(frame->m_type))
        return false;
    auto* obj = dynamic_cast<TCDrawObj*>(frame->PeekContent());
    if (!obj)
        return false;
    const int index = hit.index;
    auto* linker = dynamic_cast<TCLinker*>(obj);
    // Only the first and the last handle of a connector can be linked to a shape; those between
    // are moved like ordinary points.
    const bool connectorEnd = linker && (index == 0 || index == linker->GetLastHandleIndex());
    TPoint previous, next;
    const int form = GetEditPointNeighbours(frame, index, previous, next);
    const auto toDevice = [&](TPoint p) {
        int x = p.x, y = p.y;
        FrameToDeviceXY(frame, x, y);
        return QPoint(x, y);
    };
    // Converting the neighbours once is enough, as the frame does not change before the release.
    const QPoint prevDevice = toDevice(previous), nextDevice = toDevice(next);
    ShowDragPrompt(*this, kEditPointPrompt);

    DragLoop loop(*this, hit);
    bool drawn = false;
    QPoint drawnPoint, last(INT32_MIN, INT32_MIN);
    fw::LogPen drawnPen;
    TCFrame* drawnTarget = nullptr;
    // Cleared so that a target left by an earlier gesture cannot be linked when no move sets a new
    // one.
    hit.linkTarget = nullptr;
    // A connector's end shows the route the connector takes to it (onto the site of the shape
    // under the pointer); other points the segments that meet them.
    const auto drawFeedback = [&](QPoint p, TCFrame* target, const fw::LogPen& pen) {
        XorPen xor_(*dc, pen);
        if (connectorEnd) {
            TCTrackingLink link;
            link.page = page;
            link.connector = frame;
            link.endIndex = index == 0 ? 0 : 1;
            link.target = target;
            DrawTrackingOutline(*this, *dc, link, p, p, false, false);
        } else {
            DrawEditPointFeedback(*dc, form, prevDevice, p, nextDevice);
        }
    };
    while (loop.Next()) {
        int x = loop.Device().x(), y = loop.Device().y();
        // Connector points are not snapped to guides or the grid.
        if (!linker) {
            TPoint snapped{DeviceXToPage(page, x), DeviceYToPage(page, y)};
            if (SnapToGuidesAndGrid(page, snapped, false)) {
                x = PageXToDevice(page, snapped.x);
                y = PageYToDevice(page, snapped.y);
            }
        }
        QPoint p(x, y);
        if (frame->m_type == TCFrame::kLine && loop.Shift())
            p = ConstrainLineSegment(prevDevice, p);
        // Runs on each move, before the test for an unchanged point, because it also updates the
        // marks on screen.
        if (connectorEnd)
            hit.linkTarget = MarkConnectionPoints(*this, dc, page, p, 1);
        if (p == last)
            continue;
        last = p;
        // The assignments yield x and y themselves, which the call then clamps in place.
        ClampToPageDevice(page, x = p.x(), y = p.y());
        p = QPoint(x, y);
        // Cyan tells that the dragged segment of a line is exactly level or upright.
        const bool level = frame->m_type == TCFrame::kLine && (p.x() == prevDevice.x() || p.y() == prevDevice.y());
        const fw::LogPen pen = level ? fw::LogPen::Solid(kCyan, 1) : DottedBlack();
        if (drawn)
            drawFeedback(drawnPoint, drawnTarget, drawnPen);
        ScrollIfOutside(*this, dc, p);
        drawFeedback(p, hit.linkTarget, pen);
        drawn = true;
        drawnPoint = p;
        drawnPen = pen;
        // The target is kept together with the point and the pen: erasing has to repeat the same
        // route, although linkTarget may have changed with the next move.
        drawnTarget = hit.linkTarget;
    }
    // Takes down all marks still shown, ahead of the early returns and the notice dialog below.
    if (connectorEnd)
        MarkConnectionPoints(*this, dc, page, drawnPoint, 0);
    if (!drawn)
        return true;
    drawFeedback(drawnPoint, drawnTarget, drawnPen);
    if (!loop.Released())
        return true;
    // A shape that becomes a text box for the connector's end and the end linked to it are one
    // step.
    TCUndoManager* undo = RecordingUndo(*this);
    // -1 means that no undo group was opened here, so there is none to close at the end.
    int previousGroupMode = -1;
    if (connectorEnd) {
        // A plain shape has to become a text box before the connector can be linked to it. Any
        // other target keeps the one found by the last move.
        if (TCFrame* plain = FindConnectionTarget(*this, page, drawnPoint)) {
            loop.Release();
            const bool ask = fw::GetProfileInt(QStringLiteral("InfoMsgLinkConnect"), QStringLiteral("ShowMsg"), 1) == 1;
            const bool confirmed = !ask || LinkConnectNoticeDialog().DoModal() == fw::IDOK;
            loop.Capture();
            if (!confirmed) {
                // Declining drops the link only; the connector's end is still moved to the drop
                // point.
                hit.linkTarget = nullptr;
            } else {
                // The group is opened before the conversion, so that its step and the connector's
                // own are undone together.
                if (undo)
                    previousGroupMode = undo->SetGroupMode(1, undo::kLinkToShape);
                hit.linkTarget = ConvertShapeToTextBox(*this, plain);
                if (TCFrame* box = hit.linkTarget; box && m_view) {
                    TRect r = DeviceRectOf(*this, box, page);
                    // The right and bottom of an invalidated rectangle are not included, so one
                    // pixel is added to repaint the border there.
                    ++r.right, ++r.bottom;
                    m_view->Invalidate(&r, true);
                }
            }
        }
    }
    const bool linking = connectorEnd && hit.linkTarget;
    if (undo && linking) {
        // The description is overridden only from here until the record is pushed; left set, it
        // would name later steps too.
        undo->m_descriptionOverride = 1;
        undo->m_descriptionOverrideId = undo::kLinkToShape;
    }
    // Taken after a possible conversion but before the connector moves, so that it holds the
    // connector's old form.
    TCUndoRecord* record =
        undo ? TCUndoManager::CreateFrameCopyRecord(GetDocument(), frame, m_objectState) : nullptr;
    DrawSelectionMarks(*this, dc, nullptr, false);
    ApplyEditPointDrag(*this, dc, frame, page, index, connectorEnd ? hit.linkTarget : nullptr, drawnPoint);
    if (undo) {
        PushFrameRecord(*this, undo::kConnectorDragged, record);
        if (previousGroupMode >= 0)
            undo->SetGroupMode(previousGroupMode, 0);
        if (linking) {
            undo->m_descriptionOverride = 0;
            undo->m_descriptionOverrideId = 0;
        }
    }
    if (m_view)
        m_view->Invalidate(nullptr, true);
    DrawSelectionMarks(*this, dc, nullptr, true);
    return true;
}

// ---- the adjust-handle drag ---------------------------------------------------------------------------

namespace {

// Whether a shape code takes its adjust handles from a drag.
bool TakesAdjustDrag(int code)
{
    return (code >= 100 && code <= 129) || (code >= 200 && code <= 241) || (code >= 300 && code <= 319) ||
           (code >= 400 && code <= 436) || (code >= 500 && code <= 571) || (code >= 600 && code <= 621);
}

// Codes whose frame follows the shape's new outline after a handle drag (a callout's leader
// may leave the box).
bool RefitsToOutline(int code)
{
    // These ranges also appear in TakesAdjustDrag, which is tested first. A range added only here
    // would not be reached.
    return (code >= 400 && code <= 436) || (code >= 500 && code <= 571) || (code >= 600 && code <= 621);
}

// Moves the handle of a shape whose frame follows its outline. The families give their frame the
// outline's room and start it at (0, 0) again (a callout's union with its body, an arrow's new
// bounds), moving everything by a shift; the frame goes the other way on the page so that the
// shape stays where it was drawn, and takes the new size unscaled. The offset from the anchor
// follows the corner.
void MoveHandleAndRefit(TCFrame* frame, TCTemplate* shape, TPoint point, int index)
{
    TPoint shift{0, 0};
    if (auto* arrow = dynamic_cast<TCBlockArrow*>(shape)) {
        arrow->DragHandle(point, index, shift);
    } else {
        const TPoint before = point;
        shape->MoveAdjustHandle(point, index);
        // Shapes other than block arrows correct the point in place, and the difference is the
        // shift. A point that goes from (-20, 10) to (0, 10) gives 20, so a frame with its left at
        // 500 moves to 480.
        shift = {point.x - before.x, point.y - before.y};
    }
    const TRect size = shape->GetFrameRect();
    // An outline without width or height leaves the frame's rectangle as it is.
    if (size.Width() <= 0 || size.Height() <= 0)
        return;
    const TRect old = frame->m_rect;
    const TRect rect{old.left - shift.x, old.top - shift.y, old.left - shift.x + size.Width(),
                     old.top - shift.y + size.Height()};
    // Setting the rectangle sets the shape up for it, which would take its text area away.
    const TRect text = shape->GetTextRect(TRect{});
    frame->SetFrameRect(rect, true);
    shape->SetTextRect(text);
    // Insets are distances from the frame's sides: a text area of (10, 10, 90, 50) in a frame of
    // 100 by 60 gives 10 on each side.
    frame->m_insets = {text.left, text.top, rect.Width() - text.right, rect.Height() - text.bottom};
    frame->m_offsetX += rect.left - old.left;
    frame->m_offsetY += rect.top - old.top;
}

} // namespace

bool TCZelOp::DragAdjustHandle(fw::DC* dc, TCMouseHit& hit)
{
    TCFrame* frame = hit.frame;
    TCPage* page = hit.page ? hit.page : frame ? frame->GetPage() : nullptr;
    TCTemplate* shape = ShapeOfFrame(frame);
    if (!dc || !frame || !page || !shape || hit.index < 0 || m_mouseMode != 0 || m_objectState != 5)
        return false;
    const int index = hit.index;
    std::vector<TPoint> handles = shape->GetHandlePoints();
    // Stops an index past the shape's handles before it is used to read the list.
    if (size_t(index) >= handles.size())
        return false;
    int hx = handles[size_t(index)].x, hy = handles[size_t(index)].y;
    FrameToDeviceXY(frame, hx, hy);
    const QPoint origin(hx, hy);

    const TRect deviceRect = DeviceRectOf(*this, frame, page);

    DragLoop loop(*this, hit);
    bool drawn = false;
    QPoint drawnPoint;
    TPoint released;
    // The shape's own outline for the handle at the pointer where its family draws one, with a
    // mark from the handle's place to the pointer that every family gets.
    const auto draw = [&](QPoint p) {
        XorPen pen(*dc, fw::LogPen::Solid(kMagenta, 1));
        shape->DrawHandleDragFeedback(*dc, deviceRect, TPoint{p.x(), p.y()}, index);
        dc->MoveTo(origin.x(), origin.y());
        dc->LineTo(p.x(), p.y());
        dc->Rectangle(p.x() - 3, p.y() - 3, p.x() + 4, p.y() + 4);
    };
    while (loop.Next()) {
        TPoint pt = DeviceToPagePoint(page, loop.Device());
        SnapToGuidesAndGrid(page, pt, false);
        // The handle lives in coordinates that start at the frame's corner. The point is snapped
        // on the page first and then limited by the shape, so the feedback shows where the handle
        // will go and not where the pointer is.
        TPoint local{pt.x - frame->m_rect.left, pt.y - frame->m_rect.top};
        shape->ConstrainHandlePoint(local, index);
        int x = local.x, y = local.y;
        FrameToDeviceXY(frame, x, y);
        const QPoint p(x, y);
        if (drawn && p == drawnPoint)
            continue;
        if (drawn)
            draw(drawnPoint);
        ScrollIfOutside(*this, dc, loop.Device());
        draw(p);
        drawn = true;
        drawnPoint = p;
        // Two forms of the same point are kept: the device one to erase the feedback, the local
        // one to move the handle after the release.
        released = local;
    }
    if (!drawn)
        return true;
    draw(drawnPoint);
    if (!loop.Released())
        return true;
    const int code = shape->GetShapeCode();
    if (!TakesAdjustDrag(code))
        return false;
    // The record has to hold the shape before its handle moves, so it is made ahead of both
    // branches.
    TCUndoRecord* record = RecordingUndo(*this) ? TCUndoManager::CreateFrameShapeRecord(frame) : nullptr;
    if (RefitsToOutline(code)) {
        MoveHandleAndRefit(frame, shape, released, index);
    } else {
        shape->MoveAdjustHandle(released, index);
        // The size does not change; the call sets the shape up again for its rectangle with the
        // handle in its new place.
        frame->SetFrameRect(frame->m_rect, true);
    }
    // The box's text takes the shape's new text area; the text around a floating box follows its
    // outline, a box in the text has its page laid out again.
    if (CZelDoc* doc = GetDocument()) {
        if (frame->GetLineList())
            ReflowFrame(doc, frame);
        if (frame->IsFloating())
            ReflowAroundFrames(doc, {frame});
        else if (TCPage* at = frame->GetPage())
            ReflowPageText(doc, at);
    }
    if (record)
        PushFrameRecord(*this, undo::kAdjustHandle, record);
    if (m_document)
        m_document->SetModifiedMark(true);
    if (m_view)
        m_view->Invalidate(nullptr, true);
    return true;
}
