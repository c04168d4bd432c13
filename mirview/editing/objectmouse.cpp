// The object mouse state machine: the dispatch of a left press in object mode by the object tool
// state and the hit, the selection click with Shift toggling and the rubber band, the modal move
// of the selected frames with its XOR outline, snapping, one-axis constraint and automatic
// scrolling, the drag of a frame anchored as a character, the second-click cycling of the tool
// state, and the arrow keys of object mode.
#include "editing/zelop.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "app/dispoptions.h"
#include "docfile/zeldoc.h"
#include "drawing/linker.h"
#include "editing/createtrack.h"
#include "editing/editstate.h"
#include "editing/framemove.h"
#include "editing/inputservices.h"
#include "editing/macrorecord.h"
#include "editing/mousehit.h"
#include "editing/objectmouse.h"
#include "editing/selectiondrop.h"
#include "editing/viewinterface.h"
#include "framework/cursors.h"
#include "framework/gdi/dc.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "model/framelist.h"
#include "model/line.h"
#include "editing/charnode.h"
#include "model/page.h"
#include "pictures/imgobj.h"
#include "shapes/template.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "view/tracking.h"
#include "view/viewhosts.h"

using namespace winmsg;

namespace {

constexpr int kMoveCursor = 288;
constexpr int kCopyCursor = 301;
constexpr unsigned kMovePrompt = 9511;
constexpr unsigned kDragOutPrompt = 9515;
// CZelView::NoteDocumentChange's flags after the selection changed.
constexpr int kSelectionChangedNote = 129;

// The rectangle a move drag tracks (device), for snapping its edges to guides and the grid.
struct TrackedMove {
    bool active = false;
    QRect bounds;
    QPoint press;
};

// One record shared by DragMoveSelection, which sets it through TrackedMoveScope and shifts it
// when the view scrolls, and GetTrackedEdges, which reads it. Outside a move drag active is false.
TrackedMove& Tracked()
{
    static TrackedMove move;
    return move;
}

// Clears the tracked move however the drag ends.
struct TrackedMoveScope {
    TrackedMoveScope(const QRect& bounds, QPoint press) { Tracked() = {true, bounds, press}; }
    ~TrackedMoveScope() { Tracked() = TrackedMove(); }
    // A copy's destructor would clear the record while the drag still runs.
    TrackedMoveScope(const TrackedMoveScope&) = delete;
    TrackedMoveScope& operator=(const TrackedMoveScope&) = delete;
};

bool ReadOnly(const CZelDoc* doc) { return doc && (doc->m_flags & CZelDoc::kReadOnly); }

// The device point of a client point the input pump recorded.
QPoint ClientToDevice(const TCZelOp& op, QPoint client)
{
    // DocToClientPoint(0, 0) tells where device zero lies in the client area. If it lies at x
    // -200, a client x of 50 is device x 250. Without a view the point is returned unchanged.
    return op.GetView() ? client - op.GetView()->DocToClientPoint(QPoint(0, 0)) : client;
}

void SetToolState(TCZelOp& op, int state)
{
    // The state being left is stored first, so calling this twice with the same state loses the
    // earlier one.
    op.m_previousObjectState = op.m_objectState;
    op.m_objectState = int16_t(state);
}

bool IsLineLike(const TCFrame* f) { return f && (f->m_type == TCFrame::kLine || f->m_type == TCFrame::kConnector); }

void AddToSelection(TCSelectionSet& set, TCFrame* frame)
{
    // The set and the frame's kSelected flag hold the same fact in two places and must change
    // together, here and in RemoveFromSelection.
    set.AddTail(frame);
    frame->m_flags |= frameflags::kSelected;
}

void RemoveFromSelection(TCSelectionSet& set, TCFrame* frame)
{
    if (TCSelectionNode* node = set.FindNode(frame)) {
        set.Unlink(node);
        delete node;
    }
    frame->m_flags &= ~frameflags::kSelected;
}

// Empties the selection and records the clear.
void ClearSelection(TCSelectionSet& set)
{
    set.RemoveAll(false);
    MacroRecordSelectFrame(-1, 3);
}

// The device rectangle of a frame in the QRect form of the tracking outlines.
QRect DeviceRectOf(TCZelOp& op, TCFrame* frame)
{
    TRect r = frame->m_rect;
    op.PageToDeviceRect(frame->GetPage(), &r);
    // A frame may have its edges reversed, hence the min and max. QRect counts its last pixel as
    // inside, so the far edge is lowered by one: device edges 100 and 180 give 100 to 179, a width
    // of 80.
    return QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                 QPoint(std::max(r.left, r.right) - 1, std::max(r.top, r.bottom) - 1));
}

void ShowPrompt(TCZelOp& op, unsigned id)
{
    if (op.GetDocument() && op.GetDocument()->m_embedded)
        return;
    if (TCStatusObject* status = ViewServices().statusObject)
        status->SetPrompt(fw::LoadResourceString(id));
}

void ShowPosition(TCZelOp& op, int x, int y)
{
    if (op.GetDocument() && op.GetDocument()->m_embedded)
        return;
    if (TCStatusObject* status = ViewServices().statusObject)
        status->SetMousePosition(std::max(x, 0), std::max(y, 0));
}

