// The small mouse tools of object mode: dragging a page guide line (moved, or removed off the page
// or onto another guide), the table pen and eraser (tool states 12 and 13), the transparent-colour
// pick of a picture (tool state 11), and arming the table tool.
#include "editing/zelop.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/createtrack.h"
#include "editing/shapecreate.h"
#include "editing/inputservices.h"
#include "editing/macrorecord.h"
#include "editing/mousehit.h"
#include "editing/objectmouse.h"
#include "editing/viewinterface.h"
#include "framework/cursors.h"
#include "framework/gdi/dc.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "pictures/imgobj.h"
#include "table/cellline.h"
#include "table/cellrange.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "undo/undorecord.h"
#include "view/viewhosts.h"

using namespace winmsg;

namespace {

constexpr unsigned kMovePrompt = 9511;
constexpr int kTableCursor = 299;

// The view's DocToClientPoint(0, 0) tells where the document origin stands in the client area, so
// subtracting it gives a point that does not change with scrolling. With the origin at client
// (-100, -40), client (10, 10) becomes device (110, 50). Without a view the point passes through
// unchanged.
QPoint ClientToDevice(const TCZelOp& op, QPoint client)
{
    return op.GetView() ? client - op.GetView()->DocToClientPoint(QPoint(0, 0)) : client;
}

// The client area in device pixels, right and bottom one past the last pixel.
QRect ClientDeviceArea(const TCZelOp& op)
{
    if (!op.GetView())
        return {};
    // Shifted by the same origin as ClientToDevice, so its points can be tested against this area
    // directly. QRect's right() is left + width - 1, which is why the guide strokes add width()
    // and height() to get one past the last pixel.
    return QRect(-op.GetView()->DocToClientPoint(QPoint(0, 0)), op.GetView()->GetClientSize());
}

// The old state is saved before it is overwritten: putting down the eraser (13) leaves 13 as the
// previous state and 0 as the current one.
void SetToolState(TCZelOp& op, int state)
{
    op.m_previousObjectState = op.m_objectState;
    op.m_objectState = int16_t(state);
}

bool Embedded(const TCZelOp& op) { return op.GetDocument() && op.GetDocument()->m_embedded; }

// The view's arrow and text modes; where no view takes the switch (a document edited without
// one) the engine's own fields change as the view's setters would change them.
void EnterArrowMode(TCZelOp& op)
{
    if (UndoServices().setArrowMode)
        UndoServices().setArrowMode(op);
    // The fields are read after the installed service has run, so mode 0 with tool state 0 means
    // the switch is already done. Otherwise the lines below make it, leaving text editing while
    // the mode still says 1.
    if (op.m_mouseMode == 0 && op.m_objectState == 0)
        return;
    if (op.m_mouseMode == 1)
        op.LeaveTextEditing();
    op.m_mouseMode = 0;
    op.DeselectAll();
    SetToolState(op, 0);
}

void EnterTextMode(TCZelOp& op)
{
    if (UndoServices().setTextMode)
        UndoServices().setTextMode(op);
    // Mode 1 at this point means that the service made the switch or that text mode was on before;
    // selection and tool state are then left alone.
    if (op.m_mouseMode == 1)
        return;
    op.m_mouseMode = 1;
    op.DeselectAll();
    SetToolState(op, 0);
}

// The floating table frame of the page under a page point, topmost first.
TCFrame* TableAt(TCPage* page, TPoint p)
{
    TCFrameList* anchored = page ? page->GetAnchoredFrameList() : nullptr;
    if (!anchored)
        return nullptr;
    // The list runs from the lowest frame to the highest, so walking back from its tail meets the
    // topmost table first. All four edges count as inside.
    for (TCFrame* f = anchored->GetLast(); f; f = anchored->GetPrev(f)) {
        const TRect& r = f->m_rect;
        if (f->GetPage() == page && f->m_type == TCFrame::kTable && p.x >= r.left && p.x <= r.right && p.y >= r.top
            && p.y <= r.bottom)
            return f;
    }
    return nullptr;
}

} // namespace

// ---- guide lines --------------------------------------------------------------------------------

