/*
 * Arranges the selected frames as a set: aligns or spreads their positions, gives them a common
 * size, or splits rectangles into a grid. The two align entry points check the selection, repaint
 * the old area, change the frames through MoveFrameToPage or ResizeFrame, repaint the new area and
 * lay the text out again. Positions are measured against one reference rectangle taken before the
 * first move, and sizes are settled by ComputeAlignedSize before ApplyFrameSizes touches a frame.
 * Splitting adds new frames beside the old ones and records them as one undo step.
 */
#include "editing/framealign.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "editing/frameoffset.h"
#include "editing/zelop.h"
#include "layout/lineedit.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "model/framelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"
#include "view/frameupkeep.h"

namespace {

int32_t Width(const TCFrame* f) { return f->m_rect.right - f->m_rect.left; }
int32_t Height(const TCFrame* f) { return f->m_rect.bottom - f->m_rect.top; }

// A connector joined to a frame follows that frame; it is not aligned itself.
bool FollowsItsFrames(const TCFrame* f)
{
    // Only an attached connector is left out; a loose one is aligned like other frames. A
    // connector without linker content gives null from the cast and counts as loose.
    if (f->m_type != TCFrame::kConnector)
        return false;
    auto* link = dynamic_cast<const TCLinker*>(const_cast<TCFrame*>(f)->GetContent());
    return link && link->IsAttached();
}

void Move(TCPage* page, TCFrame* f, int32_t dx, int32_t dy)
{
    // A zero shift skips the whole call, so such a frame is neither put on the given page nor
    // repainted, and the connectors at its sites are not rerouted.
    if (dx || dy)
        MoveFrameToPage(f->GetDocument(), page, f, dx, dy, true);
}

// One axis of the code over the working set; vertical picks top/middle/bottom/distribute.
void AlignAxis(TCPage* page, const std::vector<TCFrame*>& frames, const TRect& R, uint32_t part, bool vertical)
{
    using namespace framealign;
    // One frame has no others to line up with, so it is measured against the page; two or more use
    // R. A null page gives zero sizes here, and MoveFrameToPage then refuses every move.
    const bool single = frames.size() == 1;
    const int32_t paperW = page ? page->m_paper.m_width : 0, paperH = page ? page->m_paper.m_height : 0;
    const TCPageLayout* layout = page ? &page->m_layout : nullptr;
    const int32_t mLeft = layout ? layout->m_left : 0, mRight = layout ? layout->m_right : 0;
    const int32_t mTop = layout ? layout->m_top : 0, mBottom = layout ? layout->m_bottom : 0;
    if (part == (vertical ? kDistributeV : kDistributeH)) {
        if (frames.size() < 2)
            return;
        // Summed in 64 bits, since the sides of many large frames could pass the 32-bit range.
        int64_t sum = 0;
        for (TCFrame* f : frames)
            sum += vertical ? Height(f) : Width(f);
        const int64_t span = vertical ? int64_t(R.bottom) - R.top : int64_t(R.right) - R.left;
        // The free space is shared equally between neighbours. Widths 300, 200 and 100 in a span
        // of 1000 leave 400, so the gap is 200 and the frames start at 0, 500 and 900. When the
        // frames need more than the span the gap is negative and they overlap evenly. The division
        // drops the remainder, so the last frame may end a few units off the far edge.
        const int32_t gap = int32_t((span - sum) / int64_t(frames.size() - 1));
        std::vector<TCFrame*> order = frames;
        // Equal leading edges keep their selection order.
        std::stable_sort(order.begin(), order.end(), [vertical](const TCFrame* a, const TCFrame* b) {
            return vertical ? a->m_rect.top < b->m_rect.top : a->m_rect.left < b->m_rect.left;
        });
        int32_t edge = vertical ? R.top : R.left;
        for (TCFrame* f : order) {
            const int32_t d = edge - (vertical ? f->m_rect.top : f->m_rect.left);
            Move(page, f, vertical ? 0 : d, vertical ? d : 0);
            // Read from the frame after its move, so the next one starts from where this one
            // really stands.
            edge = (vertical ? f->m_rect.bottom : f->m_rect.right) + gap;
        }
        return;
    }
    for (TCFrame* f : frames) {
        // The shift along this axis. The part has to be exactly one of the codes: zero or a
        // combination of bits reaches the final else and leaves the axis alone. Centring sets
        // middle on middle: in a reference from 0 to 1000, a frame from 100 to 300 gets 500 - 100
        // - 100 = 300 and ends at 400 to 600.
        int32_t d = 0;
        if (!vertical) {
            if (part == kLeft)
                d = single ? mLeft - f->m_rect.left : R.left - f->m_rect.left;
            else if (part == kCentre)
                d = single ? paperW / 2 - Width(f) / 2 - f->m_rect.left
                           : R.left + (R.right - R.left) / 2 - f->m_rect.left - Width(f) / 2;
            else if (part == kRight)
                d = single ? paperW - f->m_rect.right - mRight : R.right - f->m_rect.right;
            else
                return;
        } else {
            if (part == kTop)
                d = single ? mTop - f->m_rect.top : R.top - f->m_rect.top;
            else if (part == kMiddle)
                d = single ? paperH / 2 - Height(f) / 2 - f->m_rect.top
                           : R.top + (R.bottom - R.top) / 2 - f->m_rect.top - Height(f) / 2;
            else if (part == kBottom)
                d = single ? paperH - f->m_rect.bottom - mBottom : R.bottom - f->m_rect.bottom;
            else
                return;
        }
        Move(page, f, vertical ? 0 : d, vertical ? d : 0);
    }
}

void ReflowWrapped(CZelDoc* doc, TCPage* page, TCSelectionSet* selection)
{
    const std::vector<TCFrame*> frames = selection->GetFrames();
    // The run-around array has to follow the frames' new places before the text is laid out
    // against it. Without a wrapping frame in the selection the text is left as it is.
    if (page && SelectionHasWrappedFrame(doc, frames, false)) {
        RebuildRunAroundArray(page);
        ReflowPageText(doc, page);
    }
}

// A line frame from p to q (page units), with the document's default pen.
TCFrame* MakeLineFrame(CZelDoc* doc, TCPage* page, TPoint p, TPoint q)
{
    TCFrame* f = doc->NewFrame(TCFrame::kLine);
    if (!f)
        return nullptr;
    // The corners are put in order because p and q may come in either direction. The ends of the
    // line are then given relative to the top-left corner: a vertical line at x 500 from 0 to 1000
    // has a rectangle of no width and the ends (0, 0) and (0, 1000).
    const TRect r{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    f->SetFrameRect(r, true);
    std::unique_ptr<TCDrawObj> line = CreateDrawObjectForFrameType(TCFrame::kLine);
    if (line)
        line->SetAsLine({p.x - r.left, p.y - r.top}, {q.x - r.left, q.y - r.top});
    f->SetContent(std::move(line));
    f->SetPage(page, 0);
    return f;
}

} // namespace

void ApplyAlignment(TCPage* page, const std::vector<TCFrame*>& frames, const TRect& reference, uint32_t code)
{
    // Both parts are cut from one code: 0x0104 aligns to the bottom, then to the left. The
    // reference is not measured again between them, so the first pass cannot shift the target of
    // the second.
    AlignAxis(page, frames, reference, code & 0xFF, true);
    AlignAxis(page, frames, reference, code & 0xFF00, false);
}

int AlignFramePositions(TCZelOp& op, TCSelectionSet* selection, uint32_t code)
{
    CZelDoc* doc = op.GetDocument();
    // Bits above the low 16 are ignored, so a code with only those set is refused like an empty
    // one.
    if (!doc || !selection || selection->IsEmpty() || (code & 0xFFFF) == 0)
        return 0;
    TCFrame* first = selection->GetFirstFrame();
    if (!first || !first->IsFloating())
        return 0;
    TCPage* page = first->GetPage();
    if (!page) {
        ModelShowErrorCode(1101);
        return 0;
    }
    // Attached connectors stay out of the working set but not out of the map below: the moved
    // shapes may reroute them, and their anchors then need the same care. One shape selected with
    // its own connector therefore counts as a single frame and aligns to the page.
    std::vector<TCFrame*> work;
    for (TCFrame* f : selection->GetFrames())
        if (!FollowsItsFrames(f))
            work.push_back(f);
    InvalidateSelectedFrames(doc, selection);
    std::map<const TCFrame*, TRect> before;
    for (TCFrame* f : selection->GetFrames())
        before[f] = f->m_rect;
    TRect reference;
    selection->GetBoundingRect(reference, 0);
    ApplyAlignment(page, work, reference, code);
    // Frames the alignment left where they were (locked ones) keep their anchors; a frame whose
    // new place finds no text keeps its old anchor rather than none (it would go as an orphan).
    bool anchorMoved = false;
    for (TCFrame* f : selection->GetFrames())
        if (f->IsFloating() && !(f->m_rect == before[f])) {
            // Saved before RemoveAnchor, since both are needed to put the old anchor back and to
            // tell whether the place changed.
            TCLine* line = f->m_anchorLine;
            const int index = f->m_anchorIndex;
            f->RemoveAnchor();
            if (!f->InsertAnchorAtCaret(0) && line)
                f->SetAnchor(line, index);
            // A frame that got its old line and index back does not count, which spares the page a
            // new layout when no anchor really changed.
            anchorMoved = anchorMoved || f->m_anchorLine != line || f->m_anchorIndex != index;
            // Comes after the anchor is settled, because the offset is relative to it.
            f->UpdateRelativeOffset();
        }
    InvalidateSelectedFrames(doc, selection);
    // The lines that lost or gained an anchor are laid out again with the page's text.
    if (SelectionHasWrappedFrame(doc, selection->GetFrames(), false))
        ReflowWrapped(doc, page, selection);
    else if (anchorMoved)
        ReflowPageText(doc, page);
    return 1;
}

void ComputeAlignedSize(TCSelectionSet* selection, TCFrameSizeParams& p)
{
    TCFrame* first = selection ? selection->GetFirstFrame() : nullptr;
    if (!first)
        return;
    // A given value is taken as it is; otherwise the first frame's side is the starting point.
    // Widths 300, 500 and 200 give 200 in mode 1 and 500 in mode 2. In mode 0 the first frame's
    // side is still written back, but ApplyFrameSizes does not use it.
    int32_t w = p.widthMode == 3 ? p.width : Width(first);
    int32_t h = p.heightMode == 3 ? p.height : Height(first);
    if (!(p.widthMode == 3 && p.heightMode == 3)) {
        for (TCSelectionNode* n = selection->GetHead(); n; n = selection->GetNext(n)) {
            TCFrame* f = n->m_frame;
            if (!f) {
                ModelShowErrorCode(1103);
                break;
            }
            if (f->m_type == TCFrame::kConnector)
                continue;
            const int32_t fw = Width(f), fh = Height(f);
            // A side of zero, such as the width of a vertical line, is passed over so that it
            // cannot become the smallest.
            if (fw > 0 && ((p.widthMode == 1 && fw < w) || (p.widthMode == 2 && fw > w)))
                w = fw;
            if (fh > 0 && ((p.heightMode == 1 && fh < h) || (p.heightMode == 2 && fh > h)))
                h = fh;
        }
    }
    p.width = w;
    p.height = h;
}

void ApplyFrameSizes(TCZelOp& op, TCSelectionSet* selection, TCFrameSizeParams& p)
{
    CZelDoc* doc = op.GetDocument();
    // At least one unit each way, so that no frame is shrunk to nothing. The caller's parameters
    // are changed too.
    p.width = std::max<int32_t>(p.width, 1);
    p.height = std::max<int32_t>(p.height, 1);
    for (TCSelectionNode* n = selection->GetHead(); n; n = selection->GetNext(n)) {
        TCFrame* f = n->m_frame;
        // The errors here end the whole run; frames already resized keep their new size.
        if (!f) {
            ModelShowErrorCode(1103);
            return;
        }
        TCPage* page = f->GetPage();
        if (!page) {
            ModelShowErrorCode(1104);
            return;
        }
        // A locked frame keeps its size, as it keeps its place.
        if (f->m_flags & TCFrame::kFlagLocked)
            continue;
        // A table continued over pieces takes its new size as one table: the pieces go back
        // into it first (the layout cuts it again where it has to).
        const bool chained = f->m_type == TCFrame::kTable && !f->IsFloating() && FrameGeomServices().anchorBesideTable &&
                             FrameGeomServices().anchorBesideTable(*f);
        if (chained)
            if (CTable* table = TableOfFrame(f))
                if (CTable* last = GetLastTablePiece(doc, table); last && last != table)
                    if (TCTableManager* tables = op.GetTableManager())
                        tables->MergeTablePieces(table, last);
        // Read after the merge, so that a height that is kept is the one the joined table has now.
        TRect r = f->m_rect;
        if (p.widthMode != 0)
            r.right = r.left + p.width;
        if (p.heightMode != 0)
            r.bottom = r.top + p.height;
        r = TRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                  std::max(r.top, r.bottom)};
        // The two corners are limited separately, so a frame reaching over the page edge is cut
        // shorter rather than pushed back.
        ClampXYToPage(page, r.left, r.top);
        if (chained) {
            // Its height is the whole table's, more than a page may hold: only the width is cut.
            int32_t top = r.top;
            // The call limits a pair of coordinates, so the top goes in as a copy whose result is
            // dropped.
            ClampXYToPage(page, r.right, top);
        } else {
            ClampXYToPage(page, r.right, r.bottom);
        }
        ResizeFrame(doc, page, f, r);
    }
}