// What the move outline asks of the engine.
class MoveOutlineHost : public TCTrackingHost {
public:
    explicit MoveOutlineHost(TCZelOp& op) : m_op(op) {}
    QRect PageToDeviceRect(TCPage* page, const TRect& r) override
    {
        TRect d = r;
        m_op.PageToDeviceRect(page, &d);
        return QRect(QPoint(d.left, d.top), QPoint(d.right - 1, d.bottom - 1));
    }
    TPoint DeviceToPageXY(TCPage* page, QPoint p) override { return m_op.DeviceToPagePoint(page, p); }
    QPoint ClampToPageDevice(TCPage* page, QPoint p) override
    {
        int x = p.x(), y = p.y();
        m_op.ClampToPageDevice(page, x, y);
        return {x, y};
    }
    TCPage* PageFromPoint(QPoint p) override
    {
        // The outline stays on the page it left, whatever lies under the pointer now.
        return m_page ? m_page : m_op.FindPageAtPoint(p, true);
    }
    QPoint ClampMoveToPage(TCPage* page, QPoint offset, const QRect& bounds) override
    {
        int dx = offset.x(), dy = offset.y();
        // The engine's ClampMoveToPage is given edges one past the last pixel, so one is added to
        // QRect's right and bottom; dx and dy come back limited.
        m_op.ClampMoveToPage(page, dx, dy, bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1);
        return {dx, dy};
    }
    QPoint FrameToDeviceXY(TCFrame* frame, TPoint p) override { return m_op.FrameToDeviceXY(frame, p); }
    int CompareEdges(TCFrame* line) override
    {
        (void)line;
        return 1;
    }
    bool IsSymmetricMode() override { return false; }
    int SelectionCount() override { return m_op.GetSelection() ? m_op.GetSelection()->GetCount() : 0; }

    // Set to the pressed frame's page before the drag loop; while it is null, PageFromPoint looks
    // under the pointer.
    TCPage* m_page = nullptr;

private:
    TCZelOp& m_op;
};

// The selected frames' device rectangles joined, with the frames linked connectors hold at either
// end (links to frames that are gone are dropped). False when a selected connector is linked to a
// frame anchored as a character: such a selection cannot move. connected: a selected connector is
// linked, or a selected shape has connectors linked to it.
bool PrepareMoveBounds(TCZelOp& op, TCFrame* pressed, QRect& bounds, bool& connected)
{
    bounds = DeviceRectOf(op, pressed);
    connected = false;
    for (TCFrame* f : op.GetSelection()->GetFrames()) {
        if (f->GetPage() != pressed->GetPage())
            continue;
        bounds = bounds.united(DeviceRectOf(op, f));
        if (auto* shape = dynamic_cast<TCTemplate*>(f->GetGrapAtt()); shape && shape->HasAttachments())
            connected = true;
        auto* link = f->m_type == TCFrame::kConnector ? dynamic_cast<TCLinker*>(f->GetContent()) : nullptr;
        if (!link)
            continue;
        // The loop walks pointers to the ids, so that clearing one below changes the connector
        // itself. An id of 0 means that this end is linked to nothing.
        for (int32_t* id : {&link->m_startFrameId, &link->m_endFrameId}) {
            if (!*id)
                continue;
            TCFrame* target = FindDocumentFrame(op.GetDocument(), *id);
            if (!target) {
                *id = 0;
                continue;
            }
            // bounds and connected are only partly worked out at this point; the caller must drop
            // them when false comes back.
            if (!target->IsFloating())
                return false;
            connected = true;
            // A linked frame on another page counts as a connection but does not widen the
            // rectangle.
            if (target->GetPage() == pressed->GetPage())
                bounds = bounds.united(DeviceRectOf(op, target));
        }
    }
    return true;
}

} // namespace

QPoint& LastButtonDownPoint()
{
    // Held in device coordinates, so a drag that scrolls the view must shift it by the same
    // distance, as DragMoveSelection does.
    static QPoint point;
    return point;
}

bool GetTrackedEdges(bool horizontal, int& leading, int& trailing, int& anchor)
{
    const TrackedMove& t = Tracked();
    // Outside a move drag the results stay untouched and must not be used.
    if (!t.active)
        return false;
    leading = horizontal ? t.bounds.left() : t.bounds.top();
    // right() and bottom() name the last pixel inside; one more gives the edge itself. The edges
    // are those at the press, not at the pointer.
    trailing = horizontal ? t.bounds.right() + 1 : t.bounds.bottom() + 1;
    anchor = horizontal ? t.press.x() : t.press.y();
    return true;
}

void DrawSelectedMarks(TCZelOp& op, fw::DC* dc, bool show)
{
    // Marks are drawn from the present selection, so they must be erased before it changes and
    // drawn again after. With an empty set this returns at once, and marks not yet erased would
    // stay on the screen.
    if (!dc || !op.GetSelection() || op.GetSelection()->IsEmpty())
        return;
    const std::vector<TCFrame*> frames = op.GetSelection()->GetFrames();
    DrawSelectionMarks(op, dc, &frames, show);
}

// ---- the dispatch -------------------------------------------------------------------------------