bool TCZelOp::DragGuideLine(TCMouseHit& hit)
{
    const bool vertical = hit.hitKind == TCMouseHit::kGuideVertical;
    // Guide numbers are 1-based. These checks stand before the device context is fetched, so a
    // refused press has nothing to give back.
    if (hit.index < 1 || hit.index > TCPage::kMaxGuides || !hit.page
        || (hit.hitKind != TCMouseHit::kGuideVertical && hit.hitKind != TCMouseHit::kGuideHorizontal))
        return false;
    fw::DC* dc = GetViewDC();
    const QRect client = ClientDeviceArea(*this);
    if (!Embedded(*this))
        if (TCStatusObject* status = ViewServices().statusObject)
            status->SetPrompt(fw::LoadResourceString(kMovePrompt));
    // The guide pen: one grey pixel wide, XORed so that the second stroke takes it away.
    const auto stroke = [&](QPoint p) {
        if (!dc)
            return;
        const int oldRop = dc->SetROP2(fw::R2_XORPEN);
        const fw::LogPen oldPen = dc->SelectPen(fw::LogPen::Solid(fw::RGB(192, 192, 192), 0));
        if (vertical) {
            // LineTo leaves out its end point, so ending one past the last pixel still covers the
            // full height of the client area.
            dc->MoveTo(p.x(), client.top());
            dc->LineTo(p.x(), client.top() + client.height());
        } else {
            dc->MoveTo(client.left(), p.y());
            dc->LineTo(client.left() + client.width(), p.y());
        }
        dc->SelectPen(oldPen);
        dc->SetROP2(oldRop);
    };
    bool drawn = false;
    // Both start at the press, so the drop point is defined even when the input ends before an
    // event arrives.
    QPoint last = hit.device, release = hit.device;
    while (hit.NextInput()) {
        if (hit.message == WM_KEYDOWN)
            continue;
        const QPoint p = ClientToDevice(*this, hit.client);
        // Taken before the button test, so that the drop is judged at the point of release and not
        // at the last line drawn.
        release = p;
        if (hit.message == WM_LBUTTONUP)
            break;
        // As last starts at the press point, a first move reported at that same point would show
        // no line without the drawn test.
        if (drawn && p == last)
            continue;
        if (drawn)
            stroke(last);
        stroke(p);
        drawn = true;
        last = p;
        if (!Embedded(*this))
            if (TCStatusObject* status = ViewServices().statusObject) {
                const TPoint at = DeviceToPagePoint(hit.page, p);
                status->SetMousePosition(vertical ? at.x : 0, vertical ? 0 : at.y);
            }
    }
    // The line is taken away while the context is still held and before the guides change: a
    // second XOR stroke restores only pixels that were not repainted in between.
    if (drawn)
        stroke(last);
    if (TCStatusObject* status = ViewServices().statusObject)
        status->ClearTrackingPanes();
    ReleaseViewDC(dc);
    // The drop must be in the visible area and also on the guide's own page; a drop on a
    // neighbouring page removes the guide.
    const bool inside = client.contains(release) && FindPageAtPoint(release, true) == hit.page;
    const bool horizontal = !vertical;
    if (inside) {
        const TPoint at = DeviceToPagePoint(hit.page, release);
        // The guide may be gone after this call: dropping guide 3000 of {3000, 8000} on 8000 is
        // expected to leave {8000}. The index must not be used again afterwards.
        hit.page->MoveGuide(horizontal, hit.index, horizontal ? at.y : at.x, LastHandleSize().pageUnits);
    } else {
        hit.page->DeleteGuide(horizontal, hit.index);
    }
    return true;
}

// ---- the table pen and eraser -------------------------------------------------------------------