int AlignFrameSizes(TCZelOp& op, TCSelectionSet* selection, TCFrameSizeParams* params)
{
    CZelDoc* doc = op.GetDocument();
    if (!doc || !selection || !params || selection->IsEmpty() || (params->widthMode == 0 && params->heightMode == 0))
        return 0;
    TCFrame* first = selection->GetFirstFrame();
    if (!first)
        return 0;
    if (!first->GetPage()) {
        ModelShowErrorCode(1102);
        return 0;
    }
    // A cell's text frame takes its size from the table; ResizeFrame would only report an error
    // for it.
    if (first->m_type == TCFrame::kCellText)
        return 0;
    InvalidateSelectedFrames(doc, selection);
    // The order matters: the common size is taken from the frames as they stand, before the first
    // is resized. The caller finds the result in its parameters.
    ComputeAlignedSize(selection, *params);
    ApplyFrameSizes(op, selection, *params);
    InvalidateSelectedFrames(doc, selection);
    if (!first->IsFloating())
        ReflowAroundFrames(doc, {first});
    else
        ReflowWrapped(doc, first->GetPage(), selection);
    return 1;
}

std::vector<TCFrame*> SplitShapesIntoGrid(TCZelOp& op, int columns, int rows, bool textBoxes)
{
    std::vector<TCFrame*> made;
    CZelDoc* doc = op.GetDocument();
    TCSelectionSet* selection = op.GetSelection();
    if (!doc || !selection)
        return made;
    TCFrameList* anchored = nullptr;
    // Uses whichever list the loop below has set for the current shape, and passes over a frame
    // that could not be made. The frame joins the list before it is anchored, and its offset is
    // worked out last.
    auto add = [&](TCFrame* f) {
        if (!f || !anchored)
            return;
        anchored->AddFrame(f, TCFrame::kNoZOrder);
        made.push_back(f);
        f->InsertAnchorAtCaret(0);
        f->UpdateRelativeOffset();
    };
    for (TCFrame* s : selection->GetFrames()) {
        if ((s->m_flags & TCFrame::kFlagLocked) || (s->m_type != TCFrame::kRectangle && s->m_type != TCFrame::kRoundRect))
            continue;
        TCPage* page = s->GetPage();
        anchored = page ? page->GetAnchoredFrameList() : doc->GetAnchoredFrameList();
        const TRect r = s->m_rect;
        // No columns or no rows make nothing on that axis (the step would divide by zero).
        const double colStep = columns > 0 ? std::abs(double(r.right) - r.left) / columns : 0;
        const double rowStep = rows > 0 ? std::abs(double(r.bottom) - r.top) / rows : 0;
        // Only inner lines are drawn, one fewer than the columns; the shape's own outline serves
        // as the border. Each place is truncated from the full product, so rounding does not add
        // up: 7 columns over 1000 put the sixth line at 857, where six truncated steps of 142
        // would give 852.
        for (int i = 1; i < columns; ++i) {
            const int32_t x = r.left + int32_t(std::trunc(i * colStep));
            add(MakeLineFrame(doc, page, {x, r.top}, {x, r.bottom}));
        }
        for (int j = 1; j < rows; ++j) {
            const int32_t y = r.top + int32_t(std::trunc(j * rowStep));
            add(MakeLineFrame(doc, page, {r.left, y}, {r.right, y}));
        }
        if (textBoxes && columns > 0 && rows > 0)
            for (int i = 0; i < columns; ++i)
                for (int j = 0; j < rows; ++j) {
                    const int32_t left = r.left + int32_t(std::trunc(i * colStep));
                    const int32_t top = r.top + int32_t(std::trunc(j * rowStep));
                    // The size is one truncated step, so a box may end a unit before the next
                    // line: in the example above the sixth runs from 714 to 856.
                    const TRect box{left, top, left + int32_t(std::trunc(colStep)), top + int32_t(std::trunc(rowStep))};
                    TCFrame* f = CreateTextBoxFrame(doc, page, box);
                    if (!f)
                        continue;
                    // Automatic size bits 4-5 of the second flag byte.
                    f->m_flags &= ~uint32_t(0x3000);
                    add(f);
                }
        InvalidateFrameArea(doc, s);
        doc->SetModifiedMark(true);
    }
    // The added frames are one undo step; when that record cannot be made the history goes
    // rather than replaying over frames it does not know.
    TCUndoManager* undo = doc->m_undoManager;
    if (!made.empty() && undo && undo->m_recording) {
        auto record = std::make_unique<TCUndoInsertedFramesRecord>(undo);
        bool complete = true;
        // AddFrame stands before the && so that it still runs for the remaining frames after one
        // has failed.
        for (TCFrame* f : made)
            complete = record->AddFrame(&op, f, 0, 0) && complete;
        std::unique_ptr<TCUndoRecord> base = std::move(record);
        if (!complete || !undo->PushAction(undo::kFramesDragCopied, base))
            undo->Clear();
    }
    return made;
}