bool TCZelOp::OnObjectMouse(TCMouseHit& hit)
{
    if (m_mouseMode != 0 || !hit.page || !m_selection || !m_caret)
        return false;
    LastButtonDownPoint() = hit.device;
    m_rememberedPage = int16_t(hit.page->m_pageNumber);
    fw::DC* dc = GetViewDC();
    hit.objectDone = 0;

    // A press on another page than the selection's first deselects it first.
    if (TCFrame* first = m_selection->GetFirstFrame(); first && first->GetPage() != hit.page) {
        DrawSelectedMarks(*this, dc, false);
        m_selection->RemoveAll(false);
        // An object anchored as a character was selected together with a caret at its place, so
        // the caret mode goes with it.
        if (!first->IsFloating())
            m_caret->m_mode = TCCaret::kNone;
    }
    if (hit.hitKind == TCMouseHit::kNothing) {
        // Floating frames are selected with the caret mode at kNone, so they stay selected here;
        // in state 0 a Shift rubber band begun on empty ground can then add to them.
        if (m_caret->m_mode == TCCaret::kObjects) {
            DrawSelectedMarks(*this, dc, false);
            m_selection->RemoveAll(false);
        }
        m_caret->m_mode = TCCaret::kNone;
        m_caret->m_anchorLine = nullptr;
    }

    bool result = false;
    const int kind = hit.hitKind;
    TCFrame* frame = hit.frame;
    const bool selected = frame && m_selection->FindNode(frame);
    const bool handle = kind >= 1 && kind <= 8;
    // A read-only document, unless programEdit is set, and a quick formula allow selecting but
    // none of the tool states below.
    if ((ReadOnly(m_document) && !EditState().programEdit) || EditState().quickFormula) {
        result = SelectAtPoint(dc, hit);
        ReleaseViewDC(dc);
        return result;
    }
    int state = m_objectState;
    // State 10 ends with a press on nothing. The local state is changed too, so the same press is
    // then handled as in state 0.
    if (state == 10 && kind == TCMouseHit::kNothing) {
        DrawSelectedMarks(*this, dc, false);
        m_selection->RemoveAll(false);
        SetToolState(*this, 0);
        state = 0;
    }
    switch (state) {
    case 0:
    case 10:
        // A press on a field leaves object selection and sets the text caret there. Once a text
        // frame is found the press counts as handled, even if no text position is.
        if (kind == TCMouseHit::kField) {
            if (TCFrame* text = FrameFromPoint(hit.device, false)) {
                DrawSelectedMarks(*this, dc, false);
                m_selection->RemoveAll(false);
                TCPosition position;
                int side = 0;
                if (HitTestText(text, hit.device, position, 0, &side, false, false, false, false) && position.GetLine()) {
                    m_caret->SetPosition(position.GetLine(), position.GetIndex(), TCCaret::kText);
                    m_caret->ShowCaret();
                }
                result = true;
            }
        } else if (handle) {
            result = DragResizeHandle(dc, hit);
        } else if (kind == 9 && frame && frame->m_type == TCFrame::kLine) {
            // HitTestEditPoints works only in state 5, so the state is set before the call; a
            // point it finds replaces the hit's frame, index and kind for DragEditPoint. The
            // fields are set directly, so 0 is remembered as the previous state even when it was
            // 10.
            m_previousObjectState = 0;
            m_objectState = 5;
            HitTestEditPoints(hit);
            result = DragEditPoint(dc, hit);
        } else {
            result = SelectAtPoint(dc, hit);
        }
        break;
    case 3:
    case 5:
        if (kind == TCMouseHit::kNothing) {
            // The selection is cleared before SelectAtPoint runs, so in these states a Shift
            // rubber band starts from nothing.
            DrawSelectedMarks(*this, dc, false);
            m_selection->RemoveAll(false);
            SetToolState(*this, 0);
            result = SelectAtPoint(dc, hit);
        } else if (!selected) {
            result = SelectAtPoint(dc, hit);
        } else if (kind == TCMouseHit::kFrameBody) {
            // 3 marks a frame that was selected before this press: if the button comes up without
            // a move, DragMoveSelection cycles the tool state. 2, set by SelectAtPoint, means the
            // press itself selected the frame.
            hit.bodyMark = 3;
            result = DragMoveSelection(dc, hit);
        } else if (state == 3 && handle) {
            // In state 3 the handles rotate drawing frames; connectors and other types are resized
            // instead, with the state set back to 0 for that drag.
            if (TCFrame::IsDrawingType(frame->m_type) && frame->m_type != TCFrame::kConnector) {
                result = DragRotateHandle(dc, hit);
            } else {
                SetToolState(*this, 0);
                DragResizeHandle(dc, hit);
                SetToolState(*this, 5);
                result = SelectAtPoint(dc, hit);
            }
        } else if (state == 5 && (handle || (kind >= 9 && kind <= 10))) {
            result = DragEditPoint(dc, hit);
        } else {
            result = SelectAtPoint(dc, hit);
        }
        break;
    case 8:
    case 9:
        result = SelectAtPoint(dc, hit);
        break;
    case 11:
        result = PickTransparentColor(dc, hit);
        break;
    case 12:
    case 13:
        // One routine serves both pen states, told apart by the last argument: true in state 12,
        // false in 13.
        result = DrawTableWithPen(dc, hit, state == 12);
        break;
    default:
        break;
    }
    ReleaseViewDC(dc);
    return result;
}

// ---- the selection click ------------------------------------------------------------------------