bool TCZelOp::DrawTableWithPen(fw::DC* dc, TCMouseHit& hit, bool pen)
{
    // Two gestures share one loop. A press over a table tracks a line, which the range info
    // carries to the table manager; a press of the pen beside the tables pulls up a dotted box
    // that becomes a new table. True is returned only when one of the two was applied.
    TCTableManager* tables = GetTableManager();
    if (m_mouseMode != 0 || (m_objectState != 12 && m_objectState != 13) || !hit.page || !tables || !m_document)
        return false;
    TCPage* page = hit.page;
    const TPoint start = hit.pagePoint;
    TCFrame* table = TableAt(page, start);
    if (!pen && !table) {
        // The eraser outside every table puts the tool down.
        EnterTextMode(*this);
        return false;
    }
    bool cancelled = false, drawn = false;
    QRect shown;
    // Over a table: the stroke of the line to draw or erase, classified and snapped by its cell.
    auto* content = table ? dynamic_cast<CTable*>(table->GetContent()) : nullptr;
    TCCellRangeInfo* stroke = content ? tables->GetCellRangeInfo() : nullptr;
    TRect cellRect{};
    if (stroke) {
        stroke->Reset();
        stroke->m_penMode = pen ? TCCellRangeInfo::kDraw : TCCellRangeInfo::kErase;
        TPoint position;
        // The cell under the press stays the start cell for the whole stroke. Without a cell that
        // has a rectangle, stroke becomes null, so the loop can read m_startCell without testing
        // it again.
        stroke->m_startCell = content->HitTestCell(start.x, start.y, &position);
        if (stroke->m_startCell && stroke->m_startCell->GetRect())
            cellRect = *stroke->m_startCell->GetRect();
        else
            stroke = nullptr;
        tables->SelectTable(table->GetTableId(), table, 0, 0, 0);
    }
    QPoint lineFrom, lineTo;
    bool lineShown = false;
    const auto line = [&](QPoint a, QPoint b) {
        if (!dc)
            return;
        const int oldRop = dc->SetROP2(fw::R2_XORPEN);
        const fw::LogPen oldPen =
            dc->SelectPen(fw::LogPen::Solid(pen ? fw::RGB(194, 183, 114) : fw::RGB(0, 128, 128), 4));
        dc->MoveTo(a.x(), a.y());
        dc->LineTo(b.x(), b.y());
        dc->SelectPen(oldPen);
        dc->SetROP2(oldRop);
    };
    const auto box = [&](const QRect& r) {
        if (!dc || r.isNull())
            return;
        const int oldRop = dc->SetROP2(fw::R2_XORPEN);
        fw::LogPen dotted = fw::LogPen::Solid(0, 1);
        dotted.style = fw::PS_DOT;
        const fw::LogPen oldPen = dc->SelectPen(dotted);
        // The null brush keeps Rectangle from filling, so only the border pixels are inverted and
        // restored.
        const fw::LogBrush oldBrush = dc->SelectBrush(fw::LogBrush::Null());
        dc->Rectangle(r.left(), r.top(), r.right(), r.bottom());
        dc->SelectBrush(oldBrush);
        dc->SelectPen(oldPen);
        dc->SetROP2(oldRop);
    };
    TPoint end = start;
    while (hit.NextInput()) {
        if (hit.message == WM_KEYDOWN) {
            // Esc only marks the gesture as cancelled. The loop goes on to the button's release,
            // so that the release is consumed here and not left for the next gesture.
            if (hit.endKey == 1)
                cancelled = true;
            continue;
        }
        const QPoint p = ClientToDevice(*this, hit.client);
        if (hit.message == WM_LBUTTONUP)
            break;
        if (table) {
            if (!stroke)
                continue;
            // Both ends are set from the raw points on each move, because tracking may snap them
            // in the object; a snapped start would otherwise feed the next move.
            stroke->m_start = start;
            stroke->m_end = DeviceToPagePoint(page, p);
            const TCCellDiagonal* diagonal = stroke->m_startCell->GetDiagonal();
            const int kind = content->TrackPenStroke(diagonal ? diagonal->m_flags : 0, *stroke, cellRect);
            if (lineShown)
                line(lineFrom, lineTo);
            lineShown = false;
            // Kind 0 means that the stroke makes no line at this position. lineShown then stays
            // false, and a release there applies nothing.
            if (kind) {
                TPoint a = stroke->m_start, b = stroke->m_end;
                PageToDevicePoint(page, a);
                PageToDevicePoint(page, b);
                lineFrom = QPoint(a.x, a.y);
                lineTo = QPoint(b.x, b.y);
                line(lineFrom, lineTo);
                lineShown = true;
            }
            continue;
        }
        TPoint current = DeviceToPagePoint(page, p);
        ClampPointToPage(page, current);
        if (current.x == end.x && current.y == end.y && drawn)
            continue;
        end = current;
        if (drawn)
            box(shown);
        TRect r{std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x), std::max(start.y, end.y)};
        PageToDeviceRect(page, &r);
        // A QRect made from two points gives back exactly these corners: 10 and 50 return right()
        // 50, though width() is 41. The box is drawn from the corners for that reason.
        shown = QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
        box(shown);
        drawn = true;
        if (!IsDocPointVisible(p, 0, 0, nullptr)) {
            // The box is erased before scrolling, as the moved pixels would carry it along, and
            // drawn again shifted by the scrolled distance.
            box(shown);
            const QPoint scrolled = AutoScroll(dc, p, std::max(1, m_resolutionX / 8), std::max(1, m_resolutionY / 8), false);
            shown.translate(-scrolled);
            box(shown);
        }
    }
    if (drawn)
        box(shown);
    if (table) {
        if (lineShown)
            line(lineFrom, lineTo);
        if (!lineShown || cancelled || !stroke)
            return false;
        // The manager applies the stroke with its own record (it empties the history for now).
        tables->ApplyPenStroke(stroke, m_document);
        InvalidateFrameArea(m_document, table);
        return true;
    }
    const TRect rect{std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x), std::max(start.y, end.y)};
    // A click without a move, a cancelled drag or a box without width or height makes no table.
    if (!drawn || cancelled || table || rect.Width() <= 0 || rect.Height() <= 0)
        return false;
    tables->EndCellSelection(0);
    TCFrame* frame = CreateTableObject(*this, page, rect);
    if (!frame)
        return false;
    // The new table has no undo record of its own yet: older steps must not replay over it.
    ClearUndoHistory(m_document, this);
    InvalidateFrameArea(m_document, frame);
    EnterArrowMode(*this);
    // Entering arrow mode resets the tool state to 0, so the pen has to be armed again after it.
    SetToolState(*this, 12);
    fw::SetAppCursor(710);
    return true;
}