bool TCZelOp::SelectAtPoint(fw::DC* dc, TCMouseHit& hit)
{
    if (m_mouseMode != 0 || !hit.page || !m_selection || !m_caret)
        return false;
    const bool shift = hit.keyState & MK_SHIFT;
    TCFrame* frame = hit.frame;
    if (frame && (hit.hitKind == TCMouseHit::kFrameBody || hit.hitKind == TCMouseHit::kInlineBody)) {
        // Already selected: without Shift the press may begin a move of the whole selection, with
        // Shift it takes this frame out and leaves the rest.
        if (m_selection->FindNode(frame)) {
            if (!shift) {
                hit.bodyMark = 3;
                return DragMoveSelection(dc, hit);
            }
            DrawSelectedMarks(*this, dc, false);
            RemoveFromSelection(*m_selection, frame);
            MacroRecordSelectFrame(frame->m_id, 2);
            if (frame->IsFloating())
                DrawSelectedMarks(*this, dc, true);
            return true;
        }
        // Text editing ends.
        if (m_caret->m_mode == TCCaret::kText)
            m_caret->HideCaret();
        else if (m_caret->m_mode == TCCaret::kNone)
            m_caret->m_frame = nullptr;
        m_caret->m_mode = TCCaret::kNone;
        m_caret->m_anchorLine = nullptr;
        DrawSelectedMarks(*this, dc, false);
        if (TCFrame* first = m_selection->GetFirstFrame(); first && !first->IsFloating()) {
            TCTableManager* tables = GetTableManager();
            if (tables && first->GetPage() && InputServices().cancelResize)
                InputServices().cancelResize(*tables);
        }
        if (!frame->IsFloating()) {
            // An in-line object is selected alone, Shift or not, and the caret goes to its place
            // in the text. If that place is not found, the function returns with the selection
            // already empty.
            ClearSelection(*m_selection);
            TCPosition position;
            if (!FindFramePositionOnPage(m_document, hit.page, frame->m_id, position, kFullSearch) || !position.GetLine())
                return false;
            m_caret->SetPosition(position.GetLine(), position.GetIndex(), TCCaret::kObjects);
        } else if (shift) {
            // Shift adds to floating frames only; a selected in-line object is dropped first, so
            // the two kinds do not mix in the set.
            if (TCFrame* first = m_selection->GetFirstFrame(); first && !first->IsFloating())
                ClearSelection(*m_selection);
        } else {
            ClearSelection(*m_selection);
        }
        m_tableChainFlag = 0;
        // A piece of a table continued beside another selects the chain's first piece instead.
        TCFrame* chosen = frame;
        if (frame->m_type == TCFrame::kTable && FrameGeomServices().anchorBesideTable
            && FrameGeomServices().anchorBesideTable(*frame))
            if (auto* table = dynamic_cast<CTable*>(frame->GetContent()))
                if (CTable* first = GetFirstTablePiece(m_document, table); first && first->GetFrame()) {
                    // The pressed piece stays in hit.frame; just the selection goes to the first
                    // piece, and m_tableChainFlag records the exchange.
                    m_selection->RemoveAll(false);
                    if (TCTableManager* tables = GetTableManager())
                        tables->SelectTable(first);
                    chosen = first->GetFrame();
                    m_tableChainFlag = 1;
                }
        AddToSelection(*m_selection, chosen);
        // Counted after the frame was added: Shift on the first frame still goes on to a drag,
        // while Shift adding to others ends the press here.
        const bool shiftAdd = shift && m_selection->GetCount() > 1;
        MacroRecordSelectFrame(chosen->m_id, 1);
        // A line or connector selected alone starts in state 5, where its points can be edited;
        // anything else starts in state 0.
        SetToolState(*this, m_selection->GetCount() == 1 && IsLineLike(chosen) ? 5 : 0);
        hit.bodyMark = 2;
        DrawSelectedMarks(*this, dc, true);
        if (m_view)
            m_view->NoteDocumentChange(0, 0, kSelectionChangedNote);
        if (shiftAdd)
            return true;
        return DragMoveSelection(dc, hit);
    }

    // Anything else: the rubber band.
    if (TrackRectangle(*this, dc, hit, false) && hit.tracked.size() >= 2) {
        const TPoint a = hit.tracked[0], b = hit.tracked[1];
        // The band may be drawn in any direction: from (500, 300) to (200, 700) it becomes 200,
        // 300, 500, 700.
        const TRect band{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        return SelectFramesInBand(*this, dc, hit, band, shift) != 0;
    }
    if (!m_selection->IsEmpty()) {
        DrawSelectedMarks(*this, dc, false);
        ClearSelection(*m_selection);
    }
    return false;
}

int SelectFramesInBand(TCZelOp& op, fw::DC* dc, TCMouseHit& hit, const TRect& band, bool shift)
{
    TCSelectionSet* selection = op.GetSelection();
    TCFrameList* anchored = hit.page ? hit.page->GetAnchoredFrameList() : nullptr;
    // On a page without anchored frames the selection stays as it is, even without Shift.
    if (!selection || !anchored || !anchored->GetFirst())
        return 0;
    // Gathered apart from the selection and without setting kSelected, because the Shift case must
    // still tell the old frames from the new ones.
    TCSelectionSet collected;
    for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
        if (f->GetPage() == hit.page && f->IsFloating() && f->IsInsideRect(band))
            collected.AddTail(f);
    const auto appendCollected = [&] {
        for (TCFrame* f : collected.GetFrames()) {
            AddToSelection(*selection, f);
            MacroRecordSelectFrame(f->m_id, 1);
        }
    };
    if (shift) {
        // With Shift an empty band keeps the selection; without Shift, further down, it clears it.
        if (collected.IsEmpty())
            return 1;
        if (selection->IsEmpty()) {
            appendCollected();
        } else {
            DrawSelectedMarks(op, dc, false);
            TCFrame* firstCollected = collected.GetFirstFrame();
            TCFrame* firstSelected = selection->GetFirstFrame();
            // Frames on different pages or anchored as characters are not combined: the band's
            // frames replace the selection.
            if (!firstCollected->IsFloating() || !firstSelected->IsFloating()
                || firstCollected->GetPage() != firstSelected->GetPage()) {
                ClearSelection(*selection);
                appendCollected();
            } else {
                op.MergeSelections(*selection, collected);
            }
        }
    } else {
        DrawSelectedMarks(op, dc, false);
        ClearSelection(*selection);
        appendCollected();
    }
    DrawSelectedMarks(op, dc, true);
    collected.DeleteAllNodes();
    return 1;
}

// Toggles the band's frames: current A, B with band B, C gives A, C. If the first selected frame
// has no page, the result is an empty selection.
void TCZelOp::MergeSelections(TCSelectionSet& current, TCSelectionSet& band)
{
    TCFrameList* anchored = nullptr;
    if (TCFrame* f = current.GetFirstFrame(); f && f->GetPage())
        anchored = f->GetPage()->GetAnchoredFrameList();
    std::vector<TCFrame*> merged;
    if (anchored) {
        // One walk of the anchored list decides every frame and gives the order.
        const std::vector<TCFrame*> a = current.GetFrames(), b = band.GetFrames();
        // A frame counts 0 or 1 in each of these sets, so unequal counts mean that it is in
        // exactly one.
        const std::unordered_set<TCFrame*> inCurrent(a.begin(), a.end()), inBand(b.begin(), b.end());
        for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
            if (inCurrent.count(f) != inBand.count(f))
                merged.push_back(f);
    }
    // Emptied only now, since the walk above needs both sets; the caller gets the band set back
    // empty.
    current.RemoveAll(false);
    band.DeleteAllNodes();
    for (TCFrame* f : merged) {
        AddToSelection(current, f);
        MacroRecordSelectFrame(f->m_id, 1);
    }
}

// ---- moving the selection -----------------------------------------------------------------------

bool TCZelOp::DragMoveSelection(fw::DC* dc, TCMouseHit& hit)
{
    if (!m_document || ReadOnly(m_document) || m_mouseMode != 0 || !hit.page || !hit.frame || !dc || !m_selection)
        return false;
    LastButtonDownPoint() = hit.device;
    TCFrame* frame = hit.frame;
    if (!frame->IsFloating())
        return DragInlineObject(dc, hit);

    QRect bounds;
    bool connected = false;
    // No outline or prompt has been shown yet, so a refusal here leaves nothing to take back.
    if (!PrepareMoveBounds(*this, frame, bounds, connected))
        return false;
    MoveOutlineHost outline(*this);
    outline.m_page = frame->GetPage();
    outline.drag.press = hit.device;
    outline.drag.pressFrameRect = DeviceRectOf(*this, frame);
    outline.drag.pressSelectionRect = bounds.adjusted(-1, -1, 1, 1);
    // Lives until the function returns, so the edges can be read during the loop and during the
    // drop as well.
    TrackedMoveScope tracked(bounds, hit.device);
    ShowPrompt(*this, kMovePrompt);
    ShowPosition(*this, frame->m_rect.left, frame->m_rect.top);
    DisplayOptionBits options;
    options.SetWord(m_optionBits);

    QPoint last = hit.device;
    bool drawn = false, dropOut = false;
    // Starts with the keys of the press and is replaced at the release, so that Ctrl and Shift
    // count as they stand when the button comes up.
    uint32_t releaseKeys = hit.keyState;
    hit.drawn = 0;
    while (hit.NextInput()) {
        if (hit.message == WM_KEYDOWN)
            continue;
        QPoint p = ClientToDevice(*this, hit.client);
        const uint32_t keys = hit.keyState;
        fw::SetAppCursor(keys & MK_CONTROL ? kCopyCursor : kMoveCursor);
        if (TCPage* under = FindPageAtPoint(p, true)) {
            TPoint pagePoint = DeviceToPagePoint(under, p);
            const bool alt = m_altDown;
            // The key state of this message stands in for m_altDown just while snapping runs; the
            // old value is put back below.
            m_altDown = keys & MK_ALT;
            if (SnapToGuidesAndGrid(under, pagePoint, true)) {
                PageToDevicePoint(under, pagePoint);
                p = QPoint(pagePoint.x, pagePoint.y);
            }
            m_altDown = alt;
        }
        // Done after snapping, so the locked axis stays exactly at the press. From a press at
        // (100, 100), a pointer at (160, 130) gives (160, 100).
        if (keys & MK_SHIFT) {
            // One axis: the larger displacement wins, a tie moves vertically.
            if (std::abs(p.x() - outline.drag.press.x()) > std::abs(p.y() - outline.drag.press.y()))
                p.setY(outline.drag.press.y());
            else
                p.setX(outline.drag.press.x());
        }
        if (hit.message == WM_LBUTTONUP) {
            releaseKeys = keys;
            // The release point is kept with snapping and constraint applied but is not drawn; the
            // drop uses it.
            last = p;
            break;
        }
        // last starts at the press, so a pointer that stays there draws no outline and the press
        // remains a click.
        if (p == last)
            continue;
        // The outline must be erased while the press and the rectangles still have the values it
        // was drawn with; the scrolling below changes them.
        if (drawn)
            EraseMoveTracking(outline, *dc, frame, false);
        drawn = false;
        // Connections are routed on the page: the pointer stays on it.
        if (connected)
            if (TCPage* page = frame->GetPage()) {
                int x = p.x(), y = p.y();
                ClampToPageDevice(page, x, y);
                p = QPoint(x, y);
            }
        // How far the outline reaches beyond the pointer: scrolling starts that far from the edge.
        const int marginX = options.Get(14) ? 0 : outline.drag.pressSelectionRect.width();
        const int marginY = outline.drag.pressSelectionRect.height();
        if (m_view && m_document->m_embedded && !IsPointInMainWindow(p, 0, 0)) {
            dropOut = true;
            break;
        }
        if (m_view && !IsDocPointVisible(p, marginX, marginY, nullptr)) {
            // Outside a container a little way past the view's edges leaves it; inside one the
            // pointer leaves only over another view (over none, or this one, the view scrolls).
            int side = 0;
            const bool out = m_document->m_embedded
                                 ? m_view->ViewUnderPoint(m_view->DocToClientPoint(p)) == 2
                                 : !IsDocPointVisible(p, 0, 0, &side) && side != 1;
            if (out) {
                dropOut = true;
                break;
            }
            const QPoint scrolled = AutoScroll(dc, p, 48, -1, false);
            if (!scrolled.isNull()) {
                // Device coordinates shift with the view, so what was measured before the scroll
                // moves by the same distance, the pointer included. Press y 300 and pointer y 700
                // become 252 and 652 after a scroll of 48, and the way moved is still 400.
                outline.drag.press -= scrolled;
                outline.drag.pressFrameRect.translate(-scrolled);
                outline.drag.pressSelectionRect.translate(-scrolled);
                LastButtonDownPoint() -= scrolled;
                Tracked().bounds.translate(-scrolled);
                Tracked().press -= scrolled;
                p -= scrolled;
                fw::RefreshMouseCursor();
            }
        }
        DrawMoveTracking(outline, *dc, p, frame, false);
        drawn = true;
        // Unlike drawn, which follows what is on the screen, this stays set once a move has begun.
        hit.drawn = 1;
        last = p;
        if (TCPage* page = frame->GetPage()) {
            // The position shown is where the pressed frame's top left corner would land, not the
            // pointer's own.
            const QPoint moved = p - outline.drag.press;
            const QRect at = outline.drag.pressFrameRect.translated(moved);
            ShowPosition(*this, DeviceXToPage(page, at.left()), DeviceYToPage(page, at.top()));
        }
    }
    if (drawn && !dropOut)
        EraseMoveTracking(outline, *dc, frame, false);
    if (TCStatusObject* status = ViewServices().statusObject)
        status->ClearTrackingPanes();

    if (dropOut) {
        if (m_objectState == 5 || m_objectState == 3) {
            // The marks are erased before the state changes and drawn after it, so that the
            // objects leave the view in state 0.
            DrawSelectedMarks(*this, dc, false);
            SetToolState(*this, 0);
            DrawSelectedMarks(*this, dc, true);
        }
        ShowPrompt(*this, kDragOutPrompt);
        // The view's drag and drop takes the objects on from where the drag began.
        if (InputServices().dragSelectionOut)
            InputServices().dragSelectionOut(*this, dc, TCMouseHit::kDragging, outline.drag.press, hit.keyState);
        return true;
    }
    // Moved once an outline was shown; a click's release may still snap away from the press.
    if (hit.drawn) {
        if (TCTableManager* tables = GetTableManager(); tables && InputServices().cancelResize)
            InputServices().cancelResize(*tables);
        // The drop moves by the pointer's way from the press and keeps the outline on the page.
        const QRect& band = outline.drag.pressSelectionRect;
        MoveDragRecord().press = outline.drag.press;
        // Right and bottom are built from width and height and so lie one past the last pixel,
        // unlike QRect's own.
        MoveDragRecord().outline = TRect{band.left(), band.top(), band.left() + band.width(), band.top() + band.height()};
        DropSelectedFrames(dc, last.x(), last.y(), releaseKeys, true, false);
        return true;
    }
    hit.objectDone = 1;
    if (hit.bodyMark == 2) {
        const int next = m_selection->GetCount() == 1 && IsLineLike(frame) ? 5 : 0;
        // Skipped when the state already fits, which keeps m_previousObjectState.
        if (m_objectState != next)
            SetToolState(*this, next);
    } else if (hit.bodyMark == 3)
        CycleToolStateOfFrame(*this, dc, frame, false);
    return true;
}

// A click on a frame already selected steps its tool state. Lines and connectors stay in 5, other
// drawing frames change between 0 and 3, and text frames go to 0. A picture that is no drawing
// frame changes between 0 and 3 on a click and goes to 0 on a double click.
void CycleToolStateOfFrame(TCZelOp& op, fw::DC* dc, TCFrame* frame, bool doubleClick)
{
    if (!frame)
        return;
    const int type = frame->m_type;
    const int state = op.m_objectState;
    // 0 becomes 3, and 3 or 5 becomes 0; any other state is left alone.
    const auto rotateOrBack = [&] {
        if (state == 0)
            SetToolState(op, 3);
        else if (state == 3 || state == 5)
            SetToolState(op, 0);
    };
    const bool pictureFilled = frame->m_flags & TCFrame::kFlagPicture;
    const auto* picture = dynamic_cast<const TCImgObj*>(frame);
    // The double click also treats frames with wrap bits like drawing objects.
    const bool drawing = TCFrame::IsDrawingType(type) || (doubleClick && (frame->m_flags & frameflags::kWrapBitsMask));
    if (drawing) {
        DrawSelectedMarks(op, dc, false);
        // A picture frame whose picture no longer counts as unmodified goes to 0 and is not
        // offered rotation.
        if (IsLineLike(frame))
            SetToolState(op, 5);
        else if (pictureFilled && picture && !picture->IsUnmodified())
            SetToolState(op, 0);
        else
            rotateOrBack();
        DrawSelectedMarks(op, dc, true);
        return;
    }
    if (frame->IsTextBearing()) {
        DrawSelectedMarks(op, dc, false);
        // No text frame's graphic object offers points of its own to edit (auto-shapes say no).
        SetToolState(op, 0);
        DrawSelectedMarks(op, dc, true);
        return;
    }
    if (!pictureFilled || doubleClick) {
        SetToolState(op, 0);
        return;
    }
    DrawSelectedMarks(op, dc, false);
    rotateOrBack();
    DrawSelectedMarks(op, dc, true);
}

// ---- a frame anchored as a character ------------------------------------------------------------

namespace {

// which is a bit of flags: DropInlineObject asks for 1 on the node before the object and for 2 on
// the one after it. A null node is no mark.
bool IsFieldMark(const TCCharNode* node, uint8_t which) { return node && node->kind == 4 && (node->flags & which); }

// Moves (a copy with Ctrl) an in-line object to the drop position. Alone it moves itself, its id
// kept, as a selected object's drop moves it; when the marks of a field enclose it, the field goes
// with it as a block of text, so that the field keeps its result. The object stays selected where
// it went.
void DropInlineObject(TCZelOp& op, fw::DC* dc, TCFrame* frame, uint32_t keys)
{
    TCCaret* caret = op.GetCaret();
    TCLine* line = frame ? frame->m_anchorLine : nullptr;
    const TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    const int index = frame ? frame->m_anchorIndex : -1;
    // The anchor must name a node that exists; if it does not, the noted drop position is cleared
    // and not left behind.
    if (!caret || !nodes || index < 0 || index >= nodes->GetSize()) {
        DropPosition().Clear();
        return;
    }
    // The marks must be the direct neighbours. A field that holds more than the object does not
    // count, and the object then moves by itself.
    const bool withField = IsFieldMark(nodes->At(index - 1), 1) && IsFieldMark(nodes->At(index + 1), 2);
    if (!withField) {
        DropSelection(op, dc, keys, 0, nullptr);
        return;
    }
    // The end is one past the last node: an object at index 7 gives 6 to 9, that is the nodes 6, 7
    // and 8.
    const int from = index - 1, to = index + 2;
    caret->SetSelection(line, from, line, to);
    TCSelectionSet* selection = op.GetSelection();
    if (selection) {
        DrawSelectedMarks(op, dc, false);
        ClearSelection(*selection);
    }
    DropSelection(op, dc, keys, 1, nullptr);
    // The dropped range is selected, the caret at its end: the object is the node before the
    // field's end mark.
    if (caret->m_mode != TCCaret::kBlock || !caret->m_line)
        return;
    TCLine* at = caret->m_line;
    const int back = 2;
    // The caret stands past the field's end mark. With the dropped nodes at 20, 21 and 22 it is at
    // 23, and two back gives 21, the object.
    const int objectIndex = caret->m_index >= back ? caret->m_index - back : caret->m_index;
    const TCCharNode* node = at->GetNodes() ? at->GetNodes()->At(objectIndex) : nullptr;
    caret->SetPosition(at, objectIndex, TCCaret::kObjects);
    // If the node there is no object, the caret stays where it was just put and nothing is
    // selected.
    if (!node || !node->IsObject() || !selection)
        return;
    if (TCFrame* moved = op.GetDocument()->FindFrameById(int32_t(node->value), at)) {
        AddToSelection(*selection, moved);
        DrawSelectedMarks(op, dc, true);
    }
}

} // namespace

bool TCZelOp::IsPointInMainWindow(QPoint device, int marginX, int marginY) const
{
    if (!m_view)
        return false;
    const QRect main = m_view->MainWindowClientRect();
    if (main.isEmpty())
        return false;
    // Client pixels to device ones, as the view's own client rectangle is converted.
    const QPoint origin = m_view->DocToClientPoint(QPoint(0, 0));
    // Positive margins shrink the area, so a point close to the edge already counts as outside.
    const QRect area = main.translated(-origin).adjusted(marginX, marginY, -marginX, -marginY);
    return area.contains(device);
}

bool TCZelOp::DragInlineObject(fw::DC* dc, TCMouseHit& hit)
{
    TCFrame* frame = hit.frame;
    if (!frame || !dc || !m_document)
        return false;
    if (frame->m_type == TCFrame::kTable && FrameGeomServices().anchorBesideTable
        && FrameGeomServices().anchorBesideTable(*frame))
        return false;
    ShowPrompt(*this, kMovePrompt);
    DisplayOptionBits options;
    options.SetWord(m_optionBits);
    // Scrolling starts an eighth of an inch from the edge, whatever the object's size; for
    // floating frames the margin is the size of the outline.
    const int marginX = options.Get(14) ? 0 : m_resolutionX / 8, marginY = m_resolutionY / 8;
    const QPoint press = hit.device;
    QPoint last = press;
    bool dropOut = false, caretShown = false;
    uint32_t keys = hit.keyState;
    while (hit.NextInput()) {
        if (hit.message == WM_KEYDOWN)
            continue;
        const QPoint p = ClientToDevice(*this, hit.client);
        keys = hit.keyState;
        // Leaves the loop without taking p over: the drop goes where the caret was last tracked,
        // while keys are those of the release.
        if (hit.message == WM_LBUTTONUP)
            break;
        if (p == last)
            continue;
        last = p;
        if (m_view && !IsDocPointVisible(p, marginX, marginY, nullptr)) {
            // Outside a container the view's own edges decide; inside one, the edges of the
            // window that holds it.
            int side = 0;
            const bool out = m_document->m_embedded ? !IsPointInMainWindow(p, 0, 0)
                                                    : !IsDocPointVisible(p, 0, 0, &side) && side != 1;
            if (out) {
                dropOut = true;
                break;
            }
            EraseDropCaret();
            AutoScroll(dc, p, 48, -1, false);
            continue;
        }
        if (FrameFromPoint(p, false)) {
            TrackDropCaret(p);
            caretShown = true;
            fw::SetAppCursor(keys & MK_CONTROL ? kCopyCursor : kMoveCursor);
        } else {
            // Without a frame under the pointer there is no text to take the object, so no drop is
            // offered.
            fw::SetAppCursor(fw::IDC_NO);
            EraseDropCaret();
            caretShown = false;
        }
    }
    if (dropOut) {
        EraseDropCaret();
        if (m_objectState == 5 || m_objectState == 3) {
            DrawSelectedMarks(*this, dc, false);
            SetToolState(*this, 0);
            DrawSelectedMarks(*this, dc, true);
        }
        ShowPrompt(*this, kDragOutPrompt);
        if (InputServices().dragSelectionOut)
            InputServices().dragSelectionOut(*this, dc, TCMouseHit::kDragging, press, keys);
        return true;
    }
    // The pointer has moved, so this is no click. Released where no caret was shown, the object
    // stays put and the press still counts as handled.
    if (last != press) {
        if (caretShown && TakeDropCaretPosition())
            DropInlineObject(*this, dc, frame, keys);
        EraseDropCaret();
        return true;
    }
    EraseDropCaret();
    hit.objectDone = 1;
    if (hit.bodyMark == 3)
        CycleToolStateOfFrame(*this, dc, frame, false);
    return true;
}

// ---- keys ---------------------------------------------------------------------------------------

void TCZelOp::OnObjectKey(uint32_t key, uint32_t flags)
{
    // In arrow mode Delete takes the selected frames, as the view's Delete command does.
    if (key == VK_DELETE) {
        // Delete with nothing selected ends here and is not passed on to scrolling.
        if (m_selection && !m_selection->IsEmpty())
            DeleteSelectedObjects(1, 1);
        return;
    }
    ScrollByArrowKey(key, flags);
}

int TCZelOp::ScrollByArrowKey(uint32_t key, uint32_t flags)
{
    (void)flags;
    // Arrow keys scroll only while nothing is selected. The result is 1 when the view was
    // scrolled, else 0.
    if (!m_view || (m_selection && !m_selection->IsEmpty()))
        return 0;
    int position = 0, limit = 0;
    const bool vertical = key == VK_UP || key == VK_DOWN;
    if (key != VK_LEFT && key != VK_RIGHT && !vertical)
        return 0;
    if (!m_view->GetScrollPosition(vertical, position, limit))
        return 0;
    // One key press moves by an inch: 96 pixels at a resolution of 96.
    const int inch = vertical ? m_resolutionY : m_resolutionX;
    const bool back = key == VK_LEFT || key == VK_UP;
    if (back ? position <= 0 : position >= limit)
        return 0;
    if (vertical)
        m_view->ScrollBy(0, back ? -inch : inch);
    else
        m_view->ScrollBy(back ? -inch : inch, 0);
    return 1;
}

// ---- edit points --------------------------------------------------------------------------------

int TCZelOp::HitTestEditPoints(TCMouseHit& hit)
{
    if (m_objectState != 5 || m_mouseMode != 0 || !m_selection || !hit.page)
        return -1;
    const std::vector<TCFrame*> selected = m_selection->GetFrames();
    // From the last frame in the selection to the first, so that where points lie over each other
    // the later frame wins.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        TCFrame* f = *it;
        if (f->GetPage() != hit.page)
            continue;
        const int index = f->HitTestVertex(hit.pagePoint, LastHandleSize().pageUnits);
        if (index >= 0) {
            // hit changes only when a point is found; with -1 the caller's frame, index and kind
            // remain as they were.
            hit.frame = f;
            hit.index = index;
            hit.hitKind = uint8_t(f->GetEditPointKind(index));
            return index;
        }
    }
    return -1;
}