// ---- the transparent colour of a picture --------------------------------------------------------

bool TCZelOp::PickTransparentColor(fw::DC* dc, TCMouseHit& hit)
{
    (void)dc;
    // A press that hits no frame returns before the state changes, so the pick stays armed. A
    // press on a frame ends it, whether a colour was found or not.
    if (m_mouseMode != 0 || m_objectState != 11 || !hit.page || !hit.frame)
        return false;
    if (!(hit.frame->m_flags & TCFrame::kFlagPicture)) {
        SetToolState(*this, 0);
        return false;
    }
    auto* picture = dynamic_cast<TCImgObj*>(hit.frame);
    if (picture && picture->PickTransparentColor(hit.pagePoint)) {
        InvalidateFrameArea(m_document, hit.frame);
        InvalidateSelectedFrames(m_document, m_selection);
    }
    SetToolState(*this, 0);
    return true;
}

// ---- the table tool -----------------------------------------------------------------------------

void TCZelOp::BeginTableTool()
{
    if (m_mouseMode == 1)
        LeaveTextEditing();
    fw::SetAppCursor(kTableCursor);
    // Mode 112 is neither 0 nor 1, so gestures that ask for mode 0, such as the table pen, refuse
    // while the tool is armed. Text editing is left first because the old mode is lost here.
    m_mouseMode = 112;
    if (m_selection && !m_selection->IsEmpty()) {
        if (m_view)
            m_view->UpdateWindow();
        fw::DC* dc = GetViewDC();
        // The marks are hidden while the frames are still selected; after RemoveAll nothing would
        // tell which marks to take away.
        DrawSelectedMarks(*this, dc, false);
        ReleaseViewDC(dc);
        m_selection->RemoveAll(false);
        if (m_caret)
            m_caret->m_mode = TCCaret::kNone;
    }
}
